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
    const std::string out = stop_log([&] { VKRint(st); });
    EXPECT_NE(out.find(error_line("variable \"lat\": point (3, 4) holds 95, outside -90 to 90")),
              std::string::npos)
        << out;
}

TEST_F(CoordinateChecks, HybridLevelsThatDoNotIncreaseDownwardStop) {
    ForcingFile f; // CSTp 1000, 5000, 2000, 0 Pa; SIGp 0, 0.3, 0.75, 0.99: 1, 35, 77, 99 kPa at 100 kPa
    f.SIGp[2] = 0.2f;
    std::string out = stop_log([&] { run(f); });
    EXPECT_NE(
        out.find(error_line("variables \"CSTp\" and \"SIGp\": level 3 gives 22 kPa, level 2 above it 35 "
                            "kPa; the level pressures must increase downward (at a surface pressure of "
                            "100 kPa)")),
        std::string::npos)
        << out;
}

TEST_F(CoordinateChecks, HybridCoefficientNotANumberStops) {
    ForcingFile f;
    f.CSTp[1] = AXIS_NAN;
    const std::string out = stop_log([&] { run(f); });
    EXPECT_NE(out.find(error_line("variables \"CSTp\" and \"SIGp\": level 2 gives NaN; the level pressures "
                                  "must be finite (at a surface pressure of 100 kPa)")),
              std::string::npos)
        << out;
}

TEST_F(CoordinateChecks, PressureLevelOutOfOrderStops) {
    ForcingFile f = ForcingFile::ncep({10, 500, 400, 850, 1000});
    st.LSCcod = "NCP";
    const std::string out = stop_log([&] { run(f); });
    EXPECT_NE(out.find(error_line("variable \"level\": level 3 gives 400 hPa, level 2 above it 500 hPa; the "
                                  "level pressures must increase downward")),
              std::string::npos)
        << out;
}

// The surface-bound family replaces its lowest level by the surface pressure: the file's value there
// is not used, and not judged; the other pressure-level family uses it.
class LevelVariable : public ForcingTest {
protected:
    std::vector<float> column(std::string_view code, const std::string& file) {
        Text<100> title;
        int id = -1;
        ZNropen(st, file, id, title);
        NcFile owner(id);
        std::vector<float> p(6), x(6), sig(6), w1(6), w2(6), w3(6);
        VERgrd(st, code, "   ", id, 0, 5, 98.0f, 0.0f, 0.0f, p, x, sig, w1, w2, w3);
        return p;
    }
};

TEST_F(LevelVariable, LowestLevelJudgedOnlyWhereItIsUsed) {
    NcFixture(dir.file("p.nc")).axis("level", {10, 500, 850, 1000, 1000}, "hPa").write();
    EXPECT_EQ(column("NCP", dir.file("p.nc"))[3], 100.0f);
    st.VERnew[0] = true;
    const std::string out = stop_log([&] { column("ECP", dir.file("p.nc")); });
    EXPECT_NE(out.find("\", variable \"level\": level 5 gives 1000 hPa, level 4 above it 1000 hPa; the level "
                       "pressures must increase downward\n"),
              std::string::npos)
        << out;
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
    Text<100> title;
    int id = -1;
    ZNropen(st, dir.file("l.nc"), id, title);
    NcFile owner(id);
    std::vector<float> p(4), x(4), sig(4), w1(4), w2(4), w3(4);
    const std::string out =
        stop_log([&] { VERgrd(st, "LMD", "   ", id, 0, 3, 95.0f, 0.0f, 0.0f, p, x, sig, w1, w2, w3); });
    EXPECT_NE(out.find("\", variable \"pres\": level 3 gives 50000 Pa, level 2 above it 90000 Pa; the level "
                       "pressures must increase downward\n"),
              std::string::npos)
        << out;
}

} // namespace
} // namespace velkar::test
