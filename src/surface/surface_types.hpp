#pragma once
// What the surface readers share: the surface-type codes of VKRsol, the unit of fractions, and (from
// the interpolation toolkit) a point folded onto the longitudes the data sets use.

#include "interp/INTERp.hpp"

namespace velkar {

// Surface types of VKRsol. Types up to SOL_SEA_ICE are water.
constexpr int SOL_WATER = 1;
constexpr int SOL_SEA_ICE = 2;
constexpr int SOL_LAND_ICE = 3;
constexpr int SOL_LAND = 4;

constexpr float PERCENT = 100.0f;      // fractions are kept in percent
constexpr float WATER_BELOW_M = 0.01f; // box means of the relief below this are open water

} // namespace velkar
