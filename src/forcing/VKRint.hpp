#pragma once
// The per-date interpolation of the forcing onto the nested grid.

#include <cstddef>
#include <vector>

#include "blocks/state.hpp"
#include "forcing/save_forcing.hpp"
#include "netcdf/read_ahead.hpp"

namespace velkar {

// Opens the forcing file LSCfil chosen by LSCinp, reads record LSCtim field by field, checks and
// interpolates it onto the nested grid, and closes the file: the surface half (coordinates, surface
// height with the topography treatment, surface pressure, sea ice, surface temperatures, SST, the
// lowest level, the nested surface pressure and temperatures), then the level half (the forcing levels
// onto the nested points, the vertical step onto the nested levels with the surface-temperature rules
// and the 600 hPa correction, heights, cloud water, column water and the run-mode-3 fields). The
// nested atmosphere of the date is then complete.
void VKRint(State& st);

namespace vkrint {
class LevelSource;
}

// The two halves, on the forcing file FILEid that VKRint holds open; the level half reads the forcing
// levels from `levels`.
void vkrint_surface(State& st, int FILEid);
void vkrint_levels(State& st, vkrint::LevelSource& levels);

// The reads of the date's level loop, in its order, which the reads made ahead follow: for each forcing
// level from the lowest (LSCnk) up, the winds, the humidity, with CLDqv the cloud water and ice the
// family names, and the temperature; record LSCtim over the forcing window, by the names set for the date.
std::vector<PlannedRead> vkrint_level_plan(State& st);

// How a date's level loop read its fields: the reads planned ahead (none with one thread), and those
// taken from the reads made ahead (all of them unless one had something to report in its turn).
struct LevelReadCount {
    std::size_t planned = 0, taken = 0;
};

// VKRint, telling how its level loop read the forcing levels.
LevelReadCount vkrint_counted(State& st);

} // namespace velkar
