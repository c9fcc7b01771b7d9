#pragma once
// Surface parameters of every point of the grid by its surface type: roughness length for heat
// (VKR_r0, m), the floor of the roughness length for momentum (VKR_z0, m, raised only where below
// 1e-4), ground thermal coefficient (VKRgrc, the nested model's rho_s C_s sqrt(kappa_s tau_1)),
// albedo (VKRalb), infrared emissivity (VKReps, 0.97 everywhere), leaf surface resistance (VKRres,
// s/m) and bulk exchange coefficient for humidity (VKRchq). Polar runs (REGcod "GRD", Greenland and
// Antarctica) take their own ground coefficient and albedo.
//
//   type                      z0 floor   r0     chq      res  grc                   albedo
//   1 open water (and any     0.001      1e-4   0.00132  0    polar 2.09e8, else 0  polar 0.1, else 0.15
//     type outside 2 .. 5)
//   2 sea ice                 1e-4       1e-5   0.0021   0    105000                polar 0.1, else 0.85
//   3 land ice                1e-4       1e-5   0.0021   0    105000                0.85
//   4 land, 5 Belgian land    10 r0      r0     0.0025   r    polar 174000, else    polar 0.2, else
//                                                              by texture            max(0.1, 0.3 s + 0.05)
//
// Land, with s = max(0, sin(0.0628 lat)) (lat in degrees: 1 at 25 N, 0 south of the equator and north
// of 50 N): r0 = 0.1 min(0.1, 0.1 - 0.09 s); r = max(h, 200, 5000 s - 1600) with h = 200 up to 1500 m,
// 900 above 2000 m and linear between; ground coefficient 165000 for texture 1 (sand), 755000 for
// texture 3 (sandy loam), 288000 for any other.
//
// Before that, unless the topography source is "a" / "A" or ETOPO1 is switched on, the Antarctic
// ice-shelf pass: land south of 60 S becomes land ice, and four ice-shelf areas become land ice
// whatever they were, with a height of at least 10 m.

#include "blocks/state.hpp"

namespace velkar {

// The ice-shelf areas (strict bounds, degrees): whether lon, lat lies in one of them; lon of any form
// (200 for 160 W).
bool in_ice_shelf(float lon, float lat);

// The land values of a point at latitude lat (degrees) and height sh (m).
struct LandSurface {
    float r0;  // m
    float res; // s/m
    float alb; // outside polar runs
};
LandSurface land_surface(float lat, float sh);

void SOLdom(State& st);

} // namespace velkar
