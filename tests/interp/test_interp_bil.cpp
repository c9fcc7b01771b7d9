#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "interp/INTbil.hpp"
#include "test_interp_support.hpp"

namespace velkar {
namespace {

using test::fatal_stop;
using test::run_expecting_stop;

using BilCase = test::RegularGrid;
using test::Points;

// INTbil as a kernel: its own log and tables, no run state.
struct Bil {
    test::CapturedLog log;
    BilScratch tables;
    void run(BilCase& c, bool SPH, Points& p) {
        INTbil(log, tables, c.ni, c.nj, c.xi, c.yi, c.vi, SPH, p.mx, p.my, p.xo, p.yo, p.vo, c.tmp);
    }
};

// Plain bilinear value of the case's field at (x, y), in double, for reference.
double bilinear_ref(const BilCase& c, double x, double y) {
    int p = 1, q = 1;
    while (p < c.ni - 1 && x > c.xi(p + 1))
        ++p;
    while (q < c.nj - 1 && y > c.yi(q + 1))
        ++q;
    const double sx = (x - c.xi(p)) / (c.xi(p + 1) - c.xi(p));
    const double sy = (y - c.yi(q)) / (c.yi(q + 1) - c.yi(q));
    return (1 - sx) * (1 - sy) * c.vi(p, q) + sx * (1 - sy) * c.vi(p + 1, q) + sx * sy * c.vi(p + 1, q + 1) +
           (1 - sx) * sy * c.vi(p, q + 1);
}

TEST(INTbil, FullForcingGridAtItsOwnPointsIsExact) {
    Bil bil;
    BilCase c(LSCmx, LSCmy, -150.0f, 0.25f, 10.0f, 0.25f);
    c.field([](float x, float y) { return std::sin(0.1f * x) * 300.0f + std::cos(0.07f * y) * 5.0f; });
    Points p(mx, my);
    // Consecutive input points, the middle ones a little north of the input's middle row, so that the
    // output spacing is the smaller one and a single sample is taken.
    p.regular(-150.0f + 0.25f * 500, 0.25f, 10.0f + 0.5f, 0.25f);
    bil.run(c, true, p);
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i)
            ASSERT_EQ(p.vo(i, j), c.vi(500 + i, 2 + j)) << i << "," << j;
    }
}

TEST(INTbil, LinearFieldIsReproducedExactlyWithOneSample) {
    Bil bil;
    BilCase c(200, 120, -20.0f, 0.25f, 30.0f, 0.25f);
    c.field([](float x, float y) { return 2.0f * x + 3.0f * y; });
    Points p(mx, my);
    p.regular(-10.0f + 0.0625f * 3, 0.0625f, 35.0f + 0.0625f, 0.0625f);
    bil.run(c, false, p);
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i)
            ASSERT_EQ(p.vo(i, j), 2.0f * p.xo(i, j) + 3.0f * p.yo(i, j));
    }
}

TEST(INTbil, ReversedAxesGiveTheSameResult) {
    Bil bil;
    const auto f = [](float x, float y) { return x * x * 0.01f + std::sin(y); };
    BilCase up(60, 40, 0.0f, 0.5f, 40.0f, 0.5f);
    up.field(f);
    BilCase south(60, 40, 0.0f, 0.5f, 59.5f, -0.5f); // stored north to south
    south.field(f);
    BilCase both(60, 40, 29.5f, -0.5f, 59.5f, -0.5f);
    both.field(f);
    Points a(10, 12), b(10, 12), d(10, 12);
    a.regular(3.1f, 2.3f, 41.2f, 1.4f); // coarser than the input: five samples
    b.regular(3.1f, 2.3f, 41.2f, 1.4f);
    d.regular(3.1f, 2.3f, 41.2f, 1.4f);
    bil.run(up, false, a);
    bil.run(south, false, b);
    bil.run(both, false, d);
    for (int j = 1; j <= 12; ++j) {
        for (int i = 1; i <= 10; ++i) {
            EXPECT_EQ(b.vo(i, j), a.vo(i, j));
            EXPECT_EQ(d.vo(i, j), a.vo(i, j));
        }
    }
}

TEST(INTbil, FinerInputAveragesFiveSamplesInsideAndOneOnTheBorder) {
    Bil bil;
    BilCase c(80, 80, 0.0f, 0.25f, 40.0f, 0.25f);
    c.field([](float x, float y) { return x * x + 0.5f * y * y; });
    Points p(6, 5);
    p.regular(2.1f, 1.7f, 41.3f, 1.9f);
    p.xo(3, 3) += 0.3f; // an irregular neighbourhood, so the samples do not cancel
    bil.run(c, false, p);
    for (int i = 1; i <= p.mx; ++i) {
        for (int j = 1; j <= p.my; ++j) {
            const double x = p.xo(i, j), y = p.yo(i, j);
            const double one = bilinear_ref(c, x, y);
            const bool interior = 1 < i && i < p.mx && 1 < j && j < p.my;
            double expect = one;
            if (interior) {
                const int di[4] = {-1, 1, -1, 1}, dj[4] = {1, -1, -1, 1};
                double sum = one;
                for (int k = 0; k < 4; ++k) {
                    sum += bilinear_ref(c, 0.6 * x + 0.4 * p.xo(i + di[k], j + dj[k]),
                                        0.6 * y + 0.4 * p.yo(i + di[k], j + dj[k]));
                }
                expect = sum / 5;
            }
            EXPECT_NEAR(p.vo(i, j), expect, 2e-4 * std::fabs(expect)) << i << "," << j;
        }
    }
    EXPECT_GT(std::fabs(p.vo(3, 3) - bilinear_ref(c, p.xo(3, 3), p.yo(3, 3))), 1e-3);
}

TEST(INTbil, SamplesNextToTheDateLineKeepTheirLongitude) {
    Bil bil;
    BilCase c(1440, 100, -180.0f, 0.25f, 30.0f, 0.25f);
    c.field([](float x, float) { return 100.0f * std::cos(x * 0.017453292f); });
    Points p(4, 4);
    const float lons[4] = {178.5f, 179.5f, -179.5f, -178.5f};
    for (int j = 1; j <= 4; ++j) {
        for (int i = 1; i <= 4; ++i) {
            p.xo(i, j) = lons[i - 1];
            p.yo(i, j) = 40.0f + static_cast<float>(j - 1);
        }
    }
    bil.run(c, true, p);
    // Blending 179.5 with -179.5 would land near 36 degrees east, where the field is about +80.
    EXPECT_NEAR(p.vo(2, 2), -100.0f, 0.1f);
    EXPECT_NEAR(p.vo(3, 3), -100.0f, 0.1f);
}

TEST(INTbil, GlobalAxisWrapsAcrossTheDateLine) {
    Bil bil;
    BilCase c(1440, 20, -180.0f, 0.25f, 0.0f, 0.25f);
    c.field([](float x, float) { return x; }); // jumps from 179.75 back to -180 at the seam
    Points p(179.9f, 1.0f);
    bil.run(c, true, p);
    const float ghost = 180.0f + 0.0001f;
    EXPECT_NEAR(p.vo(1, 1), 179.75f + (-180.0f - 179.75f) * (179.9f - 179.75f) / (ghost - 179.75f), 1e-3);
    EXPECT_EQ(c.tmp(0, 5), c.vi(1440, 5));
    EXPECT_EQ(c.tmp(1441, 5), c.vi(1, 5));

    // Without the spherical switch the same circle-spanning axis still wraps, at the extrapolated 180.
    bil.run(c, false, p);
    EXPECT_NEAR(p.vo(1, 1), 179.75f + (-180.0f - 179.75f) * (179.9f - 179.75f) / 0.25f, 1e-3);
}

// A 25-km nested grid centred at 180 E, 55 N on a global forcing of 2.8125 degrees (T42): the forcing
// is far coarser, so every point takes the plain bilinear value of its own position, also where the
// two points that measure the output spacing fold to 179.64 and -180.0. The field jumps from cell to
// cell, so five samples straddling a cell edge would not give the value of the point.
TEST(INTbil, NestedGridCentredOnTheDateLineTakesOneSample) {
    constexpr int NLON = 128, NLAT = 64;
    constexpr double DLON = 2.8125, LON1 = -180.0 + DLON / 2, LAT1 = -90.0 + DLON / 2;
    Bil bil;
    BilCase c(NLON, NLAT, static_cast<float>(LON1), static_cast<float>(DLON), static_cast<float>(LAT1),
              static_cast<float>(DLON));
    for (int j = 1; j <= NLAT; ++j)
        for (int i = 1; i <= NLON; ++i)
            c.vi(i, j) = 250.0f + static_cast<float>((7 * i + 3 * j) % 11) * 4.0f;
    Points p(mx, my);
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            const float lon = 180.0f + 0.36f * (static_cast<float>(i) - 48.0f);
            p.xo(i, j) = lon >= 180.0f ? lon - 360.0f : lon; // the grid's longitudes lie in -180 .. 180
            p.yo(i, j) = 55.0f + 0.225f * static_cast<float>(j - 82);
        }
    }
    ASSERT_EQ(p.xo(48, 82), -180.0f);
    const auto v = [&](int i, int j) { return static_cast<double>(c.vi(i, j)); };
    bil.run(c, true, p);
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            // By hand: the cell around the point on the periodic axis, columns counted round the globe.
            const double u = (p.xo(i, j) - LON1) / DLON, w = (p.yo(i, j) - LAT1) / DLON;
            const int cu = static_cast<int>(std::floor(u)), cw = static_cast<int>(std::floor(w));
            const double sx = u - cu, sy = w - cw;
            const int i0 = (cu + NLON) % NLON + 1, i1 = i0 % NLON + 1;
            const double want = (1 - sx) * (1 - sy) * v(i0, cw + 1) + sx * (1 - sy) * v(i1, cw + 1) +
                                sx * sy * v(i1, cw + 2) + (1 - sx) * sy * v(i0, cw + 2);
            ASSERT_NEAR(p.vo(i, j), want, 1e-5 * want) << i << "," << j;
        }
    }
}

struct GhostCase {
    const char* name;
    int ni;
    float lon0, dlon;
    bool SPH;
    int west, east; // columns the ghost columns 0 and ni + 1 copy
    friend void PrintTo(const GhostCase& c, std::ostream* os) { *os << c.name; }
};

class GhostColumns : public ::testing::TestWithParam<GhostCase> {};

TEST_P(GhostColumns, CopyTheExpectedColumns) {
    const GhostCase& g = GetParam();
    Bil bil;
    BilCase c(g.ni, 8, g.lon0, g.dlon, 10.0f, 1.0f);
    c.field([](float x, float y) { return x + 1000.0f * y; });
    Points p(g.lon0 + g.dlon, 12.0f);
    bil.run(c, g.SPH, p);
    for (int j = 0; j <= 9; ++j) {
        const int jj = std::clamp(j, 1, 8);
        EXPECT_EQ(c.tmp(0, j), c.vi(g.west, jj)) << j;
        EXPECT_EQ(c.tmp(g.ni + 1, j), c.vi(g.east, jj)) << j;
    }
}

INSTANTIATE_TEST_SUITE_P(INTbil, GhostColumns,
                         ::testing::Values(GhostCase{"global", 144, -180.0f, 2.5f, true, 144, 1},
                                           GhostCase{"seam_repeated", 145, -180.0f, 2.5f, true, 144, 2},
                                           GhostCase{"global_no_sph", 144, -180.0f, 2.5f, false, 144, 1},
                                           GhostCase{"regional_no_sph", 40, -30.0f, 1.0f, false, 1, 40},
                                           GhostCase{"regional_sph", 40, -30.0f, 1.0f, true, 40, 1}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(INTbil, RegionalGridServesPointsInItsGhostFrameFromItsOwnEdge) {
    Bil bil;
    BilCase c(40, 30, -30.0f, 1.0f, 30.0f, 1.0f);
    c.field([](float x, float) { return x; });
    Points p(1, 1);
    p.xo(1, 1) = -30.1f; // 0.1 spacings west of the first column
    p.yo(1, 1) = 40.0f;
    bil.run(c, false, p);
    EXPECT_FLOAT_EQ(p.vo(1, 1), -30.0f); // the far (east) edge would give about -25.9
}

TEST(INTbil, PointOutsideTheGhostFrameStopsWithTheDomainReport) {
    Bil bil;
    BilCase c(40, 30, -30.0f, 1.0f, 30.0f, 1.0f);
    c.field([](float x, float) { return x; });
    Points p(-31.5f, 40.0f);
    EXPECT_EQ(run_expecting_stop(bil.log, [&] { bil.run(c, false, p); }),
              fatal_stop({{"Output domain is not (fully) included in"},
                          {"the input domain."},
                          {"Input  domain :"},
                          {-31.0f, 10.0f, 29.0f, 60.0f},
                          {"Output domain :"},
                          {-31.5f, -31.5f, 40.0f, 40.0f},
                          {"--- STOP in INTbil ---"}},
                         "Output domain is not (fully) included in the input domain."));
}

// The reported output domain is the extent of the points folded, wherever the extreme points lie: the
// first point, a column within the first eight of a row, a column past them (13 columns), the last row.
// The arrays are wider and longer than the points given; their other entries must not count.
struct ExtentCase {
    const char* name;
    bool SPH;
    std::vector<std::array<float, 4>> planted; // i, j, lon, lat
    std::array<float, 4> extent;               // xmin, xmax, ymin, ymax reported
};

// Points beyond each of the four bounds that spherc folds back.
const std::vector<std::array<float, 4>> SPHERE_POINTS = {
    {7, 4, 200.0f, 41.0f}, {3, 2, -200.0f, 41.0f}, {13, 5, 12.0f, 95.0f}, {2, 4, 11.0f, -95.0f}};

class OutputDomainExtent : public ::testing::TestWithParam<ExtentCase> {};

constexpr const char* OUTSIDE = "Output domain is not (fully) included in the input domain.";

TEST_P(OutputDomainExtent, IsReportedForPointsAnywhereInTheGrid) {
    const ExtentCase& c = GetParam();
    constexpr int MX = 13, MY = 5;
    Array2<float> xo({20, 7}), yo({20, 7});
    for (int j = 1; j <= 7; ++j) {
        for (int i = 1; i <= 20; ++i) {
            const bool given = i <= MX && j <= MY;
            xo(i, j) = given ? 10.0f + 0.5f * static_cast<float>(i - 1) : 1.0e9f;
            yo(i, j) = given ? 40.0f + 0.5f * static_cast<float>(j - 1) : -1.0e9f;
        }
    }
    for (const auto& [i, j, lon, lat] : c.planted) {
        xo(static_cast<int>(i), static_cast<int>(j)) = lon;
        yo(static_cast<int>(i), static_cast<int>(j)) = lat;
    }
    test::CapturedLog log;
    const auto [xmin, xmax, ymin, ymax] = c.extent;
    const test::StopSeen seen = run_expecting_stop(log, [&] {
        check_output_domain(log, c.SPH, {11.0f, 12.0f, 41.0f, 42.0f}, target_points(MX, MY, xo, yo),
                            "--- STOP in INTbil ---");
    });
    // Unfolded longitudes past 180 degrees: the message says how to give the grid.
    if (!c.SPH && (xmax > 180.0f || xmin < -180.0f)) {
        const char* PAST_1 = "The longitudes of the output grid lie past 180 degrees: give the centre";
        const char* PAST_2 = "of the grid within -180..180, or set LSCsph (VKRing.ctr, record 30) to T.";
        EXPECT_EQ(seen, fatal_stop({{"Output domain is not (fully) included in"},
                                    {"the input domain."},
                                    {"Input  domain :"},
                                    {11.0f, 12.0f, 41.0f, 42.0f},
                                    {"Output domain :"},
                                    {xmin, xmax, ymin, ymax},
                                    {PAST_1},
                                    {PAST_2},
                                    {"--- STOP in INTbil ---"}},
                                   std::string(OUTSIDE) + " " + PAST_1 + " " + PAST_2));
        return;
    }
    EXPECT_EQ(seen, fatal_stop({{"Output domain is not (fully) included in"},
                                {"the input domain."},
                                {"Input  domain :"},
                                {11.0f, 12.0f, 41.0f, 42.0f},
                                {"Output domain :"},
                                {xmin, xmax, ymin, ymax},
                                {"--- STOP in INTbil ---"}},
                               OUTSIDE));
}

INSTANTIATE_TEST_SUITE_P(
    check_output_domain, OutputDomainExtent,
    ::testing::Values(
        ExtentCase{"grid_alone", false, {}, {10.0f, 16.0f, 40.0f, 42.0f}},
        ExtentCase{"first_point", false, {{1, 1, -5.0f, 10.0f}}, {-5.0f, 16.0f, 10.0f, 42.0f}},
        ExtentCase{"lanes_and_remainder",
                   false,
                   {{12, 3, 3.0f, 41.0f}, {5, 5, 30.0f, 42.0f}, {13, 1, 12.0f, 20.0f}, {9, 2, 11.0f, 70.0f}},
                   {3.0f, 30.0f, 20.0f, 70.0f}},
        ExtentCase{"folded", true, SPHERE_POINTS, {-160.0f, 160.0f, -85.0f, 85.0f}},
        ExtentCase{"not_folded", false, SPHERE_POINTS, {-200.0f, 200.0f, -95.0f, 95.0f}}),
    [](const auto& p) { return std::string(p.param.name); });

// The 2-D version of the nested grid ("Z2D", north-oriented) with a spacing of 2.0e12 km, a typing error
// in the grid control file: lon = 10 + x / k, lat = 48 + y / k, x = (i - 48) dx, y = (j - 83) dx, k the
// km of a degree at 48 N. Its longitudes differ by about 1e12 degrees, where a step of 360 no longer
// changes a float: the spacing is measured at once and the grid stops as outside the input.
TEST(INTbil, TwoDimensionalGridOfAbsurdSpacingStopsWithTheDomainReport) {
    Bil bil;
    BilCase c(40, 30, -30.0f, 1.0f, 30.0f, 1.0f);
    c.field([](float x, float) { return x; });
    Points p(mx, my);
    const float dx_km = 2.0e12f, k = 111.11111f * std::cos(48.0f * 0.017453292f);
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            p.xo(i, j) = 10.0f + static_cast<float>(i - 48) * dx_km / k;
            p.yo(i, j) = 48.0f + static_cast<float>(j - 83) * dx_km / k;
        }
    }
    for (const bool SPH : {true, false}) {
        const test::StopSeen seen = run_expecting_stop(bil.log, [&] { bil.run(c, SPH, p); });
        EXPECT_EQ(seen.status, STOP_FATAL);
        EXPECT_EQ(seen.log.rfind(list_directed({"Output domain is not (fully) included in"}), 0), 0u)
            << seen.log;
    }
}

TEST(INTbil, SouthernGhostRowStopsAtThePole) {
    Bil bil;
    BilCase c(1440, 40, -180.0f, 0.25f, -89.9f, 0.25f);
    c.field([](float, float y) { return y; });
    Points p(0.0f, -89.95f); // between the ghost row at -90 and the first row
    bil.run(c, true, p);
    EXPECT_EQ(bil.tables.Y[0], -90.0f);
    p.yo(1, 1) = -90.05f;
    const std::string log = run_expecting_stop(bil.log, [&] { bil.run(c, true, p); }).log;
    EXPECT_EQ(log.rfind(list_directed({"Output domain is not (fully) included in"}), 0), 0u) << log;
}

TEST(INTbil, SampleBeyondThePoleStopsAsInconsistent) {
    Bil bil;
    BilCase c(1440, 719, -180.0f, 0.25f, -89.75f, 0.25f);
    c.field([](float x, float y) { return x + y; });
    Points p(4, 4);
    p.regular(10.0f, 1.0f, 89.8f, 0.0f);
    p.yo(2, 2) = 90.2f; // folds to -89.8; its samples, blended towards 89.8, end near 90.04
    EXPECT_EQ(run_expecting_stop(bil.log, [&] { bil.run(c, true, p); }),
              fatal_stop({{"Inconsistency between input and output"},
                          {"domains."},
                          {"p and q = ", 763, 719},
                          {"--- STOP in INTbil ---"}},
                         "Inconsistency between input and output domains."));
}

TEST(INTbil, LongitudesBeyond180WithTheSphericalSwitchStop) {
    Bil bil;
    BilCase c(21, 10, -190.0f, 1.0f, 0.0f, 1.0f);
    Points p(-175.0f, 3.0f);
    EXPECT_EQ(
        run_expecting_stop(bil.log, [&] { bil.run(c, true, p); }),
        fatal_stop({{"Longitudes of data fields are not between"},
                    {"-180 and +180 deg. (as required by INTbil)"},
                    {"but rather between : "},
                    {-190.0f, -170.0f},
                    {"--- STOP in INTbil ---"}},
                   "Longitudes of data fields are not between -180 and +180 deg. (as required by INTbil) "
                   "but rather between : -190.000000 -170.000000"));
}

TEST(INTbil, LongitudesAbove180AreReducedInTheCallersAxis) {
    Bil bil;
    BilCase c(10, 10, 175.0f, 1.0f, 0.0f, 1.0f);
    Points p(178.0f, 30.0f); // outside: the run stops after the reduction
    run_expecting_stop(bil.log, [&] { bil.run(c, false, p); });
    EXPECT_EQ(c.xi(6), 180.0f);
    EXPECT_EQ(c.xi(7), -179.0f);
    EXPECT_EQ(c.xi(10), -176.0f);
}

TEST(INTbil, AxisSizeLimit) {
    Bil bil;
    BilCase big(21602, 3, -180.0f, 0.01f, 0.0f, 1.0f);
    Points p(0.0f, 1.0f);
    EXPECT_EQ(run_expecting_stop(bil.log, [&] { bil.run(big, false, p); }),
              fatal_stop({{"INTbil - fatal error: dimension", 21601}, {"Please change LocDim   -   STOP"}}));

    BilCase limit(21601, 3, -180.0f, 0.01f, 0.0f, 1.0f);
    limit.field([](float x, float) { return x; });
    p.xo(1, 1) = 0.005f;
    bil.run(limit, false, p);
    EXPECT_NEAR(p.vo(1, 1), 0.005f, 1e-4f);
}

TEST(INTbil, DegenerateAxesStopInsteadOfDividingByZero) {
    Bil bil;
    Points p(0.5f, 0.5f);
    BilCase two(2, 5, 0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(
        run_expecting_stop(bil.log, [&] { bil.run(two, false, p); }),
        fatal_stop({{"INTbil - fatal error: too few points on an axis:", 2, 5}, {"--- STOP in INTbil ---"}}));

    BilCase equal(5, 5, 0.0f, 1.0f, 0.0f, 1.0f);
    equal.xi(3) = equal.xi(2);
    EXPECT_EQ(run_expecting_stop(bil.log, [&] { bil.run(equal, false, p); }),
              fatal_stop({{"INTbil - fatal error: two equal longitudes on the input axis:", 1.0f},
                          {"--- STOP in INTbil ---"}}));

    BilCase flat(5, 5, 0.0f, 1.0f, 0.0f, 1.0f);
    flat.yi(5) = flat.yi(4);
    EXPECT_EQ(run_expecting_stop(bil.log, [&] { bil.run(flat, false, p); }),
              fatal_stop({{"INTbil - fatal error: two equal latitudes on the input axis:", 3.0f},
                          {"--- STOP in INTbil ---"}}));
}

// The form taking State first is the same kernel on st's log and st's tables.
TEST(INTbil, StateFormUsesTheRunsLogAndTables) {
    auto st = test::fresh_state();
    BilCase c(60, 40, 0.0f, 0.5f, 40.0f, 0.5f);
    c.field([](float x, float y) { return x * x * 0.01f + std::sin(y); });
    Points direct(10, 12), via_state(10, 12);
    direct.regular(3.1f, 2.3f, 41.2f, 1.4f);
    via_state.regular(3.1f, 2.3f, 41.2f, 1.4f);
    Bil bil;
    bil.run(c, false, direct);
    INTbil(*st, c.ni, c.nj, c.xi, c.yi, c.vi, false, via_state.mx, via_state.my, via_state.xo, via_state.yo,
           via_state.vo, c.tmp);
    EXPECT_TRUE(std::equal(via_state.vo.begin(), via_state.vo.end(), direct.vo.begin()));
    EXPECT_EQ(st->saved.get<BilScratch>().X, bil.tables.X);
    EXPECT_EQ(st->saved.get<BilScratch>().Y, bil.tables.Y);

    Points outside(-1.0f, 50.0f);
    const test::StopSeen seen = run_expecting_stop(st->out, [&] {
        INTbil(*st, c.ni, c.nj, c.xi, c.yi, c.vi, false, 1, 1, outside.xo, outside.yo, outside.vo, c.tmp);
    });
    EXPECT_EQ(seen.status, STOP_FATAL);
    EXPECT_EQ(seen.log.rfind(list_directed({"Output domain is not (fully) included in"}), 0), 0u) << seen.log;
    EXPECT_EQ(bil.log.captured(), ""); // the kernel's own log saw nothing of it
}

TEST(INTbil, ThreePointAxisTakesItsFirstIntervalForTheSpacing) {
    Bil bil;
    BilCase c(3, 3, 0.0f, 1.0f, 0.0f, 1.0f);
    c.field([](float x, float y) { return 4.0f * x - y; });
    Points p(1.25f, 0.5f);
    bil.run(c, false, p);
    EXPECT_EQ(p.vo(1, 1), 4.5f);
}

} // namespace
} // namespace velkar
