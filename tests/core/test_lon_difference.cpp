// Longitude differences and longitudes moved near a reference, across the date line: values already in
// range come back bit for bit, half a turn ends at -180, and values far beyond a turn (where a step of
// 360 no longer changes a float) are reduced at once.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/lon_difference.hpp"

namespace velkar {
namespace {

constexpr float INF = std::numeric_limits<float>::infinity();

struct LonCase {
    float a, b; // lon_difference(a, b); lon_near(a, b)
    float diff; // the reduced difference
    float near; // a moved to within [b - 180, b + 180)
    const char* why;
};

// Expected values exact in float; the huge ones reduced by hand (1e10 = 27777778 turns - 80).
const LonCase LON_CASES[] = {
    {10.0f, 20.0f, -10.0f, 10.0f, "in range"},
    {179.5f, -179.5f, -1.0f, -180.5f, "across the date line eastwards"},
    {-179.5f, 179.5f, 1.0f, 180.5f, "across the date line westwards"},
    {180.0f, 0.0f, -180.0f, -180.0f, "exactly half a turn east"},
    {0.0f, 180.0f, -180.0f, 0.0f, "exactly half a turn west"},
    {-180.0f, 0.0f, -180.0f, -180.0f, "the lower end stays"},
    {540.0f, 0.0f, -180.0f, -180.0f, "one and a half turns"},
    {-540.0f, 0.0f, -180.0f, -180.0f, "one and a half turns west"},
    {359.0f, -1.0f, 0.0f, -1.0f, "one whole turn"},
    {900.5f, 0.0f, -179.5f, -179.5f, "more than two turns"},
    {1.0e10f, 0.0f, -80.0f, -80.0f, "1e10: d - 360 rounds back to d"},
    {1999999991808.0f, 0.0f, -72.0f, -72.0f, "2e12"},
    {-999999995904.0f, 0.0f, -144.0f, -144.0f, "-1e12"},
    {0.0f, -999999995904.0f, 144.0f, -144.0f, "a huge reference"},
};

TEST(LonDifference, TableOfDifferencesAndNearLongitudes) {
    for (const LonCase& c : LON_CASES) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(lon_difference(c.a, c.b), c.diff);
        const float n = lon_near(c.a, c.b);
        // A huge reference holds no float but itself within half a turn: ref + the reduced difference.
        if (std::fabs(c.b) < 1e6f) {
            EXPECT_EQ(n, c.near);
            EXPECT_GE(n - c.b, -180.0f);
            EXPECT_LT(n - c.b, 180.0f);
        }
    }
}

// Differences already in [-180, 180) are the plain a - b, bit for bit, and lon stays lon.
TEST(LonDifference, ValuesInRangeComeBackBitForBit) {
    const float pairs[][2] = {{0.1f, 0.3f},     {179.99998f, 0.0f},      {-179.6f, 0.3f}, {100.3f, -79.6f},
                              {-0.0f, 0.0f},    {1e-30f, -1e-30f},       {179.6f, 0.0f},  {-180.0f, 0.0f},
                              {359.9f, 180.0f}, {45.123457f, 45.123456f}};
    for (const auto& p : pairs) {
        const float d = p[0] - p[1];
        EXPECT_EQ(std::bit_cast<std::uint32_t>(lon_difference(p[0], p[1])), std::bit_cast<std::uint32_t>(d))
            << p[0] << " - " << p[1];
        EXPECT_EQ(std::bit_cast<std::uint32_t>(lon_near(p[0], p[1])), std::bit_cast<std::uint32_t>(p[0]))
            << p[0] << " near " << p[1];
    }
}

// One turn off is one step of 360 from lon itself, as the neighbours of a grid across 180 need it.
TEST(LonDifference, OneTurnOffIsOneStepOf360) {
    for (const float lon : {179.6f, 359.87f, 200.125f, -179.6f, -359.87f}) {
        const float ref = lon > 0.0f ? lon - 359.0f : lon + 359.0f;
        EXPECT_EQ(lon_near(lon, ref), lon > 0.0f ? lon - 360.0f : lon + 360.0f) << lon;
    }
}

TEST(LonDifference, NonFiniteDifferencesComeBackAsTheyAre) {
    EXPECT_EQ(lon_difference(INF, 0.0f), INF);
    EXPECT_EQ(lon_difference(-3e38f, 3e38f), -INF);
    EXPECT_TRUE(std::isnan(lon_difference(std::nanf(""), 0.0f)));
    EXPECT_EQ(lon_near(INF, 0.0f), INF);
    EXPECT_EQ(lon_near(3e38f, -3e38f), 3e38f);
    EXPECT_TRUE(std::isnan(lon_near(std::nanf(""), 10.0f)));
}

TEST(LonDifference, WestOf180TakesOneTurnFromValuesAbove180Only) {
    EXPECT_EQ(lon_west_of_180(180.0f), 180.0f);
    EXPECT_EQ(lon_west_of_180(180.00002f), 180.00002f - 360.0f);
    EXPECT_EQ(lon_west_of_180(289.5f), -70.5f);
    EXPECT_EQ(lon_west_of_180(-179.5f), -179.5f);
    EXPECT_EQ(lon_west_of_180(10.0f), 10.0f);
}

} // namespace
} // namespace velkar
