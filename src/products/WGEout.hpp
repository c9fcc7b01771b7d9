#pragma once
// The wind-gust file of run mode 3: the gust products of wgevar_r (estimated gusts with their bounds, the
// inversion height, and the wind and gust distributions over 14 speed classes) of every date, beside the
// grid's description, in one netCDF file per run named <VKRdir><VKRmod>_WGE_<CCYY.MM.DD.HH>.nc. Its time
// dimension has the run's number of dates, in hours of the run's calendar from 00h of the start day,
// its values written when the file is created at the first date; every later date reopens the file and writes
// its record. No step of the run fills the gust fields, so they hold zero. The first date leaves the shared
// date words at the last date of the run; later dates do not touch them.

#include "blocks/state.hpp"

namespace velkar {

constexpr int WGE_CLASSES = 14; // speed classes, 10 km/h apart

void WGEout(State& st);

} // namespace velkar
