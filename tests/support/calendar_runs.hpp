#pragma once
// Short runs in each of the three calendars for the tests of the created files' time axes: four dates
// 12 hours apart across the end of February, with the dates a CF reader must find on the axis and the
// MMDDHH words of the files' date variables. Header-only: the tests that use it link the calendar.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blocks/state.hpp"
#include "control/DATcnv.hpp"
#include "support/cf_time.hpp"

namespace velkar::test {

struct CalendarRun {
    const char* code; // forcing code
    bool c360, c365;
    CfDate start;
    const char* calendar; // the time axis' "calendar"; "": no attribute
    std::vector<CfDate> dates;
    std::vector<float> date_words;
};

constexpr int CALENDAR_RUN_STEP = 12; // hours between the dates

inline const std::vector<CalendarRun>& calendar_runs() {
    static const std::vector<CalendarRun> runs = {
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
    return runs;
}

// The run's forcing code and calendar, and its clock at the first of its dates.
inline void start_calendar_run(State& st, const CalendarRun& c) {
    st.LSCcod = c.code;
    st.LSC360 = c.c360;
    st.LSC365 = c.c365;
    st.DATstp = CALENDAR_RUN_STEP;
    st.ITEmax = static_cast<int>(c.dates.size());
    int y = c.start.year, m = c.start.month, d = c.start.day, h = c.start.hour;
    DATcnv(st, y, m, d, h, st.DATini, true);
    st.DATfin = st.DATini + (st.ITEmax - 1) * st.DATstp;
    st.DAT_H = st.DATini;
}

// The time axis of the file, read by a CF reader, dates its records as the run does, and names the
// run's calendar when it is not the Gregorian one; the date variable holds the same dates.
inline void expect_run_dates(const std::string& path, const CalendarRun& c, const std::string& date_var) {
    EXPECT_EQ(cf_axis_dates(path), c.dates) << c.code << " " << path;
    EXPECT_EQ(nc_values(path, date_var), c.date_words) << c.code;
    EXPECT_EQ(nc_has_att(path, "time", "calendar"), *c.calendar != '\0') << c.code;
    if (*c.calendar != '\0') {
        EXPECT_EQ(nc_att_text(path, "time", "calendar"), c.calendar) << c.code;
    }
}

} // namespace velkar::test
