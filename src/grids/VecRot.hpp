#pragma once
// Turning eastward/northward wind components of one level onto the nested grid's i and j axes.

#include "core/array.hpp"

namespace velkar {

// General rule: the local axis directions come from centred differences of the grid's own longitudes and
// latitudes (degrees); dx is the grid spacing in metres. The factors are not normalised, so the result
// carries the local map scale. Points within dx of a pole take the mean rotated wind of their non-polar
// neighbours. u, v in: eastward, northward; out: along i, along j. All four arrays share one shape, at
// least 3 x 3 (96 x 165 for the nested grid).
void VecRot(const Array2<float>& lon, const Array2<float>& lat, float dx, Array2<float>& u, Array2<float>& v);

// Closed form for the polar stereographic grid of orientation orient (degrees).
void vecrot_stereosouth(float orient, const Array2<float>& lon, const Array2<float>& lat, Array2<float>& u,
                        Array2<float>& v);

} // namespace velkar
