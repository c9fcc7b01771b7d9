#pragma once
// The older RAMP variant of the Antarctic surface, reached by the code "VELKAR" of USRant; the main
// driver never passes it. Source "nsid" reads the RAMP cache (rampxkmdem_wgsosu_v2.dat, the colatitude
// checked); any other source builds from the RAMP point file (ramp1kmdem_wgsosu_v2.bin) and writes the
// cache anew. The build gives each nested point south of 60 S the mean, over sub-points one per km of
// the nested cell (at least one), of the heights of the four RAMP points nearest to each sub-point
// within 1500 m, weighted by inverse distance (a point at the sub-point itself gives its height; a
// sub-point without a RAMP point within 1500 m counts as 0 m). Type 3 (land ice) from 0.01 m, else 1;
// the roughness is 0. Points at or north of 60 S keep their values.

#include "blocks/state.hpp"

namespace velkar {

constexpr double ANTOPO_RADIUS_M = 1500.0; // RAMP points farther from a sub-point are not taken
constexpr int ANTOPO_NEAREST = 4;

void ANTOPO(State& st);

} // namespace velkar
