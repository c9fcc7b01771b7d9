#pragma once
// The box mean INTsimple: a field on a longitude/latitude grid to arbitrary points as the plain mean of
// the input cells around each point, over a window that grows with the ratio of output to input spacing.

#include "blocks/state.hpp"
#include "core/array.hpp"

namespace velkar {

// INTsimple's working axes with one extra value at each end, (0:21602), allocated at first use.
struct SimpleAxes {
    Array1<float> x, y;
};

// Box mean of the NI x NJ field VI (axes XI, YI in degrees, each increasing or decreasing) at the
// MX x MY points (XO, YO) into VO: the plain mean of the (2N + 1)^2 input cells around the cell at or
// below each point, edge cells repeated, N growing with the ratio of output to input spacing.
// SPH: longitudes within [-180, 180] on the sphere. WORK holds the field turned onto increasing axes
// when an axis decreases, and gets the shape (0:NI+1, 0:NJ+1) then; it is not touched otherwise.
// 2 to 21601 points per axis.
void INTsimple(State& st, int NI, int NJ, const Array1<float>& XI, const Array1<float>& YI,
               const Array2<float>& VI, bool SPH, int MX, int MY, const Array2<float>& XO,
               const Array2<float>& YO, Array2<float>& VO, Array2<float>& WORK);

} // namespace velkar
