// The diagnostic run modes of generated cases: rain disaggregation (run mode 2, the nested model's own
// output as forcing, on the disaggregation grid) and wind gusts (run mode 3): the log in the order of the
// run, the end marker and the nested-model files each mode writes, and only those.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_case.hpp"

namespace velkar {
namespace {

namespace fs = std::filesystem;
using namespace test::e2e;
using test::read_lines;
using test::read_text_file;

constexpr int MODE_DATES = 5; // one day, 6-hourly
const std::vector<std::string> NESTED_FILES{
    "ZEBdom.dat",     "ZEBdyn.DAT", "ZEBsol.DAT",    "ZEBsvt.DAT",    "ZEBglf.DAT", "ZEBlbc.DAT",
    "ZEBubc.DAT",     "ZEBsic.DAT", "ZEBsst.dat",    "ZEBsnd.dat",    "ZEBdim.inc", "ZEBdim.inc_old",
    "ZEB_TV.inc_old", "ZEB_SV.inc", "ZEB_SV.inc_nv", "ZEB_LB.inc_old"};

std::string date_line(int n) {
    const int h = (n - 1) * STEP_HOURS;
    char s[64];
    std::snprintf(s, sizeof s, " Year,month,day,hour :  2000,  1,%3d,%3d\n", 1 + h / 24, h % 24);
    return s;
}

// The nested-model files a run wrote.
std::vector<std::string> nested_files(const SharedRun& r) {
    std::vector<std::string> found;
    for (const std::string& f : NESTED_FILES)
        if (fs::exists(r.file(f)))
            found.push_back(f);
    return found;
}

TEST(RainDisaggregation, RunsEveryDateOnTheDisaggregationGrid) {
    const SharedRun r = shared_run("mode2", "--mode 2 --days 1");
    expect_normal_end(r, "VELKAR execution stopped normaly the 2/ 1/2000 at  6h.\n");
    std::vector<std::string> order{" Forcing fields  (LSC) :  ZEB\n",
                                   " Map projection: interpolation from LSC grid\n",
                                   " Horizontal ZEB grid created\n"};
    for (int n = 1; n <= MODE_DATES; ++n) {
        for (const std::string& m :
             {date_line(n), std::string(" LSCfile date: 2000  1"),
              std::string(" Horizontal and vertical interpolations\n"),
              std::string(" Rain disaggregation: Sinclair (1994) model\n"), std::string(" Write  files :\n")})
            order.push_back(m);
        if (n == 1)
            order.push_back(" Surface charact. file ZEBdom.dat created\n");
    }
    EXPECT_EQ(first_missing_in_order(r.run.out, order), "") << r.run.out;
    // No boundary filtering in this mode: every date is read once.
    EXPECT_EQ(count_of(r.run.out, " Horizontal and vertical interpolations\n"),
              static_cast<std::size_t>(MODE_DATES));
    EXPECT_EQ(count_of(r.run.out, " Write  files :\n"), static_cast<std::size_t>(MODE_DATES));
    EXPECT_EQ(count_of(r.run.out, "Topography filtering"), 0u);

    // The domain file alone, at the first date, describing the disaggregation grid.
    EXPECT_EQ(nested_files(r), std::vector<std::string>{"ZEBdom.dat"});
    const NestedGrid g = nested_grid(r.file("ZEBdom.dat"));
    ASSERT_EQ(g.lon.size(), static_cast<std::size_t>(NX * NY));
    ASSERT_EQ(g.lat.size(), static_cast<std::size_t>(NX * NY));
    const auto [lon_min, lon_max] = std::minmax_element(g.lon.begin(), g.lon.end());
    const auto [lat_min, lat_max] = std::minmax_element(g.lat.begin(), g.lat.end());
    char extent[160];
    std::snprintf(extent, sizeof extent,
                  " ZEB longitude between : %7.2f and %7.2f\n ZEB latitude  between : %7.2f and %7.2f\n",
                  *lon_min, *lon_max, *lat_min, *lat_max);
    EXPECT_NE(r.run.out.find(extent), std::string::npos) << extent << r.run.out;
    EXPECT_EQ(read_lines(r.file("ZEBdom.dat")).front(),
              "DEM               ON (mx,my,mz) = (  96 x 165 x 30 )  Label + GRID of Simulation");
}

TEST(WindGusts, InterpolatesEveryDateAndWritesNoNestedModelFile) {
    const SharedRun r = shared_run("mode3", "--mode 3 --forcing NCP --days 1");
    expect_normal_end(r, "VELKAR execution stopped normaly the 2/ 1/2000 at  6h.\n");
    std::vector<std::string> order{" Forcing fields  (LSC) :  NCEP\n"};
    for (int n = 1; n <= MODE_DATES; ++n) {
        order.push_back(date_line(n));
        order.push_back(" Horizontal and vertical interpolations\n");
        order.push_back(" 3-D fields :");
    }
    EXPECT_EQ(first_missing_in_order(r.run.out, order), "") << r.run.out;
    // No topography correction (so no extra read of the first date) and no nested-model files.
    EXPECT_EQ(count_of(r.run.out, " Horizontal and vertical interpolations\n"),
              static_cast<std::size_t>(MODE_DATES));
    EXPECT_EQ(count_of(r.run.out, "Topography filtering"), 0u);
    EXPECT_EQ(count_of(r.run.out, " Write  files :"), 0u);
    EXPECT_EQ(nested_files(r), std::vector<std::string>{});
}

} // namespace
} // namespace velkar
