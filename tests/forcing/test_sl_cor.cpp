// Surface-layer correction against the log-profile formulas, computed in double precision at one column:
// the reference level nearest to 40 m, the levels below it within 40 m, the potential temperature of
// an unstable column, and the columns and levels the correction leaves alone or calms.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "blocks/state.hpp"
#include "forcing/SL_cor.hpp"
#include "fortio/fortio.hpp"

namespace velkar {
namespace {

constexpr double SL_G = 9.81, SL_R = 287.0, SL_KAPPA = 0.28585657;
constexpr int I = 17, J = 40;   // the column under test
constexpr double SL_SP = 100.0; // kPa
constexpr double SL_THETA = 290.0;

// A column whose levels stand at the given sl_heights above the ground (lowest level last, 30 values),
// reckoned with the temperature of theta at each level's own pressure, winds 10 + k and -2 - 0.1 k.
std::unique_ptr<State> sl_column_state(const std::vector<double>& z, double z0, double surface_T) {
    auto st = std::make_unique<State>();
    st->out.capture();
    State& s = *st;
    s.VKR_sp(I, J) = static_cast<float>(SL_SP);
    s.VKR_z0(I, J) = static_cast<float>(z0);
    s.VKR_st(I, J) = static_cast<float>(surface_T);
    for (int k = 1; k <= mz; ++k) {
        // p from z with the temperature at p: a few fixed-point steps of the hypsometric relation.
        double p = SL_SP;
        for (int n = 0; n < 20; ++n)
            p = SL_SP * std::exp(-SL_G * z[static_cast<std::size_t>(k - 1)] /
                                 (SL_R * SL_THETA * std::pow(p / 100.0, SL_KAPPA)));
        s.VKR_pp(I, J, k) = static_cast<float>(p);
        s.VKR_pt(I, J, k) = static_cast<float>(SL_THETA + 0.5 * (mz - k));
        s.VKR_uu(I, J, k) = static_cast<float>(10.0 + k);
        s.VKR_vv(I, J, k) = static_cast<float>(-2.0 - 0.1 * k);
    }
    return st;
}

// Heights of a column whose five lowest levels stand at the given sl_heights, the others 100 m apart above.
std::vector<double> sl_heights(std::vector<double> lowest) {
    std::vector<double> z(mz);
    const int n = static_cast<int>(lowest.size());
    for (int k = 1; k <= mz; ++k)
        z[static_cast<std::size_t>(k - 1)] = k > mz - n ? lowest[static_cast<std::size_t>(k - (mz - n) - 1)]
                                                        : lowest[0] + 100.0 * (mz - n + 1 - k);
    return z;
}

struct SlExpected {
    int kr;
    std::vector<double> u, v, pt; // levels 1..30
};

// The log-profile formulas in double precision from the column as given.
SlExpected sl_log_profile(const State& s) {
    std::vector<double> T(mz + 1), p(mz + 1);
    for (int k = 1; k <= mz; ++k) {
        p[k] = s.VKR_pp(I, J, k);
        T[k] = s.VKR_pt(I, J, k) * std::pow(p[k] / 100.0, SL_KAPPA);
    }
    const double sp = s.VKR_sp(I, J), z0 = s.VKR_z0(I, J);
    const double p40 = sp * std::exp(-SL_G * 40.0 / (SL_R * T[mz]));
    int kr = 1;
    double best = 100.0;
    for (int k = 1; k <= mz; ++k)
        if (std::fabs(p[k] - p40) < best) {
            best = std::fabs(p[k] - p40);
            kr = k;
        }
    kr = std::min(kr, mz - 1);
    SlExpected e{kr, {}, {}, {}};
    for (int k = 1; k <= mz; ++k) {
        e.u.push_back(s.VKR_uu(I, J, k));
        e.v.push_back(s.VKR_vv(I, J, k));
        e.pt.push_back(s.VKR_pt(I, J, k));
    }
    for (int k = kr + 1; k <= mz; ++k) {
        const double z = (SL_R * T[k] / SL_G) * std::log(sp / p[k]);
        if (z >= 40.0)
            continue;
        const double f = z > 0.0 ? std::log(z / z0) / std::log(40.0 / z0) : 0.0;
        e.u[static_cast<std::size_t>(k - 1)] = s.VKR_uu(I, J, kr) * f;
        e.v[static_cast<std::size_t>(k - 1)] = s.VKR_vv(I, J, kr) * f;
        if (s.VKR_st(I, J) > s.VKR_pt(I, J, kr))
            e.pt[static_cast<std::size_t>(k - 1)] = s.VKR_pt(I, J, kr);
    }
    return e;
}

void sl_expect_column(const State& s, const SlExpected& e, const std::string& label) {
    for (int k = 1; k <= mz; ++k) {
        const auto n = static_cast<std::size_t>(k - 1);
        EXPECT_NEAR(s.VKR_uu(I, J, k), e.u[n], 1e-4 * (1.0 + std::fabs(e.u[n]))) << label << " level " << k;
        EXPECT_NEAR(s.VKR_vv(I, J, k), e.v[n], 1e-4 * (1.0 + std::fabs(e.v[n]))) << label << " level " << k;
        EXPECT_NEAR(s.VKR_pt(I, J, k), e.pt[n], 1e-3) << label << " level " << k;
    }
}

struct SlColumnCase {
    const char* label;
    std::vector<double> lowest; // sl_heights of the lowest levels, m
    double z0, surface_T;
    int kr;                 // reference level
    std::vector<int> winds; // levels whose wind changes
    bool theta_changes;
};

// Every column but the one under test has no roughness length and is left alone; that count is the
// one note of a call.
const std::string OTHER_COLUMNS =
    " Note : SL_cor: 15839 points with a roughness length outside (0, 40) m left uncorrected\n";

TEST(SlCor, ColumnsAgainstTheLogProfile) {
    const std::vector<SlColumnCase> cases = {
        // 42 m nearest to 40 m; levels at 25, 10 and 2 m below it; 2 m over z0 = 0.01 m: ln(200)/ln(4000).
        {"unstable", {80, 42, 25, 10, 2}, 0.01, 300.0, 27, {28, 29, 30}, true},
        {"stable: winds only", {80, 42, 25, 10, 2}, 0.01, 280.0, 27, {28, 29, 30}, false},
        // The 40 m pressure between levels 28 and 29, nearer 29: only level 30 can change.
        {"reference level 29", {120, 60, 47, 36, 3}, 0.1, 300.0, 29, {30}, true},
        // Level 30 is the nearest: the reference is clamped to 29 and level 30 rebuilt from it.
        {"nearest level 30, clamped", {300, 200, 150, 100, 38}, 0.1, 300.0, 29, {30}, true},
        // Below the roughness height the logarithm is negative: the wind turns round.
        {"below z0", {80, 42, 25, 10, 2}, 5.0, 300.0, 27, {28, 29, 30}, true},
        // Clamped to 29 over a lowest level above 40 m: nothing changes.
        {"clamped, level 30 above 40 m", {300, 200, 150, 100, 45}, 0.1, 300.0, 29, {}, true},
    };
    for (const SlColumnCase& c : cases) {
        auto st = sl_column_state(sl_heights(c.lowest), c.z0, c.surface_T);
        const SlExpected e = sl_log_profile(*st);
        ASSERT_EQ(e.kr, c.kr) << c.label;
        const std::unique_ptr<State> before = sl_column_state(sl_heights(c.lowest), c.z0, c.surface_T);
        SL_cor(*st);
        sl_expect_column(*st, e, c.label);
        for (int k = 1; k <= mz; ++k) {
            const bool changes = std::find(c.winds.begin(), c.winds.end(), k) != c.winds.end();
            EXPECT_EQ(st->VKR_uu(I, J, k) != before->VKR_uu(I, J, k), changes) << c.label << " level " << k;
            EXPECT_EQ(st->VKR_pt(I, J, k) != before->VKR_pt(I, J, k), changes && c.theta_changes)
                << c.label << " level " << k;
        }
        EXPECT_EQ(st->out.captured(), OTHER_COLUMNS) << c.label;
    }
}

TEST(SlCor, TwoMetresOverOneCentimetreGivesAboutTwoThirdsOfTheReferenceWind) {
    auto st = sl_column_state(sl_heights({80, 42, 25, 10, 2}), 0.01, 280.0);
    const float ur = st->VKR_uu(I, J, 27);
    SL_cor(*st);
    EXPECT_NEAR(st->VKR_uu(I, J, 30) / ur, std::log(200.0) / std::log(4000.0), 0.01);
}

// The first of two levels equally near the 40 m pressure is the reference: the second is corrected
// from it.
TEST(SlCor, TheFirstOfTwoEquallyNearLevelsIsTheReference) {
    auto st = sl_column_state(sl_heights({80, 42, 25, 10, 2}), 0.01, 300.0);
    State& s = *st;
    const float T30 = s.VKR_pt(I, J, 30) * std::pow(s.VKR_pp(I, J, 30) / 100.0f, 0.28585657f);
    const float p40 = s.VKR_sp(I, J) * std::exp(-9.81f * 40.0f / (287.0f * T30));
    s.VKR_pp(I, J, 27) = p40 - 0.0625f; // exact offsets: both distances are 0.0625 in float
    s.VKR_pp(I, J, 28) = p40 + 0.0625f;
    ASSERT_EQ(std::fabs(s.VKR_pp(I, J, 27) - p40), std::fabs(s.VKR_pp(I, J, 28) - p40));
    const float u27 = s.VKR_uu(I, J, 27), u28 = s.VKR_uu(I, J, 28);
    const double T28 = s.VKR_pt(I, J, 28) * std::pow(s.VKR_pp(I, J, 28) / 100.0, SL_KAPPA);
    const double z28 =
        (SL_R * T28 / SL_G) * std::log(s.VKR_sp(I, J) / static_cast<double>(s.VKR_pp(I, J, 28)));
    SL_cor(s);
    EXPECT_EQ(s.VKR_uu(I, J, 27), u27);
    EXPECT_NE(s.VKR_uu(I, J, 28), u28);
    EXPECT_NEAR(s.VKR_uu(I, J, 28), u27 * std::log(z28 / 0.01) / std::log(4000.0), 1e-3);
}

// Columns without a log profile stay as they are; a level at or below the ground gets zero wind.
TEST(SlCor, SkippedColumnsAndLevelsBelowTheGround) {
    for (double z0 : {0.0, -0.1, 40.0, 55.0, std::nan("")}) {
        auto st = sl_column_state(sl_heights({80, 42, 25, 10, 2}), z0, 300.0);
        const auto before = sl_column_state(sl_heights({80, 42, 25, 10, 2}), z0, 300.0);
        SL_cor(*st);
        for (int k = 1; k <= mz; ++k) {
            EXPECT_EQ(st->VKR_uu(I, J, k), before->VKR_uu(I, J, k)) << z0;
            EXPECT_EQ(st->VKR_vv(I, J, k), before->VKR_vv(I, J, k)) << z0;
            EXPECT_EQ(st->VKR_pt(I, J, k), before->VKR_pt(I, J, k)) << z0;
        }
        EXPECT_EQ(st->out.captured(),
                  " Note : SL_cor: 15840 points with a roughness length outside (0, 40) m left uncorrected\n")
            << z0;
    }

    // Level 30 at the surface pressure (z = 0) and level 29 below the ground (z < 0).
    auto st = sl_column_state(sl_heights({80, 42, 25, 10, 2}), 0.01, 300.0);
    State& s = *st;
    s.VKR_pp(I, J, 30) = s.VKR_sp(I, J);
    s.VKR_pp(I, J, 29) = s.VKR_sp(I, J) + 0.05f;
    SL_cor(s);
    for (int k : {29, 30}) {
        EXPECT_EQ(s.VKR_uu(I, J, k), 0.0f) << k;
        EXPECT_EQ(s.VKR_vv(I, J, k), 0.0f) << k;
        EXPECT_EQ(s.VKR_pt(I, J, k), s.VKR_pt(I, J, 27)) << k; // unstable: still the reference's theta
        EXPECT_TRUE(std::isfinite(s.VKR_uu(I, J, k)));
    }
    EXPECT_EQ(s.out.captured(),
              OTHER_COLUMNS + " Note : SL_cor: 2 levels at or below the ground given zero wind\n");
}

} // namespace
} // namespace velkar
