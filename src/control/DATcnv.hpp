#pragma once

#include <string>
#include <string_view>

#include "blocks/state.hpp"

namespace velkar {

// Converts between a count of hours since year 0, January 1, 00h and a calendar date in the forcing
// calendar (LSC360: twelve 30-day months; LSC365: 365-day years; else Gregorian with year 0 a leap
// year). todate true: year, month, day, hour -> hours; false: hours -> year, month, day, hour.
void DATcnv(State& st, int& year, int& month, int& day, int& hour, int& hours, bool todate);

// The calendars a forcing model's code selects: 360-day years of twelve 30-day months ("LMD", "LMz",
// "CM3"), 365-day years ("CAN", "NOR", "MIR", "CSI", "BCC"); every other code keeps the Gregorian one.
bool calendar_360(const Text<3>& code);
bool calendar_365(const Text<3>& code);
// The calendar of a forcing code in a message: "the 360-day calendar of forcing CM3", "the 365-day
// calendar of forcing NOR", "the Gregorian calendar".
std::string calendar_name(const Text<3>& code);

// Days of month `month` (1 to 12) of `year` in the calendar of the flags (LSC360, LSC365).
int month_days(bool days360, bool days365, int year, int month);

// Hours from year 0, January 1, 00h to the date (month 1 to 12; day and hour count on unchecked) in the
// calendar of the flags, whatever the run's: what DATcnv gives in that calendar.
int calendar_hours(bool days360, bool days365, int year, int month, int day, int hour);

// The origin of the time axes of the files the run creates, 1901-01-15 00h ("HOURS since 1901-01-15
// 00:00:00"), and its hour in the run's calendar: 16664160 in the Gregorian one.
constexpr int TIME_ORIGIN_YEAR = 1901, TIME_ORIGIN_MONTH = 1, TIME_ORIGIN_DAY = 15;
int hours_at_time_origin(const State& st);

// The CF name of the run's calendar for the "calendar" attribute of a time axis: "360_day", "365_day",
// or nothing in a Gregorian run (whose axes CF readers take as the standard calendar without one).
std::string_view cf_calendar(const State& st);

} // namespace velkar
