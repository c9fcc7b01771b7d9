#pragma once
// The Antarctic bedmap2 surface: height, surface type, ice, grounded-ice and rock fractions and the
// surface-cover settings of the nested points south of 58 S from the bedmap2 1-km data set, or all of
// them from a precomputed file of the same grid when one exists; the area factor of every cell; pits
// filled on the floating and weakly grounded ice. Antarctic runs whose topography source is not the
// RAMP one call the hook with "bedmap" after the ice mask and again after the land cover.

#include <string>
#include <string_view>

#include "blocks/state.hpp"

namespace velkar {

// bedmap2, under INPdir: "sh" (m, below -990 or not finite missing, the cells not finite counted on
// one note; a height above 9000 m stops the run), "icemask" (0 grounded, 1 floating, below -999 or NaN
// none), "rockmask" (0 rock, below -999 or NaN none), (x, y) with x fastest, 1 km cells from -3333 km
// in x and y; an infinite mask value stops the run. Stops name the cell and the value (status 1).
// Files of up to 6667 x 6667 cells are taken; cells beyond a smaller file count as missing.
inline constexpr std::string_view BEDMAP_FILE = "AntTOPO/bedmap2.nc";
constexpr int BEDMAP_N = 6667;

// The Bamber (2009) DEM of the code "Bamber" (not passed by the main driver), under INPdir: one
// direct-access record of 5601 x 5601 4-byte heights (m, below -990 or not finite missing, above
// 9000 m a stop), columns fastest from
// -2800 km in x, rows from +2800 km southwards; no ice or rock masks.
inline constexpr std::string_view BAMBER_FILE = "AntTOPO/krigged_dem_nsidc.bin";
constexpr int BAMBER_N = 5601;
constexpr float BAMBER_ORIGIN_KM = 2800.0f;

// The precomputed file of the grid, under INPdir: "AntTOPO/ZEBcst-AN" + whole km of the spacing +
// "km-96x165.cdf". A value that is not finite, an "SH" outside -1000 .. 9000 m, an "ICE" outside
// 0 .. 100 %, an "AREA" not above 0, or a "SOL" outside 1 .. 4 once truncated, stops the run (status 1,
// naming the point and the value).
std::string bedmap_precomputed_name(float VKR_dx);

// Cells per side of the box of a nested cell, and its offset: NB = NINT(D) cells, at least one (a
// spacing under 0.5 km still takes its nearest cell), HALF = int((NB - 1) / 2).
int bedmap_box_cells(float D_km);

// Codes "bedmap": anttopo on bedmap2; "Bamber": anttopo on the Bamber DEM; "Racmo2": antracmo;
// "VELKAR": ANTOPO. The main driver passes only "bedmap". Any other code does nothing.
void USRant(State& st, std::string_view code);

// ZEBgrd.ctr's projection type must be 0 (polar stereographic), else the run stops. Reads the DEM only
// over the cells the boxes of the domain take (the same values as reading it whole).
void anttopo(State& st, std::string_view code);

} // namespace velkar
