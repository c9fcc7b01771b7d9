#pragma once
// Start-up of a run: the directory table, the banner, the control file VKRing.ctr, the warnings, the
// settings summary with the derived switches and region codes, and the run clock.

#include <string>
#include <string_view>
#include <vector>

#include "blocks/state.hpp"

namespace velkar {

inline constexpr const char* VKRING_FILE = "VKRing.ctr";

void fill_directories(State& st);
void print_banner(State& st);
// Reads the 88 records of the control file; any unreadable record stops the run naming file, line and field.
void read_vkring(State& st, const std::string& path = VKRING_FILE);
void WARNms(State& st);
void print_summary(State& st);
void set_run_clock(State& st);
// Rejects settings that would divide by zero or run on an empty grid (run with them would still end
// "normally").
void check_settings(State& st);

// Every step above in its order.
void start_up(State& st);

// The forcing codes the control file takes (record 15): the 28 of the forcing table, then "GCM", the
// family code of the climate models, which has no description and the Gregorian calendar.
std::vector<std::string_view> forcing_codes();
bool known_forcing_code(std::string_view code);

// Descriptions printed in the summary; empty when the code has none.
std::string forcing_description(std::string_view code);
std::string nested_description(std::string_view code);
std::string region_description(std::string_view code);

} // namespace velkar
