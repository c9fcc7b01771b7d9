/*
 * Converts between calendar dates and whole hours since year 0, January 1, 00h, in a Gregorian,
 * 365-day or 360-day calendar chosen by the state's LSC360 and LSC365 flags. DATcnv dispatches on
 * todate. The forward path sums year and month lengths through calendar_hours. The reverse path
 * removes whole years one at a time, then looks up the month in a table of cumulative hours. Both
 * paths rewrite the saved SaveCalendar tables for the year they handle, so those tables always
 * hold the year most recently converted.
 */
#include "control/DATcnv.hpp"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "control/save_control.hpp"
#include "core/constants.hpp"
#include "fortio/stop.hpp"

namespace velkar {

namespace {

// Under this rule 1900 is not a leap year but 2000 and year 0 are.
bool gregorian_leap(int y) {
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

// days360 is tested first, so it wins when both flags are set.
int year_hours(bool days360, bool days365, int y) {
    if (days360)
        return 360 * HOURS_PER_DAY;
    if (days365)
        return 365 * HOURS_PER_DAY;
    return (gregorian_leap(y) ? 366 : 365) * HOURS_PER_DAY;
}

int year_hours(const State& st, int y) {
    return year_hours(st.LSC360, st.LSC365, y);
}

// Month lengths of the calendar for year y, kept in the saved table as the calendar rewrites it. The
// whole table is set, so that a state that changes calendars (as tests do) never keeps the February of
// another one.
void set_months(State& st, int y) {
    auto& days = st.saved.get<SaveCalendar>().month_days;
    for (int m = 1; m <= 12; ++m)
        days[static_cast<std::size_t>(m - 1)] = month_days(st.LSC360, st.LSC365, y, m);
    auto& before = st.saved.get<SaveCalendar>().hours_before;
    before[0] = 0;
    for (int m = 0; m < 12; ++m)
        before[m + 1] = before[m] + HOURS_PER_DAY * days[m];
}

void date_to_hours(State& st, int year, int month, int day, int hour, int& hours) {
    set_months(st, year);
    hours = calendar_hours(st.LSC360, st.LSC365, year, month, day, hour);
}

void hours_to_date(State& st, int hours, int& year, int& month, int& day, int& hour) {
    int y = 0;
    int rest = hours;
    // This loop is linear in the year count, and hour 0 falls in year 0.
    while (rest >= year_hours(st, y)) {
        rest -= year_hours(st, y);
        ++y;
    }
    set_months(st, y);
    const auto& before = st.saved.get<SaveCalendar>().hours_before;
    int m = 0;
    for (int k = 1; k <= 12; ++k) {
        // Month k is the one whose cumulative start is at or below rest and whose successor's
        // start is above it.
        if (before[k - 1] <= rest && rest < before[k]) {
            m = k;
            break;
        }
    }
    if (m == 0) {
        stop(st.out, {{"I_date =", rest, " cannot be converted."}, {"STOP."}});
    }
    year = y;
    month = m;
    // Days count from 1, and hour is the remainder within that day; for example, a rest of 34 days
    // plus 8 hours gives February, day 4, hour 8.
    day = (rest - before[m - 1]) / HOURS_PER_DAY + 1;
    hour = rest - before[m - 1] - HOURS_PER_DAY * (day - 1);
}

} // namespace

bool calendar_360(const Text<3>& code) {
    return one_of(code, {"LMD", "LMz", "CM3"});
}

bool calendar_365(const Text<3>& code) {
    return one_of(code, {"CAN", "NOR", "MIR", "CSI", "BCC"});
}

std::string calendar_name(const Text<3>& code) {
    if (calendar_360(code))
        return "the 360-day calendar of forcing " + code.str();
    if (calendar_365(code))
        return "the 365-day calendar of forcing " + code.str();
    return "the Gregorian calendar";
}

int month_days(bool days360, bool days365, int year, int month) {
    constexpr int DAYS_360 = 30;
    if (days360)
        return DAYS_360;
    // Base lengths come from a fresh SaveCalendar, so the saved table that set_months rewrites is
    // never read here. Only Gregorian leap years add a day to February.
    const int days = SaveCalendar{}.month_days[static_cast<std::size_t>(month - 1)];
    return month == 2 && !days365 && gregorian_leap(year) ? days + 1 : days;
}

// For example, in the 360-day calendar, year 2, month 3, day 5, 06h gives 2 * 360 + 2 * 30 + 4
// days plus 6 hours.
int calendar_hours(bool days360, bool days365, int year, int month, int day, int hour) {
    int sum = 0;
    for (int y = 0; y < year; ++y)
        sum += year_hours(days360, days365, y);
    for (int m = 1; m < month; ++m)
        sum += HOURS_PER_DAY * month_days(days360, days365, year, m);
    return sum + HOURS_PER_DAY * (day - 1) + hour;
}

int hours_at_time_origin(const State& st) {
    return calendar_hours(st.LSC360, st.LSC365, TIME_ORIGIN_YEAR, TIME_ORIGIN_MONTH, TIME_ORIGIN_DAY, 0);
}

std::string_view cf_calendar(const State& st) {
    if (st.LSC360)
        return "360_day";
    if (st.LSC365)
        return "365_day";
    // The Gregorian calendar yields an empty view.
    return {};
}

// Here year, month, day and hour are inputs and hours is the output when todate is set; otherwise
// the roles are reversed.
void DATcnv(State& st, int& year, int& month, int& day, int& hour, int& hours, bool todate) {
    if (todate) {
        date_to_hours(st, year, month, day, hour, hours);
    } else {
        hours_to_date(st, hours, year, month, day, hour);
    }
}

} // namespace velkar
