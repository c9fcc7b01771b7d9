#pragma once
// Missing-value fill of a forcing field before it is interpolated horizontally.

#include "blocks/state.hpp"

namespace velkar {

// Fills, in place, the missing points (magnitude 1e20 or more, or NaN) of v over the forcing window in
// use: six passes give each missing interior point the mean of its valid neighbours (the eight around
// it, as they stood at the start of the pass), then the border rows, the border columns and the two
// corners of the last row copy their inner neighbour where they are still missing.
void INTmsk(State& st, Array2<float>& v);

} // namespace velkar
