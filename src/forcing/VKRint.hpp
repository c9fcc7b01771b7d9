#pragma once
// The per-date interpolation of the forcing onto the nested grid.

#include "blocks/state.hpp"
#include "forcing/save_forcing.hpp"

namespace velkar {

// Opens the forcing file LSCfil chosen by LSCinp, reads record LSCtim field by field, checks and
// interpolates it onto the nested grid, and closes the file: the surface half (coordinates, surface
// height with the topography treatment, surface pressure, sea ice, surface temperatures, SST, the
// lowest level, the nested surface pressure and temperatures), then the level half (the forcing levels
// onto the nested points, the vertical step onto the nested levels with the surface-temperature rules
// and the 600 hPa correction, heights, cloud water, column water and the run-mode-3 fields). The
// nested atmosphere of the date is then complete.
void VKRint(State& st);

// The two halves, on the forcing file FILEid that VKRint holds open.
void vkrint_surface(State& st, int FILEid);
void vkrint_levels(State& st, int FILEid);

} // namespace velkar
