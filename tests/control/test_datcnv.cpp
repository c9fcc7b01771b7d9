/*
 * Tests DATcnv, which turns a date (year, month, day, hour) into hours counted from hour 0 of 1
 * January of year 0, and back again. It does so in the Gregorian, 365-day and 360-day calendars,
 * chosen by the LSC365 and LSC360 flags of the State. The helpers wrap the two directions of the
 * call: with the last argument true the date gives the hours, and with false the hours give the
 * date. Each test makes its own State on the heap.
 */
#include <gtest/gtest.h>

#include "control/DATcnv.hpp"
#include "core/stop.hpp"
#include "support/expect_stop.hpp"

namespace velkar {
namespace {

enum class Cal { Gregorian, Days365, Days360 };

// Both flags false select the Gregorian calendar.
void set_calendar(State& st, Cal c) {
    st.LSC360 = c == Cal::Days360;
    st.LSC365 = c == Cal::Days365;
}

int to_hours(State& st, int y, int m, int d, int h) {
    int hours = 0;
    DATcnv(st, y, m, d, h, hours, true);
    return hours;
}

struct Date {
    int y, m, d, h;
    bool operator==(const Date&) const = default;
};

Date to_date(State& st, int hours) {
    Date r{};
    DATcnv(st, r.y, r.m, r.d, r.h, hours, false);
    return r;
}

struct KnownHour {
    Cal cal;
    Date date;
    int hours;
};

class KnownHours : public ::testing::TestWithParam<KnownHour> {};

TEST_P(KnownHours, ConvertBothWays) {
    auto st = std::make_unique<State>();
    const auto& c = GetParam();
    set_calendar(*st, c.cal);
    EXPECT_EQ(to_hours(*st, c.date.y, c.date.m, c.date.d, c.date.h), c.hours);
    EXPECT_EQ(to_date(*st, c.hours), c.date);
}

// Worked numbers: a Gregorian year 0 has 366 days, or 8784 hours, while 365-day and 360-day years
// give 8760 and 8640. 30 February of year 1 in 360-day years lies 59 days after 1 January.
INSTANTIATE_TEST_SUITE_P(
    Calendars, KnownHours,
    ::testing::Values(KnownHour{Cal::Gregorian, {0, 1, 1, 0}, 0},            // origin
                      KnownHour{Cal::Gregorian, {1, 1, 1, 0}, 8784},         // year 0 is a leap year
                      KnownHour{Cal::Gregorian, {1901, 1, 15, 0}, 16664160}, // netCDF time origin
                      KnownHour{Cal::Days365, {1, 1, 1, 0}, 8760},
                      KnownHour{Cal::Days360, {1, 1, 1, 0}, 8640},
                      KnownHour{Cal::Days360, {1, 2, 30, 0}, 8640 + 24 * 59}));

TEST(DATcnv, GregorianLeapRules) {
    auto st = std::make_unique<State>();
    const int feb28_1900 = to_hours(*st, 1900, 2, 28, 0);
    EXPECT_EQ(to_date(*st, feb28_1900 + 24), (Date{1900, 3, 1, 0})); // 1900 is not a leap year
    const int feb28_2000 = to_hours(*st, 2000, 2, 28, 0);
    EXPECT_EQ(to_date(*st, feb28_2000 + 24), (Date{2000, 2, 29, 0})); // 2000 is
    EXPECT_EQ(to_date(*st, to_hours(*st, 2000, 2, 29, 12)), (Date{2000, 2, 29, 12}));
}

TEST(DATcnv, RoundTripsEveryDayInAllCalendars) {
    auto st = std::make_unique<State>();
    for (Cal c : {Cal::Gregorian, Cal::Days365, Cal::Days360}) {
        set_calendar(*st, c);
        const int start = to_hours(*st, 1999, 1, 1, 0);
        // Three years of hours in steps of 7 pass through every hour of the day, since 7 and 24
        // share no factor, and touch each day of each calendar.
        for (int h = start; h < start + 3 * 8784; h += 7) {
            const Date d = to_date(*st, h);
            EXPECT_EQ(to_hours(*st, d.y, d.m, d.d, d.h), h);
            ASSERT_TRUE(d.h >= 0 && d.h < 24 && d.d >= 1 && d.d <= 31);
            if (c == Cal::Days365) {
                ASSERT_FALSE(d.m == 2 && d.d == 29);
            }
            if (c == Cal::Days360) {
                ASSERT_LE(d.d, 30);
            }
        }
    }
}

TEST(DATcnv, Days365CountsFebruary29AsMarch1) {
    auto st = std::make_unique<State>();
    set_calendar(*st, Cal::Days365);
    // A day past the end of February counts on into March, as the unchecked day and hour counts
    // below do.
    EXPECT_EQ(to_hours(*st, 2000, 2, 29, 0), to_hours(*st, 2000, 3, 1, 0));
}

// A state that converts a Gregorian leap-year date and then turns to 365-day years keeps no 29 February.
TEST(DATcnv, Days365AfterAGregorianLeapYearHasNoFebruary29) {
    auto st = std::make_unique<State>();
    // The Gregorian conversion of a leap-year date comes first, so the check holds whatever that
    // call left in the State.
    to_hours(*st, 2000, 3, 1, 0);
    set_calendar(*st, Cal::Days365);
    EXPECT_EQ(to_date(*st, to_hours(*st, 2000, 2, 28, 12) + 12), (Date{2000, 3, 1, 0}));
}

// The origin of the created files' time axes, 1901-01-15 00h, in each calendar's hour count.
TEST(DATcnv, TimeOriginInEveryCalendar) {
    struct Case {
        Cal cal;
        int hours;
        const char* cf;
    };
    for (const Case& c :
         {Case{Cal::Gregorian, 16664160, ""}, Case{Cal::Days365, 1901 * 8760 + 14 * 24, "365_day"},
          Case{Cal::Days360, 1901 * 8640 + 14 * 24, "360_day"}}) {
        auto st = std::make_unique<State>();
        set_calendar(*st, c.cal);
        EXPECT_EQ(hours_at_time_origin(*st), c.hours) << c.cf;
        EXPECT_EQ(hours_at_time_origin(*st), to_hours(*st, 1901, 1, 15, 0)) << c.cf;
        EXPECT_EQ(cf_calendar(*st), c.cf);
    }
}

TEST(DATcnv, DayAndHourCountOnUnchecked) {
    auto st = std::make_unique<State>();
    // Day 32 of January is 1 February, and hour 30 is one more day and 6 hours, so both dates give
    // 2 February 06h.
    EXPECT_EQ(to_hours(*st, 2000, 1, 32, 30), to_hours(*st, 2000, 2, 2, 6));
}

TEST(DATcnv, NegativeHoursStopWithMessage) {
    auto st = std::make_unique<State>();
    st->out.capture();
    int y = 0, m = 0, d = 0, h = 0, hours = -1;
    const test::StopSeen seen =
        test::run_expecting_stop(st->out, [&] { DATcnv(*st, y, m, d, h, hours, false); });
    EXPECT_EQ(seen.status, STOP_FATAL);
    EXPECT_EQ(seen.log, " I_date =          -1  cannot be converted.\n STOP.\n");
    // The stop leaves hours as it was given.
    EXPECT_EQ(hours, -1);
}

} // namespace
} // namespace velkar
