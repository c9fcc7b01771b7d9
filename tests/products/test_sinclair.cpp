#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "forcing/LSCvar.hpp"
#include "products/PRCdes.hpp"
#include "products/save_products.hpp"

namespace velkar {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// An analytic atmosphere on the whole grid: a standard atmosphere over terrain sh, uniform winds, the
// forcing's vertical wind w (cm/s, "ZEB" forcing) and relative humidity rh(i, j) at every level.
struct SinclairAtmosphere {
    float dx = 10000.0f; // m
    float u = 0.0f, v = 0.0f, w = 0.0f;
    std::function<float(int)> u_shape = [](int) { return 1.0f; }; // factor of u at level k
    std::function<float(int, int)> sh = [](int, int) { return 0.0f; };
    std::function<float(int, int)> rh = [](int, int) { return 0.95f; };
    bool same_place = false; // every point at the same longitude and latitude
};

std::unique_ptr<State> sinclair_state(const SinclairAtmosphere& a) {
    auto st = std::make_unique<State>();
    st->out.capture();
    st->LSCcod = "ZEB";
    st->DATstp = 6;
    st->VKR_dx = a.dx;
    const float m_per_deg = 111195.0f;
    for (int i = 1; i <= mx; ++i)
        st->VKR_xx(i) = (static_cast<float>(i) - 0.5f) * a.dx;
    for (int j = 1; j <= my; ++j)
        st->VKR_yy(j) = (static_cast<float>(j) - 0.5f) * a.dx;
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            const float lat = a.same_place ? 45.0f : 45.0f + (j - 82) * a.dx / m_per_deg;
            st->VKRlat(i, j) = lat;
            st->VKRlon(i, j) = a.same_place ? 10.0f : 10.0f + (i - 48) * a.dx / (m_per_deg * 0.70710678f);
            const float zs = a.sh(i, j);
            const float ps = 101.3f * std::pow(1.0f - 0.0065f * zs / 288.0f, 5.2559f);
            st->VKR_sh(i, j) = zs;
            st->VKR_sp(i, j) = ps;
            for (int k = 1; k <= mz; ++k) {
                const float s = std::pow((static_cast<float>(k) - 0.2f) / mz, 1.3f);
                const float p = 0.01f + s * (ps - 0.01f);
                const float T = std::max(216.65f, 288.0f * std::pow(p / 101.3f, 0.1903f));
                st->VKR_pp(i, j, k) = p;
                st->VKR_tt(i, j, k) = T;
                st->VKR_pt(i, j, k) = T * std::pow(100.0f / p, KAPPA);
                st->VKR_qq(i, j, k) = a.rh(i, j) * qsat(T, p);
                st->VKR_uu(i, j, k) = a.u * a.u_shape(k);
                st->VKR_vv(i, j, k) = a.v;
                st->VKR_ww(i, j, k) = a.w;
            }
        }
    }
    GEOpot(st->VKR_tt, st->VKR_sh, st->VKR_sp, st->VKR_pp, st->VKR_zz);
    return st;
}

struct Totals {
    double all = 0.0;
    bool finite = true;
    double columns(const State& st, int i0, int i1) const {
        double s = 0.0;
        for (int j = 1; j <= my; ++j)
            for (int i = i0; i <= i1; ++i)
                s += st.saved.get<SaveProducts>().VKRLPR(i, j);
        return s;
    }
};

Totals totals(const State& st) {
    Totals t;
    for (float v : st.saved.get<SaveProducts>().VKRLPR) {
        t.all += v;
        t.finite = t.finite && std::isfinite(v);
    }
    return t;
}

TEST(Sinclair, FlatTerrainInStillAirGivesNothing) {
    for (float u : {0.0f, 10.0f}) {
        SinclairAtmosphere a;
        a.u = u;
        auto st = sinclair_state(a);
        st->saved.get<SaveProducts>().VKRLPR.fill(1.0f); // cleared by the scheme
        sinclair_scheme(*st);
        const Totals t = totals(*st);
        EXPECT_TRUE(t.finite);
        EXPECT_EQ(t.all, 0.0) << u;
    }
    auto st = sinclair_state(SinclairAtmosphere());
    sinclair_scheme(*st);
    EXPECT_EQ(st->out.captured(), " Rain disaggregation: Sinclair (1994) model\n"
                                  " ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\n"
                                  " Local conservation of precipitated water\n"
                                  " Global conservation of precipitated water\n"
                                  "\n");
}

TEST(Sinclair, RidgeAcrossAMoistWindRainsOnItsWindwardSide) {
    SinclairAtmosphere a;
    a.u = 8.0f; // westerly: the western slope faces the wind
    a.sh = [](int i, int) { return 1500.0f * std::exp(-std::pow((i - 48) / 12.0f, 2.0f)); };
    auto st = sinclair_state(a);
    sinclair_scheme(*st);
    const Totals t = totals(*st);
    ASSERT_TRUE(t.finite);
    ASSERT_GT(t.all, 0.0);
    const double windward = t.columns(*st, 24, 48);
    const double lee = t.columns(*st, 49, 72);
    EXPECT_GT(windward, 3.0 * lee) << windward << " " << lee;
    EXPECT_LT(t.columns(*st, 1, 15), 1e-3 * t.all);
    EXPECT_GE(*std::min_element(st->saved.get<SaveProducts>().VKRLPR.begin(),
                                st->saved.get<SaveProducts>().VKRLPR.end()),
              0.0f);
    // Steering winds of interior columns only.
    EXPECT_NEAR(st->saved.get<SaveProducts>().US_AVG(40, 80), 8.0f, 1e-4f);
    EXPECT_EQ(st->saved.get<SaveProducts>().US_AVG(1, 80), 0.0f);

    // A dry wind over the same ridge condenses nothing.
    a.rh = [](int, int) { return 0.7f; };
    auto dry = sinclair_state(a);
    sinclair_scheme(*dry);
    EXPECT_EQ(totals(*dry).all, 0.0);
}

// Large-scale ascent in calm air: the condensate falls where it forms, and calm columns have no
// orographic term to divide by a zero wind.
TEST(Sinclair, CalmColumnsStayFinite) {
    SinclairAtmosphere a;
    a.w = 5.0f; // cm/s
    a.sh = [](int i, int) { return 1000.0f * std::exp(-std::pow((i - 48) / 10.0f, 2.0f)); };
    auto st = sinclair_state(a);
    sinclair_scheme(*st);
    const Totals t = totals(*st);
    EXPECT_TRUE(t.finite);
    EXPECT_GT(t.all, 0.0);
    EXPECT_GT(st->saved.get<SaveProducts>().VKRLPR(30, 80), 0.0f);
    EXPECT_EQ(st->saved.get<SaveProducts>().US_AVG(30, 80), 0.0f);
}

// A vertical wind that is not finite would deposit an infinite amount, and infinity times a zero weight
// is not a number: such condensate is given up.
TEST(Sinclair, AnInfiniteAmountIsGivenUp) {
    auto st = sinclair_state(SinclairAtmosphere());
    for (int k = 1; k <= mz; ++k)
        st->VKR_ww(40, 80, k) = std::numeric_limits<float>::infinity();
    sinclair_scheme(*st);
    EXPECT_TRUE(totals(*st).finite);
}

// A fine grid asks for steps below one second; neighbours at the same place have no distance at all.
TEST(Sinclair, FineGridAndCoincidentPointsStayFinite) {
    for (bool same_place : {false, true}) {
        SinclairAtmosphere a;
        a.dx = 1.0f;
        a.u = 10.0f;
        a.u_shape = [](int k) { return k == mz ? 1.0f : 0.0f; }; // wind at the ground only: it falls in place
        a.w = 5.0f;
        a.same_place = same_place;
        a.sh = [](int i, int) { return 0.01f * i; };
        a.rh = [](int i, int j) { return (i >= 40 && i <= 42 && j >= 80 && j <= 82) ? 0.95f : 0.5f; };
        auto st = sinclair_state(a);
        sinclair_scheme(*st);
        const Totals t = totals(*st);
        EXPECT_TRUE(t.finite) << same_place;
        EXPECT_GT(t.all, 0.0) << same_place;
        EXPECT_NE(st->out.captured().find(" dt_max 0 vers 1\n"), std::string::npos);
        if (same_place) {
            EXPECT_EQ(st->saved.get<SaveProducts>().DHX1(41, 81), 0.0f);
        }
    }
}

TEST(Sinclair, DistanceOnTheSphere) {
    EXPECT_NEAR(sin_distance(45.0f, 10.0f, 46.0f, 10.0f), 6371229.0 * 3.14159265358979 / 180.0, 1e-3);
    EXPECT_NEAR(sin_distance(0.0f, 10.0f, 0.0f, 11.0f), 6371229.0 * 3.14159265358979 / 180.0, 1e-3);
    EXPECT_EQ(sin_distance(45.3f, 10.7f, 45.3f, 10.7f), 0.0);
    // Neighbours 1 m apart are still apart.
    EXPECT_NEAR(sin_distance(0.5f, 10.0f, 0.5f + 1.0f / 111195.0f, 10.0f), 1.0, 0.01);
}

TEST(Sinclair, TimeStep) {
    struct Case {
        double dX, dY;
        float umax;
        int dt;
        bool message;
    };
    const Case cases[] = {
        {10000.0, 5000.0, 10.0f, 250, false}, {1.0e5, 1.0e5, 10.0f, 300, false},
        {1.0e5, 1.0e5, 0.0f, 300, false}, // calm: the floor of the wind gives a huge ratio
        {1.0, 1.0, 10.0f, 1, true},           {0.0, 0.0, 10.0f, 1, true},
    };
    for (const Case& c : cases) {
        State st;
        st.out.capture();
        EXPECT_EQ(sin_time_step(st, c.dX, c.dY, c.umax), c.dt) << c.dX << " " << c.umax;
        EXPECT_EQ(st.out.captured() == " dt_max 0 vers 1\n", c.message);
    }
}

TEST(Sinclair, OrographicWindTakesTheUpwindSlope) {
    EXPECT_EQ(sin_orographic_wind(0.0f, 0.0f, 0.1f, 0.1f, 0.1f, 0.1f), 0.0f);
    EXPECT_NEAR(sin_orographic_wind(10.0f, 0.0f, 0.01f, 5.0f, 7.0f, 7.0f), 0.1f, 1e-6f);
    EXPECT_NEAR(sin_orographic_wind(-10.0f, 0.0f, 5.0f, -0.01f, 7.0f, 7.0f), 0.1f, 1e-6f);
    EXPECT_NEAR(sin_orographic_wind(0.0f, 4.0f, 9.0f, 9.0f, 0.02f, 9.0f), 0.08f, 1e-6f);
    // Along the diagonal each axis takes half.
    EXPECT_NEAR(sin_orographic_wind(3.0f, 3.0f, 0.02f, 0.0f, 0.04f, 0.0f), 0.5f * 0.06f + 0.5f * 0.12f,
                1e-6f);
}

TEST(Sinclair, TrajectoryLandsAfterFormationAndFall) {
    const std::array<float, 4> calm{}, east{10.0f, 10.0f, 10.0f, 10.0f};
    const float dx = 1000.0f;
    // Formed after 100 s, fallen after 200 s more: lands at the first step past 300 s.
    SinLanding l = sin_trajectory(calm, calm, 4500.0f, 7500.0f, 5, 8, dx, 50, 100.0, 200.0);
    ASSERT_TRUE(l.landed);
    EXPECT_FLOAT_EQ(l.x, 4500.0f);
    EXPECT_EQ(l.I, 5);
    EXPECT_EQ(l.J, 8);
    l = sin_trajectory(east, calm, 4500.0f, 7500.0f, 5, 8, dx, 50, 100.0, 200.0);
    ASSERT_TRUE(l.landed);
    EXPECT_FLOAT_EQ(l.x, 4500.0f + 7 * 50 * 10.0f);
    EXPECT_EQ(l.I, 8);
}

TEST(Sinclair, TrajectoryGivesUpInsteadOfLoopingForever) {
    const std::array<float, 4> calm{}, bad{NaN, NaN, NaN, NaN};
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::array<float, 4> u;
        double TIMEF, Tf;
        int dt;
    };
    const Case cases[] = {
        {calm, 100.0, 6001.0, 50},                                        // too long a fall
        {calm, 100.0, inf, 50},                                           // no fall speed
        {calm, 100.0, std::nan(""), 50}, {calm, std::nan(""), 100.0, 50}, // no formation time
        {calm, 1.0e30, 100.0, 1},                                         // a formation time no column gives
        {bad, 100.0, 100.0, 50},                                          // winds that are not numbers
        {calm, 100.0, 100.0, 0},                                          // no time step
    };
    for (const Case& c : cases)
        EXPECT_FALSE(sin_trajectory(c.u, calm, 500.0f, 500.0f, 1, 1, 1000.0f, c.dt, c.TIMEF, c.Tf).landed)
            << c.TIMEF << " " << c.Tf << " " << c.dt;
    // A wind that carries it far beyond any grid within the time gives it up too.
    const std::array<float, 4> gale{3.0e37f, 3.0e37f, 3.0e37f, 3.0e37f};
    EXPECT_FALSE(sin_trajectory(gale, calm, 500.0f, 500.0f, 1, 1, 1000.0f, 300, 900.0, 5000.0).landed);
}

TEST(Sinclair, DepositSharesTheAmountAmongTheNearestPoints) {
    Array2<float> lpr({mx, my});
    Array1<float> xx({mx}), yy({my});
    const float dx = 1000.0f;
    for (int i = 1; i <= mx; ++i)
        xx(i) = (i - 0.5f) * dx;
    for (int j = 1; j <= my; ++j)
        yy(j) = (j - 0.5f) * dx;
    SinLanding on_point{true, xx(10), yy(20), 10, 20};
    sin_deposit(lpr, xx, yy, dx, on_point, 2.0f);
    EXPECT_FLOAT_EQ(lpr(10, 20), 2.0f);
    EXPECT_FLOAT_EQ(lpr(11, 20), 0.0f);
    lpr.fill(0.0f);
    SinLanding halfway{true, 0.5f * (xx(10) + xx(11)), yy(20), 11, 20};
    sin_deposit(lpr, xx, yy, dx, halfway, 2.0f);
    EXPECT_FLOAT_EQ(lpr(10, 20), 1.0f);
    EXPECT_FLOAT_EQ(lpr(11, 20), 1.0f);
    lpr.fill(0.0f);
    SinLanding outside{true, -5000.0f, -5000.0f, -4, -4};
    sin_deposit(lpr, xx, yy, dx, outside, 2.0f);
    EXPECT_EQ(*std::max_element(lpr.begin(), lpr.end()), 0.0f);
}

TEST(Sinclair, CondensationLevelIsClamped) {
    auto st = sinclair_state(SinclairAtmosphere());
    SinColumn c;
    for (int k = 1; k <= mz; ++k) {
        c.T[k - 1] = st->VKR_tt(40, 80, k);
        c.p[k - 1] = st->VKR_pp(40, 80, k);
        c.z[k - 1] = st->VKR_zz(40, 80, k);
        c.q[k - 1] = 0.0f; // so dry that no level condenses
    }
    EXPECT_EQ(sin_lcl_level(c), 3);
    for (int k = 1; k <= mz; ++k)
        c.q[k - 1] = 1.05f * qsat(c.T[k - 1], c.p[k - 1]); // supersaturated from the ground
    EXPECT_EQ(sin_lcl_level(c), 29);
}

} // namespace
} // namespace velkar
