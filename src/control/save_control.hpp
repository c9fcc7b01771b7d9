#pragma once
// Saved local state of the run-control routines.

#include <array>
#include <cstdint>

namespace velkar {

struct SaveCalendar {
    std::array<std::int32_t, 12> month_days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    std::array<std::int32_t, 13> hours_before{}; // entry m: hours before month m; entry 13: the year
};

} // namespace velkar
