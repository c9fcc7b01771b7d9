#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "forcing/LSCvar.hpp"
#include "fortio/fortio.hpp"
#include "products/PRCdes.hpp"
#include "products/cvadia.hpp"
#include "support/expect_stop.hpp"

namespace velkar {
namespace {

constexpr int N = 30;
using Levels = std::array<float, N>;

// A standard-atmosphere column over a surface at 200 m with relative humidity rh at every level: levels
// 1 (top) to 30 (lowest), heights above the surface from the hypsometric equation.
struct Column {
    Levels T{}, q{}, h{}, p{};
    float zs = 200.0f;
    explicit Column(float rh) {
        const float ps = 99.0f;
        for (int k = 1; k <= N; ++k) {
            const float s = std::pow((k - 0.3f) / N, 1.2f);
            p[k - 1] = 5.0f + s * (ps - 5.0f);
            T[k - 1] = std::max(216.65f, 290.0f * std::pow(p[k - 1] / ps, 0.1903f));
            q[k - 1] = rh * qsat(T[k - 1], p[k - 1]);
        }
        h[N - 1] = 29.26f * T[N - 1] * std::log(ps / p[N - 1]);
        for (int k = N - 1; k >= 1; --k)
            h[k - 1] = h[k] + 14.63f * (T[k - 1] + T[k]) * std::log(p[k] / p[k - 1]);
    }
    SinColumn sinclair() const {
        SinColumn c;
        for (int k = 0; k < N; ++k) {
            c.T[k] = T[k];
            c.q[k] = q[k];
            c.p[k] = p[k];
            c.z[k] = h[k] + zs;
        }
        c.zs = zs;
        return c;
    }
};

struct Ascent {
    int kLCL = 0;
    float zLCL = 0, zLFC = 0, zEL = 0, CAPE1 = 0, CAPE2 = 0;
    Levels Tp{};
};

Ascent ascend(const Column& c) {
    Ascent a;
    cvadia(N, a.kLCL, 200.0f, a.zLCL, a.zLFC, a.zEL, a.CAPE1, a.CAPE2, a.Tp, c.T, c.q, c.h, c.p);
    return a;
}

// The condensation level is the Sinclair scheme's.
TEST(Cvadia, CondensationLevelOfTheSinclairScheme) {
    for (float rh : {0.0f, 0.05f, 0.4f, 0.7f, 0.85f, 0.95f, 1.02f}) {
        const Column c(rh);
        const Ascent a = ascend(c);
        EXPECT_EQ(a.kLCL, sin_lcl_level(c.sinclair())) << rh;
        EXPECT_EQ(a.zLCL, c.h[a.kLCL - 1]) << rh;
    }
    EXPECT_EQ(ascend(Column(0.0f)).kLCL, 3);   // never condenses
    EXPECT_EQ(ascend(Column(1.02f)).kLCL, 29); // condenses at the ground
}

// Dry below the condensation level, along the saturated adiabat above it: about 4 to 6 K/km in warm air.
TEST(Cvadia, ParcelIsDryBelowAndSaturatedAbove) {
    const Column c(0.8f);
    const Ascent a = ascend(c);
    ASSERT_GT(a.kLCL, 10);
    ASSERT_LT(a.kLCL, 29);
    const float dry = (a.Tp[N - 2] - a.Tp[N - 3]) / (c.h[N - 3] - c.h[N - 2]);
    EXPECT_NEAR(dry, 9.81f / 1005.7f, 2e-4f);
    const int k = a.kLCL;
    const float moist = (a.Tp[k - 1] - a.Tp[k - 2]) / (c.h[k - 2] - c.h[k - 1]);
    EXPECT_GT(moist, 0.004f);
    EXPECT_LT(moist, 0.006f);
    // Higher and colder, the saturated rate nears the dry one.
    const float high = (a.Tp[7] - a.Tp[6]) / (c.h[6] - c.h[7]);
    EXPECT_GT(high, moist);
    EXPECT_LT(high, dry);
}

// An environment built around the parcel: cooler than the air at and just above the condensation level,
// warmer over six levels, cooler again above. The levels below the condensation level, the parcel's
// source, stay as they were, so the parcel stays as it was.
TEST(Cvadia, FreeConvectionAndEquilibriumLevels) {
    Column c(0.8f);
    const Ascent dry_run = ascend(c);
    const int k = dry_run.kLCL;
    ASSERT_GT(c.h[k - 1], 200.0f);
    ASSERT_GE(k, 10);
    const auto excess = [&](int l) {
        const int up = k - l; // levels above the condensation level
        if (up <= 0)
            return up == 0 ? -1.0f : dry_run.Tp[l - 1] - c.T[l - 1];
        if (up == 1)
            return -0.5f;
        if (up == 2 || up == 7)
            return 1.0f;
        if (up <= 6)
            return 2.0f;
        return up == 8 ? -1.0f : -3.0f;
    };
    for (int l = 1; l <= k; ++l)
        c.T[l - 1] = dry_run.Tp[l - 1] - excess(l);
    const Ascent a = ascend(c);
    ASSERT_EQ(a.kLCL, k);
    for (int l = 1; l <= N; ++l)
        ASSERT_FLOAT_EQ(a.Tp[l - 1], dry_run.Tp[l - 1]);
    const auto h = [&](int l) { return c.h[l - 1]; };
    EXPECT_NEAR(a.zLFC, h(k - 1) + (h(k - 2) - h(k - 1)) / 3.0f, 0.01f);
    EXPECT_NEAR(a.zEL, 0.5f * (h(k - 7) + h(k - 8)), 0.01f);

    // The buoyancy g (Tp - T) / T integrated over the layers: from the free convection to the equilibrium
    // level in CAPE2; CAPE1 also counts the cooler layer between condensation and free convection.
    double cape2 = 0.0, cin = 0.0;
    for (int l = k; l >= 1; --l) {
        const double bl = excess(l + 1) / c.T[l], bu = excess(l) / c.T[l - 1];
        const double b = 9.81 * 0.5 * (bl + bu);
        const double top = h(l), bottom = h(l + 1);
        const auto inside = [&](double lo, double hi) {
            return std::max(0.0, std::min(hi, top) - std::max(lo, bottom));
        };
        if (top > a.zLFC)
            cape2 += b * inside(a.zLFC, a.zEL);
        else
            cin += b * inside(a.zLCL, a.zEL);
    }
    EXPECT_GT(cape2, 0.0);
    EXPECT_LT(cin, 0.0);
    EXPECT_NEAR(a.CAPE2, cape2, 1e-3 * cape2);
    EXPECT_LT(a.CAPE1, a.CAPE2);
}

TEST(Cvadia, AParcelThatNeverCrossesTheEnvironment) {
    Column c(0.8f);
    const Ascent first = ascend(c);
    for (int l = 1; l <= first.kLCL; ++l)
        c.T[l - 1] = first.Tp[l - 1] + 5.0f;
    const Ascent a = ascend(c);
    EXPECT_EQ(a.zLFC, a.zLCL);
    EXPECT_EQ(a.zEL, a.zLCL);
    EXPECT_EQ(a.CAPE1, 0.0f);
    EXPECT_EQ(a.CAPE2, 0.0f);
    // An environment exactly at the parcel's temperature: every layer both starts and ends the free
    // convection, and the highest one, whose ends differ by nothing, gives its mid-height.
    for (int l = 1; l <= first.kLCL; ++l)
        c.T[l - 1] = first.Tp[l - 1];
    const Ascent b = ascend(c);
    EXPECT_FLOAT_EQ(b.zLFC, 0.5f * (c.h[0] + c.h[1]));
    EXPECT_FLOAT_EQ(b.zEL, 0.5f * (c.h[0] + c.h[1]));
}

TEST(Cvadia, TooFewLevelsStopTheRun) {
    const Column c(0.5f);
    Ascent a;
    State st; // only for its captured log: the message goes to standard error
    st.out.capture();
    const test::StopSeen s = test::run_expecting_stop(st.out, [&] {
        cvadia(3, a.kLCL, 200.0f, a.zLCL, a.zLFC, a.zEL, a.CAPE1, a.CAPE2, a.Tp, c.T, c.q, c.h, c.p);
    });
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.err.find("cvadia"), std::string::npos) << s.err;
}

} // namespace
} // namespace velkar
