// GTOPO30 topography in a generated case: a nesting run with the topography source "T" reads the tiles
// around the domain (tools/mkcase_gtopo.cpp) to its end marker; heights and surface types of the domain
// file follow the generator's relief, missing pixels at sea give open water.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "e2e_case.hpp"

namespace velkar {
namespace {

namespace fs = std::filesystem;
using namespace test::e2e;
using test::read_lines;
using test::read_text_file;

SharedRun gtopo_run() {
    return shared_run("gtopo30", "--forcing NCP --days 1", [](const fs::path& dir) {
        set_record(dir, 37, "  F "); // TOPet1
        set_record(dir, 38, "T   "); // TOPsrc: GTOPO30
    });
}

// The generator's relief: distance inland (degrees) and the land height (m).
double inland(double lon, double lat) {
    return lon - 4.0 * std::sin((lat - 30.0) * std::numbers::pi / 18.0);
}

TEST(Gtopo30Run, EndsWithTheTilesHeights) {
    const SharedRun r = gtopo_run();
    ASSERT_EQ(r.run.status, 0) << r.run.out << r.run.err;
    EXPECT_EQ(r.run.err, "");
    EXPECT_EQ(read_text_file(r.file("VKR.OK")), "VELKAR execution stopped normaly the 2/ 1/2000 at  6h.\n");
    const std::string missing = first_missing_in_order(
        r.run.out,
        {" Topography : GTOPO data set (30 secondes)\n", " " + std::string(41, '~') + "\n",
         " Files to be read : \n", " ./input/GTOPO/W020N90.nc\n", " ./input/GTOPO/E020N90.nc\n",
         " ./input/GTOPO/W020N40.nc\n", " ./input/GTOPO/E020N40.nc\n", "END    OF    V  E  L  K  A  R"});
    EXPECT_EQ(missing, "") << r.run.out;
    EXPECT_EQ(r.run.out.find("ETOPO1 data set"), std::string::npos);

    const NestedGrid g = nested_grid(r.file("ZEBdom.dat"));
    ASSERT_EQ(g.sh.size(), static_cast<std::size_t>(NX) * NY);
    int sea = 0, land = 0;
    double highest = 0;
    // Away from the boundary zone, which the filter changes.
    for (int j = 15; j <= NY - 15; ++j) {
        for (int i = 15; i <= NX - 15; ++i) {
            const double s = inland(g.lon_at(i, j), g.lat_at(i, j));
            SCOPED_TRACE(testing::Message() << "point " << i << ", " << j);
            if (s < -0.5) {
                EXPECT_TRUE(g.water_at(i, j));
                // Open water at the missing pixels; the boundary filter leaves a few metres by the coast.
                EXPECT_LT(g.sh_at(i, j), 20.0);
                ++sea;
            } else if (s > 0.5) {
                EXPECT_FALSE(g.water_at(i, j));
                EXPECT_GE(g.sh_at(i, j), 80.0);
                ++land;
            }
            highest = std::max(highest, g.sh_at(i, j));
        }
    }
    EXPECT_GT(sea, 100);
    EXPECT_GT(land, 1000);
    EXPECT_GT(highest, 2000.0); // the ridge
}

} // namespace
} // namespace velkar
