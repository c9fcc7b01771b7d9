#pragma once
// Missing-value fill of a forcing field before it is interpolated horizontally.

#include <cstdint>
#include <vector>

#include "blocks/state.hpp"

namespace velkar {

// Scratch of the fill, rewritten at every call: the interior points still missing and their values
// from the current pass. INTmsk keeps nothing from one call to the next.
struct MskScratch {
    std::vector<std::int32_t> points;
    std::vector<float> values;
};

// Fills, in place, the missing points (magnitude 1e20 or more, or NaN) of v over its points 1..ni x
// 1..nj (within v's shape): six passes give each missing interior point the mean of its valid
// neighbours (the eight around it, as they stood at the start of the pass), then the border rows, the
// border columns and the two corners of the last row copy their inner neighbour where they are still
// missing.
void INTmsk(MskScratch& scratch, int ni, int nj, Array2<float>& v);

// The same over the forcing window in use (st.LSCni x st.LSCnj), with the scratch in st; a window
// outside the forcing arrays stops the run.
void INTmsk(State& st, Array2<float>& v);

} // namespace velkar
