// The time axes of the precipitation and gust files in the run's calendar: read by a CF reader in the
// calendar the axis names, every record's time is the run's date of that record, in 360-day, 365-day
// and Gregorian runs alike; only the first two name their calendar.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "product_fixture.hpp"
#include "products/PRCout.hpp"
#include "products/WGEout.hpp"
#include "support/cf_time.hpp"

namespace velkar {
namespace {

using test::CfDate;
using test::ProductRun;

struct CalendarCase {
    const char* code;
    bool c360, c365;
    CfDate start;
    const char* calendar; // "": no attribute
    std::vector<CfDate> dates;
    std::vector<float> date_words; // MMDDHH of every date
};

// Four dates 12 hours apart across the end of February of each calendar.
const CalendarCase CASES[] = {
    {"CM3",
     true,
     false,
     {2000, 2, 29, 12},
     "360_day",
     {{2000, 2, 29, 12}, {2000, 2, 30, 0}, {2000, 2, 30, 12}, {2000, 3, 1, 0}},
     {22912, 23000, 23012, 30100}},
    {"CAN",
     false,
     true,
     {2000, 2, 28, 12},
     "365_day",
     {{2000, 2, 28, 12}, {2000, 3, 1, 0}, {2000, 3, 1, 12}, {2000, 3, 2, 0}},
     {22812, 30100, 30112, 30200}},
    {"ER5",
     false,
     false,
     {2000, 2, 28, 12},
     "",
     {{2000, 2, 28, 12}, {2000, 2, 29, 0}, {2000, 2, 29, 12}, {2000, 3, 1, 0}},
     {22812, 22900, 22912, 30100}},
};

// A run of the case's calendar and dates, each date written by `write`; returns the file's path.
std::string run_in_calendar(ProductRun& run, const CalendarCase& c, const char* kind,
                            const std::function<void(State&)>& write) {
    State& st = *run.st;
    st.LSCcod = c.code;
    st.LSC360 = c.c360;
    st.LSC365 = c.c365;
    int y = c.start.year, m = c.start.month, d = c.start.day, h = c.start.hour;
    DATcnv(st, y, m, d, h, st.DATini, true);
    st.DAT_H = st.DATini;
    for (std::size_t n = 0; n < c.dates.size(); ++n) {
        write(st);
        st.DAT_H += st.DATstp;
    }
    char name[64];
    std::snprintf(name, sizeof name, "ZEB_%s_%04d.%02d.%02d.%02d.nc", kind, c.start.year, c.start.month,
                  c.start.day, c.start.hour);
    return run.file(name);
}

void expect_axis(const std::string& path, const CalendarCase& c) {
    EXPECT_EQ(test::cf_axis_dates(path), c.dates) << c.code << " " << path;
    EXPECT_EQ(test::nc_values(path, "date"), c.date_words) << c.code;
    EXPECT_EQ(test::nc_has_att(path, "time", "calendar"), *c.calendar != '\0') << c.code;
    if (*c.calendar != '\0')
        EXPECT_EQ(test::nc_att_text(path, "time", "calendar"), c.calendar);
}

// The precipitation file counts from 1901-01-15 00h in the run's calendar.
TEST(ProductTimeAxes, PrecipitationFileReadsAsTheRunsDates) {
    for (const CalendarCase& c : CASES) {
        ProductRun run(2000, 1, 1, 0, 12, static_cast<int>(c.dates.size()));
        const std::string path = run_in_calendar(run, c, "DSG", PRCout);
        expect_axis(path, c);
        EXPECT_EQ(test::nc_att_text(path, "time", "units"), "HOURS since 1901-01-15 00:00:00");
    }
}

// The gust file counts from 00h of the start day, in the run's calendar too.
TEST(ProductTimeAxes, GustFileReadsAsTheRunsDates) {
    for (const CalendarCase& c : CASES) {
        ProductRun run(2000, 1, 1, 0, 12, static_cast<int>(c.dates.size()));
        const std::string path = run_in_calendar(run, c, "WGE", WGEout);
        expect_axis(path, c);
        char units[40];
        std::snprintf(units, sizeof units, "HOURS since %04d-%02d-%02d 00:00:00", c.start.year, c.start.month,
                      c.start.day);
        EXPECT_EQ(test::nc_att_text(path, "time", "units"), units);
        EXPECT_EQ(test::nc_values(path, "time"), (std::vector<float>{12, 24, 36, 48}));
    }
}

} // namespace
} // namespace velkar
