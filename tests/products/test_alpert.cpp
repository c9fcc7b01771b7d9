#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "core/lon_difference.hpp"
#include "forcing/LSCvar.hpp"
#include "interp/INTERp.hpp"
#include "products/PRCdes.hpp"
#include "products/PRCdes_alpert.hpp"
#include "products/save_products.hpp"

namespace velkar {
namespace {

constexpr float M_PER_DEG = 111111.0f; // the scheme's metre per degree
constexpr float LAT0 = 45.0f, LON0 = 10.0f;

// An analytic atmosphere on the whole grid, spacing dx (m) in the scheme's own metric: a standard
// atmosphere over terrain sh, winds u, v at every level, the forcing's vertical wind w (cm/s, "ZEB"
// forcing) and relative humidity rh.
struct Atmosphere {
    float dx = 10000.0f;
    float u = 0.0f, v = 0.0f, w = 0.0f;
    std::function<float(int, int)> sh = [](int, int) { return 0.0f; };
    std::function<float(int, int)> calm = [](int, int) { return false; }; // columns without wind
    float rh = 0.9f;
};

float lat_of(float dx, int j) {
    return LAT0 + static_cast<float>(j - 82) * dx / M_PER_DEG;
}
float lon_of(float dx, int i) {
    return LON0 + static_cast<float>(i - 48) * dx / (M_PER_DEG * std::cos(LAT0 * 0.017453292f));
}

std::unique_ptr<State> make_state(const Atmosphere& a) {
    auto st = std::make_unique<State>();
    st->out.capture();
    st->LSCcod = "ZEB";
    st->DATstp = 6;
    st->HORint = 1;
    st->VKR_dx = a.dx;
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            st->VKRlat(i, j) = lat_of(a.dx, j);
            st->VKRlon(i, j) = lon_of(a.dx, i);
            const float zs = a.sh(i, j);
            const float ps = 101.3f * std::pow(1.0f - 0.0065f * zs / 288.0f, 5.2559f);
            st->VKR_sh(i, j) = zs;
            st->VKR_sp(i, j) = ps;
            const bool calm = a.calm(i, j);
            for (int k = 1; k <= mz; ++k) {
                const float s = std::pow((static_cast<float>(k) - 0.2f) / mz, 1.3f);
                const float p = 0.01f + s * (ps - 0.01f);
                const float T = std::max(216.65f, 288.0f * std::pow(p / 101.3f, 0.1903f));
                st->VKR_pp(i, j, k) = p;
                st->VKR_tt(i, j, k) = T;
                st->VKR_pt(i, j, k) = T * std::pow(100.0f / p, KAPPA);
                st->VKR_qq(i, j, k) = a.rh * qsat(T, p);
                st->VKR_uu(i, j, k) = calm ? 0.0f : a.u;
                st->VKR_vv(i, j, k) = calm ? 0.0f : a.v;
                st->VKR_ww(i, j, k) = a.w;
            }
        }
    }
    GEOpot(st->VKR_tt, st->VKR_sh, st->VKR_sp, st->VKR_pp, st->VKR_zz);
    return st;
}

const Array2<float>& lpr(const State& st) {
    return st.saved.get<SaveProducts>().VKRLPR;
}

bool all_finite(const Array2<float>& f) {
    return std::all_of(f.begin(), f.end(), [](float v) { return std::isfinite(v); });
}

float largest_magnitude(const Array2<float>& f) {
    float m = 0.0f;
    for (float v : f)
        m = std::max(m, std::abs(v));
    return m;
}

// A ridge along j, 1500 m high at i = 48.
float ridge(int i, int) {
    return 1500.0f * std::exp(-std::pow((i - 48) / 10.0f, 2.0f));
}

TEST(Alpert, FlatTerrainAndNoVerticalWindGiveNothing) {
    for (float u : {0.0f, 12.0f}) {
        Atmosphere a;
        a.u = u;
        a.v = -3.0f;
        auto st = make_state(a);
        st->saved.get<SaveProducts>().VKRLPR.fill(1.0f); // cleared by the scheme
        alpert_scheme(*st);
        EXPECT_EQ(largest_magnitude(lpr(*st)), 0.0f) << u;
        EXPECT_EQ(alp_rate(*st, 40, 80, alp_layer_means(*st, 40, 80, 0.01f)), 0.0f);
    }
    auto st = make_state(Atmosphere());
    alpert_scheme(*st);
    EXPECT_EQ(st->out.captured(), " Rain disaggregation: Alpert (1989) model\n"
                                  " ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\n"
                                  " Local conservation of precipitated water\n"
                                  " Global conservation of precipitated water\n"
                                  "\n");
}

TEST(Alpert, LayerMeansOfTheLowestLevels) {
    Atmosphere a;
    a.u = 8.0f;
    a.v = 2.0f;
    a.w = 50.0f; // cm/s
    auto st = make_state(a);
    const AlpLayer m = alp_layer_means(*st, 40, 80, 0.01f);
    EXPECT_FLOAT_EQ(m.US, 8.0f);
    EXPECT_FLOAT_EQ(m.VS, 2.0f);
    EXPECT_FLOAT_EQ(m.WS, 0.5f);
    // Levels weigh by their thickness below them, only those less than 1500 m above the ground.
    float su = 0.0f, sz = 0.0f;
    for (int k = 1; k <= mz - 1; ++k) {
        st->VKR_uu(40, 80, k) = static_cast<float>(k);
        const float dz = st->VKR_zz(40, 80, k) - st->VKR_zz(40, 80, k + 1);
        if (st->VKR_zz(40, 80, k) < 1500.0f) {
            su += static_cast<float>(k) * dz;
            sz += dz;
        }
    }
    ASSERT_GT(sz, 0.0f);
    EXPECT_NEAR(alp_layer_means(*st, 40, 80, 0.01f).US, su / sz, 1e-4f);

    // A column whose every level lies 1500 m or more above its surface has no layer and no rate.
    for (int k = 1; k <= mz; ++k)
        st->VKR_zz(40, 80, k) = 1500.0f + 100.0f * static_cast<float>(mz - k);
    const AlpLayer none = alp_layer_means(*st, 40, 80, 0.01f);
    EXPECT_EQ(none.US, 0.0f);
    EXPECT_EQ(none.VS, 0.0f);
    EXPECT_EQ(none.WS, 0.0f);
    EXPECT_EQ(alp_rate(*st, 40, 80, none), 0.0f);
}

TEST(Alpert, DirectionOfTheLayerWind) {
    EXPECT_EQ(alp_direction(0.0f, 0.0f), 0.0f); // calm: no direction, no NaN
    EXPECT_FLOAT_EQ(alp_direction(5.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(alp_direction(5.0f, 5.0f), 0.7853982f);
    EXPECT_FLOAT_EQ(alp_direction(-5.0f, 0.0f), 3.1415925f);
    EXPECT_FLOAT_EQ(alp_direction(0.0f, 4.0f), 1.5707964f);
}

TEST(Alpert, SlopesOnTheUpwindSide) {
    Atmosphere a;
    a.sh = [](int i, int j) { return 10.0f * i + 3.0f * j; };
    auto st = make_state(a);
    const float Lx = std::abs(st->VKRlon(40, 80) - st->VKRlon(39, 80)) * 4.0e7f / 360.0f *
                     std::abs(std::cos(st->VKRlat(40, 80) * 3.1415925f / 180.0f));
    const float Ly = std::abs(st->VKRlat(40, 80) - st->VKRlat(40, 79)) * 4.0e7f / 360.0f;
    for (float u : {3.0f, -3.0f}) {
        const AlpSlopes s = alp_slopes(*st, 40, 80, u, u);
        EXPECT_FLOAT_EQ(s.dhdx, 10.0f / Lx) << u;
        EXPECT_FLOAT_EQ(s.dhdy, 3.0f / Ly) << u;
    }
    // The upwind neighbour differs from the downwind one on a bent surface.
    st->VKR_sh(41, 80) += 5.0f;
    EXPECT_FLOAT_EQ(alp_slopes(*st, 40, 80, 3.0f, 0.0f).dhdx, 10.0f / Lx);
    EXPECT_FLOAT_EQ(alp_slopes(*st, 40, 80, -3.0f, 0.0f).dhdx, 15.0f / Lx);
    // The same neighbours on either side of the date line: the spacing the short way round.
    const float dlon = st->VKRlon(40, 80) - st->VKRlon(39, 80);
    st->VKRlon(40, 80) = -180.0f + 0.5f * dlon;
    st->VKRlon(39, 80) = 180.0f - 0.5f * dlon;
    EXPECT_NEAR(alp_slopes(*st, 40, 80, 3.0f, 0.0f).dhdx, 10.0f / Lx, 1e-3f * 10.0f / Lx);
    // Neighbours at the same place have no slope.
    st->VKRlon(39, 80) = st->VKRlon(40, 80);
    st->VKRlat(40, 79) = st->VKRlat(40, 80);
    const AlpSlopes flat = alp_slopes(*st, 40, 80, 3.0f, 3.0f);
    EXPECT_EQ(flat.dhdx, 0.0f);
    EXPECT_EQ(flat.dhdy, 0.0f);
}

TEST(Alpert, RateFromTheFlowUpTheSlopeAndTheMoisture) {
    Atmosphere a;
    a.sh = [](int i, int) { return 20.0f * i; };
    a.u = 10.0f;
    a.w = 2.0f; // cm/s
    auto st = make_state(a);
    const AlpLayer m = alp_layer_means(*st, 40, 80, 0.01f);
    const AlpSlopes s = alp_slopes(*st, 40, 80, m.US, m.VS);
    const float T = st->VKR_tt(40, 80, 29), p = st->VKR_pp(40, 80, 29), q = st->VKR_qq(40, 80, 29);
    const float expected = (0.02f + 10.0f * s.dhdx) * 0.622f * esat(T) * (q / qsat(T, p)) / (287.0f * T);
    EXPECT_GT(s.dhdx, 0.0f);
    EXPECT_NEAR(alp_rate(*st, 40, 80, m), expected, 1e-6f * std::abs(expected));
}

TEST(Alpert, MoistWindAgainstARidgeRainsOnItsWindwardSide) {
    Atmosphere a;
    a.u = 10.0f; // westerly: the western slope faces the wind
    a.sh = ridge;
    auto st = make_state(a);
    // The rate: positive up the windward slope, negative down the lee.
    const auto rate = [&](int i) { return alp_rate(*st, i, 80, alp_layer_means(*st, i, 80, 0.01f)); };
    EXPECT_GT(rate(40), 0.0f);
    EXPECT_GT(rate(46), 0.0f);
    EXPECT_LT(rate(52), 0.0f);

    alpert_scheme(*st);
    const Array2<float>& P = lpr(*st);
    ASSERT_TRUE(all_finite(P));
    EXPECT_GT(P(44, 80), 0.0f);
    EXPECT_LT(P(56, 80), 0.0f); // averaged like the positive rates, before any conservation
    // Far upstream nothing reaches, and the outermost rows and columns keep zero.
    EXPECT_LT(std::abs(P(10, 80)), 1.0e-4f * P(44, 80));
    for (int j = 1; j <= my; ++j) {
        EXPECT_EQ(P(1, j), 0.0f);
        EXPECT_EQ(P(mx, j), 0.0f);
    }
    EXPECT_EQ(P(40, 1), 0.0f);
    EXPECT_EQ(P(40, my), 0.0f);
    // The layer means are kept for the interior columns only.
    EXPECT_FLOAT_EQ(st->saved.get<SaveProducts>().US_AVG(40, 80), 10.0f);
    EXPECT_EQ(st->saved.get<SaveProducts>().US_AVG(1, 80), 0.0f);
    // The upstream mean reaches the crest from the windward slope: rain downstream of the largest rate.
    EXPECT_GT(P(48, 80), 0.0f);
}

// A strip of rate at column I0 in a uniform westerly: the columns downstream within one lifetime's travel
// (u x 2700 s) take rain from it, those further away none.
TEST(Alpert, DownstreamSpreadFollowsTheLifetime) {
    constexpr int I0 = 20;
    const float dx = 5000.0f;
    for (float u : {10.0f, 20.0f}) {
        Atmosphere a;
        a.dx = dx;
        auto st = make_state(a);
        Array2<float> US({mx, my}), VS({mx, my}), RATE({mx, my}), out({mx, my});
        US.fill(u);
        for (int j = 1; j <= my; ++j)
            RATE(I0, j) = 1.0e-6f;
        alp_spread(*st, US, VS, RATE, out);
        ASSERT_TRUE(all_finite(out));
        const int reach = static_cast<int>(u * ALP_LIFETIME / dx); // grid columns in one lifetime
        // Every upstream point of these columns lies west of the strip or on it...
        for (int i = I0 + 2; i <= I0 + reach - 1; ++i)
            EXPECT_GT(out(i, 80), 0.0f) << u << " " << i;
        // ... and none of these reaches it.
        for (int i = I0 + reach + 3; i <= mx - 1; ++i)
            EXPECT_EQ(out(i, 80), 0.0f) << u << " " << i;
        for (int i = 2; i <= I0 - 3; ++i)
            EXPECT_EQ(out(i, 80), 0.0f) << u << " " << i;
    }
}

// A calm column has no scale length: all its weights would be 0/0.
TEST(Alpert, CalmColumnsStayFinite) {
    Atmosphere a;
    a.sh = ridge;
    a.u = 10.0f;
    a.calm = [](int i, int j) { return i == 45 && j == 80; };
    auto st = make_state(a);
    alpert_scheme(*st);
    ASSERT_TRUE(all_finite(lpr(*st)));
    EXPECT_EQ(lpr(*st)(45, 80), 0.0f);
    EXPECT_GT(lpr(*st)(44, 80), 0.0f);

    Atmosphere still;
    still.sh = ridge;
    still.w = 3.0f;
    auto calm = make_state(still);
    alpert_scheme(*calm);
    ASSERT_TRUE(all_finite(lpr(*calm)));
    EXPECT_EQ(largest_magnitude(lpr(*calm)), 0.0f);
}

// Winds of the column and of its point that turn against each other leave a negative product under the
// root of the scale length.
TEST(Alpert, ANegativeScaleLengthGivesNothing) {
    Atmosphere a;
    a.dx = 500.0f; // neighbours nearer than 1 km weigh as much as the point itself
    auto st = make_state(a);
    Array2<float> US({mx, my}), VS({mx, my}), RATE({mx, my}), out({mx, my});
    US.fill(4.0f);
    RATE.fill(1.0e-6f);
    US(40, 80) = -5.0f; // read at its own point the wind is mostly its neighbours': L^2 < 0
    alp_spread(*st, US, VS, RATE, out);
    ASSERT_TRUE(all_finite(out));
    EXPECT_EQ(out(40, 80), 0.0f);
    EXPECT_GT(out(60, 80), 0.0f);
}

// A grid 0.2 m apart, finer than its coordinates' precision: neighbours share a latitude (no distance, so
// no slope, and no spacing for the point reader to start from), and the upstream walk moves by a few units
// in the last place.
TEST(Alpert, FineGridStaysFinite) {
    Atmosphere a;
    a.dx = 0.2f;
    a.u = 0.001f;
    a.v = 0.0005f;
    a.w = 1.0f;
    a.sh = [](int i, int j) {
        return 0.05f * std::exp(-std::pow((i - 48) / 10.0f, 2.0f) - std::pow((j - 82) / 30.0f, 2.0f));
    };
    auto st = make_state(a);
    int same = 0; // rows at the latitude of the row below: the grid is that fine
    for (int j = 2; j <= my; ++j)
        if (st->VKRlat(40, j) == st->VKRlat(40, j - 1)) {
            ++same;
            EXPECT_EQ(alp_slopes(*st, 40, j, 1.0f, 1.0f).dhdy, 0.0f);
        }
    ASSERT_GT(same, 10);
    alpert_scheme(*st);
    ASSERT_TRUE(all_finite(lpr(*st)));
    EXPECT_GT(largest_magnitude(lpr(*st)), 0.0f);
}

// The point reader gives what inthor1 gives with the regular-grid switch false inside the grid; beyond its
// edge it takes the values of the nearest edge points.
TEST(Alpert, PointReaderIsInthor1InsideTheGrid) {
    Atmosphere a;
    a.sh = ridge;
    auto st = make_state(a);
    Array2<float> v({mx, my});
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            v(i, j) = std::sin(0.1f * i) + 0.01f * j * j;
    const AlpPointReader in(*st, st->VKRlon, st->VKRlat);
    const float points[][2] = {{10.0f, 45.0f}, {10.013f, 45.021f}, {lon_of(a.dx, 1), lat_of(a.dx, 50)},
                               {8.5f, 44.9f},  {11.7f, 50.3f},     {10.3f, 45.3f}};
    for (const auto& p : points) {
        float expected = 0.0f;
        std::int32_t posx = 0, posy = 0;
        inthor1(*st, st->HORint, st->VKRlon, st->VKRlat, v, true, p[0], p[1], expected, false, posx, posy);
        EXPECT_EQ(in.read(p[0], p[1], v), expected) << p[0] << " " << p[1];
    }
    // Far west of the grid: a mean of points near its western edge.
    const float west = in.read(lon_of(a.dx, -30), lat_of(a.dx, 50), v);
    float lo = v(1, 1), hi = v(1, 1);
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= 3; ++i)
            lo = std::min(lo, v(i, j)), hi = std::max(hi, v(i, j));
    EXPECT_GE(west, lo);
    EXPECT_LE(west, hi);
}

// On a grid across the date line, its longitudes folded (179.x beside -179.x), a point whose nearest grid
// point lies across the fold gets the window it gets away from 180, so that the reader still gives what
// inthor1 gives, in either form of the point's longitude.
TEST(Alpert, PointReaderAcrossTheDateLineIsInthor1) {
    Atmosphere a;
    auto st = make_state(a);
    for (float& lon : st->VKRlon)
        lon = lon_near(lon + 170.0f, 0.0f); // column 48 at 180, column 47 at 179.87
    Array2<float> v({mx, my});
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            v(i, j) = std::sin(0.1f * i) + 0.01f * j * j;
    const AlpPointReader in(*st, st->VKRlon, st->VKRlat);
    for (const float lon : {-180.1f, 179.9f, -179.95f}) {
        float expected = 0.0f;
        std::int32_t posx = 0, posy = 0;
        inthor1(*st, st->HORint, st->VKRlon, st->VKRlat, v, true, lon, LAT0, expected, false, posx, posy);
        EXPECT_EQ(in.read(lon, LAT0, v), expected) << lon;
    }
}

} // namespace
} // namespace velkar
