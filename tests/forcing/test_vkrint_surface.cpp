// The surface half of the per-date interpolation on small generated forcing files.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "forcing/LSCvar.hpp"
#include "forcing/VKRint.hpp"
#include "forcing_test.hpp"

namespace velkar::test {
namespace {

// The barometric reduction along the standard lapse rate, in double precision.
double reduced(double ps, double dz, double T) {
    return ps * std::pow(1.0 - 0.0065 * dz / T, 9.81 / (0.0065 * 287.0));
}

class SurfaceHalf : public VkrintTest {
protected:
    // Nested column at a longitude (degrees east, a multiple of 0.2).
    static int column(float lon) { return static_cast<int>(std::lround(lon / 0.2f)) + 1; }
};

TEST_F(SurfaceHalf, SurfacePressureFollowsTheBarometricFormula) {
    ForcingFile f;
    f.SH = uniform(500.0f);
    f.SP = uniform(95000.0f);
    f.STL1 = uniform(280.0f);
    st.VKR_sh.fill(1500.0f); // 1000 m above the forcing surface
    st.VKR_sh(40, 60) = 200.0f;
    run(f);

    EXPECT_EQ(st.LSCcod.str(), "ECM");
    EXPECT_EQ(st.LSCni, 25);
    EXPECT_EQ(st.LSCnj, 21);
    EXPECT_EQ(st.LSCnk, 4);
    EXPECT_FLOAT_EQ(st.INT_sp(10, 10), 95.0f);
    EXPECT_FLOAT_EQ(st.INT_sh(10, 10), 500.0f);
    EXPECT_NEAR(st.VKR_sp(10, 10), reduced(95.0, 1000.0, 280.0), 2e-5 * 95.0);
    EXPECT_NEAR(st.VKR_sp(40, 60), reduced(95.0, -300.0, 280.0), 2e-5 * 95.0);
    EXPECT_GT(st.VKR_sp(40, 60), 95.0f);
    EXPECT_NEAR(st.VKRst2(10, 10), 280.0f - 6.5f, 1e-4);

    const std::string out = log();
    EXPECT_EQ(
        out.substr(0, out.find(" Open file")),
        list_lines({{"Horizontal and vertical interpolations"}, {"~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~"}}));
    EXPECT_NE(out.find(list_directed({"Open file  : ", Text<100>("f.nc")})), std::string::npos);
    EXPECT_NE(out.find(list_directed({"Time step  : ", 1})), std::string::npos);
    EXPECT_NE(out.find(" 2-D fields : SH     - SP     - CI     - STL1   - SSTK   - STL1   \n"),
              std::string::npos);
}

TEST_F(SurfaceHalf, SurfaceTemperatureByHeightAndSurfaceType) {
    ForcingFile f;
    f.STL1 = uniform(280.0f);
    f.T = [](int, int, int k, int) { return k == 4 ? 275.0f : 250.0f; }; // lowest level 275 K
    // SST: 249 K (kept), 300 K (replaced by the skin temperature), missing east of 20 E.
    f.SSTK = [](int i, int, int, int) { return i <= 12 ? 249.0f : i <= 16 ? 300.0f : 1.0e21f; };
    st.VKR_sh(column(2.0f), 10) = 1.0f;
    st.VKR_sh(column(2.2f), 10) = 1.5f;
    st.VKRsol(column(3.0f), 10) = 1;  // water in the 249 K zone
    st.VKRsol(column(12.0f), 10) = 2; // sea ice in the replaced zone
    st.VKRsol(96, 10) = 1;            // water next to the filled zone
    st.VKRsol(column(2.4f), 10) = 3;  // land ice, 0 m
    run(f);

    EXPECT_EQ(st.VKR_st(column(2.0f), 10), 280.0f);
    const int i = column(2.2f);
    EXPECT_NEAR(st.VKR_st(i, 10), 275.0 * std::pow(st.VKR_sp(i, 10) / 100.0, 0.28586) + 5.0, 1e-3);
    EXPECT_EQ(st.VKR_st(column(2.4f), 10), 280.0f);
    // The 249 K of the SST stays the nested SST; the surface rules of the vertical step then keep the
    // water's surface temperature at 271.35 K or above.
    EXPECT_EQ(st.INT_st(column(3.0f), 10), 249.0f);
    EXPECT_EQ(st.VKRsst(column(3.0f), 10), 249.0f);
    EXPECT_EQ(st.VKR_st(column(3.0f), 10), 271.35f);
    EXPECT_EQ(st.VKR_st(column(12.0f), 10), 280.0f);
    EXPECT_EQ(st.VKRsst(column(12.0f), 10), 280.0f);
    EXPECT_GE(st.VKR_st(96, 10), 249.0f);
    EXPECT_LE(st.VKR_st(96, 10), 280.0f);
    // The level loop then replaces the lowest level's potential temperature by the one of its own
    // pressure (99 kPa), not the surface's.
    EXPECT_NEAR(st.INT_pt(5, 5, 4), 275.0 * std::pow(100.0 / 99.0, 0.28586), 1e-3);
    EXPECT_EQ(st.INT_dT(5, 5), -5.0f);
}

TEST_F(SurfaceHalf, SeaIceIsClampedOnWaterAndZeroOnLand) {
    ForcingFile f;
    // 1.001, the largest fraction accepted, overshoots 1 as interpolated values can.
    f.CI = [](int i, int, int, int) { return i <= 12 ? 0.3f : i <= 16 ? 1.001f : 1.0e21f; };
    for (int i = 1; i <= mx; ++i)
        st.VKRsol(i, 20) = 1;
    st.VKRsol(column(3.0f), 21) = 4;
    run(f);
    EXPECT_FLOAT_EQ(st.VKRsic(column(3.0f), 20), 0.3f);
    EXPECT_EQ(st.VKRsic(column(3.0f), 21), 0.0f);
    EXPECT_EQ(st.VKRsic(column(12.0f), 20), 1.0f);
    for (int i = 1; i <= mx; ++i) {
        EXPECT_GE(st.VKRsic(i, 20), 0.0f) << i;
        EXPECT_LE(st.VKRsic(i, 20), 1.0f) << i;
    }
}

// Sea ice and SST pass from 1e20 up as missing marks; between the field's own bound and the marks a
// value stops the run with the range report and a line naming the file, the variable and what it may
// hold; a sea ice above its bound (in percent) with a line telling so, one that is not a number or is
// negative without it.
TEST_F(SurfaceHalf, SeaFieldsBetweenTheirBoundAndTheMissingMarksStop) {
    struct Case {
        const char* name;
        bool sea_ice; // else the SST
        float value;  // at forcing point (3, 2)
        bool stops;
    };
    const std::vector<Case> cases = {
        {"SST of 400 K", false, 400.0f, true},
        {"SST of 5e19 K", false, 5.0e19f, true},
        {"SST of 370 K", false, 370.0f, false},
        {"SST marked 1e20", false, 1.0e20f, false},
        {"sea ice of 45 %", true, 45.0f, true},
        {"sea ice of 1.002", true, 1.002f, true},
        {"sea ice of 1.001", true, 1.001f, false},
        {"sea ice marked 1e20", true, 1.0e20f, false},
        {"sea ice NaN", true, std::numeric_limits<float>::quiet_NaN(), true},
        {"sea ice of -0.5", true, -0.5f, true},
    };
    for (const Case& c : cases) {
        ForcingFile f;
        const FieldFn field = [&c](int i, int j, int, int) {
            return i == 3 && j == 2 ? c.value : c.sea_ice ? 0.2f : 285.0f;
        };
        (c.sea_ice ? f.CI : f.SSTK) = field;
        f.write(dir.file("f.nc"));
        const StopSeen seen = run_catching_stop(st.out, [&] { VKRint(st); });
        st.out.clear_captured();
        EXPECT_EQ(seen.stopped, c.stops) << c.name << "\n" << seen.log;
        if (!c.stops)
            continue;
        EXPECT_EQ(seen.status, 1) << c.name;
        std::string tail =
            range_report(c.sea_ice ? "CI" : "SSTK", 3, 2) + list_directed({"value        =", c.value});
        tail += list_directed({c.sea_ice ? "Forcing file \"f.nc\", variable \"CI\": values must lie within 0 "
                                           "and 1.001, or be a missing mark from 1e+20 to 1e+21"
                                         : "Forcing file \"f.nc\", variable \"SSTK\": values must lie within "
                                           "100 and 370, or be a missing mark from 1e+20 to 1e+21"});
        if (c.sea_ice && c.value > 1.001f)
            tail += list_directed({"The field must be a fraction (0 to 1), not percent."});
        tail += list_lines({{}, {"VELKAR.                        --- STOP"}, {}});
        ASSERT_GE(seen.log.size(), tail.size()) << c.name;
        EXPECT_EQ(seen.log.substr(seen.log.size() - tail.size()), tail) << c.name;
    }
}

// A missing mark that the fill does not reach (all but the two westmost forcing columns marked, 1e20 as
// climate models mark land) takes the surface temperature, for sea ice 0: neither stays a value.
TEST_F(SurfaceHalf, MarksTheFillDoesNotReachAreNoValues) {
    ForcingFile f;
    f.STL1 = uniform(280.0f);
    f.SSTK = [](int i, int, int, int) { return i <= 2 ? 285.0f : 1.0e20f; };
    f.CI = [](int i, int, int, int) { return i <= 2 ? 0.0f : 1.0e20f; };
    st.VKRsol.fill(1);
    run(f);
    EXPECT_EQ(st.LSCsst(9, 10), 280.0f);
    EXPECT_EQ(st.LSCsic(9, 10), 0.0f);
    EXPECT_EQ(st.VKRsst(1, 10), 280.0f);
    EXPECT_EQ(st.VKRsic(1, 10), 0.0f);
}

TEST_F(SurfaceHalf, ImposedForcingTopographyKeepsThePressure) {
    ForcingFile f;
    f.SH = [](int i, int j, int, int) { return 100.0f * static_cast<float>(i + j); };
    f.SP = [](int i, int, int, int) { return 90000.0f + 100.0f * static_cast<float>(i); };
    st.TOPcr2 = true;
    st.TOPcr3 = true;
    run(f);
    for (int j = 1; j <= my; j += 41) {
        for (int i = 1; i <= mx; i += 19) {
            EXPECT_EQ(st.VKR_sh(i, j), st.INT_sh(i, j));
            EXPECT_EQ(st.VKR_sp(i, j), st.INT_sp(i, j));
            EXPECT_EQ(st.VKRst2(i, j), st.INTst2(i, j));
        }
    }
}

TEST_F(SurfaceHalf, RegularOutputGridImposesTheForcingTopography) {
    st.VKRmod = "GRA";
    // Its 12 pressure levels then stop the run at the vertical step.
    const std::string out = stop_log([&] { run(ForcingFile{}); });
    EXPECT_TRUE(st.TOPcr3);
    EXPECT_NE(out.find(list_directed({"Output for GRADS : imposed LSC topography"})), std::string::npos);
    EXPECT_NE(out.find(list_directed({"--> STOP in GRAvgd"})), std::string::npos);
}

TEST_F(SurfaceHalf, NarrowWindowKeepsItsPointsInPlace) {
    ForcingFile f;
    f.SH = [](int i, int j, int, int) { return static_cast<float>(10 * i + j); };
    run(f);
    EXPECT_EQ(st.LSC_sh(7, 3), 73.0f);
    EXPECT_EQ(st.LSC_sh(25, 21), 271.0f);
    EXPECT_EQ(st.LSC_sh(26, 1), 0.0f); // beyond the window: untouched
    EXPECT_EQ(st.LSC__x(7, 3), -5.0f);
    EXPECT_EQ(st.LSC__y(7, 3), 65.0f);
    EXPECT_NEAR(st.INT_sh(1, 1), 10.0f * 9.0f + 17.0f, 1e-3); // 0 E, 30 N: forcing point (9, 17)
}

TEST_F(SurfaceHalf, WindowBeyondTheForcingArraysStops) {
    ForcingFile f;
    f.ni = LSCmx + 1;
    f.lon0 = -150.0f;
    f.dlon = 0.25f;
    f.nj = 3;
    f.nk = 1;
    f.CSTp = {0.0f};
    f.SIGp = {1.0f};
    const std::string out = stop_log([&] { run(f); });
    // The texts keep their blanks next to the file's and the variable's names.
    EXPECT_NE(out.find(" Forcing file f.nc\n"), std::string::npos) << out;
    EXPECT_NE(out.find(list_directed({"holds", 1201, "x", 3, "points and", 1, "levels (variable T);"})),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(list_directed({"--- STOP in VKRint ---"})), std::string::npos);
}

TEST_F(SurfaceHalf, LowestLevelOutOfRangeStops) {
    ForcingFile f;
    f.T = [](int i, int j, int k, int) { return i == 3 && j == 2 && k == 4 ? 400.0f : 270.0f; };
    const std::string out = stop_log([&] { run(f); });
    EXPECT_NE(
        out.find(range_report("T", 3, 2) + list_directed({"value        =", 400.0f}) +
                 list_directed({"Forcing file \"f.nc\", variable \"T\", level 4: values must lie within "
                                "100 and 370"})),
        std::string::npos)
        << out;
}

// The nested model's own output as forcing: curvilinear coordinates, surface pressure in kPa, one
// temperature for the three surface fields, and its land mask "isol".
TEST_F(SurfaceHalf, NestedModelForcingFillsSeaFieldsOverItsLand) {
    const auto is_land = [](int i) { return i <= 13; }; // west of 10 E
    ZebForcingFile f;
    f.sic = [&](int i, int, int, int) { return is_land(i) ? 0.0f : 0.7f; };
    f.isol = [&](int i, int, int, int) { return is_land(i) ? 4.0f : 1.0f; };
    f.tair = [&](int i, int, int, int) { return is_land(i) ? 250.0f : 275.0f; };
    f.write(dir.file("f.nc"));
    st.LSCcod = "ZEB";
    st.LSCreg = false;
    st.VKRsol.fill(1);
    VKRint(st);

    EXPECT_EQ(st.LSCnk, ZebForcingFile::nk);
    EXPECT_EQ(st.LSC__x(1, 1), -20.0f); // folded from 340
    EXPECT_EQ(st.LSC__x(25, 1), 40.0f);
    EXPECT_EQ(st.LSCmsk(1, 1), 1.0f);
    EXPECT_EQ(st.LSCmsk(25, 1), 0.0f);
    EXPECT_FLOAT_EQ(st.INT_sp(10, 10), 95.0f);
    const int i = column(2.0f); // water on the nested grid, land of the forcing
    EXPECT_FLOAT_EQ(st.VKRsst(i, 60), 275.0f);
    EXPECT_FLOAT_EQ(st.VKRsic(i, 60), 0.7f);
}

// A surface type that is not finite is neither the forcing's water nor its land.
TEST_F(SurfaceHalf, NestedModelForcingSurfaceTypeMustBeFinite) {
    struct Case {
        float isol;
        std::string err;
    };
    for (const Case& c :
         {Case{NAN, "NaN is not a finite value"}, Case{-INFINITY, "-Infinity is not a finite value"}}) {
        SCOPED_TRACE(c.err);
        ZebForcingFile f;
        f.isol = [&](int i, int j, int, int) { return i == 7 && j == 3 ? c.isol : 1.0f; };
        f.write(dir.file("f.nc"));
        st.LSCcod = "ZEB";
        st.LSCreg = false;
        const StopSeen seen = run_expecting_stop(st.out, [&] { VKRint(st); });
        st.out.clear_captured();
        EXPECT_EQ(seen.status, STOP_FATAL);
        EXPECT_EQ(seen.err, "Error: file \"f.nc\", variable \"isol\", point (7, 3): " + c.err + "\n");
    }
}

// Within the NCEP family only "GFS" names its fields differently ("SST" for the three surface
// temperatures). The names come from the control file's code at every call, although the first call
// turns LSCcod into the family code; a code set again by the control file takes over.
TEST_F(SurfaceHalf, GfsNamesHoldAtEveryCall) {
    ForcingFile f = ForcingFile::ncep({100.0f, 500.0f, 850.0f, 1000.0f});
    f.skin = "SST";
    f.sst = "SSTX"; // read by no member of the family
    f.STL1 = uniform(281.0f);
    f.SSTK = uniform(1.0e21f);
    f.write(dir.file("f.nc"));
    st.LSCcod = "GFS";
    for (int call = 1; call <= 2; ++call) {
        VKRint(st);
        EXPECT_EQ(st.LSCcod.str(), "NCP") << call;
        EXPECT_EQ(st.saved.get<SaveForcing>().names.NAMSST.str(), "SST    ") << call;
        EXPECT_FLOAT_EQ(st.VKRst2(10, 10), 281.0f) << call;
        EXPECT_NE(log().find("- SST    - SST    - SST    \n"), std::string::npos) << call;
    }
    // A non-GFS member of the family set by the control file reads the family's names again.
    st.LSCcod = "JRA";
    EXPECT_NE(stop_log([&] { VKRint(st); }).find("SST1"), std::string::npos);
    EXPECT_EQ(st.saved.get<SaveForcing>().names.NAMST1.str(), "SST1   ");
}

} // namespace
} // namespace velkar::test
