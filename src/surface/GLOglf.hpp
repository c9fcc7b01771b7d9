#pragma once
// Green-leaf fraction and leaf area at each date from the monthly 1-km NDVI maps over Europe and Africa
// ("EURnMM.nc", "AFRnMM.nc" in EUNdir and AFNdir, MM the date's month; variable "NDVI"), scaled between
// the bounds and the yearly extremes that the vegetation cover fraction (GLOfrc) left, which must have
// run.

#include "blocks/state.hpp"

namespace velkar {

// Rewrites VKRdsm as a partition (Europe north of 36 N and east of 15 W, and from 34 N between 22 E and
// 27 E; Africa elsewhere), then sets VKRndv (the month's NDVI of the point's window, clamped to the
// window's bounds), VKRglf (both slots) and VKRlai (both slots) at every interior point, VKRndv and
// VKRglf 0 at the border. At the first call of the run (GLFini false) a point whose pixel lies near its
// map's edge keeps VKRndv 0; later the window is clipped to the map. Converts DAT_H into the shared
// date words; sets GLFini.
void GLOglf(State& st);

// Green-leaf fraction and leaf area of interior point (i, j) from its NDVI NDV and its window's bounds
// lo and hi (step of GLOglf after the NDVI scan): g = (NDV - lo) / (VKRdv2 - lo) in [0, 1] (1 where
// the yearly extremes are out of range or give no span, and in region "AFW"); slot 1's leaf area from
// x = (NDV - lo) / (hi - lo) in [0, 0.99] as ln(1 - x) / -0.15, shared out by the classes' maximum
// leaf area and scaled by the vegetated share over VKRfrc, limited to [0, 10]; slot 2's leaf area 1.
// Non-land points get 0 in all four. A point without cover fraction (VKRfrc 0) gets slot 1's leaf
// area 0.
void green_leaf_point(State& st, int i, int j, float NDV, float lo, float hi);

} // namespace velkar
