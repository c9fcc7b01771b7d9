#pragma once
// The nested model's horizontal grid, and the one reader of the grid control file ZEBgrd.ctr that every
// routine needing the grid's settings goes through.

#include <cstdint>
#include <string>

namespace velkar {

struct State;

// Everything ZEBgrd.ctr holds. One read per line from the top, list-directed except line 23 (L4); the
// other lines are labels for the reader and are skipped.
struct ZebGrdCtr {
    int lines_read = 0;    // values on lines beyond this were not read and stay as below
    std::int32_t map = 0;  // line 5: 0 polar stereographic, 1 oblique stereographic, 2 Lambert conformal
    float lon0 = 0.0f;     // line 7: longitude of the grid centre, degrees east
    std::int32_t imez = 0; // line 8: column of the centre
    float lat0 = 0.0f;     // line 9: latitude of the grid centre, degrees north
    std::int32_t jmez = 0; // line 10: row of the centre
    float dx_km = 0.0f;    // line 12: grid spacing in x and y, km
    float orient = 0.0f;   // line 14: domain orientation, degrees
    float ptop = 0.0f;     // line 16: pressure at the model top, kPa
    float zlev1 = 0.0f;    // line 18: height of the first level, m (0: default of the level count)
    float aavu = 0.0f;     // lines 19-21: vertical grid parameters (0: default)
    float bbvu = 0.0f;
    float ccvu = 0.0f;
    bool heights = false; // line 23: true builds the levels from heights, false from a polynomial in sigma
    float T0 = 0.0f;      // line 25: temperature of the vertical grid, K
    float FILsel = 0.0f;  // line 27: filter selectivity override
};

// Last lines each reader takes: the horizontal grids, the vertical grid (the file must then hold 28 lines).
constexpr int ZEBGRD_GRID_LINES = 26;
constexpr int ZEBGRD_ALL_LINES = 28;

// Reads lines 1 to last_line of the grid control file and closes it. A missing file, a missing line, a
// value that does not fit its line, a real that is not finite, a negative top pressure, a T0 outside
// 150 to 350 K, an orientation outside -360 to 360 degrees or a filter selectivity above 1 stops the
// run with the reading layer's report (file, line, field, value).
// Callers that take lines 5 and 14 store them in zebmap and zeb_ge2 themselves.
ZebGrdCtr read_zebgrd(int last_line, const std::string& path = "ZEBgrd.ctr");

// Horizontal grid of the nested codes "ZEB" and "Z2D" from ZEBgrd.ctr: VKR_dx, VKR_xx, VKR_yy, VKRlon,
// VKRlat, VKRrcl, zebmap, zeb_ge2; prints the grid summary.
void ZEBhgd(State& st);

} // namespace velkar
