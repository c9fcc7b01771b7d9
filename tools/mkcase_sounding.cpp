// The sounding case and the 2-D model case of the synthetic generator.
//
// Sounding file "sounding.txt" (the SNDfil of the control file), in the layout of the web soundings:
// station name, four header lines, data lines (F7.1,F7.0,2F7.1,F7.0,F7.2,2F7.0), a line of pressure 0,
// two lines, the date (45X,3I2,1X,I2) and three position lines (45X,F7.2). The column is the standard
// atmosphere at the station's pressure levels p (hPa, SOUNDING_LEVELS): height
// z = 44330.8 (1 - (p / 1013.25)^0.190263) m, at pressures below 226.32 hPa (the isothermal layer)
// 11000 + 6341.6 ln(226.32 / p) m, temperature 15 - 6.5 z / 1000 C (at least -56.5 C), dew point
// 2 + (1013 - p) / 50 K below it (at most 30 K), relative humidity from the Magnus formula of the two,
// mixing ratio 622 e / (p - e) g/kg of the dew point's vapour pressure e, wind from
// 240 + 60 (1 - p / 1013) degrees at 10 + 60 exp(-((p - 250) / 100)^2) knots. Observed on
// 2000-01-01 at 12h, at 48.00 N, 10.00 E.
//
// The sounding case sets SNDing (record 72) of VKRing.ctr. The 2-D case sets the nested model code
// (record 17) to "Z2D", and in ZEBgrd.ctr its centre to 5 W (line 7), so that its western columns lie
// over the Atlantic, and its spacing to 15 km (line 12): the 2-D grid's latitudes span 165 spacings at
// the longitude scale of its centre (111.1 cos 48 km per degree), 31.4 N to 64.6 N, within the
// forcing window. The rest of the case is the nesting case, whose forcing the boundary filter of the
// topography still reads.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "mkcase.hpp"

namespace velkar::mkcase {

namespace {

constexpr double SOUNDING_LEVELS[] = {1013, 1000, 975, 950, 925, 900, 850, 800, 750, 700,
                                      650,  600,  550, 500, 450, 400, 350, 300, 250, 200,
                                      175,  150,  125, 100, 70,  50,  30,  20,  10,  7};
constexpr const char* SOUNDING_FILE = "sounding.txt";
constexpr int SNDING_RECORD = 72;
constexpr int VKRMOD_RECORD = 17;
constexpr int ZEBGRD_DX_LINE = 12;
constexpr int ZEBGRD_LON0_LINE = 7;
constexpr const char* Z2D_CENTRE = "  -5.0                  | lon0 : longitude of the centre (deg E)";
constexpr const char* Z2D_SPACING = "  15.                   | dx   : grid spacing (km)";

constexpr double SND_TROPOPAUSE_HPA = 226.32;

double snd_height_m(double p) {
    if (p < SND_TROPOPAUSE_HPA) // isothermal at 216.65 K above 11 km
        return 11000.0 + 6341.6 * std::log(SND_TROPOPAUSE_HPA / p);
    return 44330.8 * (1.0 - std::pow(p / 1013.25, 0.190263));
}

double snd_vapour_hpa(double t_c) {
    return 6.112 * std::exp(17.67 * t_c / (t_c + 243.5));
}

std::string snd_fixed(const char* fmt, double v) {
    char b[32];
    std::snprintf(b, sizeof b, fmt, v);
    return b;
}

// A line whose value starts in column 46, after a label right-aligned in 45 columns.
std::string snd_labelled(const std::string& label, const std::string& value) {
    std::string l(45 - std::min<std::size_t>(45, label.size()), ' ');
    return l + label.substr(0, 45) + value;
}

// Line r (from 1) of the case's control file `name` replaced by text.
void snd_set_control_line(const CaseOptions& opt, const std::string& name, int r, const std::string& text) {
    const std::string path = opt.dir + "/" + name;
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    in.close();
    if (r < 1 || r > static_cast<int>(lines.size()))
        throw std::runtime_error(path + " has no record " + std::to_string(r));
    lines[static_cast<std::size_t>(r - 1)] = text;
    std::ofstream out(path);
    for (const std::string& l : lines)
        out << l << '\n';
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace

std::vector<std::string> sounding_lines() {
    std::vector<std::string> lines{
        "10868 Synthetic station (standard atmosphere)",
        "-----------------------------------------------------------------------------",
        "   PRES   HGHT   TEMP   DWPT   RELH   MIXR   DRCT   SKNT",
        "    hPa     m      C      C      %    g/kg    deg   knot",
        "-----------------------------------------------------------------------------",
    };
    for (const double p : SOUNDING_LEVELS) {
        const double z = snd_height_m(p);
        const double t = std::max(15.0 - 6.5 * z / 1000.0, -56.5);
        const double td = t - std::min(30.0, 2.0 + (1013.0 - p) / 50.0);
        const double e = snd_vapour_hpa(td);
        const double rh = 100.0 * e / snd_vapour_hpa(t);
        const double mixr = 622.0 * e / (p - e);
        const double dir = 240.0 + 60.0 * (1.0 - p / 1013.0);
        const double speed = 10.0 + 60.0 * std::exp(-std::pow((p - 250.0) / 100.0, 2.0));
        lines.push_back(snd_fixed("%7.1f", p) + snd_fixed("%7.0f", z) + snd_fixed("%7.1f", t) +
                        snd_fixed("%7.1f", td) + snd_fixed("%7.0f", rh) + snd_fixed("%7.2f", mixr) +
                        snd_fixed("%7.0f", dir) + snd_fixed("%7.0f", speed));
    }
    lines.push_back(snd_fixed("%7.1f", 0.0));
    lines.push_back("Station information and sounding indices");
    lines.push_back(snd_labelled("Station number: ", "10868"));
    lines.push_back(snd_labelled("Observation time: ", "000101/1200"));
    lines.push_back(snd_labelled("Station latitude: ", snd_fixed("%7.2f", 48.0)));
    lines.push_back(snd_labelled("Station longitude: ", snd_fixed("%7.2f", 10.0)));
    lines.push_back(snd_labelled("Station elevation: ", snd_fixed("%7.2f", 0.0)));
    return lines;
}

void write_sounding_case(const CaseOptions& opt) {
    if (opt.model == "Z2D") {
        snd_set_control_line(
            opt, "VKRing.ctr", VKRMOD_RECORD,
            "Z2D                                                          | VKRmod : nested model");
        snd_set_control_line(opt, "ZEBgrd.ctr", ZEBGRD_LON0_LINE, Z2D_CENTRE);
        snd_set_control_line(opt, "ZEBgrd.ctr", ZEBGRD_DX_LINE, Z2D_SPACING);
    }
    if (!opt.sounding)
        return;
    snd_set_control_line(opt, "VKRing.ctr", SNDING_RECORD,
                         "  T                                                          | SNDing : sounding");
    const std::string path = opt.dir + "/" + SOUNDING_FILE;
    std::ofstream f(path);
    for (const std::string& l : sounding_lines())
        f << l << '\n';
    if (!f)
        throw std::runtime_error("cannot write " + path);
}

} // namespace velkar::mkcase
