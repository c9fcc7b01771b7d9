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

// The three forms into -180 .. 180 agree everywhere but at the ends: lon_within_180 keeps both 180 and
// -180, the interpolation's fold sends 180 to -180 and keeps -180.
TEST(LonDifference, FormsInto180DifferAtTheEndsAlone) {
    struct FormCase {
        float lon, within, folded;
    };
    const FormCase cases[] = {
        {180.0f, 180.0f, -180.0f},  {-180.0f, -180.0f, -180.0f}, {179.5f, 179.5f, 179.5f},
        {180.5f, -179.5f, -179.5f}, {359.75f, -0.25f, -0.25f},   {-180.5f, 179.5f, 179.5f},
        {-359.75f, 0.25f, 0.25f},   {0.0f, 0.0f, 0.0f},          {-45.0f, -45.0f, -45.0f},
    };
    for (const FormCase& c : cases) {
        EXPECT_EQ(lon_within_180(c.lon), c.within) << c.lon;
        EXPECT_EQ(lon_folded(c.lon), c.folded) << c.lon;
        if (c.lon >= -180.0f) {
            EXPECT_EQ(lon_west_of_180(c.lon), c.within) << c.lon;
        }
    }
    EXPECT_TRUE(std::isnan(lon_within_180(std::nanf(""))));
    EXPECT_TRUE(std::isnan(lon_folded(std::nanf(""))));
}

// A spacing across the date line taken as lon_near(p, q) - q is the exact one, p - 360 - q, bit for
// bit, where lon_difference(p, q) may round p - q first; points 1/120 degree apart near both sides.
TEST(LonDifference, NearThenDifferenceIsExactAcrossTheDateLine) {
    int rounded = 0;
    for (int a = 0; a < 1200; ++a) {
        const float p = 170.0f + static_cast<float>(a) / 120.0f + 1.0e-3f;
        for (int b = 0; b < 1200; b += 7) {
            const float q = -180.0f + static_cast<float>(b) / 120.0f + 3.0e-4f;
            const float exact = p - 360.0f - q;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(lon_near(p, q) - q), std::bit_cast<std::uint32_t>(exact));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(std::abs(lon_near(q, p) - p)),
                      std::bit_cast<std::uint32_t>(std::abs(exact)));
            rounded += lon_difference(p, q) != exact ? 1 : 0;
        }
    }
    EXPECT_GT(rounded, 0) << "the plain difference rounds for some of these pairs";
}

} // namespace
} // namespace velkar
