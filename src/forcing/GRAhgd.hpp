#pragma once
// The regular longitude-latitude output grid "GRA" and its control file GRAgrd.ctr. The grid must lie
// inside the forcing grid, so building it reads the forcing grid of the first file of LSCfil.dat.

#include <cstdint>
#include <string>

namespace velkar {

struct State;

// What GRAgrd.ctr holds: one read per line from the top, list-directed; lines 1-4, 9 and 11 are labels.
struct GraGrdCtr {
    float lon0 = 0.0f;     // line 5: longitude of the grid centre, degrees east
    std::int32_t imez = 0; // line 6: column of the centre
    float lat0 = 0.0f;     // line 7: latitude of the grid centre, degrees north
    std::int32_t jmez = 0; // line 8: row of the centre
    float res = 0.0f;      // line 10: spacing in both directions, degrees
};

// Reads the 11 lines of the grid control file and closes it. A missing file, a missing line or a value
// that does not fit its line, or a real that is not finite, stops the run with the reading layer's report
// (file, line, field).
GraGrdCtr read_gragrd(const std::string& path = "GRAgrd.ctr");

// Horizontal grid of the nested code "GRA": VKR_dx (km), VKR_xx and VKR_yy (degrees), VKRlon, VKRlat;
// LSCfil (first line of LSCfil.dat), LSC__x, LSC__y and, on a regular forcing grid, LSC_sh with the
// axes LSC1Dx, LSC1Dy. A centre column above 96 becomes 48 and a centre row above 165 becomes 82 (values
// below 1 are kept). Stops when the spacing is not positive, when LSCfil.dat is empty, and when the
// centre or the grid's edges lie outside the inner range of the forcing grid (with suggested sizes).
void GRAhgd(State& st);

} // namespace velkar
