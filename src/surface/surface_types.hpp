#pragma once
// What the surface readers share: the surface-type codes of VKRsol, the unit of fractions, the heights
// a data set can hold, and (from the interpolation toolkit) a point folded onto the longitudes the
// data sets use.

#include "fortio/field_checks.hpp"
#include "interp/INTERp.hpp"

namespace velkar {

// Surface types of VKRsol. Types up to SOL_SEA_ICE are water.
constexpr int SOL_WATER = 1;
constexpr int SOL_SEA_ICE = 2;
constexpr int SOL_LAND_ICE = 3;
constexpr int SOL_LAND = 4;

constexpr float PERCENT = 100.0f;      // fractions are kept in percent
constexpr float WATER_BELOW_M = 0.01f; // box means of the relief below this are open water

// Heights a surface data set can hold, m: the land and ice surface lies between the Dead Sea shore
// (-430 m) and Everest (8849 m), a relief with the ocean floor reaches the Challenger Deep (-10935 m).
// The margins leave room for geoid and datum offsets; what lies beyond is a no-data mark or a fault.
constexpr float SURFACE_LOWEST_M = -1000.0f;
constexpr float SURFACE_HIGHEST_M = 9000.0f;
constexpr float RELIEF_LOWEST_M = -11000.0f;
constexpr ValueBounds SURFACE_HEIGHTS_M{SURFACE_LOWEST_M, SURFACE_HIGHEST_M};
constexpr ValueBounds RELIEF_HEIGHTS_M{RELIEF_LOWEST_M, SURFACE_HIGHEST_M};
constexpr ValueBounds PERCENTS{0.0f, PERCENT};

} // namespace velkar
