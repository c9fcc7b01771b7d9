#pragma once
// The natural spline through one forcing column (order 3 of the vertical interpolation), shared by the
// nesting path and the rain disaggregation: the choice of its knots, and the guard that gives a nested
// level the linear value where the spline swings beyond the two knots around it.

#include <cstdint>
#include <span>

namespace velkar {

// Knots closer than this in pressure (kPa, 1 hPa) make the spline swing: the upper one is left out.
constexpr float SPLINE_KNOT_MIN_DP = 0.1f;

// The knots of the spline of one column of n points (the forcing levels top first, then the surface as
// point n), coordinates z and pressures p (kPa). A spline needs increasing knots, so levels below the
// ground (coordinate beyond the surface's) are left out, a level at the surface itself is kept without
// the surface knot that would repeat it, and a knot closer than 1 hPa in pressure to the knot below it
// is left out. The surface point repeats the lowest level's values: when that level lies below the
// ground (a level above it does, or surface_from_below says so for a level moved to the surface), they
// are values from under the ground, and the surface point and any level at the surface go too, so the
// spline ends at the lowest level above the ground. The places of the knots in the column go to idx,
// their coordinates to zk; returns their count (at least 1).
int choose_spline_knots(std::span<const float> z, std::span<const float> p, int n, bool surface_from_below,
                        std::span<std::int32_t> idx, std::span<float> zk);

// True when spline or splint over the m knots zk could stop the run ("Bad XA input."): fewer than two
// knots, or two neighbours without width between them. The knots of choose_spline_knots increase, so
// this does not happen on a sound column; a loop run on several threads checks it before it builds a
// spline, and leaves such a column to the sequential loop, which stops as it always has.
bool spline_may_stop(std::span<const float> zk, int m);

// The value at coordinate x of a nested level: the spline's value s while it lies between the values
// of the two knots that bracket x (of the m knots zk, fk), else the linear value: a spline swings
// between its knots where a steep interval sits beside a flat one, and on a column over high ground it
// stays within the column's whole range. Outside the knots, or with no finite s, the linear value.
float spline_or_linear(float s, std::span<const float> zk, std::span<const float> fk, int m, float x,
                       float linear);

} // namespace velkar
