// A nesting run on the nested model's own output as forcing ("ZEB", velkar-mkcase --forcing ZEB): the
// atmosphere of the NCEP case on a curvilinear grid made from NCEP's 1-degree grid (2-D longitudes and
// latitudes, tools/mkcase_forcing.cpp), with the soil initialised from the forcing's soil water. Every
// field reaches the nested grid by inverse distance; its values are checked against the same case on the
// regular grid (bilinear), within what the two interpolations allow: each takes its value from forcing
// points within about a degree, so both lie within the analytic field's range over the point's 1-degree
// box, and the vertical interpolations add their own errors.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "e2e_case.hpp"

namespace velkar {
namespace {

namespace an = test::e2e::analytic;
using namespace test::e2e;
using test::read_records;

constexpr double WINDOW_DEG = 1.0; // the farthest forcing point an interpolation of a 1-degree grid takes

SharedRun curvilinear_run() {
    return shared_run("curvilinear-ZEB", "--forcing ZEB --sst --soil --days 1");
}
// The regular-grid case (tools/mkcase_forcing.cpp) that the soil tests run too.
SharedRun regular_run() {
    return shared_run("soils", "--forcing NCP --sst --soil --days 1");
}

// How far f strays from its value at (lon, lat) within the point's box of WINDOW_DEG.
double spread(const std::function<double(double, double)>& f, double lon, double lat) {
    const double f0 = f(lon, lat);
    double d = 0.0;
    for (double a = -WINDOW_DEG; a <= WINDOW_DEG; a += WINDOW_DEG / 4.0)
        for (double b = -WINDOW_DEG; b <= WINDOW_DEG; b += WINDOW_DEG / 4.0)
            d = std::max(d, std::fabs(f(lon + a, lat + b) - f0));
    return d;
}

TEST(CurvilinearRun, EndsNormallyReadingTheTwoDimensionalCoordinates) {
    const SharedRun r = curvilinear_run();
    expect_normal_end(r, "VELKAR execution stopped normaly the 2/ 1/2000 at  6h.\n");
    EXPECT_EQ(
        first_missing_in_order(r.run.out, {" Forcing fields  (LSC) :  ZEB\n", " 2-D fields : sh ",
                                           " Initialisation of soil prognostic variables\n",
                                           " 2-D fields : SWL1", " - SWL2", "END    OF    V  E  L  K  A  R"}),
        "")
        << r.run.out;
}

// Surface pressure, and the potential temperature and winds of the nested level nearest to 0.7 of the
// surface pressure (above the lowest levels, where the two families' vertical grids meet the ground
// differently), at open-sea points.
TEST(CurvilinearRun, AtmosphereAtSeaAgreesWithTheRegularGrid) {
    const SharedRun c = curvilinear_run(), g = regular_run();
    ASSERT_EQ(c.run.status, 0) << c.run.out << c.run.err;
    ASSERT_EQ(g.run.status, 0) << g.run.out << g.run.err;
    const auto cd = read_records(c.file("ZEBdyn.DAT")), gd = read_records(g.file("ZEBdyn.DAT"));
    ASSERT_EQ(cd.size(), gd.size());
    const NestedGrid grid = nested_grid(g.file("ZEBdom.dat"));
    int k = 1;
    for (int n = 1; n <= NZ; ++n)
        if (std::fabs(word<float>(gd.at(4), n - 1) - 0.7) < std::fabs(word<float>(gd.at(4), k - 1) - 0.7))
            k = n;
    const double sigma = word<float>(gd.at(4), k - 1), ptop = 0.01;
    ASSERT_EQ(word<float>(cd.at(4), k - 1), sigma);
    int compared = 0;
    for (const Point& p : sea_points(grid, 2.0, 7, false)) {
        SCOPED_TRACE(testing::Message()
                     << "point " << p.i << "," << p.j << " (" << p.lon << ", " << p.lat << ")");
        const auto ps = [](double lon, double lat) { return an::sea_level_pressure(lon, lat, 0.0); };
        EXPECT_NEAR(at(cd.at(8), p.i, p.j), at(gd.at(8), p.i, p.j), 2.0 * spread(ps, p.lon, p.lat) + 0.03);
        const double pk = ptop + sigma * (ps(p.lon, p.lat) - ptop);
        const auto value = [&](double an::NestedValues::*f) {
            return [&, f](double lon, double lat) {
                return an::nested_column_value("NCP", lon, lat, 0.0, pk).*f;
            };
        };
        // The regular case's own tolerances (0.3 K, 0.05 m/s) for its 17 pressure levels.
        EXPECT_NEAR(at(cd.at(7), p.i, p.j, k) * PCAP, at(gd.at(7), p.i, p.j, k) * PCAP,
                    2.0 * spread(value(&an::NestedValues::theta), p.lon, p.lat) + 0.3);
        const double wind = spread(value(&an::NestedValues::u), p.lon, p.lat) +
                            spread(value(&an::NestedValues::v), p.lon, p.lat);
        EXPECT_NEAR(at(cd.at(5), p.i, p.j, k), at(gd.at(5), p.i, p.j, k), 2.0 * wind + 0.05);
        EXPECT_NEAR(at(cd.at(6), p.i, p.j, k), at(gd.at(6), p.i, p.j, k), 2.0 * wind + 0.05);
        ++compared;
    }
    EXPECT_GT(compared, 20);
}

// The soil water of the top and deep layers at land points away from the forcing's coast: the relative
// wetness 0.55 + 0.25 sin(lon pi / 15) cos(lat pi / 20) (and 0.8 of it plus 0.15), scaled between the
// texture's dry and saturated water.
TEST(CurvilinearRun, SoilWetnessOnLandAgreesWithTheRegularGrid) {
    const SharedRun c = curvilinear_run(), g = regular_run();
    ASSERT_EQ(c.run.status, 0) << c.run.out << c.run.err;
    ASSERT_EQ(g.run.status, 0) << g.run.out << g.run.err;
    const std::string cs = read_records(c.file("ZEBsvt.DAT")).at(12),
                      gs = read_records(g.file("ZEBsvt.DAT")).at(12);
    const NestedGrid grid = nested_grid(g.file("ZEBdom.dat"));
    const auto w1 = [](double lon, double lat) {
        return 0.55 +
               0.25 * std::sin(lon * std::numbers::pi / 15.0) * std::cos(lat * std::numbers::pi / 20.0);
    };
    int compared = 0;
    for (int j = 3; j <= NY - 2; j += 5) {
        for (int i = 3; i <= NX - 2; i += 4) {
            const double lon = grid.lon_at(i, j), lat = grid.lat_at(i, j);
            if (grid.water_at(i, j) || !an::land_box(lon, lat, WINDOW_DEG + 0.5))
                continue;
            SCOPED_TRACE(testing::Message()
                         << "point " << i << "," << j << " (" << lon << ", " << lat << ")");
            // A saturated range of at most 0.5 (clay loam) turns the wetness into soil water.
            const double tol = 0.5 * 2.0 * spread(w1, lon, lat) + 1e-4;
            for (int l : {1, 6})
                EXPECT_NEAR(at(cs, i, j, 1 + nvx * (l - 1)), at(gs, i, j, 1 + nvx * (l - 1)), tol)
                    << "layer " << l;
            ++compared;
        }
    }
    EXPECT_GT(compared, 100);
}

} // namespace
} // namespace velkar
