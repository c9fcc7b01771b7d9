#pragma once
// Surface-layer correction of the nested columns after the vertical interpolation: the levels within
// 40 m of the ground get a logarithmic wind profile scaled by the wind of the level nearest to 40 m
// (the reference level, taken as standing at 40 m) and the local roughness length VKR_z0, and, where
// the surface is warmer than the reference level's potential temperature, that potential temperature.
// Works in place on VKR_uu, VKR_vv, VKR_pt of levels 1 to 30 (level 30 the lowest).
//
// Columns whose roughness length is not in (0, 40) m have no log profile (its scale ln(40/z0) is not
// positive or does not exist) and stay as they are; a level at or below the ground (z <= 0, no
// logarithm) gets zero wind; a level between the ground and z0 keeps the profile's change of sign.
// Each kind of point is counted on one "Note : SL_cor:" line of the log when there is one.

#include "blocks/state.hpp"

namespace velkar {

void SL_cor(State& st);

} // namespace velkar
