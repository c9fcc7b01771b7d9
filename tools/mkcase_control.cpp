// VKRing.ctr of the synthetic case: every value on its fixed line, label lines in between for the reader.

#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

#include "mkcase.hpp"

namespace velkar::mkcase {

namespace {

// Always four characters wide, so every flag record keeps its T or F in the same column, and the
// label padding after it lines up across records.
std::string logical(bool v) {
    return v ? "  T " : "  F ";
}

} // namespace

// Builds the record map, then writes 88 lines in record order. For example, opt.days = 31 fills
// record 22 with eight spaces and "31", so the day count stays right-aligned in ten columns.
// Record 21's start date must stay in step with run_dates, which generates the forcing from
// 2000-01-01 00h, or from 2000-02-29 00h on the 360-day calendar.
void write_vkring(const CaseOptions& opt) {
    // This forcing code fills record 15, ahead of the label.
    const std::string forcing = case_forcing(opt);
    // An Antarctic case builds its surface from the RAMP points and has no IGBP maps.
    const bool antarctic = opt.region == "ANT";
    // Values by record number; every other record is a label line.
    std::map<int, std::string> rec{
        {7, std::string("   ") + std::to_string(opt.mode) +
                "   | RUNmod : 1 nesting, 2 rain disaggregation, 3 wind gusts"},
        {11, "DEM                                                          | RUNlab : run label"},
        {13, "                                                             | VKRdir : output directory "
             "(blank: here)"},
        {15, forcing + "                                                          | LSCcod : forcing model"},
        {17, "ZEB                                                          | VKRmod : nested model"},
        {19, opt.region + "                                                          | REGcod : region"},
        {21, std::string(calendar_360(opt) ? "2000 02 29 00" : "2000 01 01 00") +
                 "                                                | start date: year month day hour"},
        {22, std::string(10 - std::to_string(opt.days).size(), ' ') + std::to_string(opt.days) +
                 " 00                                                | run length: days hours"},
        {23, "            6                                                | DT_hou : hours between forcing "
             "dates"},
        {26, logical(true) + "                                                         | BNDfil"},
        {27, logical(false) + "                                                         | DATasc"},
        {28, logical(opt.check) + "                                                         | CHKout"},
        {30, logical(false) + "                                                         | LSCsph"},
        {32, "1                                                            | HORint : 1 bilinear, 3 bicubic"},
        {34, "1                                                            | VERint : 1 linear, 3 spline"},
        {37, logical(true) +
                 "                                                         | TOPet1 : ETOPO1 topography"},
        {38, std::string(antarctic ? "NSID" : "ETO1") +
                 "                                                         | TOPsrc : topography source"},
        {41, logical(false) + "                                                         | TOPcr1"},
        {42, logical(false) + "                                                         | TOPcr2"},
        {43, logical(false) + "                                                         | TOPcr3"},
        {44, logical(false) + "                                                         | TOPcr4"},
        {45, logical(true) +
                 "                                                         | TOPfil : boundary filtering"},
        {48, logical(true) +
                 "                                                         | CORzz6 : 600 hPa correction"},
        {49, logical(opt.slcorr) + "                                                         | SLcorr"},
        {52, logical(false) + "                                                         | Z0_veg"},
        {55, logical(!antarctic) +
                 "                                                         | VEGdat : IGBP land cover"},
        {56, logical(false) + "                                                         | CORdat : CORINE"},
        {57, logical(opt.globcover) +
                 "                                                         | GLCdat : GlobCover"},
        {60, logical(opt.leaf == "ndvi") +
                 "                                                         | NDV1km : 1-km NDVI"},
        {61, logical(opt.leaf == "merra2") +
                 "                                                         | LAIme2 : MERRA2 LAI"},
        {64, logical(opt.soil) + "                                                         | SVTini"},
        {65,
         "50.                                                          | SWLimp : imposed soil wetness (%)"},
        {66, logical(opt.soil) + "                                                         | SWLlsc"},
        {69, logical(opt.sst) +
                 "                                                         | SSTrey : Reynolds SST"},
        {72, logical(false) + "                                                         | SNDing : sounding"},
        {74, "sounding.txt                                                 | SNDfil"},
        {77, logical(false) + "                                                         | CLDqv"},
        {80, "   1                                                         | DSGmod : 1 Sinclair, 2 Alpert"},
        {85, "   0"},
    };
    // Opening truncates any existing control file. Nothing here creates opt.dir, so the directory
    // must already exist.
    std::ofstream f(opt.dir + "/VKRing.ctr");
    // If the file cannot be opened, nothing is written and the caller gets the path in the
    // exception.
    if (!f)
        throw std::runtime_error("cannot write " + opt.dir + "/VKRing.ctr");
    // Records run from 1 to 88, and every record gets exactly one line. A map key outside this
    // range would never be printed, and the keys used here lie between 7 and 85.
    for (int r = 1; r <= 88; ++r) {
        // Lookup by record number: r = 7 prints the run-mode line, and r = 8, which has no entry,
        // falls through to a label line.
        auto it = rec.find(r);
        // A value in the map is checked before the ruler test, so an entry added for record 1 or
        // 88 would replace that ruler.
        if (it != rec.end()) {
            f << it->second << '\n';
        } else if (r == 1 || r == 88) {
            // Records 1 and 88 frame the file with a ruler of equals signs.
            f << "================================================================================\n";
        } else {
            // Filler lines carry their own record number, so a reader can count down to any value
            // record, such as record 85 with its "   0".
            f << "--- VELKAR control file, synthetic case (record " << r << ")\n";
        }
    }
}

} // namespace velkar::mkcase
