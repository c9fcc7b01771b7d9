#pragma once
// Single-sounding forcing: one vertical sounding, read from the text file SNDfil, replaces the 3-D
// forcing of a nesting run. The sounding is completed to the 101 levels (0:100) of the sounding block
// (level 0 500 m below the station, the observed levels from 1, the levels above filled up to a top
// near 1 hPa), its derived profiles are formed, and the nested column (1, 1) receives its wind,
// potential temperature and humidity. Levels 0 to 40 then hold the 40-level version that the nested
// model's sounding file carries.
//
// Sounding file (SNDweb): line 1 the station name (A60); four lines not used; data lines
// (F7.1,F7.0,2F7.1,F7.0,F7.2,2F7.0): pressure hPa, height (not used), temperature C, dew point (not
// used), relative humidity %, mixing ratio g/kg, wind direction degrees, wind speed knots; a data line
// with pressure 0 ends the data (at most 95 levels); two lines not used; the date (45X,3I2,1X,I2) as
// two-digit year, month, day, hour (years below 50 are 20yy); latitude, longitude and a third value
// (not used) on three lines (45X,F7.2).
//
// A data line that would make an empty or folded profile stops the run naming the file and the line:
// a first line with pressure 0, a pressure that is negative or not below the one before it, a
// temperature below absolute zero, or a 96th data line that does not end the data. So do values no
// sounding holds, naming the field and the value: a first pressure above 1100 hPa, a temperature above
// 100 C, a mixing ratio above 100 g/kg, a direction outside 0-360, a speed outside 0-250 knots (the dew
// point is not judged), a month outside 1-12, a day outside its month or an hour outside 0-23; and a
// model top (ZEBgrd.ctr) not below the station pressure.

#include "blocks/state.hpp"

namespace velkar {

// Reads SNDfil and forces the nested column (1, 1); sets both VERnew flags. No arguments, as the
// driver's steps.
void SNDweb(State& st);

// The older sounding layout, read into the same members and completed as SNDweb completes its
// profiles (levels 0 to 100, no nested column, no 40-level version): a header line
// (F5.1,4X,F5.1,11X,3I3) with latitude, longitude, day, month and hour; the first level (F5.0,4F4.0)
// with pressure hPa, temperature C, relative humidity %, speed knots and direction degrees; the number
// of further levels (I5); those levels in the layout of the first. The file holds no year and no
// mixing ratio: SNDdat's year is left as it is and the mixing ratio takes its floor. Level 0 stands at
// -500 m. Nothing in the run calls it.
void SOUNDg(State& st);

} // namespace velkar
