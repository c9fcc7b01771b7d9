#pragma once
// Saved local state of the grids routines (tables, first-call switches, caches).

#include <array>

#include "core/sizes.hpp"

namespace velkar {

struct SaveGrids {
    // Nested-level store of ZEBvgd: built from ZEBgrd.ctr at the first nested call, then fixed for the run.
    bool nested_levels_built = false;
    std::array<float, mz> nested_sig{}; // top to bottom
    float nested_ptop = 0.0f;           // kPa
    // Forcing-level store of ZEBvgd (a forcing that is the nested model): re-read whenever VERnew(1) is set.
    std::array<float, mz> forcing_sig{};
};

} // namespace velkar
