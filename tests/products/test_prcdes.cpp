#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "forcing/LSCvar.hpp"
#include "fortio/finite_real.hpp"
#include "fortio/fortio.hpp"
#include "products/DEShgd.hpp"
#include "products/PRCdes.hpp"
#include "products/save_products.hpp"
#include "rain_fixture.hpp"

namespace velkar {
namespace {

using test::GridCtr;
using test::InScratch;
using test::RainRun;
using test::ZebForcing;

// A rain case on the nested model's own output: 25 x 40 forcing points 25 km apart, the grid 5 km apart
// (refinement 5) centred on forcing point (13, 20).
class RainCase {
public:
    explicit RainCase(const ZebForcing& z = ZebForcing()) : z_(z) {
        test::write_zebgrd(test::zeb_grid_ctr(z_, 5.0f));
        test::write_zeb("zeb.nc", z_);
        test::write_lscfil({"zeb.nc"});
        run_.run([](State& s) { DEShgd(s); });
        EXPECT_FALSE(run_.stopped) << run_.log();
        run_.st->out.clear_captured();
    }

    // One date at record `record` of `file`, date number `n` of the run.
    void date(int n, int record, const char* file = "zeb.nc") {
        const test::StopSeen seen = try_date(n, record, file);
        ASSERT_FALSE(seen.stopped) << run_.log() << seen.err;
    }
    // The same date when it may stop the run: what the stop left.
    test::StopSeen try_date(int n, int record, const char* file = "zeb.nc") {
        State& st = *run_.st;
        st.ITEnum = n;
        st.LSCfil = file;
        st.LSCtim = record;
        return test::run_catching_stop(st.out, [&] { PRCdes(st); });
    }

    // Accumulated rain and snow of a record at forcing point (i, j), in the file's single precision.
    float total(int i, int j, int t) const { return z_.rain(i, j, t) + z_.snow(i, j, t); }

    // The DES rule of the interval between records t0 and t1.
    float interval(int i, int j, int t0, int t1) const {
        return des_of(i, j, [&](int I, int J) { return total(I, J, t1) - total(I, J, t0); });
    }
    // The DES rule of the total of record t.
    float des_total(int i, int j, int t) const {
        return des_of(i, j, [&](int I, int J) { return total(I, J, t); });
    }

    State& st() { return *run_.st; }
    std::string log() const { return run_.log(); }

private:
    float des_of(int i, int j, const std::function<float(int, int)>& f) const {
        Array2<float> d({LSCmx, LSCmy});
        for (int J = 1; J <= z_.nj; ++J)
            for (int I = 1; I <= z_.ni; ++I)
                d(I, J) = f(I, J);
        return des_rule(*run_.st, d, i, j);
    }

    InScratch here_;
    ZebForcing z_;
    RainRun run_{"ZEB", false};
};

float max_abs(const Array2<float>& a) {
    float m = 0.0f;
    for (float v : a)
        m = std::max(m, std::abs(v));
    return m;
}

TEST(PRCdes, FirstDateAtRecordOneHasNoPrecipitation) {
    RainCase c;
    c.date(1, 1);
    EXPECT_EQ(max_abs(c.st().VKRpr0), 0.0f);
    // The next date takes the interval since the first.
    c.date(2, 2);
    for (auto [i, j] : {std::pair{1, 1}, std::pair{48, 82}, std::pair{50, 90}, std::pair{96, 165}})
        EXPECT_NEAR(c.st().VKRpr0(i, j), c.interval(i, j, 1, 2), 1e-7f) << i << " " << j;
}

TEST(PRCdes, FirstDateAtRecordFiveTakesTheIntervalSinceRecordFour) {
    RainCase c;
    c.date(1, 5);
    for (auto [i, j] : {std::pair{1, 1}, std::pair{48, 82}, std::pair{50, 90}, std::pair{96, 165}}) {
        EXPECT_NEAR(c.st().VKRpr0(i, j), c.interval(i, j, 4, 5), 1e-7f) << i << " " << j;
        EXPECT_GT(c.st().VKRpr0(i, j), 0.0f);
    }
    // Later dates difference against the total of the previous date, not of the record before.
    c.date(2, 6);
    EXPECT_NEAR(c.st().VKRpr0(50, 90), c.interval(50, 90, 5, 6), 1e-7f);
}

// An accumulated amount below -1e-6 m, or one marked missing (1e20 and more), stops the run naming the
// file, the variable, the record and the point; the tiny negatives of rounding pass.
TEST(PRCdes, NegativeAndMissingAccumulationsStopNamingFileVariableRecordAndPoint) {
    struct Case {
        const char* name;
        bool snow;           // the value is the snow's, else the rain's
        int record;          // of the value, at forcing point (4, 5)
        float value;         //
        int date_at;         // the record of the first date
        std::string message; // "" : the date reads
    };
    const std::string negative = ": an accumulated amount is not negative";
    const std::string missing = ": a missing mark, but an accumulated amount must be given";
    const std::vector<Case> cases = {
        {"rain of -5", false, 3, -5.0f, 3,
         "variable \"rainHY\", record 3, point (4, 5): -5 is below -1e-06" + negative},
        {"snow of -0.001", true, 3, -0.001f, 3,
         "variable \"snowHY\", record 3, point (4, 5): -0.001 is below -1e-06" + negative},
        {"rain of the record before the first date", false, 2, -5.0f, 3,
         "variable \"rainHY\", record 2, point (4, 5): -5 is below -1e-06" + negative},
        {"rain not a number", false, 3, std::nanf(""), 3,
         "variable \"rainHY\", record 3, point (4, 5): NaN is not a finite value"},
        {"rain marked missing", false, 3, 1.0e21f, 3,
         "variable \"rainHY\", record 3, point (4, 5): 1e+21 is not below 1e+20" + missing},
        {"snow of the record before the first date at the least mark", true, 2, 1.0e20f, 3,
         "variable \"snowHY\", record 2, point (4, 5): 1e+20 is not below 1e+20" + missing},
        {"rain of -5e-7", false, 3, -5.0e-7f, 3, ""},
        {"snow of -1e-6", true, 3, -1.0e-6f, 3, ""},
    };
    for (const Case& c : cases) {
        ZebForcing z;
        const auto bad = [c](auto base) {
            return [c, base](int i, int j, int t) {
                return i == 4 && j == 5 && t == c.record ? c.value : base(i, j, t);
            };
        };
        (c.snow ? z.snow : z.rain) = bad(c.snow ? z.snow : z.rain);
        RainCase rc(z);
        const test::StopSeen seen = rc.try_date(1, c.date_at);
        EXPECT_EQ(seen.stopped, !c.message.empty()) << c.name << "\n" << seen.err;
        if (c.message.empty())
            continue;
        EXPECT_EQ(seen.status, 1) << c.name;
        EXPECT_EQ(seen.err, "Error: file \"zeb.nc\", " + c.message + "\n") << c.name;
    }
}

// A packed accumulation marked missing reads as the program's missing value, which stops the run
// rather than pass for 1e21 m of rain.
TEST(PRCdes, APackedAccumulationMarkedMissingStops) {
    ZebForcing z;
    z.rain = [](int i, int j, int t) { return i == 4 && j == 5 && t == 2 ? -32767.0f : 100.0f * t; };
    z.rain_packing = ZebForcing::Packing{1.0e-4, 0.0, -32767.0};
    RainCase c(z);
    const test::StopSeen seen = c.try_date(1, 2);
    EXPECT_EQ(seen.status, 1);
    EXPECT_EQ(seen.err,
              "Error: file \"zeb.nc\", variable \"rainHY\", record 2, point (4, 5): 1e+21 is not below "
              "1e+20: a missing mark, but an accumulated amount must be given\n");
}

// A total that falls between two dates (the model that wrote the file started again from zero) has
// restarted: the interval's precipitation is the new total, never negative, with one note per file at
// its first fall.
TEST(PRCdes, AFallOfTheAccumulationIsARestartWithOneNotePerFile) {
    ZebForcing z;
    // Restarts at records 4 and 6.
    z.rain = [](int i, int j, int t) {
        const int since = t < 4 ? t : t < 6 ? t - 3 : t - 5;
        return 1.0e-3f * static_cast<float>(since) * (1.0f + 0.1f * static_cast<float>(i)) +
               1.0e-4f * static_cast<float>(j);
    };
    z.snow = [](int, int, int) { return 0.0f; };
    RainCase c(z);
    for (int t = 1; t <= 3; ++t)
        c.date(t, t);
    EXPECT_EQ(c.log().find("Note : PRCdes"), std::string::npos);
    c.date(4, 4);
    for (auto [i, j] : {std::pair{1, 1}, std::pair{48, 82}, std::pair{96, 165}}) {
        EXPECT_NEAR(c.st().VKRpr0(i, j), c.des_total(i, j, 4), 1e-7f) << i << " " << j;
        EXPECT_GT(c.st().VKRpr0(i, j), 0.0f);
    }
    const std::string note =
        "Note : PRCdes: accumulated rainHY + snowHY in \"zeb.nc\" falls at record 4, point (1, "
        "1) (" +
        message_number(z.rain(1, 1, 3)) + " to " + message_number(z.rain(1, 1, 4)) +
        "), the first fall in this file; a fall is taken as a restart of the accumulation, and the "
        "precipitation of its interval as the new total";
    // After the line of the 2-D fields.
    EXPECT_NE(c.log().find(" - rainHY - snowHY\n" + list_directed({note}) + " 3-D fields :"),
              std::string::npos)
        << c.log();
    // The interval after a restart is the difference again.
    c.date(5, 5);
    EXPECT_NEAR(c.st().VKRpr0(48, 82), c.interval(48, 82, 4, 5), 1e-7f);
    c.date(6, 6);
    EXPECT_NEAR(c.st().VKRpr0(1, 1), c.des_total(1, 1, 6), 1e-7f);
    const auto notes = [&] {
        const std::string log = c.log();
        std::size_t n = 0;
        for (std::size_t at = log.find("Note : PRCdes"); at != std::string::npos;
             at = log.find("Note : PRCdes", at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(notes(), 1u);
    // Another file whose first record lies below the last total: a note of its own, and no rain.
    ZebForcing lower = z;
    lower.rain = [](int, int, int) { return 0.0f; };
    test::write_zeb("zeb2.nc", lower);
    c.date(7, 1, "zeb2.nc");
    EXPECT_EQ(notes(), 2u);
    EXPECT_NE(c.log().find("in \"zeb2.nc\" falls at record 1, point (1, 1)"), std::string::npos) << c.log();
    EXPECT_EQ(max_abs(c.st().VKRpr0), 0.0f);
}

// A dry total packed into two files with different factors unpacks up to a step apart: a fall within
// the larger step is rounding and no rain, one beyond it a restart.
TEST(PRCdes, AFallWithinThePackingStepOfPackedTotalsIsNoRain) {
    struct Case {
        const char* name;
        double offset2; // of the second file, whose step is 1.5e-4 m
        float rain;     // expected on the grid at the second date
        bool noted;
    };
    // The first file's dry total: 100 x 1e-4 + 0.01 = 0.02 m; the second's 100 x 1.5e-4 + offset2.
    const Case cases[] = {{"0.09 mm lower", 0.00491, 0.0f, false}, {"5 mm lower", -0.01, 0.005f, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ZebForcing z;
        z.rain = [](int, int, int) { return 100.0f; };
        z.snow = [](int, int, int) { return 0.0f; };
        z.rain_packing = ZebForcing::Packing{1.0e-4, 0.01};
        RainCase c(z);
        c.date(1, 2);
        EXPECT_EQ(max_abs(c.st().VKRpr0), 0.0f);
        z.rain_packing = ZebForcing::Packing{1.5e-4, k.offset2};
        test::write_zeb("zeb2.nc", z);
        c.date(2, 1, "zeb2.nc");
        for (auto [i, j] : {std::pair{1, 1}, std::pair{48, 82}, std::pair{96, 165}})
            EXPECT_NEAR(c.st().VKRpr0(i, j), k.rain, 1e-8f) << i << " " << j;
        EXPECT_GE(c.st().VKRpr0(1, 1), 0.0f);
        EXPECT_EQ(c.log().find("Note : PRCdes") != std::string::npos, k.noted) << c.log();
    }
}

TEST(PRCdes, AForcingFileThatNoLongerHoldsTheGridStops) {
    RainCase c;
    ZebForcing small;
    // The cells reach forcing point 22: point 83 is the first whose cell (20) lacks its east neighbour.
    small.ni = 20;
    test::write_zeb("small.nc", small);
    State& st = c.st();
    st.ITEnum = 1;
    st.LSCfil = "small.nc";
    st.LSCtim = 1;
    EXPECT_TRUE(test::run_expecting_stop(st.out, [&] { PRCdes(st); }).stopped);
    EXPECT_NE(
        c.log().find(
            " The VKR grid is outside the LSC grid.\n Please check the definition of the VKR domain.\n" +
            list_directed({83, 1, 20, 3}) + " STOP in PRCdes\n"),
        std::string::npos)
        << c.log();
}

TEST(PRCdes, SurfaceFieldsAndLevelsOnTheGrid) {
    RainCase c;
    State& st = c.st();
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            st.VKR_sh(i, j) = i < 48 ? 0.5f : 300.0f;
    c.date(1, 3);

    // Without 10-m winds the surface slot takes the lowest forcing level.
    for (auto [i, j] : {std::pair{1, 1}, std::pair{60, 100}}) {
        EXPECT_EQ(st.INT__u(i, j, INTnz), st.INT__u(i, j, 30));
        EXPECT_EQ(st.INT__v(i, j, INTnz), st.INT__v(i, j, 30));
    }
    // Low points keep the forcing's surface temperature; higher ones take the lowest level's temperature
    // brought adiabatically from the forcing's surface pressure to the interpolated one.
    EXPECT_EQ(st.VKR_st(10, 10), st.INT_st(10, 10));
    Array2<float> pt({LSCmx, LSCmy});
    const ZebForcing z;
    const float t30 = std::max(216.0f, 288.0f * std::pow(z.sigma(30), 0.19f));
    for (int J = 1; J <= z.nj; ++J)
        for (int I = 1; I <= z.ni; ++I)
            pt(I, J) = t30 * std::pow(100.0f / z.ps(I, J, 3), KAPPA);
    const float p = st.INT_sp(60, 100);
    EXPECT_NEAR(st.VKR_st(60, 100),
                des_rule(st, pt, 60, 100) * std::pow(p / 100.0f, KAPPA) - st.INT_dT(60, 100), 1e-3f);
    // The barometric correction of the surface pressure to the grid's height.
    const float t = 1.0f - LAPSE * (300.0f - st.INT_sh(60, 100)) / st.INT_st(60, 100);
    EXPECT_NEAR(st.VKR_sp(60, 100), st.INT_sp(60, 100) * std::pow(t, G_EARTH / (LAPSE * R_AIR)), 1e-4f);

    // Levels top to bottom above the surface, heights rising from it, humidity at most saturated.
    for (auto [i, j] : {std::pair{10, 10}, std::pair{60, 100}}) {
        for (int k = 1; k <= mz; ++k) {
            EXPECT_LT(st.VKR_pp(i, j, k), st.VKR_sp(i, j));
            EXPECT_TRUE(std::isfinite(st.VKR_tt(i, j, k)));
            EXPECT_LE(st.VKR_qq(i, j, k), qsat(st.VKR_tt(i, j, k), st.VKR_pp(i, j, k)));
            if (k > 1) {
                EXPECT_LT(st.VKR_pp(i, j, k - 1), st.VKR_pp(i, j, k));
                EXPECT_GT(st.VKR_zz(i, j, k - 1), st.VKR_zz(i, j, k));
            }
        }
        EXPECT_GT(st.VKR_zz(i, j, mz), st.VKR_sh(i, j));
    }
    // The schemes' axes are metres from the grid's corner.
    EXPECT_FLOAT_EQ(st.VKR_xx(1), 2500.0f);
    EXPECT_FLOAT_EQ(st.VKR_yy(3), 12500.0f);
    EXPECT_FLOAT_EQ(st.saved.get<SaveProducts>().dxL, 25000.0f);
    // The forcing's own sigma levels, as its file gives them.
    EXPECT_FLOAT_EQ(st.LSCsig(1), z.sigma(1));
    EXPECT_FLOAT_EQ(st.LSCsig(30), z.sigma(30));
    EXPECT_EQ(st.LSCsig(31), 0.0f);
}

TEST(PRCdes, WindConstantWithHeightFallsToZeroAtTheSurface) {
    ZebForcing z;
    z.u = [](int, int, int, int) { return 7.0f; };
    RainCase c(z);
    c.date(1, 1);
    State& st = c.st();
    int above = 0, below = 0;
    for (int k = 1; k <= mz; ++k) {
        const float u = st.VKR_uu(48, 82, k);
        EXPECT_GE(u, 0.0f);
        EXPECT_LE(u, 7.0f + 1e-5f);
        (std::abs(u - 7.0f) < 1e-5f ? above : below)++;
    }
    EXPECT_GT(above, 20); // levels above the lowest forcing level
    EXPECT_GT(below, 0);  // levels between it and the surface
}

TEST(PRCdes, LogsTheFieldsAndLevelsRead) {
    RainCase c;
    c.date(1, 2);
    const std::string log = c.log();
    EXPECT_NE(log.find(" Horizontal and vertical interpolations\n ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\n"
                       " Open file  : zeb.nc"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(" Time step  :            2\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" 2-D fields : sh - pstar - tairSL - tairSL - hsenSL - tairDY - uairDY - vairDY - qvDY"
                       " - tairSL - rainHY - snowHY\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(" 3-D fields : 30 29 28 27 26 25 24 23 22 21\n"
                       "              20 19 18 17 16 15 14 13 12 11 10  9  8  7  6  5  4  3  2  1\n\n"),
              std::string::npos)
        << log;
}

TEST(PRCdes, AnInvalidVerticalOrderFallsBackToLinearOnce) {
    RainCase c;
    c.st().VERint = 2;
    c.date(1, 1);
    EXPECT_EQ(c.st().VERint, 1);
    EXPECT_NE(c.log().find(" CAUTION :\n"), std::string::npos);
    c.st().out.clear_captured();
    c.date(2, 2);
    EXPECT_EQ(c.log().find("CAUTION"), std::string::npos);
}

TEST(PRCdes, SplineOrderGivesTheSameProfileShape) {
    RainCase lin;
    lin.date(1, 1);
    RainCase spl;
    spl.st().VERint = 3;
    spl.date(1, 1);
    for (int k = 1; k <= mz; ++k)
        EXPECT_NEAR(spl.st().VKR_pt(48, 82, k), lin.st().VKR_pt(48, 82, k), 2.0f) << k;
}

TEST(PRCdes, ColumnLinearInterpolation) {
    const std::array<float, 4> Z = {-3.0f, -2.0f, -1.0f, 0.0f};
    const std::array<float, 4> V = {10.0f, 20.0f, 30.0f, 0.0f};
    struct Case {
        float x, v;
    };
    for (const Case& c : {Case{-4.0f, 10.0f}, Case{-3.0f, 10.0f}, Case{-2.5f, 15.0f}, Case{-1.5f, 25.0f},
                          Case{-0.25f, 7.5f}, Case{0.5f, 0.0f}})
        EXPECT_FLOAT_EQ(des_column_linear(Z, V, 4, c.x), c.v) << c.x;
    // Two equal knots (a surface-bound lowest level) give the first one's value, not 0/0.
    const std::array<float, 3> Ze = {-2.0f, -1.0f, -1.0f};
    const std::array<float, 3> Ve = {1.0f, 2.0f, 3.0f};
    EXPECT_FLOAT_EQ(des_column_linear(Ze, Ve, 3, -1.0f), 2.0f);
    // Below both equal knots the level takes the surface value, as below any surface coordinate.
    EXPECT_FLOAT_EQ(des_column_linear(Ze, Ve, 3, -0.5f), 3.0f);
}

TEST(PRCdes, GeopotentialOfAnIsothermalColumn) {
    Array3<float> T({mx, my, mz}), p({mx, my, mz}), z({mx, my, mz});
    Array2<float> zs({mx, my}), ps({mx, my});
    T.fill(250.0f);
    zs.fill(100.0f);
    ps.fill(100.0f);
    for (int k = 1; k <= mz; ++k)
        for (int j = 1; j <= my; ++j)
            for (int i = 1; i <= mx; ++i)
                p(i, j, k) = 100.0f * static_cast<float>(k) / (mz + 1);
    GEOpot(T, zs, ps, p, z);
    for (int k : {1, 15, 30})
        EXPECT_NEAR(z(7, 9, k), 100.0f + 29.255859f * 250.0f * std::log(100.0f / p(7, 9, k)), 0.5f) << k;
}

TEST(PRCdes, RunModeTwoAcceptsOnlyCodesWithAVerticalGrid) {
    struct Case {
        const char *lsc, *vkr;
        const char* family; // nullptr: the run stops
        const char* message;
    };
    const Case cases[] = {
        {"ER5", "ZEB", "ECM", ""},
        {"EIN", "Z2D", "ECM", ""},
        {"CM6", "ZEB", "GCM", ""},
        {"JRA", "ZEB", "NCP", ""},
        {"ZEB", "ZEB", "ZEB", ""},
        {"LMD", "ZEB", "LMD", ""},
        {"LMz", "GRA", "LMz", ""},
        {"XYZ", "ZEB", nullptr, " The forcing model code XYZ has no vertical grid:\n"},
        {"ER5", "CPL", nullptr, " The nested model code CPL has no vertical grid:\n"},
    };
    for (const Case& c : cases) {
        RainRun r;
        r.st->LSCcod = c.lsc;
        r.st->VKRmod = c.vkr;
        r.run([](State& st) { check_rain_forcing(st); });
        EXPECT_EQ(r.stopped, c.family == nullptr) << c.lsc << " " << c.vkr;
        if (c.family != nullptr) {
            EXPECT_EQ(r.st->saved.get<SaveProducts>().vertical_code, c.family);
            EXPECT_EQ(r.st->LSCcod, c.lsc); // the control file's code stays for the names
        } else {
            EXPECT_EQ(r.log(), std::string(c.message) + " rain disaggregation (run mode 2) cannot use it.\n"
                                                        " STOP in PRCdes\n");
        }
    }
}

// "ER5" is not itself a vertical-grid code: its levels come from the hybrid coefficients of its family.
TEST(PRCdes, ReanalysisForcingTakesTheLevelsOfItsFamily) {
    InScratch here;
    const int ni = 25, nj = 40, nl = 40;
    std::vector<float> cst(nl), sig(nl);
    for (int k = 1; k <= nl; ++k) {
        const float s = static_cast<float>(k) / nl;
        sig[static_cast<std::size_t>(k - 1)] = s * s;
        cst[static_cast<std::size_t>(k - 1)] = 2000.0f * s * (1.0f - s); // Pa
    }
    const auto f3 = [&](float v) {
        return test::field({ni, nj, 1, 1}, [=](int, int, int, int) { return v; });
    };
    const auto f4 = [&](auto g) {
        return test::field({ni, nj, nl, 1}, [=](int i, int j, int k, int) { return g(i, j, k); });
    };
    test::NcFixture("er5.nc")
        .axis("lon", test::ramp(0.0f, 0.5f, ni), "degrees_east")
        .axis("lat", test::ramp(40.0f, 0.5f, nj), "degrees_north")
        .axis("lev", test::ramp(1.0f, 1.0f, nl), "-")
        .record_axis("time", {0.0f}, "hours")
        .var("CSTp", {"lev"}, cst)
        .units("Pa")
        .var("SIGp", {"lev"}, sig)
        .units("-")
        .var("SH", {"lon", "lat", "time"}, f3(50.0f))
        .units("m")
        .var("SP", {"lon", "lat", "time"}, f3(100000.0f))
        .units("Pa")
        .var("STL1", {"lon", "lat", "time"}, f3(285.0f))
        .units("K")
        .var("STL2", {"lon", "lat", "time"}, f3(284.0f))
        .units("K")
        .var("SWL1", {"lon", "lat", "time"}, f3(0.3f))
        .units("m3/m3")
        .var("10U", {"lon", "lat", "time"}, f3(3.0f))
        .units("m/s")
        .var("10V", {"lon", "lat", "time"}, f3(-1.0f))
        .units("m/s")
        .var("T", {"lon", "lat", "lev", "time"}, f4([](int, int, int k) { return 220.0f + 1.6f * k; }))
        .units("K")
        .var("U", {"lon", "lat", "lev", "time"}, f4([](int, int, int k) { return 20.0f - 0.3f * k; }))
        .units("m/s")
        .var("V", {"lon", "lat", "lev", "time"}, f4([](int, int, int) { return 2.0f; }))
        .units("m/s")
        .var("Q", {"lon", "lat", "lev", "time"}, f4([](int, int, int k) { return 1.0e-4f * k; }))
        .units("kg/kg")
        .write();
    GridCtr g;
    g.lon0 = 6.0f;  // forcing point 13
    g.lat0 = 49.5f; // forcing point 20
    g.dx_km = 0.5f * 111111.11f / 5.0f / 1000.0f;
    test::write_zebgrd(g);
    test::write_lscfil({"er5.nc"});
    RainRun r("ER5", true);
    const State& st = *r.st;
    r.run([](State& s) {
        check_rain_forcing(s);
        DEShgd(s);
        s.ITEnum = 1;
        s.LSCfil = "er5.nc";
        s.LSCtim = 1;
        PRCdes(s);
    });
    ASSERT_FALSE(r.stopped) << r.log();
    EXPECT_EQ(st.DESfac, 5);
    EXPECT_EQ(st.LSCnk, 40);
    for (int k = 1; k <= mz; ++k) {
        EXPECT_TRUE(std::isfinite(st.VKR_pt(48, 82, k))) << k;
        EXPECT_GT(st.VKR_pt(48, 82, k), 200.0f) << k;
    }
    for (int k = 1; k <= mz; ++k) {
        EXPECT_GE(st.VKR_uu(48, 82, k), 0.0f) << k; // between the surface's calm and the forcing's winds
        EXPECT_LE(st.VKR_uu(48, 82, k), 19.7f + 1e-4f) << k;
    }
    EXPECT_EQ(max_abs(st.VKRpr0), 0.0f);                           // no precipitation outside "ZEB" forcing
    EXPECT_EQ(max_abs(st.saved.get<SaveProducts>().VKRLPR), 0.0f); // no scheme selected
}

} // namespace
} // namespace velkar
