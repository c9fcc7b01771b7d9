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
#include "support/calendar_runs.hpp"

namespace velkar {
namespace {

using test::CalendarRun;
using test::ProductRun;

// A run of the calendar's dates, each date written by `write`; returns the file's path.
std::string run_in_calendar(ProductRun& run, const CalendarRun& c, const char* kind,
                            const std::function<void(State&)>& write) {
    State& st = *run.st;
    test::start_calendar_run(st, c);
    for (std::size_t n = 0; n < c.dates.size(); ++n) {
        write(st);
        st.DAT_H += st.DATstp;
    }
    char name[64];
    std::snprintf(name, sizeof name, "ZEB_%s_%04d.%02d.%02d.%02d.nc", kind, c.start.year, c.start.month,
                  c.start.day, c.start.hour);
    return run.file(name);
}

// The precipitation file counts from 1901-01-15 00h in the run's calendar.
TEST(ProductTimeAxes, PrecipitationFileReadsAsTheRunsDates) {
    for (const CalendarRun& c : test::calendar_runs()) {
        ProductRun run(2000, 1, 1, 0, 6, 1);
        const std::string path = run_in_calendar(run, c, "DSG", PRCout);
        test::expect_run_dates(path, c, "date");
        EXPECT_EQ(test::nc_att_text(path, "time", "units"), "HOURS since 1901-01-15 00:00:00");
    }
}

// The gust file counts from 00h of the start day, in the run's calendar too.
TEST(ProductTimeAxes, GustFileReadsAsTheRunsDates) {
    for (const CalendarRun& c : test::calendar_runs()) {
        ProductRun run(2000, 1, 1, 0, 6, 1);
        const std::string path = run_in_calendar(run, c, "WGE", WGEout);
        test::expect_run_dates(path, c, "date");
        char units[40];
        std::snprintf(units, sizeof units, "HOURS since %04d-%02d-%02d 00:00:00", c.start.year, c.start.month,
                      c.start.day);
        EXPECT_EQ(test::nc_att_text(path, "time", "units"), units);
        EXPECT_EQ(test::nc_values(path, "time"), (std::vector<float>{12, 24, 36, 48}));
    }
}

} // namespace
} // namespace velkar
