#pragma once
// Boundary treatment of the nested topography: near the four sides the nested model's surface height
// has to agree with the forcing model's own, which drives the lateral boundaries.

#include "blocks/state.hpp"

namespace velkar {

// Reworks VKR_sh in the mode given: 1 border of constant height, 2 forcing height (INT_sh) in
// the relaxation zone, 3 forcing height everywhere, 4 zero height in the relaxation zone, 5 blend
// towards the forcing height near the sides and filtering. Any other mode does nothing and prints
// nothing.
void TOPcor(State& st, int mode);

// The compulsory boundary filtering of run mode 1 (mode 5), once the first date's forcing topography
// is on the nested grid.
void boundary_filtering(State& st);

// Steps of mode 5, each on the whole VKR_sh.
// Zone width in points: 15 for spacings up to 10 km, else 10.
int filter_zone_width(float dx_m);
// Within n points of the sides, heights above 10 m move towards max(0, INT_sh).
void blend_to_forcing(State& st, int n);
// (72 x centre + 2 x sides + diagonals) / 84 over the interior, the outermost ring kept.
void smooth_interior(State& st);
// (4 x centre + 2 x sides + diagonals) / 16 over the west and east strips of n columns, then over
// the south and north strips of n rows; an index off the grid repeats the edge.
void filter_boundary_strips(State& st, int n);

} // namespace velkar
