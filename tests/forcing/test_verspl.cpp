// The knots of the order-3 vertical interpolation and its guard against a swinging spline.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "forcing/VERspl.hpp"
#include "fortio/fortio.hpp"
#include "interp/intbic.hpp"

namespace velkar::test {
namespace {

struct KnotCase {
    const char* what;
    std::vector<float> z, p;   // the column, top first, the surface last
    std::vector<int> expected; // places of the knots kept
    bool surface_from_below = false;
};

class Knots : public ::testing::TestWithParam<KnotCase> {};

TEST_P(Knots, ChosenPlaces) {
    const KnotCase& c = GetParam();
    const int n = static_cast<int>(c.z.size());
    std::array<std::int32_t, 16> idx{};
    std::array<float, 16> zk{};
    const int m = choose_spline_knots(c.z, c.p, n, c.surface_from_below, idx, zk);
    std::vector<int> got(idx.begin(), idx.begin() + m);
    EXPECT_EQ(got, c.expected) << c.what;
    for (int q = 0; q < m; ++q)
        EXPECT_EQ(zk[static_cast<std::size_t>(q)],
                  c.z[static_cast<std::size_t>(idx[static_cast<std::size_t>(q)])]);
    for (int q = 1; q < m; ++q) {
        EXPECT_GT(zk[static_cast<std::size_t>(q)], zk[static_cast<std::size_t>(q - 1)]) << c.what;
        EXPECT_GE(c.p[static_cast<std::size_t>(idx[static_cast<std::size_t>(q)])] -
                      c.p[static_cast<std::size_t>(idx[static_cast<std::size_t>(q - 1)])],
                  SPLINE_KNOT_MIN_DP)
            << c.what;
    }
}

// Coordinates stand in for the pressures' (any increasing function serves the rule).
INSTANTIATE_TEST_SUITE_P(
    VERspl, Knots,
    ::testing::Values(
        KnotCase{"well apart: every point", {-3, -2, -1, 0}, {20, 50, 80, 100}, {0, 1, 2, 3}},
        KnotCase{"a surface-bound lowest level: the surface that repeats it goes",
                 {-3, -2, 0, 0},
                 {20, 50, 100, 100},
                 {0, 1, 2}},
        KnotCase{"a level a few Pa above the surface-bound level goes",
                 {-3, -2, -0.00003f, 0, 0},
                 {20, 50, 99.997f, 100, 100},
                 {0, 1, 3}},
        KnotCase{"a level within 1 hPa above the surface goes, the surface stays",
                 {-3, -2, -0.0005f, 0},
                 {20, 50, 99.95f, 100},
                 {0, 1, 3}},
        KnotCase{"1.5 hPa apart: both stay", {-3, -1, 0}, {20, 99.7f, 99.85f}, {0, 1, 2}},
        KnotCase{"a run of close levels: each measured from the kept knot below",
                 {-4, -3, -2.9f, -2.8f, 0},
                 {20, 50, 50.06f, 50.12f, 100},
                 {0, 1, 3, 4}},
        KnotCase{"a level below the ground goes, and the surface that repeats the lowest level below it",
                 {-3, -1, 0.5f, 0},
                 {20, 80, 103, 100},
                 {0, 1}},
        KnotCase{"every level below the ground: the surface alone", {0.2f, 0.5f, 0}, {101, 103, 100}, {2}},
        KnotCase{"a level below the ground: the surface-bound level repeats one deeper still, and goes",
                 {-3, -1, 0.5f, 0, 0},
                 {20, 80, 85, 80, 80},
                 {0, 1}},
        KnotCase{"a surface-bound level moved up from under the ground goes",
                 {-3, -1, -0.01f, 0, 0},
                 {20, 80, 92.5f, 92.7f, 92.7f},
                 {0, 1, 2},
                 true},
        KnotCase{"a lowest level below the ground: the surface that repeats it goes",
                 {-3, -1, 0.3f, 0},
                 {20, 80, 95, 90},
                 {0, 1}}),
    [](const ::testing::TestParamInfo<KnotCase>& i) { return "case" + std::to_string(i.index); });

// Knots at -3, -2, -1, 0 with values 280, 300, 290, 290.
TEST(VERspl, SplineValueBetweenTheBracketingKnotsIsKept) {
    const std::array<float, 4> z{-3.0f, -2.0f, -1.0f, 0.0f}, f{280.0f, 300.0f, 290.0f, 290.0f};
    EXPECT_EQ(spline_or_linear(299.5f, z, f, 4, -2.5f, 1.0f), 299.5f);
    EXPECT_EQ(spline_or_linear(280.0f, z, f, 4, -2.5f, 1.0f), 280.0f); // the bracket's ends belong to it
    EXPECT_EQ(spline_or_linear(295.0f, z, f, 4, -1.5f, 1.0f), 295.0f);
    EXPECT_EQ(spline_or_linear(300.0f, z, f, 4, -2.0f, 1.0f), 300.0f); // at a knot: the pair above it
    EXPECT_EQ(spline_or_linear(290.0f, z, f, 4, 0.0f, 1.0f), 290.0f);  // at the lowest knot itself
}

TEST(VERspl, SwingBeyondTheBracketingKnotsTakesTheLinearValue) {
    const std::array<float, 4> z{-3.0f, -2.0f, -1.0f, 0.0f}, f{280.0f, 300.0f, 290.0f, 290.0f};
    // Within the column's range, but not between 290 and 290.
    EXPECT_EQ(spline_or_linear(285.0f, z, f, 4, -0.5f, 290.0f), 290.0f);
    EXPECT_EQ(spline_or_linear(299.0f, z, f, 4, -0.5f, 290.0f), 290.0f);
    EXPECT_EQ(spline_or_linear(1003.0f, z, f, 4, -2.5f, 295.0f), 295.0f);
    EXPECT_EQ(spline_or_linear(std::numeric_limits<float>::quiet_NaN(), z, f, 4, -2.5f, 295.0f), 295.0f);
    EXPECT_EQ(spline_or_linear(std::numeric_limits<float>::infinity(), z, f, 4, -2.5f, 295.0f), 295.0f);
    // Outside the knots there is no bracket.
    EXPECT_EQ(spline_or_linear(285.0f, z, f, 4, -3.5f, 280.0f), 280.0f);
    EXPECT_EQ(spline_or_linear(290.0f, z, f, 3, -0.5f, 289.0f), 289.0f); // only the m knots count
    EXPECT_EQ(spline_or_linear(280.0f, z, f, 1, -3.0f, 281.0f), 281.0f);
}

// One column through the whole order-3 rule: knots, natural spline, bracket guard, with the broken line
// through every point of the column.
struct SplineColumn {
    const char* what;
    std::vector<float> z, p, f; // the column, top first, the surface last (its value the lowest level's)
    bool surface_from_below;
    float lowest_above; // below the spline's lowest knot, the linear value (1: the surface is a knot)
    float max_from_linear;
};

class SplineAgainstLinear : public ::testing::TestWithParam<SplineColumn> {};

// The coordinates of 30 nested levels from about 15 kPa down to the ground, dense near it.
std::vector<float> nested_coordinates() {
    std::vector<float> x;
    for (int k = 0; k < 30; ++k)
        x.push_back(-1.9f * std::pow(0.78f, static_cast<float>(k)));
    return x;
}

TEST_P(SplineAgainstLinear, StaysNearTheBrokenLine) {
    const SplineColumn& c = GetParam();
    const int n = static_cast<int>(c.z.size());
    std::array<std::int32_t, 24> idx{};
    std::array<float, 24> zk{}, fk{}, y2{};
    const int m = choose_spline_knots(c.z, c.p, n, c.surface_from_below, idx, zk);
    ASSERT_FALSE(spline_may_stop(zk, m)) << c.what;
    for (int q = 0; q < m; ++q)
        fk[static_cast<std::size_t>(q)] = c.f[static_cast<std::size_t>(idx[static_cast<std::size_t>(q)])];
    OutUnit log;
    spline(log, zk, fk, m, 1.0e30f, 1.0e30f, y2);
    int from_spline = 0;
    for (float x : nested_coordinates()) {
        float s = 0.0f, linear = 0.0f;
        splint(log, zk, fk, y2, m, x, s);
        intlin(c.z, c.f, n, x, linear);
        const float v = spline_or_linear(s, zk, fk, m, x, linear);
        EXPECT_LE(std::fabs(v - linear), c.max_from_linear) << c.what << " at " << x;
        if (x > c.lowest_above) {
            EXPECT_EQ(v, linear) << c.what << " at " << x;
        }
        from_spline += v == s && v != linear;
    }
    EXPECT_GT(from_spline, 0) << c.what; // the spline is used where it behaves
}

// A column whose 925 hPa level lies 2.7 hPa above the ground, the surface knot 4 K warmer than it.
SplineColumn near_surface_column(const char* what, bool surface_from_below, float lowest_above, float bound) {
    return {what,
            {-4.654f, -3.555f, -2.708f, -1.946f, -1.435f, -1.253f, -0.965f, -0.742f, -0.560f, -0.405f,
             -0.159f, -0.00565f, 0.0f, 0.0f},
            {1, 3, 7, 15, 20, 25, 30, 40, 50, 60, 85, 92.5f, 92.77f, 92.77f},
            {808.1f, 590.3f, 463.3f, 372.6f, 322.0f, 312.7f, 304.2f, 297.7f, 292.6f, 288.3f, 283.0f, 280.7f,
             284.7f, 284.7f},
            surface_from_below,
            lowest_above,
            bound};
}

// Potential temperatures (K) of pressure-level columns over the generator's mountains: levels of 10 to
// 1000 hPa in the interpolation coordinate of their surface, the surface-bound lowest level at the
// surface pressure with the 1000 hPa values. The spline through the surface knot of the last two swung
// 12 to 22 K from the broken line.
INSTANTIATE_TEST_SUITE_P(
    VERspl, SplineAgainstLinear,
    ::testing::Values(
        SplineColumn{"all knots above the ground",
                     {-4.65f, -3.56f, -2.71f, -1.95f, -1.44f, -0.97f, -0.56f, -0.25f, -0.08f, -0.02f, 0.0f},
                     {1, 3, 7, 15, 25, 40, 60, 77, 91, 97, 99},
                     {800.0f, 590.0f, 463.0f, 373.0f, 322.0f, 305.0f, 294.0f, 289.0f, 287.0f, 286.5f, 286.5f},
                     false,
                     1.0f,
                     3.0f},
        SplineColumn{"two levels below the ground (surface 78.6 kPa)",
                     {-4.654f, -3.555f, -2.708f, -1.946f, -1.435f, -1.253f, -0.965f, -0.742f, -0.558f,
                      -0.291f, 0.220f, 0.470f, 0.0f, 0.0f},
                     {1, 3, 7, 15, 20, 25, 30, 40, 50, 70, 85, 92.5f, 78.6f, 78.6f},
                     {808.1f, 590.3f, 463.3f, 372.6f, 322.0f, 306.3f, 298.0f, 291.7f, 286.7f, 282.5f, 277.3f,
                      275.0f, 292.4f, 292.4f},
                     false,
                     -0.291f,
                     3.0f},
        near_surface_column("one knot 2.7 hPa above the ground, 1000 hPa below it (surface 92.8 kPa)", true,
                            -0.00565f, 3.0f),
        near_surface_column("one knot 2.7 hPa above a surface of its own values' jump", false, 1.0f, 4.0f)),
    [](const ::testing::TestParamInfo<SplineColumn>& i) { return "column" + std::to_string(i.index); });

} // namespace
} // namespace velkar::test
