#pragma once
// The per-date interpolation of the forcing onto the nested grid.

#include "include/state.hpp"

namespace velkar {

// Opens the forcing file LSCfil chosen by LSCinp, reads record LSCtim field by field, checks and
// interpolates it onto the nested grid, and closes the file: the surface half (coordinates, surface
// height with the topography treatment, surface pressure, sea ice, surface temperatures, SST, the
// lowest level, the nested surface pressure and temperatures), then the forcing levels with the
// vertical step.
void VKRint(State& st);

// The two halves, on the file st.forcing.FILEid that VKRint holds open.
void vkrint_surface(State& st);
void vkrint_levels(State& st);

} // namespace velkar
