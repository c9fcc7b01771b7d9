// One bad value in a forcing file's coordinates stops the per-date interpolation naming the file and
// the variable: 1-D axes (finite, strictly monotonic, in range), the 2-D coordinates of a curvilinear
// grid, the pressure levels and the level pressures that the hybrid coefficients give.

#include <netcdf.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "forcing/VERgrd.hpp"
#include "forcing/VKRint.hpp"
#include "forcing/forcing_axes.hpp"
#include "forcing_test.hpp"
#include "interp/INTmsk.hpp"
#include "netcdf/ZNread.hpp"

namespace velkar::test {
namespace {

constexpr float AXIS_NAN = std::numeric_limits<float>::quiet_NaN();
constexpr float AXIS_INF = std::numeric_limits<float>::infinity();

// Overwrites value n (from 1) of a 1-D variable of an existing file.
void spoil_value(const std::string& path, const std::string& var, std::size_t n, float v) {
    int id = -1, varid = -1;
    ASSERT_EQ(nc_open(path.c_str(), NC_WRITE, &id), NC_NOERR);
    ASSERT_EQ(nc_inq_varid(id, var.c_str(), &varid), NC_NOERR);
    const std::size_t index[1] = {n - 1};
    ASSERT_EQ(nc_put_var1_float(id, varid, index, &v), NC_NOERR);
    ASSERT_EQ(nc_close(id), NC_NOERR);
}

std::string error_line(const std::string& what) {
    return "Error: forcing file \"f.nc\", " + what + "\n";
}

// The line of a value check's stop on standard error.
std::string field_error_line(const std::string& what) {
    return "Error: file \"f.nc\", " + what + "\n";
}

struct AxisFault {
    const char* what;
    const char* var;
    std::size_t n;
    float value;
    std::string message; // after the file's name
};

class AxisFaults : public VkrintTest, public ::testing::WithParamInterface<AxisFault> {};

// The default file: longitudes -20 .. 40 by 2.5, latitudes 70 .. 20 by -2.5 (north to south).
TEST_P(AxisFaults, StopNamingFileAndVariable) {
    const AxisFault c = GetParam();
    ForcingFile().write(dir.file("f.nc"));
    spoil_value(dir.file("f.nc"), c.var, c.n, c.value);
    const std::string out = stop_log([&] { VKRint(st); });
    EXPECT_NE(out.find(error_line(c.message)), std::string::npos) << out;
    EXPECT_EQ(out.find("2-D fields"), std::string::npos); // before any field is interpolated
}

INSTANTIATE_TEST_SUITE_P(
    Values, AxisFaults,
    ::testing::Values(
        AxisFault{"lon_nan", "lon", 5, AXIS_NAN, "variable \"lon\": value 5 is NaN; an axis must be finite"},
        AxisFault{"lat_infinite", "lat", 21, -AXIS_INF,
                  "variable \"lat\": value 21 is -Infinity; an axis must be finite"},
        AxisFault{"lon_repeated", "lon", 5, -12.5f,
                  "variable \"lon\": values 4 and 5 (-12.5 and -12.5) are not strictly monotonic"},
        AxisFault{"lat_turning", "lat", 2, 71.0f,
                  "variable \"lat\": values 2 and 3 (71 and 65) are not strictly monotonic"},
        AxisFault{"lat_beyond_pole", "lat", 1, 95.0f,
                  "variable \"lat\": value 1 (95) lies outside -90 to 90"},
        AxisFault{"lon_beyond_a_turn", "lon", 25, 400.0f,
                  "variable \"lon\": value 25 (400) lies outside -360 to 360"}),
    [](const ::testing::TestParamInfo<AxisFault>& i) { return std::string(i.param.what); });

class CoordinateChecks : public VkrintTest {};

TEST_F(CoordinateChecks, GoodAxesPass) {
    ForcingFile f;
    f.lat0 = 20.0f; // south to north this time
    f.dlat = 2.5f;
    const StopSeen seen = run_catching_stop(st.out, [&] { run(f); });
    EXPECT_FALSE(seen.stopped) << seen.log;
    EXPECT_EQ(st.LSC1Dy(21), 70.0f);
}

// A global file stored from 0 to 357.5 E: monotonic as stored, but not once the longitudes above 180
// are taken less 360. The run stops before any field is interpolated, telling how to rotate the file.
TEST_F(CoordinateChecks, LongitudesCrossing180Stop) {
    ForcingFile f;
    f.ni = 144;
    f.lon0 = 0.0f;
    const std::string out = stop_log([&] { run(f); });
    EXPECT_NE(
        out.find(error_line("variable \"lon\": the longitudes (0 to 357.5) cross 180 degrees; they must "
                            "increase within -180..180: rotate the file, for example with cdo "
                            "sellonlatbox,-180,180,-90,90 in.nc out.nc")),
        std::string::npos)
        << out;
    EXPECT_EQ(out.find("Output domain"), std::string::npos);
}

// Axes that stay monotonic once their longitudes above 180 are taken less 360 pass: wholly below or
// wholly above 180, either way, or running from -180 to 180 (180 itself stays).
TEST_F(CoordinateChecks, LongitudesOnOneSideOf180Pass) {
    const std::vector<std::vector<float>> axes = {
        {0, 30, 60, 90}, {200, 250, 300}, {300, 250, 200}, {-180, -90, 0, 90, 180}, {90, 135, 180}};
    for (const std::vector<float>& a : axes) {
        st.LSCni = static_cast<int>(a.size());
        for (std::size_t k = 0; k < a.size(); ++k)
            st.LSC1Dx(static_cast<int>(k) + 1) = a[k];
        const StopSeen seen = run_catching_stop(st.out, [&] { check_forcing_half_turn(st, -1, "SH"); });
        EXPECT_FALSE(seen.stopped) << a.front() << " .. " << a.back() << ": " << seen.log;
    }
}

TEST_F(CoordinateChecks, CurvilinearLatitudeBeyondThePoleStops) {
    ZebForcingFile f;
    f.lat = [](int i, int j) { return i == 3 && j == 4 ? 95.0f : 20.0f + 2.5f * static_cast<float>(j - 1); };
    f.write(dir.file("f.nc"));
    st.LSCcod = "ZEB";
    st.LSCreg = false;
    EXPECT_EQ(stop_error([&] { VKRint(st); }),
              field_error_line("variable \"lat\", point (3, 4): 95 lies outside -90 to 90"));
}

TEST_F(CoordinateChecks, HybridLevelsThatDoNotIncreaseDownwardStop) {
    ForcingFile f; // CSTp 1000, 5000, 2000, 0 Pa; SIGp 0, 0.3, 0.75, 0.99: 1, 35, 77, 99 kPa at 100 kPa
    f.SIGp[2] = 0.2f;
    EXPECT_EQ(stop_error([&] { run(f); }),
              field_error_line("variables \"CSTp\" and \"SIGp\": values 2 and 3 (35 and 22) are not strictly "
                               "increasing (the level pressures in kPa at a surface pressure of 100 kPa, top "
                               "first)"));
}

TEST_F(CoordinateChecks, HybridCoefficientNotANumberStops) {
    ForcingFile f;
    f.CSTp[1] = AXIS_NAN;
    EXPECT_EQ(stop_error([&] { run(f); }),
              field_error_line("variables \"CSTp\" and \"SIGp\": value 2 is NaN; an axis must be finite (the "
                               "level pressures in kPa at a surface pressure of 100 kPa, top first)"));
}

TEST_F(CoordinateChecks, PressureLevelOutOfOrderStops) {
    ForcingFile f = ForcingFile::ncep({10, 500, 400, 850, 1000});
    st.LSCcod = "NCP";
    EXPECT_EQ(stop_error([&] { run(f); }),
              field_error_line("variable \"level\": values 2 and 3 (500 and 400) are not strictly increasing "
                               "(the level pressures in hPa, top first)"));
}

// The surface-bound family replaces its lowest level by the surface pressure: the file's value there
// is not used, and not judged; the other pressure-level family uses it.
class LevelVariable : public ForcingTest {
protected:
    // The level pressures that VERgrd gives for the file's nlev levels over a surface of ps kPa.
    std::vector<float> column(std::string_view code, const std::string& file, int nlev = 5,
                              float ps = 98.0f) {
        Text<100> title;
        int id = -1;
        ZNropen(st, file, id, title);
        NcFile owner(id);
        const auto n = static_cast<std::size_t>(nlev + 1);
        std::vector<float> p(n), x(n), sig(n), w1(n), w2(n), w3(n);
        VERgrd(st, code, "   ", id, 0, nlev, ps, 0.0f, 0.0f, p, x, sig, w1, w2, w3);
        return p;
    }
};

TEST_F(LevelVariable, LowestLevelJudgedOnlyWhereItIsUsed) {
    NcFixture(dir.file("p.nc")).axis("level", {10, 500, 850, 1000, 1000}, "hPa").write();
    EXPECT_EQ(column("NCP", dir.file("p.nc"))[3], 100.0f);
    st.VERnew[0] = true;
    const std::string err = stop_error([&] { column("ECP", dir.file("p.nc")); });
    EXPECT_NE(err.find("\", variable \"level\": values 4 and 5 (1000 and 1000) are not strictly increasing "
                       "(the level pressures in hPa, top first)\n"),
              std::string::npos)
        << err;
}

TEST_F(LevelVariable, LmdPressuresThatDecreaseStop) {
    NcFixture(dir.file("l.nc"))
        .axis("x", {1.0f, 2.0f})
        .axis("y", {1.0f})
        .axis("lev", {0.1f, 0.5f, 0.9f})
        .record_axis("time_counter", {0.0f})
        .var("pres_nivs", {"lev"}, {1.0f, 2.0f, 3.0f})
        .var("pres", {"x", "y", "lev", "time_counter"}, {10000, 10000, 90000, 90000, 50000, 50000})
        .write();
    const std::string err = stop_error([&] { column("LMD", dir.file("l.nc"), 3, 95.0f); });
    EXPECT_NE(err.find("\", variable \"pres\": values 2 and 3 (90000 and 50000) are not strictly increasing "
                       "(the level pressures in Pa, top first)\n"),
              std::string::npos)
        << err;
}

// Pressure levels that cannot be in hPa stop at their read: "units" other than hPa's names (the whole
// text, case aside), or a largest level outside 100 to 1100 (for NCP the lowest, which the surface
// pressure replaces, left out).
struct LevelCase {
    const char* what;
    const char* code;
    std::vector<float> level;
    const char* units;   // nullptr: no units attribute
    std::string message; // after the variable's name; empty: the levels pass
};

class PressureLevelForms : public LevelVariable, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(PressureLevelForms, StopOrPass) {
    const LevelCase& c = GetParam();
    NcFixture nc(dir.file("p.nc"));
    nc.axis("level", c.level);
    if (c.units != nullptr)
        nc.text("units", c.units);
    nc.write();
    if (c.message.empty()) {
        const StopSeen seen = run_catching_stop(st.out, [&] { column(c.code, dir.file("p.nc")); });
        EXPECT_FALSE(seen.stopped) << seen.log;
        return;
    }
    const std::string out = stop_log([&] { column(c.code, dir.file("p.nc")); });
    EXPECT_EQ(out,
              "Error: forcing file \"" + dir.file("p.nc") + "\", variable \"level\": " + c.message + "\n");
}

const std::string NOT_HPA =
    "\": the pressure levels must be in hPa (units hPa, hectopascal(s), mbar, mb or millibar(s))";
const std::string REACH = ", outside 100 to 1100: the levels must be in hPa and reach the lower troposphere";
const std::vector<float> PA_LEVELS = {10000, 50000, 85000, 92500, 100000};
const std::vector<float> TWICE_DIVIDED = {0.1f, 5.0f, 8.5f, 9.25f, 10.0f};
const std::vector<float> HPA_LEVELS = {100, 500, 850, 925, 1000};

INSTANTIATE_TEST_SUITE_P(
    Cases, PressureLevelForms,
    ::testing::Values(
        LevelCase{"pa", "ECP", PA_LEVELS, "Pa", "units \"Pa" + NOT_HPA},
        LevelCase{"pa_ncep", "NCP", PA_LEVELS, "Pa", "units \"Pa" + NOT_HPA},
        LevelCase{"kpa", "ECP", HPA_LEVELS, "kPa", "units \"kPa" + NOT_HPA},
        LevelCase{"hpa_and_more", "ECP", HPA_LEVELS, "hPa since", "units \"hPa since" + NOT_HPA},
        LevelCase{"pa_without_units", "ECP", PA_LEVELS, nullptr,
                  "the largest level is 100000 (level 5)" + REACH},
        LevelCase{"divided_twice", "ECP", TWICE_DIVIDED, "hPa", "the largest level is 10 (level 5)" + REACH},
        LevelCase{
            "divided_twice_ncep", "NCP", TWICE_DIVIDED, "hPa",
            "the largest level above the lowest (which the surface pressure replaces) is 9.25 (level 4)" +
                REACH},
        LevelCase{"ncep_lowest_not_judged",
                  "NCP",
                  {10, 20, 50, 70, 1500},
                  "mb",
                  "the largest level above the lowest (which the surface pressure replaces) is 70 (level 4)" +
                      REACH},
        LevelCase{"beyond_1100",
                  "ECP",
                  {100, 500, 850, 1000, 1100.5f},
                  "hPa",
                  "the largest level is 1100.5 (level 5)" + REACH},
        LevelCase{"hpa", "ECP", HPA_LEVELS, "hPa", ""}, LevelCase{"upper_case", "ECP", HPA_LEVELS, "HPA", ""},
        LevelCase{"blanks_around", "ECP", HPA_LEVELS, " mb ", ""},
        LevelCase{"hectopascals", "ECP", HPA_LEVELS, "hectopascals", ""},
        LevelCase{"hectopascal", "ECP", HPA_LEVELS, "Hectopascal", ""},
        LevelCase{"millibar", "NCP", HPA_LEVELS, "millibar", ""},
        LevelCase{"millibars", "NCP", HPA_LEVELS, "Millibars", ""},
        LevelCase{"mbar", "ECP", HPA_LEVELS, "mbar", ""},
        LevelCase{"no_units", "ECP", HPA_LEVELS, nullptr, ""},
        LevelCase{"upper_column_of_100", "ECP", {10, 20, 50, 70, 100}, "hPa", ""},
        LevelCase{"ncep_lowest_replaced", "NCP", {10, 20, 50, 100, 1500}, "hPa", ""},
        LevelCase{"up_to_1100", "ECP", {100, 500, 850, 1000, 1100}, "hPa", ""}),
    [](const ::testing::TestParamInfo<LevelCase>& i) { return std::string(i.param.what); });

// Hybrid coefficients that cannot give level pressures: "SIGp" outside 0..1 (NaN included), "CSTp"
// below 0, either of another length than the forcing temperature's 4 levels, or a "CSTp" that is a
// fraction of the reference pressure (largest value below 1 Pa, yet not 0 within rounding). A value
// beyond a bound within rounding (SIGp 1e-6, CSTp 0.01 Pa) is the bound: the level pressures at 100 kPa
// show which value was taken.
struct HybridCase {
    const char* what;
    std::vector<float> CSTp, SIGp; // Pa; dimensionless
    std::string message;           // after the file's name; empty: the coefficients pass
    std::vector<float> taken_CSTp = {},
                       taken_SIGp = {}; // passing: the coefficients taken, when not those given
};

class HybridCoefficientForms : public LevelVariable, public ::testing::WithParamInterface<HybridCase> {};

TEST_P(HybridCoefficientForms, StopOrPass) {
    const HybridCase& c = GetParam();
    NcFixture(dir.file("h.nc"))
        .dim("nc", static_cast<int>(c.CSTp.size()))
        .dim("ns", static_cast<int>(c.SIGp.size()))
        .var("CSTp", {"nc"}, c.CSTp)
        .units("Pa")
        .var("SIGp", {"ns"}, c.SIGp)
        .write();
    const auto levels = [&] { column("ECM", dir.file("h.nc"), 4, 100.0f); };
    if (c.message.empty()) {
        std::vector<float> p;
        const StopSeen seen =
            run_catching_stop(st.out, [&] { p = column("ECM", dir.file("h.nc"), 4, 100.0f); });
        ASSERT_FALSE(seen.stopped) << seen.log;
        const std::vector<float>& a = c.taken_CSTp.empty() ? c.CSTp : c.taken_CSTp;
        const std::vector<float>& b = c.taken_SIGp.empty() ? c.SIGp : c.taken_SIGp;
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ(p[k], b[k] * 100.0f + a[k] * 0.001f) << "level " << k + 1;
        return;
    }
    const std::string out = stop_log(levels);
    EXPECT_EQ(out, "Error: forcing file \"" + dir.file("h.nc") + "\", " + c.message + "\n");
}

const std::vector<float> CSTP_4 = {1000, 5000, 2000, 0};
const std::string PER_LEVEL = " levels of the forcing temperature: it must give one value per level";
const std::string NOT_PA = ", below 1 Pa: CSTp must be in Pa; a dimensionless coefficient (hyam, a) must be "
                           "multiplied by the reference pressure the file gives, often P0 or p0 (100000 Pa)";

INSTANTIATE_TEST_SUITE_P(
    Cases, HybridCoefficientForms,
    ::testing::Values(
        HybridCase{"sigma_above_one",
                   CSTP_4,
                   {0, 0.3f, 0.75f, 1.5f},
                   "variable \"SIGp\": level 4 holds 1.5; SIGp must lie within 0 and 1"},
        HybridCase{"sigma_negative",
                   CSTP_4,
                   {-0.1f, 0.3f, 0.75f, 0.99f},
                   "variable \"SIGp\": level 1 holds -0.1; SIGp must lie within 0 and 1"},
        HybridCase{"sigma_nan",
                   CSTP_4,
                   {0, AXIS_NAN, 0.75f, 0.99f},
                   "variable \"SIGp\": level 2 holds NaN; SIGp must lie within 0 and 1"},
        HybridCase{"constant_negative",
                   {-500, 5000, 2000, 0},
                   {0, 0.3f, 0.75f, 0.99f},
                   "variable \"CSTp\": level 1 holds -500 Pa; CSTp must not be below 0"},
        HybridCase{"sigma_one_too_many",
                   CSTP_4,
                   {0, 0.3f, 0.75f, 0.99f, 1.0f},
                   "variable \"SIGp\": 5 values for the 4" + PER_LEVEL},
        HybridCase{"constant_one_short",
                   {1000, 5000, 2000},
                   {0, 0.3f, 0.75f, 0.99f},
                   "variable \"CSTp\": 3 values for the 4" + PER_LEVEL},
        HybridCase{"bounds_included", {0, 5000, 2000, 0}, {0, 0.3f, 0.75f, 1.0f}, ""},
        HybridCase{"sigma_rounding_below_zero",
                   CSTP_4,
                   {-1.0e-6f, 0.3f, 0.75f, 0.99f},
                   "",
                   {},
                   {0, 0.3f, 0.75f, 0.99f}},
        HybridCase{"sigma_rounding_above_one",
                   {1000, 5000, 2000, 0},
                   {0, 0.3f, 0.75f, 1.0000009f},
                   "",
                   {},
                   {0, 0.3f, 0.75f, 1.0f}},
        HybridCase{"sigma_beyond_rounding",
                   CSTP_4,
                   {-2.0e-6f, 0.3f, 0.75f, 0.99f},
                   "variable \"SIGp\": level 1 holds -2e-06; SIGp must lie within 0 and 1"},
        HybridCase{
            "constant_rounding_below_zero", {1000, 5000, 2000, -0.01f}, {0, 0.3f, 0.75f, 0.99f}, "", CSTP_4},
        HybridCase{"constant_beyond_rounding",
                   {1000, 5000, 2000, -0.02f},
                   {0, 0.3f, 0.75f, 0.99f},
                   "variable \"CSTp\": level 4 holds -0.02 Pa; CSTp must not be below 0"},
        HybridCase{"constant_a_fraction_of_p0",
                   {0.01f, 0.05f, 0.02f, 0},
                   {0, 0.3f, 0.75f, 0.99f},
                   "variable \"CSTp\": the largest value is 0.05 (level 2)" + NOT_PA},
        HybridCase{"constant_times_p0", {1000, 5000, 2000, 0}, {0, 0.3f, 0.75f, 0.99f}, ""},
        HybridCase{"pure_sigma", {0, 0, 0, 0}, {0.1f, 0.3f, 0.75f, 0.99f}, ""},
        HybridCase{"pure_sigma_within_rounding", {0.005f, 0, 0, 0}, {0.1f, 0.3f, 0.75f, 0.99f}, ""},
        HybridCase{"constant_of_rounding_a_fraction",
                   {0.01f, 0, 0, 0},
                   {0.1f, 0.3f, 0.75f, 0.99f},
                   "variable \"CSTp\": the largest value is 0.01 (level 1)" + NOT_PA}),
    [](const ::testing::TestParamInfo<HybridCase>& i) { return std::string(i.param.what); });

// A packed coefficient is off by up to half its packing step, beyond 1e-6: with a step of 3.1e-5 a
// top SIGp unpacking to -1.5e-5 is 0 (the top level then lies at its CSTp), one of -1.6e-5 stops.
struct PackedSigmaCase {
    float top; // the unpacked value at the top, add_offset over a stored 0
    bool stops;
};

class PackedHybridCoefficients : public LevelVariable,
                                 public ::testing::WithParamInterface<PackedSigmaCase> {};

TEST_P(PackedHybridCoefficients, TakeHalfAStepAsRounding) {
    const PackedSigmaCase& c = GetParam();
    const float scale = 3.1e-5f;
    NcFixture(dir.file("h.nc"))
        .dim("lev", 4)
        .var("CSTp", {"lev"}, CSTP_4)
        .units("Pa")
        .var("SIGp", {"lev"}, {0, 9677, 24194, 31935}, NC_SHORT)
        .packed(scale, c.top)
        .write();
    if (c.stops) {
        const std::string out = stop_log([&] { column("ECM", dir.file("h.nc"), 4, 100.0f); });
        EXPECT_NE(out.find("variable \"SIGp\": level 1 holds -1.6e-05; SIGp must lie within 0 and 1"),
                  std::string::npos)
            << out;
        return;
    }
    const std::vector<float> p = column("ECM", dir.file("h.nc"), 4, 100.0f);
    EXPECT_EQ(p[0], 1.0f);
    EXPECT_FLOAT_EQ(p[1], static_cast<float>(9677.0 * scale + c.top) * 100.0f + 5.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, PackedHybridCoefficients,
                         ::testing::Values(PackedSigmaCase{-1.5e-5f, false},
                                           PackedSigmaCase{-1.6e-5f, true}));

// A level error found in the level loop stands on its own line, not after the loop's progress numbers.
TEST_F(CoordinateChecks, LevelErrorAfterTheProgressLineHasItsOwnLine) {
    ForcingFile f = ForcingFile::ncep({10, 20, 50, 70, 100});
    for (float& v : f.level_hPa)
        v *= 100.0f; // Pa, under units "hPa"
    st.LSCcod = "NCP";
    const std::string out = stop_log([&] { run(f); });
    EXPECT_NE(
        out.find(" 3-D fields :  5\nError: forcing file \"f.nc\", variable \"level\": the largest level "
                 "above the lowest"),
        std::string::npos)
        << out;
}

// The margin is the reach of the missing-value fill from a window's edge. A wide window's two valid
// columns fill its next six; a window cut just past them holds missing values alone, and nothing is
// filled. Its outermost FORCING_MARGIN_STEPS points differ, the next ones are those of the wide window.
TEST(ForcingMargin, IsTheReachOfTheFillFromTheWindowsEdge) {
    constexpr int NI = 30, NJ = 12, CUT = 2; // the narrow window starts at wide column CUT + 1
    Array2<float> wide({LSCmx, LSCmy}), narrow({LSCmx, LSCmy});
    for (int j = 1; j <= NJ; ++j)
        for (int i = 1; i <= NI; ++i)
            wide(i, j) = i <= CUT ? static_cast<float>(i + 10 * j) : 1e21f;
    for (int j = 1; j <= NJ; ++j)
        for (int i = 1; i <= NI - CUT; ++i)
            narrow(i, j) = wide(i + CUT, j);
    MskScratch scratch;
    INTmsk(scratch, NI, NJ, wide);
    INTmsk(scratch, NI - CUT, NJ, narrow);
    for (int j = 2; j <= NJ - 1; ++j) {
        EXPECT_NE(narrow(FORCING_MARGIN_STEPS, j), wide(FORCING_MARGIN_STEPS + CUT, j)) << j;
        for (int i = FORCING_MARGIN_STEPS + 1; i <= NI - CUT; ++i)
            EXPECT_EQ(narrow(i, j), wide(i + CUT, j)) << i << ", " << j;
    }
}

} // namespace
} // namespace velkar::test
