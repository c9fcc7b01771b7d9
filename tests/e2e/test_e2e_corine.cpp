// CORINE land cover in a generated run: the Europe case with the IGBP maps and CORINE switched on
// (VEGdat, CORdat, Z0_veg, SVTini), run to its end marker; the class slots of ZEBsvt.DAT and the
// roughness of ZEBdom.dat at points well inside each zone of the generator's raster (the formulas at the
// top of tools/mkcase_corine.cpp), found by projecting the points onto the raster's plane here.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "e2e_case.hpp"

namespace velkar {
namespace {

namespace fs = std::filesystem;
using namespace test::e2e;
using test::read_lines;
using test::read_records;
using test::read_text_file;

constexpr std::size_t COR_N2 = static_cast<std::size_t>(NX) * NY;
constexpr double MARGIN_KM = 60.0; // more than a cell with its extrapolated corners

SharedRun corine_run() {
    return shared_run("corine", "--forcing NCP --days 1", [](const fs::path& dir) {
        set_record(dir, 22, "         0 06");
        set_record(dir, 52, "  T "); // Z0_veg
        set_record(dir, 55, "  T "); // VEGdat
        set_record(dir, 56, "  T "); // CORdat
        set_record(dir, 64, "  T "); // SVTini
    });
}

// The point on the raster's plane, km: spherical Lambert azimuthal equal-area at 9 E, 48 N.
std::pair<double, double> plane_km(double lon, double lat) {
    constexpr double D = std::numbers::pi / 180.0, R = 6378.388;
    const double l0 = 9.0 * D, p0 = 48.0 * D, l = lon * D, p = lat * D;
    const double k =
        R *
        std::sqrt(2.0 / (1.0 + std::sin(p0) * std::sin(p) + std::cos(p0) * std::cos(p) * std::cos(l - l0)));
    return {k * std::cos(p) * std::sin(l - l0),
            k * (std::cos(p0) * std::sin(p) - std::sin(p0) * std::cos(p) * std::cos(l - l0))};
}

struct Box {
    double x0, x1, y0, y1; // km
    bool holds(double x, double y, double m) const {
        return x > x0 + m && x < x1 - m && y > y0 + m && y < y1 - m;
    }
    bool near(double x, double y, double m) const {
        return x > x0 - m && x < x1 + m && y > y0 - m && y < y1 + m;
    }
};
const Box RASTER{-1600, 1000, -2500, 1800};
const Box NO_CODE{300, 500, -1000, -800};
const Box NO_DATA{-300, -100, -1000, -800};

enum class Zone { none, sea, forest, arable, pastures, stripes };

Zone zone_of(double x, double y) {
    const double m = MARGIN_KM;
    if (!RASTER.holds(x, y, m) || NO_CODE.near(x, y, m) || NO_DATA.near(x, y, m))
        return Zone::none;
    if (x < -900 - m)
        return Zone::sea;
    if (x < -900 + m)
        return Zone::none;
    if (y > 1200 + m)
        return Zone::forest;
    if (y < -1500 - m)
        return Zone::arable;
    if (std::fabs(y - 1200) < m || std::fabs(y + 1500) < m || std::fabs(x) < m)
        return Zone::none;
    return x > 0 ? Zone::pastures : Zone::stripes;
}

TEST(CorineRun, EndsNormallyWithTheCorineSteps) {
    const SharedRun r = corine_run();
    ASSERT_EQ(r.run.status, 0) << r.run.out << r.run.err;
    EXPECT_EQ(r.run.err, "");
    EXPECT_EQ(read_text_file(r.file("VKR.OK")), "VELKAR execution stopped normaly the 1/ 1/2000 at 12h.\n");
    const std::string missing = first_missing_in_order(
        r.run.out, {" Global land cover (IGBP) over Europe\n", " CORINE land cover over Europe\n",
                    " " + std::string(29, '~') + "\n", " UPScor: ERROR - VKR dom out of CORINE grid\n",
                    " CORveg (info) : \n", " points with no CORINE data\n", " Note : CORveg: ",
                    " points whose cell holds no CORINE pixel keep their earlier land cover\n",
                    "END    OF    V  E  L  K  A  R"});
    EXPECT_EQ(missing, "") << r.run.out;
}

TEST(CorineRun, ClassesAtPointsFollowTheRaster) {
    const SharedRun r = corine_run();
    ASSERT_EQ(r.run.status, 0) << r.run.out << r.run.err;
    const NestedGrid g = nested_grid(r.file("ZEBdom.dat"));
    const std::vector<double> z0_dom =
        dom_block(read_lines(r.file("ZEBdom.dat")), " ROUGHNESS LENGTH (MOMENTUM)", 2 * COR_N2);
    ASSERT_EQ(z0_dom.size(), 2 * COR_N2);
    const ClassSlots s(r.file("ZEBsvt.DAT"));
    ASSERT_GE(s.rec.size(), 11u);

    std::map<Zone, int> seen;
    for (int j = 1; j <= NY; ++j) {
        for (int i = 1; i <= NX; ++i) {
            const auto [x, y] = plane_km(g.lon_at(i, j), g.lat_at(i, j));
            const Zone z = zone_of(x, y);
            if (z == Zone::none)
                continue;
            SCOPED_TRACE(testing::Message()
                         << "point " << i << ", " << j << " at " << x << ", " << y << " km");
            const std::size_t p = static_cast<std::size_t>(i - 1) + NX * static_cast<std::size_t>(j - 1);
            ++seen[z];
            switch (z) {
            case Zone::sea:
                EXPECT_TRUE(g.water_at(i, j));
                EXPECT_EQ(s.svt(i, j, 2), 0);
                EXPECT_EQ(s.srf(i, j, 1), 100.0f); // the soil initialisation's non-land slots
                EXPECT_EQ(s.srf(i, j, 2), 0.0f);
                EXPECT_EQ(s.lai(i, j, 1), 0.0f);
                EXPECT_EQ(s.lai(i, j, 2), 0.0f);
                break;
            case Zone::forest:
                EXPECT_EQ(s.svt(i, j, 1), 12);
                EXPECT_EQ(s.svt(i, j, 2), 0);
                EXPECT_EQ(s.srf(i, j, 1), 100.0f);
                EXPECT_EQ(s.lai(i, j, 1), 6.0f);
                EXPECT_NEAR(z0_dom[p], 1.0, 1e-5);
                break;
            case Zone::arable:
                EXPECT_EQ(s.svt(i, j, 1), 2);
                EXPECT_EQ(s.srf(i, j, 1), 100.0f);
                EXPECT_EQ(s.lai(i, j, 1), 0.9f);
                EXPECT_NEAR(z0_dom[p], 0.05, 1e-6);
                break;
            case Zone::pastures:
                EXPECT_EQ(s.svt(i, j, 1), 4);
                EXPECT_EQ(s.srf(i, j, 1), 100.0f);
                EXPECT_EQ(s.lai(i, j, 1), 0.7f);
                break;
            case Zone::stripes:
                // Three columns in four arable (class 2), one pastures (class 4); a cell about five
                // columns wide (up to seven with its slant) holds three to six arable ones.
                EXPECT_EQ(s.svt(i, j, 1), 2);
                EXPECT_EQ(s.svt(i, j, 2), 4);
                EXPECT_GE(s.srf(i, j, 1), 50.0f);
                EXPECT_LE(s.srf(i, j, 1), 90.0f);
                EXPECT_NEAR(s.srf(i, j, 1) + s.srf(i, j, 2), 100.0f, 1.0f); // each share rounded
                EXPECT_FALSE(g.water_at(i, j));
                break;
            case Zone::none:
                break;
            }
        }
    }
    for (const Zone z : {Zone::sea, Zone::forest, Zone::arable, Zone::pastures, Zone::stripes})
        EXPECT_GT(seen[z], 20) << "zone " << static_cast<int>(z);
}

} // namespace
} // namespace velkar
