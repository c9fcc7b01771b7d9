#pragma once

#include <string>

#include "blocks/state.hpp"

namespace velkar {

inline constexpr const char* END_MARKER_FILE = "VKR.OK";

// The working directory as messages name it: its absolute path ("." when the system cannot tell).
std::string working_directory();

// Results below the normal range flush to zero and such operands read as zero, for the whole run.
void set_flush_to_zero();

// The whole run in the current directory: the steps of run_steps.hpp phase by phase, the date phase
// once per forcing date (ITEnum from 1 to ITEmax, DAT_H one step further after each), then the end.
void VELKAR(State& st);

} // namespace velkar
