// The Antarctic case of the generator: its station table has the rows and codes the locator takes, and
// its relief, plane and grid axes agree with each other.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "tools/mkcase_antarctic.hpp"

namespace velkar {
namespace {

TEST(MkcaseAntarctic, StationTableHasTheRowsAndStakeCodesOfTheLocator) {
    const std::vector<mkcase::AntSite> sites = mkcase::ant_sites();
    ASSERT_EQ(sites.size(), 279u);
    std::set<std::string> codes;
    int placed = 0;
    for (std::size_t k = 0; k < sites.size(); ++k) {
        const mkcase::AntSite& s = sites[k];
        SCOPED_TRACE(k + 1);
        EXPECT_EQ(s.code.size(), 6u);
        EXPECT_EQ(s.name.size(), 16u);
        EXPECT_TRUE(s.flag >= 0 && s.flag <= 2);
        EXPECT_EQ(s.code.rfind("B__", 0) == 0, k + 1 >= 189) << s.code;
        codes.insert(s.code);
        placed += s.flag > 0 ? 1 : 0;
    }
    EXPECT_EQ(codes.size(), 279u);
    EXPECT_EQ(sites[188].code, "B____1");
    EXPECT_EQ(sites[278].code, "B___91");
    EXPECT_EQ(placed, 7); // most rows are left out
}

TEST(MkcaseAntarctic, PlaneAndReliefAgree) {
    double lat = 0.0, lon = 0.0, x = 0.0, y = 0.0;
    mkcase::ant_geo(-50.2, 1800.9, lat, lon);
    mkcase::ant_plane(lat, lon, x, y);
    EXPECT_NEAR(x, -50.2, 1e-9);
    EXPECT_NEAR(y, 1800.9, 1e-9);
    // The grid's centre row lies at 75 S, about 1639 km from the pole.
    EXPECT_NEAR(mkcase::ant_axis_y(mkcase::ANT_JMEZ), 1638.9, 0.5);
    EXPECT_EQ(mkcase::ant_axis_x(mkcase::ANT_IMEZ), 0.0);
    EXPECT_EQ(mkcase::ant_surface(0.0, 1200.0), mkcase::AntSurface::grounded);
    EXPECT_EQ(mkcase::ant_surface(-100.0, 1880.0), mkcase::AntSurface::shelf);
    EXPECT_EQ(mkcase::ant_surface(100.0, 2050.0), mkcase::AntSurface::sea);
    EXPECT_EQ(mkcase::ant_surface(80.0, 1550.0), mkcase::AntSurface::rock);
    EXPECT_GT(mkcase::ant_height(0.0, 1200.0), 2000.0);
    EXPECT_LT(mkcase::ant_height(100.0, 2050.0), 0.0);
}

} // namespace
} // namespace velkar
