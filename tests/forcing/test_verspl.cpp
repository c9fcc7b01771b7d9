// The knots of the order-3 vertical interpolation and its guard against a swinging spline.

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "forcing/VERspl.hpp"

namespace velkar::test {
namespace {

struct KnotCase {
    const char* what;
    std::vector<float> z, p;   // the column, top first, the surface last
    std::vector<int> expected; // places of the knots kept
};

class Knots : public ::testing::TestWithParam<KnotCase> {};

TEST_P(Knots, ChosenPlaces) {
    const KnotCase& c = GetParam();
    const int n = static_cast<int>(c.z.size());
    std::array<std::int32_t, 16> idx{};
    std::array<float, 16> zk{};
    const int m = choose_spline_knots(c.z, c.p, n, idx, zk);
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
        KnotCase{"a level below the ground goes", {-3, -1, 0.5f, 0}, {20, 80, 103, 100}, {0, 1, 3}},
        KnotCase{"every level below the ground: the surface alone", {0.2f, 0.5f, 0}, {101, 103, 100}, {2}}),
    [](const ::testing::TestParamInfo<KnotCase>& i) { return "case" + std::to_string(i.index); });

TEST(VERspl, SplineValueWithinTheKnotsRangeIsKept) {
    const std::array<float, 3> f{280.0f, 300.0f, 290.0f};
    EXPECT_EQ(spline_or_linear(299.5f, f, 3, 1.0f), 299.5f);
    EXPECT_EQ(spline_or_linear(280.0f, f, 3, 1.0f), 280.0f); // the range's ends belong to it
    EXPECT_EQ(spline_or_linear(300.0f, f, 3, 1.0f), 300.0f);
}

TEST(VERspl, SwingOrNonFiniteValueTakesTheLinearValue) {
    const std::array<float, 3> f{280.0f, 300.0f, 290.0f};
    EXPECT_EQ(spline_or_linear(1003.0f, f, 3, 295.0f), 295.0f);
    EXPECT_EQ(spline_or_linear(-1362.0f, f, 3, 295.0f), 295.0f);
    EXPECT_EQ(spline_or_linear(std::numeric_limits<float>::quiet_NaN(), f, 3, 295.0f), 295.0f);
    EXPECT_EQ(spline_or_linear(std::numeric_limits<float>::infinity(), f, 3, 295.0f), 295.0f);
    // Only the m knots count: a value of a point left out does not widen the range.
    EXPECT_EQ(spline_or_linear(295.0f, f, 1, 280.0f), 280.0f);
}

} // namespace
} // namespace velkar::test
