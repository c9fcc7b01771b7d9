#pragma once

#include "blocks/state.hpp"

namespace velkar {

// Converts between a count of hours since year 0, January 1, 00h and a calendar date in the forcing
// calendar (LSC360: twelve 30-day months; LSC365: 365-day years; else Gregorian with year 0 a leap
// year). todate true: year, month, day, hour -> hours; false: hours -> year, month, day, hour.
void DATcnv(State& st, int& year, int& month, int& day, int& hour, int& hours, bool todate);

} // namespace velkar
