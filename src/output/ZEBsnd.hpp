#pragma once
// The nested model's sounding file ZEBsnd.dat, written once, at the first date of a sounding run in
// run mode 1: the sounding's date, the grid's centre and orientation, the grid point of the sounding,
// then the 40-level version of the sounding from level 40 down to level 0 (the lowest), one line per
// level: temperature K, specific humidity kg/kg, height m, pressure hPa, wind speed m/s, meteorological
// wind direction degrees; then the large-scale vorticity (0) and the flag of a next sounding (0).
// Always text.

#include "output/ZEBout.hpp"

namespace velkar {

struct State;

void write_ZEBsnd(const State& st, const ZebDate& z);

} // namespace velkar
