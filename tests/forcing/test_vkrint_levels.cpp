// The level half of the per-date interpolation on small generated forcing files: the forcing levels,
// the vertical interpolation of both orders, the surface rules, the 600 hPa correction and the derived
// fields.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "control/DATcnv.hpp"
#include "core/stop_signals.hpp"
#include "forcing/LSCvar.hpp"
#include "forcing/VKRint.hpp"
#include "forcing/VKRint_detail.hpp"
#include "forcing/save_forcing.hpp"
#include "forcing_test.hpp"
#include "grids/ZEBhgd.hpp"
#include "grids/ZEBvgd.hpp"

namespace velkar::test {
namespace {

constexpr double KAPPA_D = 0.28586;
constexpr double RGAMMA_G = 287.0 * 0.0065 / 9.81; // exponent of the standard atmosphere's T(p)

// 40 pressure levels from 10 to 1000 hPa, evenly spaced in ln p, top first.
std::vector<float> pressure_levels_hpa() {
    std::vector<float> p;
    for (int k = 1; k <= 40; ++k)
        p.push_back(static_cast<float>(10.0 * std::pow(100.0, (k - 1) / 39.0)));
    return p;
}

// The standard atmosphere over a sea-level surface of 101.325 kPa and 288.15 K, isothermal above 11 km.
struct StandardAtmosphere {
    double T0 = 288.15, p0 = 101.325, T11 = 216.65;
    double p11() const { return p0 * std::pow(T11 / T0, 1.0 / RGAMMA_G); }
    double T(double p) const { return std::max(T0 * std::pow(p / p0, RGAMMA_G), T11); }
    double z(double p) const {
        if (p >= p11())
            return T0 / 0.0065 * (1.0 - std::pow(p / p0, RGAMMA_G));
        return T0 / 0.0065 * (1.0 - T11 / T0) + 287.0 * T11 / 9.81 * std::log(p11() / p);
    }
};

// The standard atmosphere's temperature (K) at p hPa.
double sa_temperature(double hpa) {
    return StandardAtmosphere{}.T(hpa / 10.0);
}

class LevelHalf : public VkrintTest {
protected:
    LevelHalf() { date(2000, 1, 1); }
    void date(int year, int month, int day) {
        int hour = 0;
        DATcnv(st, year, month, day, hour, st.DAT_H, true);
    }
    // An NCEP file on pressure_levels_hpa() over a surface of ps kPa, each field a function of the
    // level's coordinate (the lowest level lies at the surface).
    ForcingFile ncep_column(const std::function<float(double x, double p)>& u,
                            const std::function<float(double x, double p)>& theta, double ps = 100.0) {
        ForcingFile f = ForcingFile::ncep(pressure_levels_hpa());
        f.SP = uniform(static_cast<float>(1000.0 * ps));
        const std::vector<float> hpa = f.level_hPa;
        const auto at = [hpa, ps](int k) {
            const double p = k == 40 ? ps : hpa[static_cast<std::size_t>(k - 1)] / 10.0;
            return std::pair{coord(p, ps), p};
        };
        f.U = [=](int, int, int k, int) { return u(at(k).first, at(k).second); };
        f.V = [=](int, int, int k, int) { return -0.5f * u(at(k).first, at(k).second); };
        f.T = [=](int, int, int k, int) {
            const auto [x, p] = at(k);
            return static_cast<float>(theta(x, p) * std::pow(p / 100.0, KAPPA_D));
        };
        st.LSCcod = "NCP";
        return f;
    }
    // Counts the occurrences of a text in the log.
    static int count(const std::string& log, const std::string& what) {
        int n = 0;
        for (std::size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
            ++n;
        return n;
    }
};

class BothOrders : public LevelHalf, public ::testing::WithParamInterface<int> {};

// Winds and potential temperature linear in the coordinate (the winds vanishing at the surface) come
// through at the nested levels unchanged, with the surface-bound lowest level of the pressure-level
// family, whose surface knot coincides with it.
TEST_P(BothOrders, ColumnLinearInTheCoordinateComesThroughUnchanged) {
    st.VERint = GetParam();
    run(ncep_column([](double x, double) { return static_cast<float>(-4.0 * x); },
                    [](double x, double) { return static_cast<float>(300.0 - 20.0 * x); }));
    for (int j = 1; j <= my; j += 41) {
        for (int i = 1; i <= mx; i += 19) {
            for (int k = 1; k <= mz; ++k) {
                const double x = st.VKR_zc(i, j, k);
                ASSERT_LT(x, 0.0);
                EXPECT_NEAR(st.VKR_uu(i, j, k), -4.0 * x, 2e-5) << i << " " << j << " " << k;
                EXPECT_NEAR(st.VKR_vv(i, j, k), 2.0 * x, 1e-5) << k;
                EXPECT_NEAR(st.VKR_pt(i, j, k), 300.0 - 20.0 * x, 1e-3) << k;
                EXPECT_FLOAT_EQ(st.VKR_tt(i, j, k),
                                st.VKR_pt(i, j, k) * std::pow(st.VKR_pp(i, j, k) / 100.0f, 0.28586f));
            }
        }
    }
    EXPECT_EQ(st.VERint, GetParam());
}

// A standard-atmosphere column whose pressure levels include the nested levels: the nested temperatures
// are the atmosphere's to single precision, and the hydrostatic heights its heights to the accuracy of
// the integration's trapezoids (a few metres at 20 km, where the levels lie 2 km apart).
TEST_P(BothOrders, StandardAtmosphereGivesItsTemperaturesAndHeights) {
    st.VERint = GetParam();
    const StandardAtmosphere sa;
    std::array<float, mz + 1> p{}, x{};
    std::array<float, LSCmz> sig{};
    ZEBvgd(st, false, 0, mz, -1, static_cast<float>(sa.p0), x, sig, p);
    std::vector<float> hpa;
    for (int k = 1; k <= 9; ++k) // above the nested top
        hpa.push_back(static_cast<float>(10.0 * std::pow(0.9 * p[0], (k - 1) / 8.0)));
    for (int k = 1; k <= mz; ++k)
        hpa.push_back(10.0f * p[static_cast<std::size_t>(k - 1)]);
    hpa.push_back(static_cast<float>(10.0 * sa.p0)); // the surface-bound lowest level
    ForcingFile f = ForcingFile::ncep(hpa);
    st.LSCcod = "NCP";
    f.SP = uniform(static_cast<float>(1000.0 * sa.p0));
    f.STL1 = f.SSTK = uniform(static_cast<float>(sa.T0));
    f.Q = uniform(0.0f);
    f.U = uniform(0.0f);
    f.T = [&](int, int, int k, int) {
        return static_cast<float>(sa.T(hpa[static_cast<std::size_t>(k - 1)] / 10.0));
    };
    run(f);
    for (int j = 1; j <= my; j += 41) {
        for (int i = 1; i <= mx; i += 19) {
            ASSERT_NEAR(st.VKR_sp(i, j), sa.p0, 1e-4);
            // The atmosphere's heights integrated level by level as the program does, in double.
            const auto exner = [](double pk) { return 1004.0 * std::pow(pk, KAPPA_D); };
            const auto term = [&](double pk) { return sa.T(pk) / std::pow(pk, KAPPA_D); };
            double z = 0.0, pb = st.VKR_sp(i, j);
            double xb = term(st.VKR_pp(i, j, mz));
            for (int k = mz; k >= 1; --k) {
                const double pk = st.VKR_pp(i, j, k);
                z += 0.5 * (xb + term(pk)) * (exner(pb) - exner(pk)) / 9.81;
                pb = pk;
                xb = term(pk);
                EXPECT_NEAR(st.VKR_tt(i, j, k), sa.T(pk), 3e-5 * sa.T(pk)) << k;
                EXPECT_NEAR(st.VKR_zz(i, j, k), z, 3e-5 * z + 0.01) << k; // 1 cm: a float ulp of 100 kPa
                EXPECT_NEAR(st.VKR_zz(i, j, k), sa.z(pk), 6e-4 * sa.z(pk)) << k;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(VERint, BothOrders, ::testing::Values(1, 3));

// Over a mountain two pressure levels lie below the surface (888.6 and 1000 hPa under 880 hPa), their
// values extrapolated, the lower one moved up to the surface pressure by the surface-bound family: the
// spline, whose knots must increase, leaves out both and follows the column above the ground; below the
// lowest level above the ground it takes the broken line's value, which brackets past them as it always
// has.
TEST_F(LevelHalf, PressureLevelBelowTheGround) {
    constexpr double ps = 88.0;
    const auto theta = [](double x) { return 300.0 - 20.0 * x + 40.0 * x * x; };
    const auto under = [&](double x, double p) { return x > 0.0 || p == ps; };
    const ForcingFile f = ncep_column(
        [](double x, double) { return static_cast<float>(-4.0 * x); },
        [&](double x, double p) { return static_cast<float>(theta(x) + (under(x, p) ? 20.0 : 0.0)); }, ps);
    st.VERint = 3;
    run(f);
    const float x38 = vertical_coordinate(st.INT__p(5, 5, 38), st.INT_sp(5, 5));
    ASSERT_GT(vertical_coordinate(st.INT__p(5, 5, 39), st.INT_sp(5, 5)), 0.0f);
    Array3<float> spline_pt = st.VKR_pt;
    st.VERint = 1;
    run(f);
    for (int j = 1; j <= my; j += 41) {
        for (int i = 1; i <= mx; i += 19) {
            for (int k = 1; k <= mz; ++k) {
                const double x = st.VKR_zc(i, j, k);
                if (x < x38) {
                    EXPECT_NEAR(spline_pt(i, j, k), theta(x), 0.25) << i << " " << j << " " << k;
                    EXPECT_NEAR(st.VKR_pt(i, j, k), theta(x), 0.5) << i << " " << j << " " << k;
                } else {
                    EXPECT_EQ(spline_pt(i, j, k), st.VKR_pt(i, j, k)) << i << " " << j << " " << k;
                }
            }
        }
    }
}

// The pressure-level family with its lowest fixed level (1000 hPa) 3 Pa above the surface-bound level
// (1000.03 hPa), their values apart: the natural spline through both swung far beyond the column's values.
// The upper of the two close knots is left out, and every nested value of order 3 stays within the
// range of its column's values.
TEST_F(LevelHalf, CloseKnotsAboveTheSurfaceKeepTheSplineWithinTheColumn) {
    const std::vector<float> hpa{10, 20, 50, 100, 200, 300, 500, 700, 850, 925, 1000, 1000};
    ForcingFile f = ForcingFile::ncep(hpa);
    st.LSCcod = "NCP";
    f.SP = uniform(100003.0f);
    const auto low = [](int k) { return k == 12; }; // the surface-bound level
    f.U = [&](int, int, int k, int) { return low(k) ? 2.0f : 12.0f - 0.1f * static_cast<float>(k); };
    f.V = [&](int, int, int k, int) { return low(k) ? -1.0f : 3.0f; };
    f.T = [&](int, int, int k, int) {
        return low(k) ? 291.0f : static_cast<float>(sa_temperature(hpa[static_cast<std::size_t>(k - 1)]));
    };
    f.Q = [&](int, int, int k, int) { return low(k) ? 0.009f : 0.004f; };
    st.VERint = 3;
    run(f);
    const int nk = static_cast<int>(hpa.size());
    const auto within = [&](const Array3<float>& in, const Array3<float>& out, int i, int j, float surface,
                            bool has_surface) {
        float lo = has_surface ? surface : in(i, j, 1), hi = lo;
        // The broken line between two equal values may miss them by an ulp.
        for (int k = 1; k <= nk; ++k) {
            lo = std::min(lo, in(i, j, k));
            hi = std::max(hi, in(i, j, k));
        }
        const float tol = 4e-7f * std::max(std::fabs(lo), std::fabs(hi));
        for (int k = 1; k <= mz; ++k) {
            EXPECT_GE(out(i, j, k), lo - tol) << i << " " << j << " " << k;
            EXPECT_LE(out(i, j, k), hi + tol) << i << " " << j << " " << k;
        }
    };
    for (int j = 1; j <= my; j += 41) {
        for (int i = 1; i <= mx; i += 19) {
            within(st.INT__u, st.VKR_uu, i, j, 0.0f, true);
            within(st.INT__v, st.VKR_vv, i, j, 0.0f, true);
            within(st.INT_pt, st.VKR_pt, i, j, 0.0f, false);
            for (int k = 1; k <= mz; ++k) {
                EXPECT_TRUE(std::isfinite(st.VKR_tt(i, j, k)));
                EXPECT_GT(st.VKR_tt(i, j, k), 180.0f);
                EXPECT_LT(st.VKR_tt(i, j, k), 320.0f);
            }
        }
    }
}

// The log of the level loop: the humidity factor, then the level numbers on one line per group.
TEST_F(LevelHalf, LevelLoopLog) {
    run(ForcingFile{});
    const std::string out = log();
    const std::string expected = list_lines({{"WARNING: correction specific humidity : ", 1.5f, "%"}, {}}) +
                                 " 3-D fields :  4  3  2  1\n             \n\n";
    EXPECT_NE(out.find(expected), std::string::npos) << out;
    EXPECT_EQ(out.find("CAUTION"), std::string::npos);
    EXPECT_EQ(out.find("chk pt"), std::string::npos);
    EXPECT_EQ(out.find("cloud water"), std::string::npos);
}

// A uniform westerly of 10 m/s on a Lambert grid: VecRot's rule from the grid's own longitudes and
// latitudes at every forcing level; on a polar stereographic grid the closed rule of its orientation.
TEST_F(LevelHalf, UniformWesterlyArrivesOnTheGridAxes) {
    ZEBhgd(st); // the 25 km Lambert grid of ZEBgrd.ctr, centred at 10 E, 48 N on (48, 83)
    ASSERT_EQ(st.zebmap, 2);
    ASSERT_FLOAT_EQ(st.VKR_dx, 25000.0f);
    run(ForcingFile{});
    const double a = 111198.92, two_dx = 2.0 * st.VKR_dx;
    for (int k = 1; k <= 4; ++k) {
        for (int j = 2; j < my; j += 9) {
            for (int i = 2; i < mx; i += 7) {
                const double u = 10.0 * a * (st.VKRlat(i, j + 1) - st.VKRlat(i, j - 1)) / two_dx;
                const double v = -10.0 * a * (st.VKRlat(i + 1, j) - st.VKRlat(i - 1, j)) / two_dx;
                ASSERT_NEAR(st.INT__u(i, j, k), u, 2e-4 * 10.0) << i << " " << j << " " << k;
                ASSERT_NEAR(st.INT__v(i, j, k), v, 2e-4 * 10.0) << i << " " << j << " " << k;
            }
        }
    }
    // Along the central meridian the i axis points east; the parallels are arcs round the pole, so east
    // of it the westerly gets a component along the j axis, west of it one against it.
    EXPECT_NEAR(st.INT__v(48, 83, 1), 0.0f, 1e-3);
    EXPECT_GT(st.INT__v(90, 83, 1), 0.5f);
    EXPECT_LT(st.INT__v(5, 83, 1), -0.5f);
    // Between the standard parallels the map scale is below 1, and the factors carry it.
    EXPECT_GT(st.INT__u(48, 83, 1), 10.0f);
    EXPECT_LT(st.INT__u(48, 83, 1), 10.5f);
    // Nested levels above the lowest forcing level carry the rotated wind unchanged.
    const int i = 70, j = 120;
    const float x4 = vertical_coordinate(st.INT__p(i, j, 4), st.INT_sp(i, j));
    for (int k = 1; k <= mz && st.VKR_zc(i, j, k) < x4; ++k) {
        EXPECT_NEAR(st.VKR_uu(i, j, k), st.INT__u(i, j, 1), 1e-4) << k;
        EXPECT_NEAR(st.VKR_vv(i, j, k), st.INT__v(i, j, 1), 1e-4) << k;
    }

    st.zebmap = 0;
    st.zeb_ge2 = 30.0f;
    run(ForcingFile{});
    for (int jj = 1; jj <= my; jj += 20) {
        for (int ii = 1; ii <= mx; ii += 19) {
            const double A = (st.VKRlon(ii, jj) + 90.0 - 30.0) * 0.017453292;
            EXPECT_NEAR(st.INT__u(ii, jj, 2), 10.0 * std::cos(A), 1e-4) << ii << " " << jj;
            EXPECT_NEAR(st.INT__v(ii, jj, 2), 10.0 * std::sin(A), 1e-4) << ii << " " << jj;
        }
    }
}

TEST_F(LevelHalf, GridWithoutSpacingKeepsEastAndNorth) {
    ForcingFile f;
    f.V = uniform(-3.0f);
    run(f);
    EXPECT_NEAR(st.INT__u(30, 30, 2), 10.0f, 1e-5);
    EXPECT_NEAR(st.INT__v(30, 30, 2), -3.0f, 1e-5);
}

// An order other than 1 or 3 is not fatal: one line, and linear interpolation for the rest of the run.
TEST_F(LevelHalf, UnknownOrderFallsBackToLinear) {
    st.VERint = 2;
    run(ForcingFile{});
    EXPECT_EQ(st.VERint, 1);
    EXPECT_EQ(count(log(), list_directed({"CAUTION :"})), 1);
    const float linear = st.VKR_pt(10, 10, 15);
    run(ForcingFile{});
    EXPECT_EQ(count(log(), "CAUTION"), 0);
    EXPECT_EQ(st.VKR_pt(10, 10, 15), linear);
}

// A date's atmosphere does not depend on its day of the month: the same forcing dated the 1st, the 10th
// and the 15th gives the same nested fields and no cooling line, whatever day an earlier routine left in
// the shared date.
TEST_F(LevelHalf, NoCoolingOnAnyDayOfTheMonth) {
    ForcingFile f;
    f.Q = uniform(0.002f);
    run(f);
    log();
    const Array3<float> tt = st.VKR_tt, qq = st.VKR_qq, rh = st.VKR_rh, iq = st.INT__q, ipt = st.INT_pt;
    const auto same = [](const Array3<float>& a, const Array3<float>& b) {
        return std::equal(a.data(), a.data() + a.size(), b.data());
    };
    for (int day : {10, 15}) {
        date(2000, 1, day);
        st.jdaDAT = 12;
        run(f);
        EXPECT_EQ(count(log(), "tt -2"), 0) << day;
        EXPECT_TRUE(same(st.VKR_tt, tt)) << day;
        EXPECT_TRUE(same(st.VKR_qq, qq)) << day;
        EXPECT_TRUE(same(st.VKR_rh, rh)) << day;
        EXPECT_TRUE(same(st.INT__q, iq)) << day;
        EXPECT_TRUE(same(st.INT_pt, ipt)) << day;
    }
}

// The cooling routine, which the run does not call, on the last level read: 2 K colder at the same
// relative humidity, that level's humidity and potential temperature stored again, one line.
TEST_F(LevelHalf, CoolingRoutineKeepsTheRelativeHumidity) {
    ForcingFile f;
    f.Q = uniform(0.002f);
    run(f);
    log();
    const float pt = st.INT_pt(20, 20, 1), rh = st.INT_rh(20, 20, 1), p = st.INT__p(20, 20, 1);
    const float pt3 = st.INT_pt(20, 20, 3);
    ASSERT_EQ(st.LSC__t(12, 12), 270.0f);
    vkrint::cool_level(st, 1);
    EXPECT_EQ(count(log(), list_directed({"WARNING: tt -2\u00b0C"})), 1);
    EXPECT_EQ(st.LSC__t(12, 12), 268.0f);
    EXPECT_NEAR(st.LSC_rh(12, 12), rh, 1e-5f);
    EXPECT_NEAR(st.INT_pt(20, 20, 1), pt * 268.0f / 270.0f, 1e-3);
    EXPECT_NEAR(st.INT__q(20, 20, 1), rh * qsat(268.0f, p), 1e-7f);
    EXPECT_EQ(st.INT_pt(20, 20, 3), pt3); // the other levels stay
}

// With CLDqv the forcing's cloud water and ice join the humidity before its factor of 1.015.
TEST_F(LevelHalf, ForcingCloudWaterJoinsTheHumidity) {
    ForcingFile f;
    f.Q = uniform(0.004f);
    f.CLWC = uniform(1e-4f);
    f.CIWC = uniform(2e-4f);
    run(f);
    EXPECT_NEAR(st.INT__q(30, 30, 2), 0.004f * 1.015f, 1e-8f);
    EXPECT_EQ(log().find("Cloud water"), std::string::npos);

    st.CLDqv = true;
    run(f);
    EXPECT_NEAR(st.INT__q(30, 30, 2), 0.0043f * 1.015f, 1e-8f);
    const std::string out = log();
    EXPECT_NE(out.find(list_lines({{}}) + " LSC Cloud water will be added to Qv\n"), std::string::npos);
    EXPECT_EQ(out.find("parameterized"), std::string::npos);
}

// Forcing without cloud water gets a parameterised amount: near-saturated levels reach 99.9 %.
TEST_F(LevelHalf, ParameterisedCloudWaterSaturatesMoistLevels) {
    const auto near_saturated = [&](ForcingFile& f) {
        const std::vector<float> hpa = f.level_hPa;
        f.Q = [hpa](int, int, int k, int) {
            const float p = k == 40 ? 100.0f : hpa[static_cast<std::size_t>(k - 1)] / 10.0f;
            return 0.98f * qsat(270.0f, p) / 1.015f;
        };
        f.T = uniform(270.0f);
    };
    ForcingFile f = ForcingFile::ncep(pressure_levels_hpa());
    st.LSCcod = "NCP";
    near_saturated(f);
    run(f);
    const int i = 40, j = 80, k = 25;
    const float qs = qsat(st.VKR_tt(i, j, k), st.VKR_pp(i, j, k));
    EXPECT_NEAR(st.VKR_qq(i, j, k) / qs, 0.98f, 2e-3f);

    st.CLDqv = true;
    run(f);
    EXPECT_NE(log().find(" Adding parameterized cloud water to Qv\n"), std::string::npos);
    for (int kk = 5; kk <= mz; ++kk)
        EXPECT_GE(st.VKR_qq(i, j, kk) / qsat(st.VKR_tt(i, j, kk), st.VKR_pp(i, j, kk)), 0.999f * 0.99999f)
            << kk;
}

// The humidity is never below the interpolated relative humidity's, and the column water is the
// humidity times the column's mass.
TEST_F(LevelHalf, HumidityFloorAndColumnWater) {
    const StandardAtmosphere sa;
    ForcingFile f = ForcingFile::ncep(pressure_levels_hpa());
    st.LSCcod = "NCP";
    f.T = [&, hpa = f.level_hPa](int, int, int k, int) {
        return static_cast<float>(sa.T(k == 40 ? 100.0 : hpa[static_cast<std::size_t>(k - 1)] / 10.0));
    };
    f.Q = uniform(0.003f);
    run(f);
    for (int j = 1; j <= my; j += 32) {
        for (int i = 1; i <= mx; i += 19) {
            for (int k = 1; k <= mz; ++k)
                EXPECT_GE(st.VKR_qq(i, j, k),
                          st.VKR_rh(i, j, k) * qsat(st.VKR_tt(i, j, k), st.VKR_pp(i, j, k)));
            const double mass = (st.VKR_sp(i, j) - st.VKR_pp(i, j, 1)) * 1000.0 / 9.81; // kg/m2
            EXPECT_NEAR(st.VKRewc(i, j), 0.003 * 1.015 * mass, 0.03 * 0.003 * mass);
        }
    }
}

// A forcing column of constant potential temperature over flat ground, a nested surface 300 m higher:
// the barometric reduction along 6.5 K/km misses the column's own surface pressure by some 10 m of
// 600 hPa height, which the correction mostly removes; the hypsometric step, taken with the
// temperature at 600 hPa, leaves more than a metre, which the log reports.
TEST_F(LevelHalf, Z600CorrectionOfAnIsentropicColumn) {
    constexpr double theta = 290.0;
    ForcingFile f;
    f.CSTp[0] = 10000.0f; // a top at 10 kPa, where the column is still warmer than 100 K
    f.Q = uniform(0.0f);
    f.T = [&](int, int, int k, int) {
        const auto c = static_cast<std::size_t>(k - 1);
        const double p = f.SIGp[c] * 100.0 + f.CSTp[c] / 1000.0;
        return static_cast<float>(theta * std::pow(p / 100.0, KAPPA_D));
    };
    st.CORzz6 = true;
    st.VKR_sh.fill(300.0f);
    run(f);
    const SaveForcing& w = st.saved.get<SaveForcing>();
    const double c = 0.2680896, p6 = std::pow(60.0, KAPPA_D);
    const auto z600 = [&](double zs, double ps) {
        return zs + theta * c * 1004.0 * (std::pow(ps, KAPPA_D) - p6) / 9.81;
    };
    const double before = 100.0 * std::pow(1.0 - 0.0065 * 300.0 / 280.0, 9.81 / (0.0065 * 287.0));
    const double error_before = std::fabs(z600(300.0, before) - z600(0.0, 100.0));
    ASSERT_GT(error_before, 5.0);
    float e = 0.0f;
    for (int j = 1; j <= my; j += 32) {
        for (int i = 1; i <= mx; i += 19) {
            EXPECT_NEAR(w.INT_Z6(i, j), z600(0.0, 100.0), 0.05);
            EXPECT_NEAR(w.VKR_Z6(i, j), z600(300.0, st.VKR_sp(i, j)), 0.05);
            e = std::max(e, std::fabs(w.INT_Z6(i, j) - w.VKR_Z6(i, j)));
            // The level pressures follow the corrected surface pressure, the coordinates keep the
            // uncorrected one.
            EXPECT_NEAR(st.VKR_pp(i, j, mz), 0.01f + st.VKRsig(mz) * (st.VKR_sp(i, j) - 0.01f), 1e-4);
            EXPECT_NEAR(st.VKR_zc(i, j, mz), coord(0.01 + st.VKRsig(mz) * (before - 0.01), before), 1e-6);
        }
    }
    EXPECT_LT(e, 0.25 * error_before);
    EXPECT_GT(e, 1.0f);
    const std::string out = log();
    for (const char* line :
         {"VKR surf press at chk pt", "INT Z600       at chk pt", "VKR Z600       at chk pt",
          "new surf press at chk pt", "new Z600       at chk pt",
          "Z600 error after correction (control): ", "Z600 error remains after correction: "})
        EXPECT_NE(out.find(list_directed({line}).substr(0, std::strlen(line) + 1)), std::string::npos)
            << line;
    EXPECT_NE(out.find(list_directed({"new surf press at chk pt", st.VKR_sp(39, 22)})), std::string::npos);
    EXPECT_NE(out.find(list_lines({{"WARNING (VKRint): "}})), std::string::npos);
    EXPECT_NE(out.find(list_lines({{" (this should not occur)"}})), std::string::npos);
}

// The nested model's own output as forcing: 30 levels throughout, its sigma levels read from the file;
// in run mode 3 its turbulence, condensed water and surface heat flux.
TEST_F(LevelHalf, NestedModelForcingWithItsThirtyLevels) {
    ZebForcingFile f;
    f.write(dir.file("f.nc"));
    st.LSCcod = "ZEB";
    st.LSCreg = false;
    st.RUNmod = 3;
    st.VERint = 3;
    VKRint(st);
    const std::string out = log();
    EXPECT_EQ(out.find("Wrong #levels"), std::string::npos);
    EXPECT_EQ(st.LSCnk, 30);
    const std::vector<float> sigma = nc_values(dir.file("f.nc"), "level");
    for (int k = 1; k <= 30; ++k) {
        EXPECT_EQ(st.LSCsig(k), sigma[static_cast<std::size_t>(k - 1)]);
        EXPECT_NEAR(st.INT__p(40, 80, k), 0.01f + sigma[static_cast<std::size_t>(k - 1)] * (95.0f - 0.01f),
                    1e-4);
    }
    EXPECT_NEAR(st.INTuts(40, 80), 20.0f, 1e-4);
    for (int k = 1; k <= mz; ++k) {
        EXPECT_NEAR(st.VKRtke(40, 80, k), 0.5f, 1e-5) << k;
        EXPECT_NEAR(st.VKR_qw(40, 80, k), 1e-4f, 1e-9) << k;
    }
    EXPECT_NE(out.find(" 2-D fields : SLutsl \n 3-D fields : 30 29"), std::string::npos) << out;
}

// Run mode 3 with ECMWF forcing: its cloud water and ice are the condensed water; it has no turbulence.
TEST_F(LevelHalf, GustModeReadsTheCondensedWaterOfTheFamily) {
    ForcingFile f;
    f.CLWC = uniform(1e-4f);
    f.CIWC = uniform(2e-4f);
    st.RUNmod = 3;
    run(f);
    for (int k = 1; k <= mz; ++k) {
        EXPECT_NEAR(st.VKR_qw(40, 80, k), 3e-4f, 1e-9) << k;
        EXPECT_EQ(st.VKRtke(40, 80, k), 0.0f) << k;
    }
    EXPECT_NE(log().find(list_lines({{}}) + " 3-D fields :  4  3  2  1\n             \n\n"),
              std::string::npos);
}

// The model top must lie above the ground at every nested point: a top of 200 kPa stops the date
// naming the first point, its surface pressure and the date, and where that pressure comes from.
TEST_F(LevelHalf, ATopBelowTheSurfaceStops) {
    write_zebgrd_ctr("ZEBgrd.ctr", "200.");
    const std::string out = stop_log([&] { run(ForcingFile{}); });
    EXPECT_NE(out.find("ERROR in ZEBvgd: the surface pressure 100 kPa of nested point (1, 1) on 2000/01/01 "
                       "00h is not above the pressure at the model top, 200 kPa (ZEBgrd.ctr, line 16).\nThe "
                       "nested surface pressure is the forcing's, 100 kPa at 0 m (forcing file \"f.nc\", "
                       "record 1), reduced to the nested topography, 0 m.\n STOP in ZEBvgd\n"),
              std::string::npos)
        << out;
}

// A low forcing surface pressure (10001 Pa, inside its bounds) reduced to a higher nested topography
// falls below a model top of 10 kPa: the stop blames the forcing's pressure, not the grid file.
TEST_F(LevelHalf, AForcingSurfacePressureBelowTheTopIsNamedAsTheForcing) {
    write_zebgrd_ctr("ZEBgrd.ctr", "10.");
    ForcingFile f;
    f.SP = uniform(10001.0f);
    st.VKR_sh.fill(0.0f);
    st.VKR_sh(3, 1) = 200.0f;
    const std::string out = stop_log([&] { run(f); });
    EXPECT_NE(out.find(" kPa of nested point (3, 1) on 2000/01/01 00h is not above the pressure at the model "
                       "top, 10 kPa (ZEBgrd.ctr, line 16).\nThe nested surface pressure is the forcing's, "
                       "10.001 kPa at 0 m (forcing file \"f.nc\", record 1), reduced to the nested "
                       "topography, 200 m.\n STOP in ZEBvgd\n"),
              std::string::npos)
        << out;
}

TEST_F(LevelHalf, LevelFieldOutOfRangeStops) {
    ForcingFile f;
    f.U = [](int i, int j, int k, int) { return i == 4 && j == 5 && k == 2 ? -301.0f : 10.0f; };
    const std::string out = stop_log([&] { run(f); });
    EXPECT_NE(
        out.find(range_report("U", 4, 5) + list_directed({"value        =", -301.0f}) +
                 list_directed({"Forcing file \"f.nc\", variable \"U\", level 2: values must lie within "
                                "-300 and 300"}) +
                 list_lines({{}, {"VELKAR.                        --- STOP"}})),
        std::string::npos)
        << out;
}

// A stop signal that came while a date is read ends the run at the next forcing level, its line on a
// line of its own after the level numbers so far. In a child process of its own.
TEST_F(LevelHalf, StopSignalEndsTheRunAtTheNextLevel) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the test program may run threads
    const std::string line = "Error: the run was stopped by signal SIGTERM: the files written end at their "
                             "last whole record; no end marker\n";
    EXPECT_EXIT(
        {
            signal(SIGTERM, SIG_DFL);
            catch_stop_signals();
            raise(SIGTERM);
            const StopSeen seen = run_catching_stop(st.out, [&] { run(ForcingFile{}); });
            const bool at_first_level = seen.log.find(" 3-D fields :\n" + line) != std::string::npos;
            _exit(seen.stopped && seen.status == 128 + SIGTERM && at_first_level && seen.err == line ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace velkar::test
