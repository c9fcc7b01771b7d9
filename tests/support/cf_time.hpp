#pragma once
// The tests' own reading of a CF time axis, as CF readers (CDO, xarray, netCDF4's num2date) date its
// values: units "<days|hours> since Y-M-D[ h:m:s]" (the unit in any case) in the calendar the axis names
// ("360_day": twelve months of 30 days; "365_day": no leap years; none or "standard": Gregorian, taken
// from std::chrono, which is the same calendar for every date from 1582 on). It shares no code with
// the program's calendar, so that it can judge it.

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/nc_fixture.hpp"

namespace velkar::test {

struct CfDate {
    int year = 0, month = 0, day = 0, hour = 0;
    bool operator==(const CfDate&) const = default;
};

inline std::string to_string(const CfDate& d) {
    char s[32];
    std::snprintf(s, sizeof s, "%04d-%02d-%02d %02dh", d.year, d.month, d.day, d.hour);
    return s;
}

namespace cf_detail {

constexpr int DAYS_BEFORE_MONTH_365[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

// Days from a fixed day of the calendar to y-m-d.
inline long day_number(const std::string& calendar, int y, int m, int d) {
    if (calendar == "360_day")
        return 360L * y + 30L * (m - 1) + (d - 1);
    if (calendar == "365_day" || calendar == "noleap")
        return 365L * y + DAYS_BEFORE_MONTH_365[m - 1] + (d - 1);
    if (calendar.empty() || calendar == "standard" || calendar == "gregorian" ||
        calendar == "proleptic_gregorian") {
        using namespace std::chrono;
        return sys_days{year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)}}
            .time_since_epoch()
            .count();
    }
    throw std::invalid_argument("calendar \"" + calendar + "\" is not one the tests read");
}

inline CfDate date_of_day(const std::string& calendar, long n) {
    CfDate r;
    if (calendar == "360_day") {
        r.year = static_cast<int>(std::floor(n / 360.0));
        const long in_year = n - 360L * r.year;
        r.month = static_cast<int>(in_year / 30) + 1;
        r.day = static_cast<int>(in_year % 30) + 1;
    } else if (calendar == "365_day" || calendar == "noleap") {
        r.year = static_cast<int>(std::floor(n / 365.0));
        const long in_year = n - 365L * r.year;
        r.month = 1;
        while (DAYS_BEFORE_MONTH_365[r.month] <= in_year)
            ++r.month;
        r.day = static_cast<int>(in_year - DAYS_BEFORE_MONTH_365[r.month - 1]) + 1;
    } else {
        using namespace std::chrono;
        const year_month_day ymd{sys_days{days{n}}};
        r.year = static_cast<int>(ymd.year());
        r.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
        r.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    }
    return r;
}

} // namespace cf_detail

// The date (to the hour) of value v of a time axis of these units, in that calendar.
inline CfDate cf_date(double v, const std::string& units, const std::string& calendar) {
    char unit[16] = {};
    int y = 0, m = 0, d = 0, h = 0, mi = 0, s = 0;
    const int n = std::sscanf(units.c_str(), "%15s since %d-%d-%d %d:%d:%d", unit, &y, &m, &d, &h, &mi, &s);
    if (n < 4)
        throw std::invalid_argument("units \"" + units + "\" are no CF time units");
    std::string u = unit;
    for (char& c : u)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    double hours_per_value = 0.0;
    if (u == "hours" || u == "hour")
        hours_per_value = 1.0;
    else if (u == "days" || u == "day")
        hours_per_value = 24.0;
    else
        throw std::invalid_argument("units \"" + units + "\" count neither hours nor days");
    const double hours = v * hours_per_value + h + mi / 60.0 + s / 3600.0;
    const long whole = std::lround(hours);
    if (std::fabs(hours - static_cast<double>(whole)) > 1e-6)
        throw std::invalid_argument("value " + std::to_string(v) + " falls between two hours");
    const long day_shift = whole >= 0 ? whole / 24 : -((-whole + 23) / 24);
    CfDate r = cf_detail::date_of_day(calendar, cf_detail::day_number(calendar, y, m, d) + day_shift);
    r.hour = static_cast<int>(whole - 24 * day_shift);
    return r;
}

// The dates of every value of a file's time variable, read by its "units" and "calendar".
inline std::vector<CfDate> cf_axis_dates(const std::string& path, const std::string& var = "time") {
    const std::string units = nc_att_text(path, var, "units");
    const std::string calendar = nc_has_att(path, var, "calendar") ? nc_att_text(path, var, "calendar") : "";
    std::vector<CfDate> dates;
    for (const float v : nc_values(path, var))
        dates.push_back(cf_date(v, units, calendar));
    return dates;
}

} // namespace velkar::test
