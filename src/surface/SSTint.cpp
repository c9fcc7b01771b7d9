#include "surface/SSTint.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "control/DATcnv.hpp"
#include "core/constants.hpp"
#include "core/missing.hpp"
#include "fortio/field_checks.hpp"
#include "interp/INTERp.hpp"
#include "netcdf/dataset_nc.hpp"
#include "surface/surface_types.hpp"

namespace velkar {

namespace {

constexpr const char* SST_FILE = "sst_1981-2001_hanning.nc";
constexpr int SST_TITLE_TILDES = 35;
constexpr int SST_HALF_TURN = 180;      // columns of the rotation, and degrees taken off the longitudes
constexpr double SST_WEEK_MIDDLE = 3.5; // days from a record's time stamp to the middle of its week
// Days from year 0, January 1 to year 1, January 1, and on to January 14.
constexpr float SST_YEAR_0_DAYS = 366.0f;
constexpr float SST_DAYS_TO_14 = 13.0f;
constexpr int SST_ORIGIN_YEAR = 1, SST_ORIGIN_MONTH = 1, SST_ORIGIN_DAY = 14; // of the file's own days
constexpr double SECONDS_PER_DAY = 86400.0;
constexpr float CENTI_TO_UNIT = 0.01f; // the file holds hundredths of degrees Celsius
constexpr float KELVIN_0C = 273.15f;
// Interpolated values may pass the record's extremes by rounding; one hundredth of a degree (the file's
// resolution) is allowed for it.
constexpr float SST_RANGE_SLACK = 0.01f;
// Sea temperatures any sea can hold, hundredths of a degree Celsius as the file stores them.
constexpr ValueBounds SST_CENTI{.lo = -500.0f, .hi = 4500.0f, .after = " hundredths of a degree Celsius"};

// Hours from year 0, January 1, 00h to the date in the Gregorian calendar (year 0 a leap year).
int sst_gregorian_hours(int year, int month, int day, int hour) {
    return calendar_hours(false, false, year, month, day, hour);
}

// A reader of a units text, left to right.
class UnitsText {
public:
    explicit UnitsText(std::string_view text) : t_(text) {}
    bool at_end() const { return p_ == t_.size(); }
    void skip_blanks() {
        while (p_ < t_.size() && t_[p_] == ' ')
            ++p_;
    }
    // The next word (up to a blank), in lower case.
    std::string word() {
        std::string w;
        for (; p_ < t_.size() && t_[p_] != ' '; ++p_)
            w += static_cast<char>(std::tolower(static_cast<unsigned char>(t_[p_])));
        return w;
    }
    // A number of 1 to `most` digits; nothing (and nothing taken) otherwise.
    std::optional<int> number(std::size_t most) {
        std::size_t n = 0;
        int v = 0;
        while (p_ + n < t_.size() && n <= most && std::isdigit(static_cast<unsigned char>(t_[p_ + n])))
            v = 10 * v + (t_[p_ + n++] - '0');
        if (n == 0 || n > most)
            return std::nullopt;
        p_ += n;
        return v;
    }
    // The fraction after a decimal point, if there is one (0 when there is none).
    double fraction() {
        double f = 0.0, scale = 0.1;
        if (!take('.'))
            return f;
        for (; p_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[p_])); ++p_, scale /= 10.0)
            f += scale * (t_[p_] - '0');
        return f;
    }
    bool take(char c) {
        if (p_ < t_.size() && (t_[p_] == c || std::tolower(static_cast<unsigned char>(t_[p_])) == c)) {
            ++p_;
            return true;
        }
        return false;
    }
    // The rest of the text, in lower case.
    std::string rest() {
        std::string r;
        for (; p_ < t_.size(); ++p_)
            r += static_cast<char>(std::tolower(static_cast<unsigned char>(t_[p_])));
        return r;
    }

private:
    std::string_view t_;
    std::size_t p_ = 0;
};

// The time of day after a date, "h[:m[:s[.f]]]" then "Z" or "UTC", in seconds; nothing when the text
// holds anything else. An empty text is midnight.
std::optional<double> sst_time_of_day(UnitsText& u) {
    double seconds = 0.0;
    if (const std::optional<int> h = u.number(2)) {
        if (*h > 23)
            return std::nullopt;
        seconds = 3600.0 * *h;
        if (u.take(':')) {
            const std::optional<int> m = u.number(2);
            if (!m || *m > 59)
                return std::nullopt;
            seconds += 60.0 * *m;
            if (u.take(':')) {
                const std::optional<int> sec = u.number(2);
                if (!sec || *sec > 59)
                    return std::nullopt;
                seconds += *sec + u.fraction();
            }
        }
    }
    u.skip_blanks();
    const std::string zone = u.rest();
    if (!zone.empty() && zone != "z" && zone != "utc")
        return std::nullopt;
    return seconds;
}

// A file whose variables do not have the data set's shape: the reader's failure line, status 3.
[[noreturn]] void sst_shape_failure(const DatasetNc& nc, std::string_view item, std::string_view what) {
    nc.fail("ncvarinq", item, what);
}

struct SstRecordRange {
    float lo = std::numeric_limits<float>::infinity();
    float hi = -std::numeric_limits<float>::infinity();
    bool holds(float v) const { return v >= lo - SST_RANGE_SLACK && v <= hi + SST_RANGE_SLACK; }
};

// The units of "time": none (or blank) count the file's own days; units that count no days or hours
// since a date stop the run, naming them.
SstTimeUnits sst_read_time_units(OutUnit& log, const DatasetNc& nc) {
    std::string text = nc.text_attribute("time", "units").value_or("");
    while (!text.empty() && (text.back() == '\0' || text.back() == ' '))
        text.pop_back(); // some writers count a closing NUL into the text
    if (text.find_first_not_of(' ') == std::string::npos)
        return {};
    const std::optional<SstTimeUnits> units = sst_time_units(text);
    if (!units)
        field_stop(log, nc.path(), field_variable("time"),
                   "units \"" + text +
                       "\" count no days or hours since a date (as \"days since 1800-01-01\" or \"hours "
                       "since 1981-01-01 00:00:00\")");
    return *units;
}

void sst_read_axes(OutUnit& log, DatasetNc& nc, SaveSST& s) {
    const int vlon = nc.var("lon");
    const int vlat = nc.var("lat");
    const int vtime = nc.var("time");
    const int vmask = nc.var("mask");
    nc.axis_length(vlon, "lon", SST_NLON);
    nc.axis_length(vlat, "lat", SST_NLAT);
    const std::vector<double> lon = nc.read_doubles(vlon, "lon");
    const std::vector<double> lat = nc.read_doubles(vlat, "lat");
    if (lon.size() != SST_NLON || lat.size() != SST_NLAT)
        sst_shape_failure(nc, "variables \"lon\", \"lat\"", "not of 360 and 180 values");
    for (int i = 1; i <= SST_NLON; ++i)
        s.lon(i) =
            static_cast<float>(lon[static_cast<std::size_t>(i - 1)]) - static_cast<float>(SST_HALF_TURN);
    for (int j = 1; j <= SST_NLAT; ++j)
        s.lat(j) = static_cast<float>(lat[static_cast<std::size_t>(j - 1)]);
    nc.axis_length(vtime, "time", SST_MOST_RECORDS);
    const SstTimeUnits units = sst_read_time_units(log, nc);
    s.time = nc.read_doubles(vtime, "time");
    // Records out of order would make the bracket take two fields weeks apart.
    const std::string fault =
        axis_fault(s.time, std::numeric_limits<double>::infinity(), AxisOrder::increasing);
    if (!fault.empty())
        field_stop(log, nc.path(), field_variable("time"), fault);
    // The half week is added to the file's own days.
    for (double& t : s.time)
        t = units.origin_days + t / units.values_per_day + SST_WEEK_MIDDLE;
    // The mask (1 sea, 0 land) says where the values are judged.
    nc.expect_grid(vmask, "mask", SST_NLON, SST_NLAT);
    s.mask = nc.read_doubles(vmask, "mask");
}

// At the cells the mask marks as sea (non-zero), a value that is neither the file's fill or missing
// value nor a sea temperature stops the run; land cells may hold anything.
void sst_check_record(OutUnit& log, const DatasetNc& nc, const SaveSST& s, int rec, const ValueBounds& b) {
    for (std::size_t j = 0; j < SST_NLAT; ++j) {
        for (std::size_t i = 0; i < SST_NLON; ++i) {
            const std::size_t k = j * SST_NLON + i;
            if (s.mask[k] != 0.0)
                check_value(log, nc.path(), s.raw[k], b, [&] {
                    return field_variable("sst") + ", " +
                           field_point(static_cast<long>(i) + 1, static_cast<long>(j) + 1) + " of " +
                           field_record(rec);
                });
        }
    }
}

// Record rec (from 1) of "sst" in K into s.field, its columns rotated to start at 180 W; values the
// file marks as missing are filled from their neighbours. Cells the fill does not reach (farther inland
// than its six passes) are marked 1 in s.beyond and take the mean of the record's valid values, so that
// no missing-value mark enters the interpolation (a spline would spread it along whole rows).
SstRecordRange sst_read_record(OutUnit& log, DatasetNc& nc, int vsst, SaveSST& s, int rec) {
    const std::vector<double> file_marks = nc.missing_marks(vsst);
    const std::vector<float> marks(file_marks.begin(), file_marks.end()); // "sst" is 16-bit: exact
    ValueBounds b = SST_CENTI;
    b.marks = marks;
    s.raw.resize(static_cast<std::size_t>(SST_NLON) * SST_NLAT);
    const std::array<std::size_t, 3> start{static_cast<std::size_t>(rec - 1), 0, 0};
    const std::array<std::size_t, 3> count{1, SST_NLAT, SST_NLON};
    nc.read_block(vsst, "sst", start, count, s.raw);
    sst_check_record(log, nc, s, rec, b);

    SstRecordRange r;
    double sum = 0.0;
    long valid = 0;
    for (int j = 1; j <= SST_NLAT; ++j) {
        for (int i = 1; i <= SST_NLON; ++i) {
            const int from = i <= SST_HALF_TURN ? i + SST_HALF_TURN : i - SST_HALF_TURN;
            const float v =
                s.raw[static_cast<std::size_t>(j - 1) * SST_NLON + static_cast<std::size_t>(from - 1)];
            if (b.is_mark(v) || std::isnan(v)) {
                s.field(i, j) = MISSING_STORED;
                continue;
            }
            const float k = v * CENTI_TO_UNIT + KELVIN_0C;
            s.field(i, j) = k;
            r.lo = std::min(r.lo, k);
            r.hi = std::max(r.hi, k);
            sum += k;
            ++valid;
        }
    }
    INTmsk(s.fill, SST_NLON, SST_NLAT, s.field);
    const float neutral = valid > 0 ? static_cast<float>(sum / static_cast<double>(valid)) : KELVIN_0C;
    s.any_beyond = false;
    for (int j = 1; j <= SST_NLAT; ++j) {
        for (int i = 1; i <= SST_NLON; ++i) {
            const bool beyond = is_missing_mark(s.field(i, j));
            s.beyond(i, j) = beyond ? 1.0f : 0.0f;
            if (beyond) {
                s.field(i, j) = neutral;
                s.any_beyond = true;
            }
        }
    }
    return r;
}

// The field onto the nested points; an order other than 1 and 3 leaves the plane as it is. Points
// whose bilinear neighbours include a cell the fill did not reach get a non-zero `near_beyond`.
void sst_to_nested(State& st, SaveSST& s, Array2<float>& plane, Array2<float>& near_beyond) {
    if (st.HORint == 1) {
        INTbil(st, SST_NLON, SST_NLAT, s.lon, s.lat, s.field, true, mx, my, st.VKRlon, st.VKRlat, plane,
               s.tmp);
    } else if (st.HORint == 3) {
        bicubic_step(st, s.w1, s.w2, SST_NLON, SST_NLAT, s.lon, s.lat, s.field, true, mx, my, st.VKRlon,
                     st.VKRlat, plane);
    }
    if (s.any_beyond) {
        INTbil(st, SST_NLON, SST_NLAT, s.lon, s.lat, s.beyond, true, mx, my, st.VKRlon, st.VKRlat,
               near_beyond, s.tmp);
    } else {
        near_beyond.fill(0.0f);
    }
}

// The weighted planes into VKRsst, and into VKR_st over open water. A point that either plane puts
// outside its record's range, or that lies next to a cell the fill did not reach, keeps the forcing's
// values.
void sst_store(State& st, const SaveSST& s, double a, const SstRecordRange& r1, const SstRecordRange& r2) {
    int kept = 0;
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            const float v1 = s.SST__1(i, j), v2 = s.SST__2(i, j);
            if (!r1.holds(v1) || !r2.holds(v2) || s.beyond_1(i, j) != 0.0f || s.beyond_2(i, j) != 0.0f) {
                ++kept;
                continue;
            }
            const float sst = static_cast<float>(a * v1 + (1.0 - a) * v2);
            st.VKRsst(i, j) = sst;
            if (sst >= KELVIN_0C && st.VKRsol(i, j) <= SOL_SEA_ICE)
                st.VKR_st(i, j) = sst;
        }
    }
    if (kept > 0)
        st.out.list({"Note : SSTint: " + std::to_string(kept) +
                     " points keep the forcing's SST, the Reynolds data set has no sea value near them"});
}

} // namespace

float sst_time_of_date(int year, int month, int day, int hour) {
    const int hours = sst_gregorian_hours(year, month, day, hour);
    return static_cast<float>(hours) / 24.0f - SST_YEAR_0_DAYS - SST_DAYS_TO_14;
}

std::optional<SstTimeUnits> sst_time_units(std::string_view units) {
    UnitsText u(units);
    u.skip_blanks();
    const std::string unit = u.word();
    SstTimeUnits r;
    if (unit == "days" || unit == "day")
        r.values_per_day = 1.0;
    else if (unit == "hours" || unit == "hour")
        r.values_per_day = HOURS_PER_DAY;
    else
        return std::nullopt;
    u.skip_blanks();
    if (u.word() != "since")
        return std::nullopt;
    u.skip_blanks();
    const std::optional<int> y = u.number(4); // four digits keep the hour count within an int
    const std::optional<int> m = y && u.take('-') ? u.number(2) : std::nullopt;
    const std::optional<int> d = m && u.take('-') ? u.number(2) : std::nullopt;
    if (!d || *m < 1 || *m > 12 || *d < 1 || *d > month_days(false, false, *y, *m))
        return std::nullopt;
    if (!u.at_end() && !u.take('t') && !u.take(' '))
        return std::nullopt;
    u.skip_blanks();
    const std::optional<double> seconds = sst_time_of_day(u);
    if (!seconds)
        return std::nullopt;
    const int hours = sst_gregorian_hours(*y, *m, *d, 0) -
                      sst_gregorian_hours(SST_ORIGIN_YEAR, SST_ORIGIN_MONTH, SST_ORIGIN_DAY, 0);
    r.origin_days = hours / static_cast<double>(HOURS_PER_DAY) + *seconds / SECONDS_PER_DAY;
    return r;
}

int sst_bracket(const std::vector<double>& time, double t) {
    for (std::size_t c = 0; c + 1 < time.size(); ++c)
        if (time[c] <= t && t < time[c + 1])
            return static_cast<int>(c + 1);
    return 0;
}

void SSTint(State& st) {
    const std::string path = std::string(st.SSTdir.trimmed()) + SST_FILE;
    DatasetNc nc(path);
    st.out.list({"Sea surface temperature of Reynolds"});
    st.out.list({std::string(SST_TITLE_TILDES, '~')});
    SaveSST& s = st.saved.get<SaveSST>();
    sst_read_axes(st.out, nc, s);
    const int vsst = nc.var("sst");
    const auto shape = nc.shape(vsst, "sst");
    if (shape.size() != 3 || shape[0] != s.time.size() || shape[1] != SST_NLAT || shape[2] != SST_NLON)
        sst_shape_failure(nc, "variable \"sst\"", "not dimensioned (360, 180, time) along the axes");

    DATcnv(st, st.iyrDAT, st.mmaDAT, st.jdaDAT, st.jhuDAT, st.DAT_H, false);
    const double t = sst_time_of_date(st.iyrDAT, st.mmaDAT, st.jdaDAT, st.jhuDAT);
    const int c = sst_bracket(s.time, t);
    if (c == 0) {
        st.out.fmt("(A33,I6,3I4)",
                   {" No SST available for the date : ", st.iyrDAT, st.mmaDAT, st.jdaDAT, st.jhuDAT});
        nc.close();
        st.out.list({});
        return;
    }
    const int d = c + 1;
    st.out.list({"Time steps : ", c, d});
    st.out.list({"Data file  : ", path});

    const SstRecordRange r1 = sst_read_record(st.out, nc, vsst, s, c);
    sst_to_nested(st, s, s.SST__1, s.beyond_1);
    const SstRecordRange r2 = sst_read_record(st.out, nc, vsst, s, d);
    sst_to_nested(st, s, s.SST__2, s.beyond_2);

    const double tc = s.time[static_cast<std::size_t>(c - 1)], td = s.time[static_cast<std::size_t>(d - 1)];
    const double a = (td - t) / (td - tc);
    sst_store(st, s, a, r1, r2);
    nc.close();
    st.out.list({});
}

} // namespace velkar
