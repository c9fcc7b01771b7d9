#pragma once

#include "blocks/state.hpp"

namespace velkar {

inline constexpr const char* END_MARKER_FILE = "VKR.OK";

// Results below the normal range flush to zero and such operands read as zero, for the whole run.
void set_flush_to_zero();

// The whole run in the current directory: start-up, grid, surface, date loop, end marker.
void VELKAR(State& st);

}  // namespace velkar
