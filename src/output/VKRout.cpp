#include "output/VKRout.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "blocks/state.hpp"
#include "control/DATcnv.hpp"
#include "fortio/fortio.hpp"
#include "fortio/stop.hpp"
#include "netcdf/ZNparam.hpp"
#include "netcdf/ZNscreate.hpp"
#include "netcdf/ZNwrite.hpp"
#include "netcdf/var_list.hpp"

namespace velkar {

namespace {

constexpr std::string_view TIME_UNITS = "HOURS since 1901-01-15 00:00:00";
constexpr int CHECK_NDIM = 5; // x, y, level, sector, soil besides time
constexpr int SOIL_LEVELS = llx;
constexpr int MAX_YEAR = 9999; // the file name holds four digits of the year
constexpr float PERCENT = 100.0f;

// The file's dimensions, time first, in the order of its description.
constexpr std::string_view CHECK_DIM_NAMES[] = {"time", "x", "y", "level", "sector", "soil"};

// Time values and DATE values of every date of the run.
struct RunDates {
    std::vector<float> time, date;
};

// What a field's source reads: the state, the run's dates (at the first date only) and a buffer for
// the fields that are made for the file rather than kept in the state.
struct FieldInput {
    const State& st;
    const RunDates* dates;
    std::vector<float>& scratch;
};

// A field's values and the extent ZNwrite takes them on; levels come from the field's row.
struct FieldValues {
    std::span<const float> values;
    int nx = mx, ny = my;
};

// The static surface description goes to record 1 at the first date, the rest to every date's record.
enum class FieldRecord { first, every_date };

// A field the writer offers: its name, the levels it hands over, its record and its source.
struct CheckField {
    std::string_view name;
    int levels;
    FieldRecord record;
    FieldValues (*values)(const FieldInput&);
};

template <typename T, int R> FieldValues as_reals(const Array<T, R>& a, std::vector<float>& scratch) {
    scratch.assign(a.begin(), a.end());
    return {scratch};
}

// Class 1 of a (mx, my, nvx, llx) soil field, layers 1 to 7 as its levels.
FieldValues class_one_layers(const Array4<float>& f, std::vector<float>& v) {
    v.clear();
    v.reserve(static_cast<std::size_t>(mx) * my * SOIL_LEVELS);
    for (int l = 1; l <= SOIL_LEVELS; ++l)
        for (int j = 1; j <= my; ++j)
            for (int i = 1; i <= mx; ++i)
                v.push_back(f(i, j, 1, l));
    return {v};
}

// Effective green vegetation fraction and leaf area of class 1, percent of the point's cover.
FieldValues effective_green_fraction(const FieldInput& in) {
    const State& st = in.st;
    in.scratch.resize(static_cast<std::size_t>(mx) * my);
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            in.scratch[static_cast<std::size_t>((j - 1) * mx + i - 1)] =
                st.VKRglf(i, j, 1) * st.VKRsrf(i, j, 1) / PERCENT;
    return {in.scratch};
}
FieldValues effective_leaf_area(const FieldInput& in) {
    const State& st = in.st;
    in.scratch.resize(static_cast<std::size_t>(mx) * my);
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            in.scratch[static_cast<std::size_t>((j - 1) * mx + i - 1)] =
                st.VKRlai(i, j, 1) * st.VKRglf(i, j, 1) * st.VKRsrf(i, j, 1) / PERCENT;
    return {in.scratch};
}

// "DATE": one value per date along x.
FieldValues date_values(const FieldInput& in) {
    return {in.dates->date, in.st.ITEmax, 1};
}

// A real field of the state as it is; an integer one as reals; class 1 of a soil field by layers.
template <auto member> FieldValues state_field(const FieldInput& in) {
    return {(in.st.*member).span()};
}
template <auto member> FieldValues integer_field(const FieldInput& in) {
    return as_reals(in.st.*member, in.scratch);
}
template <auto member> FieldValues soil_class_one(const FieldInput& in) {
    return class_one_layers(in.st.*member, in.scratch);
}

using enum FieldRecord;

// Every field the writer offers, in the order it writes them.
constexpr CheckField CHECK_FIELDS[] = {
    {"DATE", 1, first, date_values},
    {"LON", 1, first, state_field<&State::VKRlon>},
    {"LAT", 1, first, state_field<&State::VKRlat>},
    {"SH", 1, first, state_field<&State::VKR_sh>},
    {"SOL", 1, first, integer_field<&State::VKRsol>},
    {"TEX", 1, first, integer_field<&State::VKRtex>},
    {"Z0", 1, first, state_field<&State::VKR_z0>},
    {"R0", 1, first, state_field<&State::VKR_r0>},
    {"VEG", nvx, first, integer_field<&State::VKRveg>},
    {"SVT", nvx, first, integer_field<&State::VKRsvt>},
    {"ALB", 1, first, state_field<&State::VKRalb>},
    {"DSA", 1, first, state_field<&State::VKRdsa>},
    {"DV1", 1, first, state_field<&State::VKRdv1>},
    {"DV2", 1, first, state_field<&State::VKRdv2>},
    {"TS", SOIL_LEVELS, first, soil_class_one<&State::VKR_ts>},
    {"SW", SOIL_LEVELS, first, soil_class_one<&State::VKR_sw>},
    {"RES", 1, first, state_field<&State::VKRres>},
    {"FRC", 1, first, state_field<&State::VKRfrc>},
    {"VFR", nvx, first, state_field<&State::VKRvfr>},
    {"SFR", nvx, first, state_field<&State::VKRsrf>},

    {"UU", mz, every_date, state_field<&State::VKR_uu>},
    {"VV", mz, every_date, state_field<&State::VKR_vv>},
    {"TT", mz, every_date, state_field<&State::VKR_tt>},
    {"PT", mz, every_date, state_field<&State::VKR_pt>},
    {"RH", mz, every_date, state_field<&State::VKR_rh>},
    {"QQ", mz, every_date, state_field<&State::VKR_qq>},
    {"ZZ", mz, every_date, state_field<&State::VKR_zz>},
    {"SP", 1, every_date, state_field<&State::VKR_sp>},
    {"ST", 1, every_date, state_field<&State::VKR_st>},
    {"SST", 1, every_date, state_field<&State::VKRsst>},
    {"SIC", 1, every_date, state_field<&State::VKRsic>},
    {"EWC", 1, every_date, state_field<&State::VKRewc>},
    {"NDV", 1, every_date, state_field<&State::VKRndv>},
    {"LAI", nvx, every_date, state_field<&State::VKRlai>},
    {"GLF", nvx, every_date, state_field<&State::VKRglf>},
    {"EFRV", 1, every_date, effective_green_fraction},
    {"ELAI", 1, every_date, effective_leaf_area},
    {"ICE", 1, every_date, state_field<&State::VKRice>},
    {"GROUND", 1, every_date, state_field<&State::VKRgro>},
    {"ROCK", 1, every_date, state_field<&State::VKRroc>},
    {"AREA", 1, every_date, state_field<&State::VKRare>},
};

struct CalendarDate {
    int year = 0, month = 0, day = 0, hour = 0;
};

// The start date: its year into the shared year word, the rest into the call's own words.
CalendarDate start_date(State& st) {
    CalendarDate d;
    int hours = st.DATini;
    DATcnv(st, st.iyrDAT, d.month, d.day, d.hour, hours, false);
    d.year = st.iyrDAT;
    return d;
}

// "YYYY<sep>MM<sep>DD<sep>HH"; a year that four digits cannot hold stops the run.
std::string date_text(State& st, const CalendarDate& d, char sep) {
    if (d.year < 0 || d.year > MAX_YEAR)
        stop(st.out, {{"The start year", d.year, "does not fit the name of the check file (0 to 9999)."},
                      {"STOP in VKRout"}});
    char s[32];
    std::snprintf(s, sizeof s, "%04d%c%02d%c%02d%c%02d", d.year, sep, d.month, sep, d.day, sep, d.hour);
    return s;
}

// The run label becomes part of a file name: a "/" in it would put the file into another directory.
void check_label(State& st) {
    const std::string_view lab = st.RUNlab.view();
    if (lab.find('/') != std::string_view::npos || lab.find('\0') != std::string_view::npos)
        stop(st.out, {{"The run label \"" + std::string(lab) + "\" (VKRing.ctr, record 11) cannot name the " +
                       "check file: it holds a \"/\" or a zero byte."},
                      {"STOP in VKRout"}});
}

std::string file_name_of(State& st, const CalendarDate& d) {
    check_label(st);
    return std::string(st.VKRdir.trimmed()) + "VKR." + date_text(st, d, '.') + "." + st.RUNlab.str() + ".nc";
}

void print_file(State& st, const std::string& name) {
    st.out.list({"Graphic output"});
    st.out.list({"~~~~~~~~~~~~~~"});
    st.out.list({"File : ", name});
    st.out.list({});
}

using CheckVars = VarTables<VKR_MAX_VARS, VKR_LONG_NAME_W>;

// The field the writer offers under `name`, or nullptr.
const CheckField* offered(std::string_view name) {
    const auto f = std::find_if(std::begin(CHECK_FIELDS), std::end(CHECK_FIELDS),
                                [&](const CheckField& v) { return v.name == name; });
    return f != std::end(CHECK_FIELDS) ? &*f : nullptr;
}

// The levels ZNwrite writes of a field of `levels` levels on the listed dimensions: a variable of 3 or 4
// dimensions takes them along its third, one of fewer dimensions only the first level.
int levels_written(const VarListLine& l, int levels, std::span<const int> dim_len) {
    std::vector<std::string_view> used;
    for (const std::string& d : l.dim)
        if (var_list_slot_used(d))
            used.push_back(cut(d));
    if (levels == 1 || used.size() < 3)
        return 1;
    const auto* d = std::find(std::begin(CHECK_DIM_NAMES), std::end(CHECK_DIM_NAMES), used[2]);
    if (d == std::end(CHECK_DIM_NAMES))
        return levels; // ZNscreate refuses a dimension the file lacks
    return std::min(levels, dim_len[static_cast<std::size_t>(d - std::begin(CHECK_DIM_NAMES))]);
}

// One note for each listed field whose dimensions hold fewer levels than the field has.
void note_levels_cut(State& st, const std::vector<VarListLine>& list, std::span<const int> dim_len) {
    for (const VarListLine& l : list) {
        const CheckField* f = offered(cut(l.name));
        if (f == nullptr)
            continue;
        const int written = levels_written(l, f->levels, dim_len);
        if (written >= f->levels)
            continue;
        std::string dims;
        for (const std::string& d : l.dim)
            if (var_list_slot_used(d))
                dims += (dims.empty() ? "" : ", ") + std::string(cut(d));
        st.out.list({"Note : VKRout: " + std::string(f->name) + " has " + std::to_string(f->levels) +
                     " levels; its dimensions (" + dims + ") in " + std::string(VKR_LIST_FILE) + " hold " +
                     std::to_string(written) + ": " +
                     (written == 1 ? "level 1 is" : "levels 1 to " + std::to_string(written) + " are") +
                     " written."});
    }
}

// Reads the list file (opened for reading only; a missing one is created empty). A list the file cannot
// hold (too long, a name netCDF refuses, a name listed twice or one of a dimension) stops the run before
// anything is created; names that match no field, and fields of which fewer levels are written than
// they have, are noted once.
void read_list(State& st, CheckVars& v, std::span<const int> dim_len) {
    const std::string path(VKR_LIST_FILE);
    // A line with a blank name field (an empty line, say) describes no variable.
    std::vector<VarListLine> list = read_or_create_var_list(path, VKR_LONG_NAME_W);
    std::erase_if(list, [](const VarListLine& l) { return cut(l.name).empty(); });
    if (list.size() > static_cast<std::size_t>(VKR_MAX_VARS))
        stop(st.out, {{"VKRout - ERROR : " + path + " lists " + std::to_string(list.size()) +
                       " variables; a check file holds at most " + std::to_string(VKR_MAX_VARS) + "."},
                      {"STOP in VKRout"}});
    check_var_list_names(path, list, CHECK_DIM_NAMES);
    std::string unknown;
    int n_unknown = 0;
    for (const VarListLine& l : list) {
        const int i = v.add(l);
        const std::string_view name = cut(v.NAMENC(i).view());
        if (!offered(name)) {
            ++n_unknown;
            unknown += ' ';
            unknown += name;
        }
    }
    if (n_unknown > 0)
        st.out.list({"Note : VKRout: " + std::to_string(n_unknown) + " variable(s) of " + path +
                     " match no field of the check file and keep the fill value:" + unknown});
    note_levels_cut(st, list, dim_len);
}

// The shared date words end at the last date.
RunDates run_dates(State& st) {
    RunDates r;
    const int origin = hours_at_time_origin(st);
    for (int n = 1; n <= st.ITEmax; ++n) {
        int h = st.DATini + (n - 1) * st.DATstp;
        r.time.push_back(static_cast<float>(h - origin));
        DATcnv(st, st.iyrDAT, st.mmaDAT, st.jdaDAT, st.jhuDAT, h, false);
        r.date.push_back(static_cast<float>(10000 * st.mmaDAT + 100 * st.jdaDAT + st.jhuDAT));
    }
    return r;
}

// Creates the file with its six dimensions and the listed variables; it is left open.
NcFile create_file(State& st, const std::string& name, const std::string& title, const RunDates& dates) {
    const std::span<const std::string_view> names = CHECK_DIM_NAMES;
    // The 2-D version keeps its axes in km.
    const std::string_view xy_units = st.VKRmod == "Z2D" ? "km" : "m";
    const std::array<std::string_view, CHECK_NDIM + 1> units = {TIME_UNITS, xy_units,  xy_units,
                                                                "[sigma]",  "[index]", "[index]"};
    const std::vector<float> sectors = {1.0f, 2.0f};
    std::vector<float> soil;
    for (int l = 1; l <= SOIL_LEVELS; ++l)
        soil.push_back(static_cast<float>(l));
    const std::array<std::span<const float>, CHECK_NDIM + 1> axes = {
        dates.time, st.VKR_xx.span(), st.VKR_yy.span(), st.VKRsig.span(), sectors, soil};

    std::vector<std::int32_t> NDFDIM(CHECK_NDIM + 1);
    Array1<Text<9>> NAMDIM({CHECK_NDIM + 1}, {0});
    Array1<Text<31>> UNIDIM({CHECK_NDIM + 1}, {0});
    std::vector<float> VALDIM(static_cast<std::size_t>(VKR_MAX_DATES) * (CHECK_NDIM + 1), 0.0f);
    for (int j = 0; j <= CHECK_NDIM; ++j) {
        const auto k = static_cast<std::size_t>(j);
        NDFDIM[k] = static_cast<std::int32_t>(axes[k].size());
        NAMDIM(j) = names[k];
        UNIDIM(j) = units[k];
        std::copy(axes[k].begin(), axes[k].end(),
                  VALDIM.begin() + static_cast<std::ptrdiff_t>(VKR_MAX_DATES) * j);
    }

    CheckVars v;
    read_list(st, v, NDFDIM);
    Array1<Text<12>> NAMRAT({2});
    NAMRAT(1) = "actual_range";
    NAMRAT(2) = "valid_range";
    const std::array<std::int32_t, 2> NVATNC = {2, 2};
    int id = -1;
    ZNscreate(st, name, title, CHECK_NDIM, NDFDIM, VKR_MAX_DATES, NAMDIM, UNIDIM, VALDIM, VKR_MAX_VARS, v.n,
              v.NAMENC, v.SDIMNC, v.UNITNC, v.LNAMNC, 2, NAMRAT, NVATNC, id, cf_calendar(st));
    return NcFile(id);
}

// Writes the rows of the table that belong to one record kind, in table order.
void write_fields(State& st, int id, FieldRecord kind, int record, const RunDates* dates) {
    std::vector<float> scratch;
    for (const CheckField& f : CHECK_FIELDS) {
        if (f.record != kind)
            continue;
        const FieldValues v = f.values({st, dates, scratch});
        ZNwrite(st, id, f.name, record, v.nx, v.ny, f.levels, v.values);
    }
}

} // namespace

std::string vkrout_file_name(State& st) {
    return file_name_of(st, start_date(st));
}

void VKRout(State& st) {
    const CalendarDate d = start_date(st);
    const std::string name = file_name_of(st, d);
    print_file(st, name);

    NcFile file;
    if (st.DAT_H == st.DATini) {
        const std::string title = "VELKAR output - Mod: " + st.VKRmod.str() + " - Exp: " + st.RUNlab.str() +
                                  " - " + date_text(st, d, '/');
        if (st.ITEmax > VKR_MAX_DATES) {
            st.out.flush();
            stop(error_unit(), {StopLine::text("STOP *** VKRout - ERROR : MXdim to low (temporally)***")});
        }
        const RunDates dates = run_dates(st);
        file = create_file(st, name, title, dates);
        write_fields(st, file.id(), FieldRecord::first, 1, &dates);
    } else {
        int id = -1;
        ZNwopen(st, name, id);
        file = NcFile(id);
    }
    const int r = (st.DAT_H - st.DATini) / st.DATstp + 1;
    write_fields(st, file.id(), FieldRecord::every_date, r, nullptr);
    file.close(st, "ZNclose");
}

} // namespace velkar
