/*
 * Writes the disaggregated precipitation of each date into one NetCDF file per run, named and
 * titled from the start date. On the first date the file is created: a ProductFile collects the
 * dimensions and variables, its create passes them to ZNscreate, and the static grid fields are
 * written once. Later dates reopen the file by name. Each call adds the date's four fields,
 * converted from m to mm, to running totals kept in SavePRCout, and writes those totals, the time
 * and the MMDDHH date at the date's record before closing the file.
 */
#include "products/PRCout.hpp"

#include <algorithm>
#include <cstdio>

#include "control/DATcnv.hpp"
#include "fortio/fortio.hpp"
#include "fortio/stop.hpp"
#include "netcdf/ZNparam.hpp"
#include "netcdf/ZNscreate.hpp"
#include "netcdf/ZNwrite.hpp"

namespace velkar {

// Every field is written as a single-level mx by my slab at the given record.
void prc_write_field(State& st, int id, std::string_view name, int record, const Array2<float>& v) {
    ZNwrite(st, id, name, record, mx, my, 1, v.span());
}

void prc_describe_grid(ProductFile& f) {
    f.dim(4, "sector", 2, "[index]", {1.0f, 2.0f});
    f.var("date", {"-", "-", "-", "time"}, "MMDDHH", "Date (MM/DD/HH)");
    f.var("lon", {"x", "y", "-", "-"}, "degrees", "Longitude");
    f.var("lat", {"x", "y", "-", "-"}, "degrees", "Latitude");
    f.var("sh", {"x", "y", "-", "-"}, "m", "Surface height");
    f.var("isol", {"x", "y", "-", "-"}, "-", "Surface type");
}

void prc_write_fields(State& st, int FILEid, int record, std::initializer_list<PrcField> fields) {
    for (const PrcField& f : fields)
        prc_write_field(st, FILEid, f.name, record, f.v);
}

// The first date creates the file through the callback, so the callback's side effects (zeroing
// totals, checking dates) happen only once; later dates reopen the existing file by name.
NcFile prc_open(State& st, const Text<PRC_NAME_LEN>& name, bool first, const std::function<int()>& create) {
    int id = -1;
    if (first)
        id = create();
    else
        ZNwopen(st, name, id);
    return NcFile(id);
}

int prc_record(const State& st) {
    // The record counts forcing steps from the start, 1-based: DATini 0, DATstp 6 and DAT_H 12
    // give record 3.
    return (st.DAT_H - st.DATini) / st.DATstp + 1;
}

namespace {

constexpr std::string_view TIME_UNITS = "HOURS since 1901-01-15 00:00:00";
// With Y 1901, month 1, day 15 and hour 0, prc_hours_since_1901 gives 365·1901 − 693879 + 14 = 0
// hours.
constexpr int DAYS_TO_1901_01_15 = 693879; // days from year 0 to 1901-01-15 in the four-year leap rule
constexpr std::array<int, 12> DAYS_BEFORE_MONTH = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr float MM_PER_M = 1000.0f;
constexpr int MAX_YEAR = 9999; // the file name holds four digits of the year
constexpr int PRC_NDIM = 4;    // x, y, level, sector besides time

std::vector<float> axis_values(const Array1<float>& a, float scale) {
    std::vector<float> v;
    for (float x : a)
        v.push_back(x / scale);
    return v;
}

ProductFile describe_precipitation(const State& st) {
    ProductFile f(PRC_NDIM);
    f.dim(0, "time", 0, TIME_UNITS, {});
    f.dim(1, "x", mx, "km", axis_values(st.VKR_xx, 1000.0f));
    f.dim(2, "y", my, "km", axis_values(st.VKR_yy, 1000.0f));
    f.dim(3, "level", mz, "[sigma]", axis_values(st.VKRsig, 1.0f));
    prc_describe_grid(f);
    f.var("PR1", {"x", "y", "-", "time"}, "mm", "Dsg. Precip. (no cons.)");
    f.var("PR2", {"x", "y", "-", "time"}, "mm", "Dsg. Precip. (gbl. cons.)");
    f.var("PR3", {"x", "y", "-", "time"}, "mm", "Dsg. Precip. (lcl. & glb. cons.)");
    f.var("PR0", {"x", "y", "-", "time"}, "mm", "ZEB  Precip.");
    return f;
}

void write_value(State& st, int id, std::string_view name, int record, float v) {
    ZNwrite(st, id, name, record, 1, 1, 1, std::span<const float>(&v, 1));
}

void accumulate(Array2<float>& total, const Array2<float>& m) {
    // Adds to the totals rather than replacing them, so each record holds the amount accumulated
    // since the first date.
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            total(i, j) += MM_PER_M * m(i, j);
}

} // namespace

// ---- Pieces shared with the gust file ----

StartDate prc_start_date(State& st) {
    StartDate d;
    int hours = st.DATini;
    DATcnv(st, d.year, d.month, d.day, d.hour, hours, false);
    return d;
}

std::string prc_date_text(State& st, const StartDate& d, char sep, std::string_view routine) {
    // The year is printed as two two-digit halves, so only 0 to 9999 fill exactly four digits.
    if (d.year < 0 || d.year > MAX_YEAR)
        stop(st.out, {{"The start year", d.year, "does not fit the name of the output file (0 to 9999)."},
                      {"STOP in " + std::string(routine)}});
    char s[32];
    // Year 2005, month 3, day 7, hour 6 with sep '.' give "2005.03.07.06".
    std::snprintf(s, sizeof s, "%02d%02d%c%02d%c%02d%c%02d", d.year / 100, d.year % 100, sep, d.month, sep,
                  d.day, sep, d.hour);
    return s;
}

Text<PRC_NAME_LEN> prc_file_name(State& st, std::string_view kind, const StartDate& d,
                                 std::string_view routine) {
    const std::string name = std::string(st.VKRdir.trimmed()) + st.VKRmod.str() + std::string(kind) +
                             prc_date_text(st, d, '.', routine) + ".nc";
    // A name longer than PRC_NAME_LEN would not fit the fixed-length Text, so the run stops
    // instead.
    if (name.size() > static_cast<std::size_t>(PRC_NAME_LEN))
        stop(st.out, {StopLine::cause({"The output file name is longer than", PRC_NAME_LEN, "characters:"}),
                      StopLine::cause({name}),
                      {"Please shorten the output directory (VKRing.ctr, record 13)."},
                      {"STOP in " + std::string(routine)}});
    return Text<PRC_NAME_LEN>(name);
}

void prc_print_file(State& st, const Text<PRC_NAME_LEN>& name) {
    st.out.list({"Graphic output"});
    st.out.list({"~~~~~~~~~~~~~~"});
    st.out.list({"File : ", name});
    st.out.list({});
}

int prc_hours_since_1901(const StartDate& d) {
    const int Y = d.year, M = d.month;
    // The leap day counts only from March onward, and only in years divisible by 4.
    const int leap = M >= 3 && Y % 4 == 0 ? 1 : 0;
    const int N = 365 * Y + (Y - 1901) / 4 - DAYS_TO_1901_01_15 +
                  DAYS_BEFORE_MONTH[static_cast<std::size_t>(std::clamp(M, 1, 12) - 1)] + (d.day - 1) + leap;
    return d.hour + 24 * N;
}

int prc_start_time(const State& st, const StartDate& d) {
    // Without a CF calendar the time axis is hours since the TIME_UNITS origin; with one it is
    // measured from that calendar's time origin.
    if (cf_calendar(st).empty())
        return prc_hours_since_1901(d);
    return st.DATini - hours_at_time_origin(st);
}

void prc_write_grid(State& st, int FILEid) {
    prc_write_field(st, FILEid, "lon", 1, st.VKRlon);
    prc_write_field(st, FILEid, "lat", 1, st.VKRlat);
    prc_write_field(st, FILEid, "sh", 1, st.VKR_sh);
    Array2<float> sol({mx, my});
    // The surface type is stored as integers but prc_write_field writes floats, hence the copy.
    std::transform(st.VKRsol.begin(), st.VKRsol.end(), sol.begin(),
                   [](std::int32_t v) { return static_cast<float>(v); });
    prc_write_field(st, FILEid, "isol", 1, sol);
}

float prc_date_value(const State& st) {
    // Month 3, day 7, hour 6 give 30706.
    return static_cast<float>(10000 * st.mmaDAT + 100 * st.jdaDAT + st.jhuDAT);
}

void prc_check_dates(State& st) {
    // Checked before the file is created, because each dimension keeps PRC_MAX_DATES value slots.
    if (st.ITEmax > PRC_MAX_DATES)
        stop(error_unit(), {StopLine::text("STOP *** PRCout - ERROR : MXdim to low (temporally)***")});
}

ProductFile::ProductFile(int ndim)
    : ndim_(ndim), NDFDIM(static_cast<std::size_t>(ndim + 1), 0), NAMDIM({ndim + 1}, {0}),
      UNIDIM({ndim + 1}, {0}), VALDIM(static_cast<std::size_t>(PRC_MAX_DATES) * (ndim + 1), 0.0f) {}

void ProductFile::dim(int j, std::string_view name, int len, std::string_view units,
                      const std::vector<float>& values) {
    NDFDIM[static_cast<std::size_t>(j)] = len;
    NAMDIM(j) = name;
    UNIDIM(j) = units;
    // Values beyond PRC_MAX_DATES are dropped; each dimension j owns the slot range starting at
    // PRC_MAX_DATES·j.
    const std::size_t n = std::min(values.size(), static_cast<std::size_t>(PRC_MAX_DATES));
    std::copy_n(values.begin(), n, VALDIM.begin() + static_cast<std::ptrdiff_t>(PRC_MAX_DATES) * j);
}

void ProductFile::var(std::string_view name, std::array<std::string_view, 4> dims, std::string_view units,
                      std::string_view long_name) {
    // Variables are numbered from 1 in the order var is called.
    const int i = ++nvar_;
    NAMENC(i) = name;
    for (int s = 1; s <= 4; ++s)
        SDIMNC(s, i) = dims[static_cast<std::size_t>(s - 1)];
    UNITNC(i) = units;
    LNAMNC(i) = long_name;
}

int ProductFile::create(State& st, const Text<PRC_NAME_LEN>& name, std::string_view title) {
    Array1<Text<12>> NAMRAT({2});
    NAMRAT(1) = "actual_range";
    NAMRAT(2) = "[var]_range";
    const std::array<std::int32_t, 2> NVATNC = {2, 2};
    int id = -1;
    ZNscreate(st, name, Text<90>(title), ndim_, NDFDIM, PRC_MAX_DATES, NAMDIM, UNIDIM, VALDIM, PRC_MAX_VARS,
              nvar_, NAMENC, SDIMNC, UNITNC, LNAMNC, 2, NAMRAT, NVATNC, id, cf_calendar(st));
    return id;
}

// ---- PRCout ----

void PRCout(State& st) {
    SavePRCout& s = st.saved.get<SavePRCout>();
    const StartDate d = prc_start_date(st);
    // The start year is stored first because the dates written below are converted again from the
    // record number.
    st.iyrDAT = d.year;
    const Text<PRC_NAME_LEN> name = prc_file_name(st, "_DSG_", d, "PRCout");
    prc_print_file(st, name);

    const bool first = st.DAT_H == st.DATini;
    NcFile file = prc_open(st, name, first, [&] {
        // Totals restart at zero only when the file is created, so a new run never adds to the
        // previous run's amounts.
        for (Array2<float>* t : {&s.PR0, &s.PR1, &s.PR2, &s.PR3})
            t->fill(0.0f);
        const std::string title =
            "VELKAR-DSG output - Exp: " + st.VKRmod.str() + " - " + prc_date_text(st, d, '/', "PRCout");
        prc_check_dates(st);
        return describe_precipitation(st).create(st, name, title);
    });
    const int id = file.id();
    if (first)
        prc_write_grid(st, id);

    const int r = prc_record(st);
    // The hour is rebuilt from the record rather than taken from DAT_H, so the date written
    // matches the record's slot.
    int hours = st.DATini + st.DATstp * (r - 1);
    DATcnv(st, st.iyrDAT, st.mmaDAT, st.jdaDAT, st.jhuDAT, hours, false);

    // The four fields must be accumulated before they are written below, so the record includes
    // the current date.
    accumulate(s.PR1, st.VKRpr1);
    accumulate(s.PR2, st.VKRpr2);
    accumulate(s.PR3, st.VKRpr3);
    accumulate(s.PR0, st.VKRpr0);

    write_value(st, id, "time", r, static_cast<float>(prc_start_time(st, d) + (r - 1) * st.DATstp));
    write_value(st, id, "date", r, prc_date_value(st));
    prc_write_fields(st, id, r, {{"PR0", s.PR0}, {"PR1", s.PR1}, {"PR2", s.PR2}, {"PR3", s.PR3}});
    file.close(st, "ZNclose");
}

} // namespace velkar
