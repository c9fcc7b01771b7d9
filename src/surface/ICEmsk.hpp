#pragma once
// Ice fraction of the land points of the nested grid from the global quarter-degree ice mask.

#include "blocks/state.hpp"

namespace velkar {

// VKRice (%) = the box mean of "ICE" of input/ICEmask/ICEmask.nc on land and land ice (VKRsol 3, 4),
// 0 on open water and sea ice. Column i of the file lies at LON(i) - 360 degrees; at most 1440 x 720.
// Uses the surface type that ETOPO1 has just set. Axes checked with check_band_axis (the latitudes with
// check_band_latitudes); a value of the band read outside 0 .. 100 % stops the run naming the point and
// the value (status 1).
void ICEmsk(State& st);

} // namespace velkar
