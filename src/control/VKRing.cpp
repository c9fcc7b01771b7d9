/*
 * Prepares a run before its date loop: it fills the input directory table, prints the banner,
 * reads the fixed-record control file into State, prints warnings and the settings summary, stops
 * on settings out of range, and sets the run clock. start_up calls these in that order, and the
 * order carries data. The summary derives the calendar switches and region codes from the codes
 * read, the checks quote the start-date line the reader saved, and the clock divides by DT_hou
 * only after the checks have required it to be at least 1.
 */
#include "control/VKRing.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "control/DATcnv.hpp"
#include "core/constants.hpp"
#include "fortio/finite_real.hpp"
#include "fortio/fortio.hpp"
#include "fortio/stop.hpp"

namespace velkar {

namespace {

// The run's clock counts hours in a default integer.
constexpr std::int64_t HOUR_COUNT_MAX = std::numeric_limits<std::int32_t>::max();

// The run length in hours, in 64 bits: days and hours are each a default integer.
std::int64_t run_hours(const State& st) {
    // Computed in 64 bits, so a day count near the int32 limit times 24 cannot wrap before
    // check_settings compares it with HOUR_COUNT_MAX. For example, RUNday 100000000 gives 2.4e9
    // hours, which the check sees as above the limit.
    return std::int64_t{HOURS_PER_DAY} * st.RUNday + st.RUNhou;
}

struct CodeText {
    std::string_view code;
    std::string_view text;
};

// lookup returns the first match, and forcing_codes lists the codes in this order.
constexpr std::array<CodeText, 28> FORCING_TABLE{{
    {"ECM", "ECMWF - Hybrid levels"},
    {"E15", "ERA-15 - Hybrid levels"},
    {"E40", "ERA-40 - Hybrid levels"},
    {"E20", "ERA-20C - Hybrid levels"},
    {"ER5", "ERA5 - Hybrid levels"},
    {"EIN", "ERA-Interim - Hybrid levels"},
    {"ECP", "ECMWF - Pressure levels"},
    {"ZEB", "ZEB"},
    {"LMD", "LMD - phys. out. version (old)"},
    {"LMz", "LMDz - standard LSC input file"},
    {"NCP", "NCEP"},
    {"GFS", "GFS"},
    {"ALA", "ALADIN"},
    {"CAN", "CanESM2 (CMIP5)"},
    {"CM3", "HadCM3 (ICE2SEA)"},
    {"EM5", "ECHAM5 (ICE2SEA)"},
    {"NOR", "NorESM1 (CMIP5)"},
    {"CSI", "CSIRO-Mk3 (CMIP5)"},
    {"BCC", "BCC-CSM1-1 (CMIP5)"},
    {"20C", "20th Century Reanalysis V2 (NOAA-CIRES)"},
    {"MIR", "MIROC5 (CMIP5)"},
    {"CM5", "CNRM-CM5 (CMIP5)"},
    {"CM6", "CNRM-CM6 (CMIP6)"},
    {"AC3", "ACCESS1-3 (CMIP5)"},
    {"NC1", "NCEP-NCAPv1"},
    {"NC2", "NCEP-NCAPv2"},
    {"JRA", "JRA-55"},
    {"ME2", "MERRA2 (NASA)"},
}};

constexpr std::string_view CLIMATE_FAMILY_CODE = "GCM";

constexpr std::array<CodeText, 4> NESTED_TABLE{{
    {"ZEB", "ZEB"},
    {"Z2D", "ZEB - 2D version"},
    {"GRA", "GRADS"},
    {"CPL", "SVAT - Coupling"},
}};

// WAF and AFW share a description, because the summary looks WAF up before apply_region_rule
// rewrites it to AFW.
constexpr std::array<CodeText, 6> REGION_TABLE{{
    {"GRD", "GRD (Greenland)"},
    {"ANT", "ANT (Antarctic)"},
    {"EUR", "EUR (Europe)"},
    {"AFW", "AFW (West Africa)"},
    {"WAF", "AFW (West Africa)"},
    {" NO", "No specified"},
}};

// Linear search with exact comparison. An unmatched code, including one that differs only in case
// or padding, gives an empty string. The summary prints that as a bare line end, and
// check_settings treats it as an unknown nested model.
template <std::size_t N> std::string lookup(const std::array<CodeText, N>& table, std::string_view code) {
    for (const auto& e : table) {
        if (e.code == code)
            return std::string(e.text);
    }
    return {};
}

// Box lines of the banner: four blanks, then a 47-character box.
constexpr std::string_view BORDER = "    ***********************************************";

// Centres text in the 45 columns between the box's stars, with the odd column going to the right.
// The 26-character title gets 9 blanks on the left and 10 on the right; the empty text gets 22 and
// 23. Each line is therefore 51 characters, like BORDER.
std::string box_line(std::string_view text) {
    constexpr std::size_t inner = 45;
    const std::size_t left = (inner - text.size()) / 2;
    std::string s = "    *";
    s.append(left, ' ');
    s.append(text);
    s.append(inner - left - text.size(), ' ');
    s.append("*");
    return s;
}

} // namespace

std::string forcing_description(std::string_view code) {
    return lookup(FORCING_TABLE, code);
}

// Built afresh on each call: the 28 table codes in table order, then GCM, 29 in all.
// check_settings prints this list when a code is rejected.
std::vector<std::string_view> forcing_codes() {
    std::vector<std::string_view> codes;
    for (const CodeText& e : FORCING_TABLE)
        codes.push_back(e.code);
    // The family code of the climate models is a code of its own too, without a description.
    codes.push_back(CLIMATE_FAMILY_CODE);
    return codes;
}

// GCM passes this check, although forcing_description gives it no text, so its summary line ends
// empty.
bool known_forcing_code(std::string_view code) {
    const std::vector<std::string_view> codes = forcing_codes();
    return std::ranges::find(codes, code) != codes.end();
}

std::string nested_description(std::string_view code) {
    return lookup(NESTED_TABLE, code);
}
std::string region_description(std::string_view code) {
    return lookup(REGION_TABLE, code);
}

// INPlen is the length of INPdir without trailing blanks, and each subdirectory is appended to
// that prefix, so the padding of the fixed text does not end up inside the paths. The vegetation
// tables share one directory, as do the NDVI ones, and every spare entry gets the bare input
// directory.
void fill_directories(State& st) {
    st.INPdir = "./input/";
    st.INPlen = static_cast<std::int32_t>(st.INPdir.trimmed().size());
    const std::string base(st.INPdir.view().substr(0, static_cast<std::size_t>(st.INPlen)));
    st.SSTdir = base + "SST/";
    st.ETOdir = base + "ETOPO/";
    st.GTOdir = base + "GTOPO/";
    st.BTOdir = base + "BTOPO/";
    st.FAOdir = base + "FAO/";
    st.AFVdir = base + "VEGE/";
    st.EUVdir = base + "VEGE/";
    st.BELdir = base + "VEGE/";
    st.CORdir = base + "CORINE/";
    st.AFNdir = base + "NDVI01/";
    st.EUNdir = base + "NDVI01/";
    for (auto& d : st.spare_dir)
        d = base;
}

void print_banner(State& st) {
    auto& o = st.out;
    o.list({});
    o.list({});
    o.list({BORDER});
    o.list({box_line("")});
    o.list({box_line("V    E    L    K    A    R")});
    o.list({box_line("")});
    o.list({box_line("Preparation of meteorological and")});
    o.list({box_line("surface fields for three-dimensional")});
    o.list({box_line("regional models")});
    o.list({box_line("")});
    o.list({box_line("Rain disagregation models")});
    o.list({box_line("")});
    o.list({box_line("Wind gust estimate methods")});
    o.list({box_line("")});
    o.list({BORDER});
    o.list({});
    o.list({"              ---   Version  4.1.8   ---           "});
    o.list({"              ---     20/06/2004     ---           "});
    o.list({});
    o.list({});
}

namespace {

constexpr std::string_view START_DATE_FIELD = "start date (year, month, day, hour)";

// The start date's line as read, for the settings' check of its month: a date shifted by a column
// reads as another month.
struct StartDateLine {
    std::string path;
    int number = 0;
    std::string text;
};

// The start day must lie in its month of the forcing's calendar (the code of record 15 selects it), the
// hour in 0..23: the hour count would otherwise carry them into another date without a word. A month
// outside 1..12 is left to the settings' check.
void check_start_day_and_hour(const State& st, const LineReader& in) {
    // The day bound depends on the calendar of LSCcod, so read_vkring must read record 15 before
    // record 21. In a 360-day calendar day 30 of February passes, while day 31 of April stops the
    // run in every calendar.
    if (st.mmaDAT >= 1 && st.mmaDAT <= 12) {
        const int days = month_days(calendar_360(st.LSCcod), calendar_365(st.LSCcod), st.iyrDAT, st.mmaDAT);
        const std::string problem = ValueBounds{1.0f, static_cast<float>(days)}.fault(st.jdaDAT, "real");
        if (!problem.empty())
            stop_text_value(in, START_DATE_FIELD,
                            "day " + problem + ", the days of month " + std::to_string(st.mmaDAT) + " of " +
                                std::to_string(st.iyrDAT) + " in " + calendar_name(st.LSCcod));
    }
    // Hour 24 stops the run rather than becoming 00h of the next day.
    const std::string problem = ValueBounds{0.0f, HOURS_PER_DAY - 1.0f}.fault(st.jhuDAT, "real");
    if (!problem.empty())
        stop_text_value(in, START_DATE_FIELD, "hour " + problem);
}

} // namespace

// skip_to consumes label lines until the reader stands just before the requested record. It never
// goes back, so fields must be read in increasing record order, as below. Each read passes its
// field name for the reader's stop message.
void read_vkring(State& st, const std::string& path) {
    LineReader in(path, "run control file");
    auto skip_to = [&](int record) {
        while (in.line() < record - 1)
            in.skip("record " + std::to_string(in.line() + 1) + " (label line)");
    };
    auto text = [&](int record, int w, std::string_view field) {
        skip_to(record);
        return in.read_text(w, field);
    };
    auto logical = [&](int record, std::string_view field) {
        skip_to(record);
        return in.read_logical(4, field);
    };
    auto integer = [&](int record, int w, std::string_view field) {
        skip_to(record);
        return in.read_int(w, field);
    };

    st.RUNmod = integer(7, 4, "RUNmod (run mode)");
    st.RUNlab = text(11, 3, "RUNlab (run label)");
    st.VKRdir = text(13, 60, "VKRdir (output directory)");
    st.LSCcod = text(15, 3, "LSCcod (forcing model code)");
    st.VKRmod = text(17, 3, "VKRmod (nested model code)");
    st.REGcod = text(19, 3, "REGcod (region code)");
    skip_to(21);
    const auto start = in.read_ints("(I4,3(1X,I2))", START_DATE_FIELD);
    // Keeps the reader's path, line number and raw text, so check_settings, which runs later, can
    // quote the line when the month is out of range.
    st.saved.get<StartDateLine>() = {in.path(), in.line(), in.last_line()};
    st.iyrDAT = start[0];
    st.mmaDAT = start[1];
    st.jdaDAT = start[2];
    st.jhuDAT = start[3];
    check_start_day_and_hour(st, in);
    skip_to(22);
    const auto length = in.read_ints("(I10,1X,I2)", "run length (RUNday, RUNhou)");
    st.RUNday = length[0];
    st.RUNhou = length[1];
    st.DT_hou = integer(23, 13, "DT_hou (hours between forcing dates)");
    st.BNDfil = logical(26, "BNDfil");
    st.DATasc = logical(27, "DATasc");
    st.CHKout = logical(28, "CHKout");
    st.LSCsph = logical(30, "LSCsph");
    skip_to(32);
    st.HORint = in.read_list_int("HORint (horizontal interpolation order)");
    skip_to(34);
    st.VERint = in.read_list_int("VERint (vertical interpolation order)");
    st.TOPet1 = logical(37, "TOPet1");
    st.TOPsrc = text(38, 4, "TOPsrc (topography source)");
    st.TOPcr1 = logical(41, "TOPcr1");
    st.TOPcr2 = logical(42, "TOPcr2");
    st.TOPcr3 = logical(43, "TOPcr3");
    st.TOPcr4 = logical(44, "TOPcr4");
    st.TOPfil = logical(45, "TOPfil");
    st.CORzz6 = logical(48, "CORzz6");
    st.SLcorr = logical(49, "SLcorr");
    st.Z0_veg = logical(52, "Z0_veg");
    st.VEGdat = logical(55, "VEGdat");
    st.CORdat = logical(56, "CORdat");
    st.GLCdat = logical(57, "GLCdat");
    st.NDV1km = logical(60, "NDV1km");
    st.LAIme2 = logical(61, "LAIme2");
    if (st.LAIme2)
        st.NDV1km = false; // the MERRA2 leaf area replaces the NDVI path
    st.SVTini = logical(64, "SVTini");
    skip_to(65);
    st.SWLimp = read_finite_real(in, "SWLimp (imposed relative soil wetness)");
    st.SWLlsc = logical(66, "SWLlsc");
    st.SSTrey = logical(69, "SSTrey");
    st.SNDing = logical(72, "SNDing");
    st.SNDfil = text(74, 57, "SNDfil (sounding file)");
    st.CLDqv = logical(77, "CLDqv");
    st.DSGmod = integer(80, 4, "DSGmod (rain-disaggregation scheme)");
    // Record 85 is read and discarded, so an unreadable value there still stops the run.
    // skip_to(89) then moves over the remaining label lines to record 88.
    integer(85, 4, "record 85 (unused integer)");
    skip_to(89);
}

// Only prints and never stops. The horizontal warning applies to spherical forcing with HORint
// above 1, and the vertical one to VERint 3. The 600 hPa note is printed in both states and is
// followed by a blank line either way.
void WARNms(State& st) {
    auto& o = st.out;
    if (st.LSCsph && st.HORint > 1) {
        o.list({"Warning : first order for horizontal interpolation"});
        o.list({"~~~~~~~   is recommended if the simulation domain "});
        o.list({"          is cyclic or includes North/South pole. "});
        o.list({});
    }
    if (st.VERint == 3) {
        o.list({"Warning : third order for vertical interpolation  "});
        o.list({"~~~~~~~   is not recommended since it could induce"});
        o.list({"          strange variations in vertical profiles."});
        o.list({});
    }
    if (st.CORzz6) {
        o.list({"Note : 600hPa-based correction activated"});
        o.list({"~~~~   (VKR height = LSC height at 600 hPa)"});
    } else {
        o.list({"Note : 600hPa-based correction NOT activated"});
        o.list({"~~~~   (bad idea, at least if you have"});
        o.list({"        mountains near the boundaries)"});
    }
    o.list({});
    if (st.SNDing && st.SWLlsc) {
        o.list({"Warning : sounding and soil wetness estimated "});
        o.list({"~~~~~~~   from ECMWF fields are not compatible. "});
        o.list({"          Imposed relative wetness in all layers"});
        o.list({"          is then considered. "});
        o.list({});
    }
}

namespace {

// Prints the label without ending the line, then the description list-directed on the same line.
void labelled(State& st, std::string_view label, const std::string& description) {
    // The $ edit descriptor keeps the line open, so the following list output, empty or not, ends
    // that same line.
    st.out.fmt("(A,$)", {label});
    if (description.empty()) {
        st.out.list({});
    } else {
        st.out.list({description});
    }
}

// ANT becomes the Greenland code with REGpol ANT, GRD sets REGpol GRD, and WAF becomes AFW. Any
// other code, AFW and EUR included, is left as it is, and REGpol is not touched.
void apply_region_rule(State& st) {
    if (st.REGcod == "GRD") {
        st.REGpol = "GRD";
    } else if (st.REGcod == "ANT") {
        st.REGcod = "GRD";
        st.REGpol = "ANT";
    } else if (st.REGcod == "WAF") {
        st.REGcod = "AFW";
    }
}

} // namespace

void print_summary(State& st) {
    st.out.list({"VELKAR characteristics"});
    st.out.list({"~~~~~~~~~~~~~~~~~~~~~~"});
    labelled(st, " Forcing fields  (LSC) : ", forcing_description(st.LSCcod.view()));
    labelled(st, " Nested model    (VKR) : ", nested_description(st.VKRmod.view()));
    st.out.list({});

    // LSCreg is false only for ZEB and LMD forcing. LSC360 and LSC365 come from the same
    // predicates that the start-day check used, so the clock and that check agree on the calendar.
    st.LSCreg = !one_of(st.LSCcod, {"ZEB", "LMD"});
    st.LSC360 = calendar_360(st.LSCcod);
    if (one_of(st.LSCcod, {"LMD", "LMz"}))
        st.out.list({"LMD standard model: months have 30 days"});
    st.LSC365 = calendar_365(st.LSCcod);
    // DSGmod 1 and 2 each select one scheme; any other value leaves both switches false.
    st.DSGsin = st.DSGmod == 1;
    st.DSGalp = st.DSGmod == 2;

    // The description follows the code as read ("ANT", "WAF"), before the rule rewrites it.
    const std::string region = region_description(st.REGcod.view());
    st.out.fmt("(A,$)", {" Region                : "});
    apply_region_rule(st);
    if (region.empty()) {
        st.out.list({});
    } else {
        st.out.list({region});
    }
}

// Each failing check calls stop with its message and the file name. The VKRmod check is skipped in
// run mode 2. The run-length checks use the 64-bit sum, so RUNday and RUNhou of mixed sign are
// judged together: RUNday 1 with RUNhou -5 gives 19 hours and passes.
void check_settings(State& st) {
    if (st.RUNmod < 1 || st.RUNmod > 3) {
        stop(st.out, {{"Run mode RUNmod =", st.RUNmod,
                       " must be 1 (nesting), 2 (rain disaggregation) or 3 (wind gusts)"},
                      {"STOP in VKRing.ctr"}});
    }
    if (st.HORint != 1 && st.HORint != 3) {
        stop(st.out,
             {{"Horizontal interpolation HORint =", st.HORint, " must be 1 (bilinear) or 3 (bicubic)"},
              {"STOP in VKRing.ctr"}});
    }
    if (st.RUNmod != 2 && nested_description(st.VKRmod.view()).empty()) {
        stop(st.out, {{"Nested model code VKRmod = " + st.VKRmod.str() + " must be ZEB, Z2D, GRA or CPL"},
                      {"STOP in VKRing.ctr"}});
    }
    if (!known_forcing_code(st.LSCcod.view())) {
        std::string known = "Forcing model code LSCcod = \"" + st.LSCcod.str() +
                            "\" is not a known forcing code (the known codes:";
        for (std::string_view c : forcing_codes())
            known.append(" ").append(c);
        stop(st.out, {{known + ")"}, {"STOP in VKRing.ctr"}});
    }
    if (st.mmaDAT < 1 || st.mmaDAT > 12) {
        const StopLine month{"Start month =", st.mmaDAT, " must lie between 1 and 12"};
        const StartDateLine& read = st.saved.get<StartDateLine>();
        // A line number of 0 means no start-date line was recorded, and the message then gives
        // only the month.
        if (read.number == 0)
            stop(st.out, {month, {"STOP in VKRing.ctr"}});
        stop(st.out, {StopLine::cause({"Start month =", st.mmaDAT, " must lie between 1 and 12"}),
                      StopLine::cause({"in the start date of " + read.path + ", line " +
                                       std::to_string(read.number) + ": \"" + read.text + "\""}),
                      {"read as (I4,3(1X,I2)): year in columns 1-4, month 6-7, day 9-10, hour 12-13"},
                      {"STOP in VKRing.ctr"}});
    }
    if (run_hours(st) < 0) {
        stop(st.out, {{"Run length RUNday, RUNhou =", st.RUNday, st.RUNhou, " must not be negative"},
                      {"STOP in VKRing.ctr"}});
    }
    if (run_hours(st) > HOUR_COUNT_MAX) {
        stop(st.out, {{"Run length RUNday, RUNhou =", st.RUNday, st.RUNhou, " does not fit the hour count"},
                      {"STOP in VKRing.ctr"}});
    }
    if (st.DT_hou < 1) {
        stop(st.out, {{"Hours between forcing dates DT_hou =", st.DT_hou, " must be at least 1"},
                      {"STOP in VKRing.ctr"}});
    }
}

// DATini is the start date in hours of the forcing calendar. The overflow check adds one DATstp
// because the date loop advances DAT_H after the last date too. For example, RUNday 1, RUNhou 0
// and DT_hou 6 give 24 hours and ITEmax 24/6+1 = 5 dates, at DATini + 0, 6, 12, 18 and 24. A
// length that is not a multiple of DT_hou drops the remainder, so 25 hours also gives 5 dates.
// With a sounding the run has one date.
void set_run_clock(State& st) {
    DATcnv(st, st.iyrDAT, st.mmaDAT, st.jdaDAT, st.jhuDAT, st.DATini, true);
    st.DATstp = st.DT_hou;
    // The date loop steps the clock once past the last date: that hour too must be a count.
    const std::int64_t hours = run_hours(st);
    if (std::int64_t{st.DATini} + hours + st.DATstp > HOUR_COUNT_MAX) {
        stop(st.out, {{"Run length RUNday, RUNhou =", st.RUNday, st.RUNhou, " does not fit the hour count"},
                      {"STOP in VKRing.ctr"}});
    }
    st.DATfin = static_cast<std::int32_t>(st.DATini + hours);
    st.ITEmax = st.SNDing ? 1 : static_cast<std::int32_t>(hours / st.DATstp + 1);
    st.DAT_H = st.DATini;
}

// The order is required: print_summary sets LSC360 and LSC365 before set_run_clock converts the
// start date, and check_settings runs before set_run_clock divides by DT_hou. TOPgto is true only
// for a TOPsrc of T followed by three blanks.
void start_up(State& st) {
    fill_directories(st);
    print_banner(st);
    read_vkring(st);
    st.TOPgto = st.TOPsrc == "T   ";
    WARNms(st);
    print_summary(st);
    check_settings(st);
    set_run_clock(st);
}

} // namespace velkar
