/*
 * Tests the building of sigma levels. SETsig fills zero parameters from a table keyed by the level
 * count. grdsig turns zlev1, aavu, bbvu, ccvu and T0 into 30 sigma values and heights, either from
 * heights growing upward from the ground or from a polynomial in sigma. vertical_coordinate gives
 * the coordinate used for interpolation. build and stopped_log each run grdsig on a log of its
 * own; stopped_log expects a fatal stop whose cause fills exactly one line of standard error.
 * Expected values are recomputed with the same float formulas, which is why many checks use exact
 * equality.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <sstream>

#include "blocks/state.hpp"
#include "core/stop.hpp"
#include "fortio/fortio.hpp"
#include "grids/ZEBvgd.hpp"
#include "support/expect_stop.hpp"

namespace velkar {
namespace {

// This is the exponent of the relation sigma = (1 - 0.0065 z / T0)^EXPO used for heights;
// PolynomialInSigma uses its inverse.
constexpr float EXPO_HEIGHTS = 9.81f / (287.0f * 0.0065f);

struct Levels {
    std::array<float, 30> sigma{}, z{};
    std::string log;
};

// grdsig as a kernel, on a log of its own.
Levels build(float zlev1, float aavu, float bbvu, float ccvu, bool heights, float T0) {
    OutUnit log;
    log.capture();
    Levels l;
    grdsig(log, 30, zlev1, aavu, bbvu, ccvu, heights, T0, l.sigma, l.z);
    l.log = log.captured();
    return l;
}

// The log of a grdsig call that must stop the run with the fatal status, saying on stderr only the one
// line of its cause.
std::string stopped_log(float zlev1, float aavu, float bbvu, float ccvu, bool heights, float T0) {
    OutUnit log;
    log.capture();
    std::array<float, 30> sigma{}, z{};
    const test::StopSeen seen = test::run_expecting_stop(
        log, [&] { grdsig(log, 30, zlev1, aavu, bbvu, ccvu, heights, T0, sigma, z); });
    EXPECT_EQ(seen.status, STOP_FATAL);
    EXPECT_EQ(seen.err.rfind("ERROR in ZEBvgd: ", 0), 0u) << seen.err;
    EXPECT_EQ(std::count(seen.err.begin(), seen.err.end(), '\n'), 1) << seen.err;
    return seen.log;
}

// ---- SETsig ----

struct DefaultRow {
    int mz;
    float zlev1, aavu, bbvu, ccvu;
};

class SetsigDefaults : public ::testing::TestWithParam<DefaultRow> {};

TEST_P(SetsigDefaults, ZerosTakeTheRowOfTheLevelCount) {
    const DefaultRow r = GetParam();
    OutUnit log;
    log.capture();
    float zlev1 = 0.0f, aavu = 0.0f, bbvu = 0.0f, ccvu = 0.0f;
    // Every parameter passed as zero is filled from the row for r.mz, and nothing is logged.
    SETsig(log, r.mz, zlev1, aavu, bbvu, ccvu);
    EXPECT_EQ(log.captured(), "");
    EXPECT_EQ(zlev1, r.zlev1);
    EXPECT_EQ(aavu, r.aavu);
    EXPECT_EQ(bbvu, r.bbvu);
    EXPECT_EQ(ccvu, r.ccvu);
}

// Neighbouring counts share rows: 18 and 19, 20 and 29, and 30 and 31.
INSTANTIATE_TEST_SUITE_P(
    Table, SetsigDefaults,
    ::testing::Values(DefaultRow{10, 10.0f, 2.0f, 1.25f, 2000.0f},
                      DefaultRow{18, 10.0f, 2.0f, 1.17f, 1200.0f},
                      DefaultRow{19, 10.0f, 2.0f, 1.17f, 1200.0f}, DefaultRow{20, 3.0f, 1.8f, 1.13f, 1000.0f},
                      DefaultRow{29, 3.0f, 1.8f, 1.13f, 1000.0f}, DefaultRow{30, 5.0f, 2.0f, 1.11f, 900.0f},
                      DefaultRow{31, 5.0f, 2.0f, 1.11f, 900.0f}, DefaultRow{40, 5.0f, 2.0f, 1.06f, 2500.0f},
                      DefaultRow{60, 2.0f, 2.0f, 1.1f, 70.0f}));

TEST(Setsig, ValuesGivenAreKept) {
    State st;
    float zlev1 = 7.0f, aavu = 0.0f, bbvu = 1.2f, ccvu = 0.0f;
    // Only the zeros are filled: zlev1 7 and bbvu 1.2 stay, while aavu and ccvu take the 30-level
    // row.
    SETsig(st, 30, zlev1, aavu, bbvu, ccvu);
    EXPECT_EQ(zlev1, 7.0f);
    EXPECT_EQ(aavu, 2.0f);
    EXPECT_EQ(bbvu, 1.2f);
    EXPECT_EQ(ccvu, 900.0f);
}

TEST(Setsig, LevelCountWithoutARowStopsOnAZero) {
    auto st = std::make_unique<State>();
    st->out.capture();
    float zlev1 = 0.0f, aavu = 2.0f, bbvu = 1.1f, ccvu = 900.0f;
    const test::StopSeen seen =
        test::run_expecting_stop(st->out, [&] { SETsig(*st, 25, zlev1, aavu, bbvu, ccvu); });
    EXPECT_EQ(seen.status, STOP_FATAL);
    EXPECT_EQ(zlev1, 0.0f);
    EXPECT_EQ(seen.log, " Chooses other parameters for z-grid Set-Up!\n Program is stopped in SETsig!\n");

    zlev1 = 4.0f;
    // The table is consulted only for zeros, so the same count passes when no parameter is zero,
    // and the log keeps only the earlier stop.
    SETsig(*st, 25, zlev1, aavu, bbvu, ccvu); // nothing to fill, nothing to say
    EXPECT_EQ(zlev1, 4.0f);
    EXPECT_EQ(st->out.captured(), seen.log);
}

// ---- grdsig ----

TEST(Grdsig, HeightsFirstWithTheThirtyLevelDefaults) {
    const float T0 = 288.0f;
    // These are the thirty-level defaults with heights on. z starts at zlev1, and each step above
    // the second level is at least twice zlev1.
    const Levels l = build(5.0f, 2.0f, 1.11f, 900.0f, true, T0);
    EXPECT_EQ(l.z[0], 5.0f);
    EXPECT_EQ(l.z[1], 10.0f);
    EXPECT_EQ(l.z[2], 20.0f); // a b / (a + b) = 19.65, raised to z(2) + 2 zlev1
    // The lowest sigma is the value for z[0] = 5 m, since sigma is stored top first.
    EXPECT_EQ(l.sigma[29], std::pow(1.0f - 0.0065f * 5.0f / T0, EXPO_HEIGHTS));
    for (int k = 3; k <= 30; ++k)
        EXPECT_GE(l.z[k - 1] - l.z[k - 2], 10.0f - 1e-3f) << k;
    for (int k = 1; k < 30; ++k)
        EXPECT_LT(l.sigma[k - 1], l.sigma[k]) << k; // top to bottom
    EXPECT_GT(l.sigma[0], 0.0f);
    EXPECT_EQ(l.log, " ZEB vertical grid created\n ~~~~~~~~~~~~~~~~~~~~~~~~~\n\n");
}

TEST(Grdsig, UpperLevelsFollowTheHarmonicMeanOfTheTwoProgressions) {
    const Levels l = build(5.0f, 2.0f, 1.11f, 900.0f, true, 288.0f);
    // a and b are zlev1 aavu^(k-1) and ccvu bbvu^(k-1) for k = 30. The level is a b / (a + b),
    // unless the minimum step of 2 zlev1 above z[28] is larger.
    const float a = 5.0f * std::pow(2.0f, 29.0f), b = 900.0f * std::pow(1.11f, 29.0f);
    EXPECT_NEAR(l.z[29], std::max(a * b / (a + b), l.z[28] + 10.0f), 1e-2f);
    EXPECT_NEAR(l.sigma[0], std::pow(1.0f - 0.0065f * l.z[29] / 288.0f, EXPO_HEIGHTS), 1e-6f);
}

TEST(Grdsig, PolynomialInSigma) {
    const float aavu = 0.5f, bbvu = 0.3f, ccvu = 0.2f, T0 = 280.0f;
    // With heights off, sigma is the cubic ((ccvu s + bbvu) s + aavu) s. s is built by adding 1/31
    // once per level, and the results are compared exactly, so the formula must follow grdsig's
    // float steps.
    const Levels l = build(5.0f, aavu, bbvu, ccvu, false, T0);
    float s = 0.0f;
    for (int k = 1; k <= 30; ++k) {
        s += 1.0f / 31.0f;
        const float sig = ((ccvu * s + bbvu) * s + aavu) * s;
        EXPECT_EQ(l.sigma[k - 1], sig) << k;
        const float z = (T0 / 0.0065f) *
                        (1.0f - std::pow(1.0f + (sig - 1.0f) * 100.0f / 101.3f, 287.0f * 0.0065f / 9.81f));
        EXPECT_EQ(l.z[k - 1], z) << k;
    }
    EXPECT_GT(l.z[0], l.z[29]); // heights in the order of sigma, top first
}

TEST(Grdsig, ALevelThatIsNotAPositiveSigmaStopsWithTheListing) {
    // Negative at the top from the polynomial; NaN from heights above the standard atmosphere's top.
    for (const std::string& log : {stopped_log(5.0f, -0.5f, 1.2f, 0.3f, false, 288.0f),
                                   stopped_log(500.0f, 2.0f, 1.5f, 90000.0f, true, 288.0f)}) {
        std::istringstream in(log);
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line, " ERROR in ZEBvgd: sigma < 0.");
        int listed = 0;
        // Lines are counted up to the advice line: all 30 levels must be listed, one per line.
        while (std::getline(in, line) && line.find("Change") == std::string::npos)
            ++listed;
        EXPECT_EQ(listed, 30);
        EXPECT_EQ(line, " Change aavu,bbvu,ccvu in ZEBgrd.ctr or mz");
        std::getline(in, line);
        EXPECT_EQ(line, " For example: try to decrease ccvu in ZEBgrd.ctr");
        // After a stop, no grid may be announced.
        EXPECT_EQ(log.find("vertical grid created"), std::string::npos);
    }
}

TEST(Grdsig, TemperatureNotAboveZeroStops) {
    // Zero, negative and NaN values of T0 must all stop and name T0. NaN compares false with zero
    // either way, so it needs its own case.
    for (float T0 : {0.0f, -10.0f, NAN}) {
        const std::string log = stopped_log(5.0f, 2.0f, 1.11f, 900.0f, true, T0);
        EXPECT_NE(log.find("T0"), std::string::npos) << T0;
    }
}

// ---- interpolation coordinate ----

TEST(VerticalCoordinate, BendsIntoTheSurfaceInTheLowest20Kpa) {
    const float ps = 100.0f;
    // At the surface the coordinate is 0. At p of 80 or less, with ps 100, it is log(p / (ps +
    // 5)).
    EXPECT_NEAR(vertical_coordinate(ps, ps), 0.0f, 1e-6f);
    EXPECT_EQ(vertical_coordinate(80.0f, ps), std::log(80.0f / 105.0f));
    EXPECT_EQ(vertical_coordinate(50.0f, ps), std::log(50.0f / 105.0f));
    // Inside the lowest 20 kPa a share of 5/105 is added: 0.25 of it at p 90, halfway through the
    // band, and all of it at ps, which gives log 1 = 0.
    EXPECT_NEAR(vertical_coordinate(90.0f, ps), std::log(90.0f / 105.0f + (5.0f / 105.0f) * 0.25f), 1e-7f);
    // A ps of 70 shows that the band moves with the surface pressure.
    EXPECT_NEAR(vertical_coordinate(70.0f, 70.0f), 0.0f, 1e-6f);
}

} // namespace
} // namespace velkar
