// ZEBgrd.ctr of the synthetic case: the nested grid and its vertical levels, every value on its fixed line,
// label lines in between for the reader.
//
// Domain: Europe on a Lambert conformal grid (projection 2) centred at 10 E, 48 N on point (48, 83), 25 km
// spacing, 96 x 165 points (2400 km west-east, 4100 km south-north). The cone's standard parallels lie a
// third of the domain's height either side of the centre (about 35.6 N and 60.4 N). The grid covers
// 14.7 W to 35.2 E and 28.6 N to 66.5 N: from the Canaries and the Sahara's edge to central Scandinavia,
// the Alps in the middle. A 0.25 degree forcing window of 167 rows spans 41.5 degrees of latitude, so a
// window from 26.5 N to 68 N (and any 300 degrees of longitude that include 15 W to 35 E) holds the grid
// with about two degrees to spare on every side.
//
// Levels: 30 levels built from heights (5 m first level, the usual 30-level progression), model top
// 0.01 kPa, standard atmosphere of 288 K; the filters keep their own selectivities.

#include <filesystem>

#include "mkcase.hpp"
#include "zebgrd_ctr.hpp"

namespace velkar::mkcase {

void write_zebgrd(const CaseOptions& opt) {
    std::filesystem::create_directories(opt.dir);
    write_case_lines(std::filesystem::path(opt.dir) / "ZEBgrd.ctr", zebgrd_lines());
}

} // namespace velkar::mkcase
