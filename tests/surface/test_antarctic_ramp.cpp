// The Antarctic RAMP elevation path (A_TOPO) and the weather-station locator (AWSgeo), on nested grids
// laid on the RAMP plane near the pole, with point files, caches and station tables written by the test.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/deadline.hpp"
#include "support/tmpdir.hpp"
#include "surface/ANTOPO.hpp"
#include "surface/AWSgeo.hpp"
#include "surface/A_TOPO.hpp"
#include "surface/anttopo.hpp"
#include "topo_test.hpp"

namespace velkar {
namespace {

using test::run_to_stop;
using test::topo_state;

// Sets the scale of the test's plane: a point at distance rho km from the origin lies at latitude
// 2 atan(rho / RAMP_R_KM) - 90 degrees. So the origin is -90 and rho = RAMP_R_KM gives 2 x 45 - 90
// = 0.
constexpr double RAMP_R_KM = 6396.99 * 1.945518572474132;
constexpr double RAMP_DEG_T = 0.017453292519943295;
// Grid column 48 sits at x = grid_offset_km. Row 83 sits at this y plus grid_offset_km.
constexpr double GRID_Y0_KM = 1500.0; // plane y of row 83

// Latitude, longitude (degrees) of plane point (x, y) km on the RAMP sphere.
void plane_to_geo(double x, double y, double& lat, double& lon) {
    // Dividing the angles by RAMP_DEG_T turns radians into degrees. Example: x = y = 0 gives
    // atan(0) = 0 and so latitude -90.
    lat = 2.0 * std::atan(std::sqrt(x * x + y * y) / RAMP_R_KM) / RAMP_DEG_T - 90.0;
    // Longitude is measured from the +y axis towards +x. A point on +y has longitude 0 and a point
    // on +x has longitude 90.
    lon = std::atan2(x, y) / RAMP_DEG_T;
}

// Plane offset (km) of the grid: a half-kilometre keeps the nested points off the 1-km cell edges.
double grid_offset_km = 0.0;

// Worked example: with dx 5 km and offset 0.5, column 50 lies at 0.5 + 5 x 2 = 10.5 km.
double axis_x_km(int i, double dx_km) {
    return grid_offset_km + dx_km * (i - 48);
}
// Worked example: with dx 5 km and offset 0, row 90 lies at 1500 + 5 x 7 = 1535 km. The station
// table expects exactly this axis value.
double axis_y_km(int j, double dx_km) {
    return grid_offset_km + GRID_Y0_KM + dx_km * (j - 83);
}

// A grid of spacing dx_km on the plane: axes in metres, longitudes and latitudes from the plane.
void plane_grid(State& st, double dx_km) {
    // The state holds the spacing and axes in metres, while the helpers here work in kilometres.
    st.VKR_dx = static_cast<float>(1000.0 * dx_km);
    for (int i = 1; i <= mx; ++i)
        st.VKR_xx(i) = static_cast<float>(1000.0 * axis_x_km(i, dx_km));
    for (int j = 1; j <= my; ++j)
        st.VKR_yy(j) = static_cast<float>(1000.0 * axis_y_km(j, dx_km));
    // Every nested point gets the latitude and longitude of its plane position. A_TOPO and AWSgeo
    // then map these back to the plane through ramp_plane.
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            double lat = 0.0, lon = 0.0;
            plane_to_geo(axis_x_km(i, dx_km), axis_y_km(j, dx_km), lat, lon);
            st.VKRlat(i, j) = static_cast<float>(lat);
            st.VKRlon(i, j) = static_cast<float>(lon);
        }
    }
}

// A point record given by its plane position rather than by latitude and longitude.
// write_point_file converts it.
struct RampPoint {
    double x, y; // km
    float h;
};

// Each record is framed as a sequential unformatted record: a 4-byte length of 12, then latitude,
// longitude and height as floats, then the length again. Opening the stream truncates any earlier
// point file in the working directory.
void write_point_file(const std::vector<RampPoint>& pts) {
    std::ofstream f(std::string(RAMP_POINT_FILE), std::ios::binary);
    const std::uint32_t len = 12;
    for (const RampPoint& p : pts) {
        double lat = 0.0, lon = 0.0;
        plane_to_geo(p.x, p.y, lat, lon);
        const float v[3] = {static_cast<float>(lat), static_cast<float>(lon), p.h};
        f.write(reinterpret_cast<const char*>(&len), 4);
        f.write(reinterpret_cast<const char*>(v), 12);
        f.write(reinterpret_cast<const char*>(&len), 4);
    }
}

// Records as they stand (latitude, longitude, height), for values no plane point gives.
void write_raw_records(const std::vector<std::array<float, 3>>& recs) {
    // Uses the same framing as write_point_file but converts nothing, so NaN, infinities and
    // out-of-range values reach A_TOPO as given. An empty list leaves an empty file.
    std::ofstream f(std::string(RAMP_POINT_FILE), std::ios::binary);
    const std::uint32_t len = 12;
    for (const auto& r : recs) {
        f.write(reinterpret_cast<const char*>(&len), 4);
        f.write(reinterpret_cast<const char*>(r.data()), 12);
        f.write(reinterpret_cast<const char*>(&len), 4);
    }
}

// Points at the centres of the (2K + 1)^2 cells of the window of nested point (i, j), height h.
void window_points(std::vector<RampPoint>& pts, const State& st, int i, int j, int K, float h) {
    double x = 0.0, y = 0.0;
    // ramp_plane gives metres, so dividing by 1000 and flooring names the 1-km cell holding the
    // nested point. The +0.5 in the loop puts each point at a cell centre. K = 2 gives 5 x 5 = 25
    // points.
    ramp_plane(st.VKRlat(i, j), st.VKRlon(i, j), x, y);
    const double cx = std::floor(x / 1000.0), cy = std::floor(y / 1000.0);
    for (int b = -K; b <= K; ++b)
        for (int a = -K; a <= K; ++a)
            pts.push_back({cx + a + 0.5, cy + b + 0.5, h});
}

std::vector<std::string> text_lines(const std::string& path) {
    // A missing file yields no lines, because the failed stream ends the loop at once.
    std::ifstream f(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(f, l);)
        lines.push_back(l);
    return lines;
}

// The defaults make a flag-0 row. The code and name already fill their 6- and 16-character fields.
struct TableRow {
    int flag = 0;
    double lat = -70.0, lon = 0.0, alt = 0.0;
    std::string code = "SYN000", name = "Synthetic site  ";
};

std::string table_line(const TableRow& r) {
    // Fixed columns: flag 1-2, latitude 4-12, longitude 14-22, altitude 24-30, code 32-37, name
    // 39-54. The .6 and .16 precisions cut longer codes and names. The stop tests below rely on
    // these columns, for example cutting a line to 23 characters to drop the altitude.
    char l[96];
    std::snprintf(l, sizeof l, "%2d %9.4f %9.4f %7.1f %-6.6s %-16.16s", r.flag, r.lat, r.lon, r.alt,
                  r.code.c_str(), r.name.c_str());
    return l;
}

// The station table with the given rows first and flag-0 rows up to 279.
void write_table(std::vector<TableRow> rows) {
    std::filesystem::create_directories("input");
    // Pads with default flag-0 rows up to the table's fixed count, and would cut any rows beyond
    // it.
    rows.resize(AWSnst);
    std::vector<std::string> lines;
    for (const TableRow& r : rows)
        lines.push_back(table_line(r));
    test::write_lines("input/" + std::string(AWS_TABLE_FILE), lines);
}

// Builds from the point file (source "NSID") on a 5-km plane grid, inside a scratch directory that
// holds every written file.
class RampPath : public testing::Test {
protected:
    // cwd_ is built from dir_.path(), which needs dir_ declared before cwd_ as it is.
    RampPath() : cwd_(dir_.path()) {
        // grid_offset_km is shared with the Stations fixture, which sets it to 0. Each fixture
        // therefore sets it before calling plane_grid.
        grid_offset_km = 0.5;
        st_->INPdir = "./input/";
        // Upper-case "NSID" builds from the point file. The tests read the cache back with
        // lower-case "nsid".
        st_->TOPsrc = "NSID";
        plane_grid(*st_, 5.0);
    }
    std::string log() const { return st_->out.captured(); }
    test::ScratchDir dir_;
    test::ScopedCwd cwd_;
    std::unique_ptr<State> st_ = topo_state();
};

// Window means, surface types, the filled bay and the points north of 60 S, then the cache read back.
TEST_F(RampPath, BuildAveragesWindowsFillsBaysAndWritesTheCache) {
    State& st = *st_;
    std::vector<RampPoint> pts;
    // (50, 90): 24 cells of 100 m and one of 200 m; three land-ice neighbours around the water point
    // (30, 30), two around (60, 60).
    window_points(pts, st, 50, 90, 2, 100.0f);
    // The copy lands in the same cell as the last window point but carries 200 m. So cell (50,
    // 90)'s window holds 24 cells of 100 m and one of 200 m.
    pts.push_back(pts.back());
    pts.back().h = 200.0f; // the last point of a cell wins
    // (30, 30) gets three neighbours with data and (60, 60) gets two, which tests the bay-filling
    // threshold from both sides.
    for (auto [i, j] : {std::pair{29, 30}, {31, 30}, {30, 29}, {59, 60}, {61, 60}})
        window_points(pts, st, i, j, 2, 50.0f);
    write_point_file(pts);
    write_table({});
    // Latitude -59 lies north of 60 S, so A_TOPO must leave this point's height and type as set
    // here.
    st.VKRlat(10, 10) = -59.0f; // keeps its values
    st.VKR_sh(10, 10) = 321.0f;
    st.VKRsol(10, 10) = 4;

    A_TOPO(st);
    // Worked example: (24 x 100 + 200) / 25 = 104 m. The cache read later gives the same value.
    EXPECT_FLOAT_EQ(st.VKR_sh(50, 90), (24 * 100.0f + 200.0f) / 25.0f);
    EXPECT_EQ(st.VKRsol(50, 90), 3);
    // (51, 90) lies 5 km away, so none of the 1-km window cells around (50, 90) reach it and it
    // stays at height 0 with type 1.
    EXPECT_EQ(st.VKR_sh(51, 90), 0.0f);
    EXPECT_EQ(st.VKRsol(51, 90), 1);
    EXPECT_EQ(st.VKRsol(30, 30), 3); // bay filled, height kept
    EXPECT_EQ(st.VKR_sh(30, 30), 0.0f);
    EXPECT_EQ(st.VKRsol(60, 60), 1); // two neighbours are not enough
    EXPECT_EQ(st.VKR_sh(10, 10), 321.0f);
    EXPECT_EQ(st.VKRsol(10, 10), 4);
    EXPECT_NE(log().find(list_directed({30, 30, ":this bay is filled in-----------------"})),
              std::string::npos);
    // Every point of the first row must end with zero roughness.
    for (int i = 1; i <= mx; ++i)
        EXPECT_EQ(st.VKRzor(i, 1), 0.0f);
    EXPECT_TRUE(std::filesystem::exists("RAntMP_1_km_DEM.cdf"));
    EXPECT_TRUE(std::filesystem::exists("ZEBdom__4km_DEM.cdf"));
    EXPECT_TRUE(std::filesystem::exists("ZEBdom__5km_DEM.JNL"));
    // 26 points around (50, 90) plus 5 x 25 around the bay neighbours make 151 points read.
    EXPECT_NE(log().find(list_directed({"        Nb DATA: ", 151})), std::string::npos) << log();

    // A second build replaces the cache; a run of source "nsid" reads it back.
    A_TOPO(st);
    // A fresh state proves that the values come from the cache alone. Its log must hold only the
    // two cache lines and no build output.
    auto back = topo_state();
    back->TOPsrc = "nsid";
    A_TOPO(*back);
    EXPECT_EQ(back->out.captured(), " A_TOPO: INPUT File rampxkmdem_wgsosu_v2.dat OPENING\n"
                                    " A_TOPO: INPUT File rampxkmdem_wgsosu_v2.dat IN\n");
    EXPECT_FLOAT_EQ(back->VKR_sh(50, 90), 104.0f);
    EXPECT_EQ(back->VKRsol(30, 30), 3);
    EXPECT_EQ(back->VKRsol(50, 90), 3);
    EXPECT_EQ(back->VKRsol(51, 90), 1);
    EXPECT_EQ(back->VKR_sh(10, 10), 321.0f);
}

TEST_F(RampPath, PointsOutsideTheGridAreCountedAndLeftOut) {
    // Only the first point lies inside the 1-km grid. The 3000 km x lies past column 5501, which
    // ends below 2752 km, and the -2300 km y lies before row 1, which starts at -2249 km. So two
    // points are counted out.
    write_point_file({{0.5, 1500.5, 10.0f}, {3000.0, 0.0, 5.0f}, {0.0, -2300.0, 5.0f}});
    write_table({});
    A_TOPO(*st_);
    EXPECT_NE(
        log().find(" Note : A_TOPO:           2 points of ramp1kmdem_wgsosu_v2.bin outside the 1-km grid "
                   "left out\n"),
        std::string::npos)
        << log();
}

TEST_F(RampPath, SpacingBelowTwoKilometresTakesTheSingleCell) {
    State& st = *st_;
    // Below 2 km the window is a single cell, so one point at the cell centre sets the height
    // exactly. The check file's size tag becomes 0 km.
    plane_grid(st, 1.5);
    std::vector<RampPoint> pts;
    window_points(pts, st, 40, 70, 0, 250.0f);
    write_point_file(pts);
    write_table({});
    A_TOPO(st);
    EXPECT_EQ(st.VKR_sh(40, 70), 250.0f);
    EXPECT_EQ(st.VKRzor(40, 70), 0.0f);
    EXPECT_TRUE(std::filesystem::exists("ZEBdom__0km_DEM.cdf"));
}

TEST_F(RampPath, Stops) {
    struct Case {
        const char* label;
        std::function<void(State&)> setup;
        std::string log, err;
    };
    // Each case names a fragment expected in the log and one in standard error. An empty fragment
    // always matches.
    const std::vector<Case> cases = {
        {"colatitude of the cache",
         [](State& st) {
             st.TOPsrc = "nsid";
             // A cache of the right length whose last line gives colatitude 10 while the request
             // is 0.0.
             std::vector<std::string> lines(static_cast<std::size_t>(mx * my),
                                            "   0.100000E+03              3   0.100000E+00");
             lines.push_back("   0.100000E+02 is the relative colatitude");
             test::write_lines(std::string(RAMP_CACHE_FILE), lines);
         },
         " The relative colatitude  10.0 of this TOPO is NOT that (   0.0) what is requested\n",
         "STOP #\xB9@#&!! Relative Colatitude is inconsistent\n"},
        {"short cache",
         [](State& st) {
             st.TOPsrc = "nsid";
             test::write_lines(std::string(RAMP_CACHE_FILE),
                               {"   0.100000E+03              3   0.100000E+00"});
         },
         " A_TOPO: INPUT File rampxkmdem_wgsosu_v2.dat OPENING\n",
         "Error: file \"rampxkmdem_wgsosu_v2.dat\""},
        {"point at the equator",
         [](State& st) {
             // One valid point lets the point file read. Moving nested point (3, 4) to latitude 0
             // then leaves it without data.
             write_point_file({{0.5, 1500.5, 10.0f}});
             st.VKRlat(3, 4) = 0.0f;
             st.VKRlon(3, 4) = 12.5f;
         },
         "\n *** LON, LAT =     12.5000      0.0000 ***\n\n", "STOP Latitude: empty data\n"},
        {"spacing of 100 km", [](State& st) { st.VKR_dx = 100000.0f; }, " STOP in A_TOPO\n", ""},
        {"no point file", [](State&) {}, "", "Error: file \"ramp1kmdem_wgsosu_v2.bin\": cannot be opened"},
        {"point file a FIFO", [](State&) { test::make_fifo(std::string(RAMP_POINT_FILE)); }, "",
         "Error: file \"ramp1kmdem_wgsosu_v2.bin\": is a FIFO, not a regular file\n"},
        {"no point in the file", [](State&) { write_raw_records({}); }, "",
         "Error: file \"ramp1kmdem_wgsosu_v2.bin\": holds no point records\n"},
        {"height not a number",
         [](State&) {
             // The first record is valid, so the error names record 2. This shows that the records
             // are numbered from 1 in file order.
             write_raw_records({{-80.0f, 10.0f, 100.0f}, {-80.0f, 10.0f, NAN}});
         },
         "", "Error: file \"ramp1kmdem_wgsosu_v2.bin\", record 2, height: NaN is not a finite value\n"},
        {"latitude not a number",
         [](State&) {
             write_raw_records({{NAN, 10.0f, 100.0f}});
         },
         "", "Error: file \"ramp1kmdem_wgsosu_v2.bin\", record 1, latitude: NaN is not a finite value\n"},
        {"longitude infinite",
         [](State&) {
             write_raw_records({{-80.0f, -INFINITY, 100.0f}});
         },
         "",
         "Error: file \"ramp1kmdem_wgsosu_v2.bin\", record 1, longitude: -Infinity is not a finite value\n"},
        {"height of 1e30",
         [](State&) {
             write_raw_records({{-80.0f, 10.0f, 100.0f}, {-80.0f, 10.0f, 1e30f}});
         },
         "",
         "Error: file \"ramp1kmdem_wgsosu_v2.bin\", record 2, height: 1e+30 lies outside -1000 to 9000\n"},
        {"height of 3e38",
         [](State&) {
             write_raw_records({{-80.0f, 10.0f, 3e38f}});
         },
         "",
         "Error: file \"ramp1kmdem_wgsosu_v2.bin\", record 1, height: 3e+38 lies outside -1000 to 9000\n"},
        {"height of -5000 m",
         [](State&) {
             write_raw_records({{-80.0f, 10.0f, -5000.0f}});
         },
         "",
         "Error: file \"ramp1kmdem_wgsosu_v2.bin\", record 1, height: -5000 lies outside -1000 to 9000\n"},
        {"latitude beyond the pole",
         [](State&) {
             write_raw_records({{-95.0f, 10.0f, 100.0f}});
         },
         "", "Error: file \"ramp1kmdem_wgsosu_v2.bin\", record 1, latitude: -95 lies outside -90 to 90\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto st = topo_state();
        st->TOPsrc = "NSID";
        plane_grid(*st, 5.0);
        // Removing the point file keeps each case from seeing an earlier case's file. It also lets
        // cases with an empty setup reach the "cannot be opened" stop.
        std::filesystem::remove(std::string(RAMP_POINT_FILE));
        c.setup(*st);
        const test::Deadline deadline;
        const auto seen = run_to_stop(*st, [&] { A_TOPO(*st); });
        EXPECT_TRUE(seen.stopped);
        EXPECT_EQ(seen.status, 1);
        EXPECT_NE(seen.log.find(c.log), std::string::npos) << seen.log;
        EXPECT_NE(seen.err.find(c.err), std::string::npos) << seen.err;
        // A stop before the station step must not leave the station table behind.
        EXPECT_FALSE(std::filesystem::exists("ZEBdom__5km_DEM.txt"));
    }
}

TEST_F(RampPath, CacheValuesNoGridPointHoldsStopNamingTheLineAndPoint) {
    struct Case {
        int line;
        std::string record, err; // err after "line N, field "
    };
    const std::vector<Case> cases = {
        {3, "   0.100000E+31              3   0.100000E+00",
         "height at point (3, 1): 1e+30 lies outside -1000 to 9000"},
        {97, "            NaN              3   0.100000E+00",
         "height at point (1, 2): NaN is not a finite real"},
        {5, "   0.100000E+03              9   0.100000E+00",
         "surface type at point (5, 1): 9 lies outside 1 to 4"},
        {5, "   0.100000E+03              0   0.100000E+00",
         "surface type at point (5, 1): 0 lies outside 1 to 4"},
        {2, "   0.100000E+03              3            NaN",
         "roughness at point (2, 1): NaN is not a finite real"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        std::vector<std::string> lines(static_cast<std::size_t>(mx * my),
                                       "   0.100000E+03              3   0.100000E+00");
        lines[static_cast<std::size_t>(c.line - 1)] = c.record;
        // The colatitude matches the request of 0.0, so only the edited field can stop the read.
        lines.push_back("   0.000000E+00 is the relative colatitude");
        test::write_lines(std::string(RAMP_CACHE_FILE), lines);
        auto st = topo_state();
        st->TOPsrc = "nsid";
        const auto seen = run_to_stop(*st, [&] { A_TOPO(*st); });
        EXPECT_EQ(seen.status, 1);
        EXPECT_EQ(seen.log, " A_TOPO: INPUT File rampxkmdem_wgsosu_v2.dat OPENING\n");
        // The message names the 1-based line, then the field and the point.
        EXPECT_EQ(seen.err, "Error: file \"rampxkmdem_wgsosu_v2.dat\", line " + std::to_string(c.line) +
                                ", field " + c.err + "\n");
    }
}

// The older variant: one sub-point per km of the 3-km cell, each taking the inverse-distance mean of
// its four nearest points within 1500 m; the cache written, then read back.
TEST_F(RampPath, OlderVariantAveragesSubPointsAndWritesTheCache) {
    State& st = *st_;
    // A 3-km spacing gives the older variant three sub-points per axis in each cell.
    plane_grid(st, 3.0);
    // Nested point (50, 90) lies at a cell centre; its sub-points at the centres of the 3 x 3 cells
    // around, heights 100 a + 10 b (a, b = 1 .. 3): the mean is 220 m. (20, 20) has one point 1.2 km
    // from its sub-point at the centre, (20, 21) none within 1.5 km.
    std::vector<RampPoint> pts;
    double x = 0.0, y = 0.0;
    ramp_plane(st.VKRlat(50, 90), st.VKRlon(50, 90), x, y);
    // Heights 100 a + 10 b with a, b = 1 to 3 average to 100 x 2 + 10 x 2 = 220 m.
    for (int b = 1; b <= 3; ++b)
        for (int a = 1; a <= 3; ++a)
            pts.push_back({std::floor(x / 1000.0) + a - 2 + 0.5, std::floor(y / 1000.0) + b - 2 + 0.5,
                           static_cast<float>(100 * a + 10 * b)});
    pts.push_back({axis_x_km(20, 3.0) + 1.2, axis_y_km(20, 3.0) - 5.0, 77.0f});
    write_point_file(pts);
    // USRant takes the older ANTOPO path, which writes the same cache file that A_TOPO reads.
    USRant(st, "VELKAR");
    EXPECT_NEAR(st.VKR_sh(50, 90), 220.0f, 0.05f);
    EXPECT_EQ(st.VKRsol(50, 90), 3);
    EXPECT_EQ(st.VKR_sh(20, 21), 0.0f);
    EXPECT_EQ(st.VKRsol(20, 21), 1);
    EXPECT_EQ(st.VKRzor(50, 90), 0.0f);
    const std::vector<std::string> cache = text_lines(std::string(RAMP_CACHE_FILE));
    // The cache holds one line per nested point and a final colatitude line.
    ASSERT_EQ(cache.size(), static_cast<std::size_t>(mx * my + 1));
    EXPECT_NE(log().find(" ANTOPO: OUTPUT File rampxkmdem_wgsosu_v2.dat OUT\n"), std::string::npos) << log();

    // Reading back with "nsid" must reproduce the 220 m without the point file being read, which
    // the two-line log confirms.
    auto back = topo_state();
    back->TOPsrc = "nsid";
    USRant(*back, "VELKAR");
    EXPECT_EQ(back->out.captured(), " ANTOPO: INPUT File rampxkmdem_wgsosu_v2.dat OPENING\n"
                                    " ANTOPO: INPUT File rampxkmdem_wgsosu_v2.dat IN\n");
    EXPECT_NEAR(back->VKR_sh(50, 90), 220.0f, 0.05f);
}

TEST(RampNames, CheckAndLabelFilesFollowTheSpacing) {
    // The check file's tag is twice the argument in kilometres, padded with '_' to two characters.
    EXPECT_EQ(ramp_nested_check_name(10), "ZEBdom_20km_DEM.cdf");
    EXPECT_EQ(ramp_nested_check_name(2), "ZEBdom__4km_DEM.cdf");
    EXPECT_EQ(ramp_nested_check_name(12), "ZEBdom_24km_DEM.cdf");
    // The tag is the spacing in kilometres in two characters. 150 km and 1e33 m do not fit, so the
    // field prints "**".
    EXPECT_EQ(aws_file_tag(20000.0f), "20");
    EXPECT_EQ(aws_file_tag(5000.0f), "_5");
    EXPECT_EQ(aws_file_tag(25000.0f), "25");
    EXPECT_EQ(aws_file_tag(150000.0f), "**"); // (I2) overflows
    EXPECT_EQ(aws_file_tag(1.0e33f), "**");
    // These cases test the 1-km cell edges: -2749000 m is the first metre of cell 1 and one metre
    // less falls in cell 0. 2752000 m starts cell 5502. The y cells follow with -2249000 m and
    // 4501.
    EXPECT_EQ(ramp_cell_x(-2749000.0), 1);
    EXPECT_EQ(ramp_cell_x(-2749001.0), 0);
    EXPECT_EQ(ramp_cell_x(2751999.0), 5501);
    EXPECT_EQ(ramp_cell_x(2752000.0), 5502);
    EXPECT_EQ(ramp_cell_y(-2249000.0), 1);
    EXPECT_EQ(ramp_cell_y(2251999.0), 4501);
    EXPECT_EQ(ramp_cell_y(2252000.0), 4502);
}

// ---- Station locator on its own ----

class Stations : public testing::Test {
protected:
    Stations() : cwd_(dir_.path()) {
        // A zero offset puts the nested points on whole kilometres, which the expected table
        // columns such as 10.0 and 1535.0 assume.
        grid_offset_km = 0.0;
        st_->INPdir = "./input/";
        plane_grid(*st_, 5.0);
        for (int j = 1; j <= my; ++j) {
            for (int i = 1; i <= mx; ++i) {
                double x = 0.0, y = 0.0;
                ramp_plane(st_->VKRlat(i, j), st_->VKRlon(i, j), x, y);
                // X_ and Y_ hold each nested point's ramp_plane position, as AWSgeo takes them.
                X_(i, j) = static_cast<float>(x);
                Y_(i, j) = static_cast<float>(y);
                // Height i + j makes the table's height column checkable: point (50, 90) gives
                // 140.
                st_->VKR_sh(i, j) = static_cast<float>(i + j);
            }
        }
    }
    // A site dx, dy km from nested point (i, j).
    static TableRow site(int flag, int i, int j, double dx, double dy, const std::string& code) {
        TableRow r;
        r.flag = flag;
        // The site sits dx, dy km from the point's axes at a 5-km spacing. Its altitude of 1234
        // shows up in the table line.
        plane_to_geo(axis_x_km(i, 5.0) + dx, axis_y_km(j, 5.0) + dy, r.lat, r.lon);
        r.code = code;
        r.alt = 1234.0;
        return r;
    }
    std::vector<std::string> file(const std::string& name) const { return text_lines(name); }
    std::string log() const { return st_->out.captured(); }
    test::ScratchDir dir_;
    test::ScopedCwd cwd_;
    std::unique_ptr<State> st_ = topo_state();
    Array2<float> X_{{mx, my}}, Y_{{mx, my}};
};

TEST_F(Stations, SitesInsideTheDomainGetLabelsAndATableLine) {
    TableRow east = site(1, 20, 100, 1.0, -1.0, "AWS360");
    // Adding 360 degrees tests that a longitude in the 0 to 360 form still finds its nested point
    // (20, 100).
    east.lon += 360.0;
    // AWS003 has flag 0 and is left out. The other four sites give two header lines, four site
    // lines and one closing line.
    write_table({site(1, 50, 90, 1.2, 0.9, "AWS001"), site(2, 30, 40, -1.0, 1.5, "AWS002"),
                 site(0, 60, 60, 0.0, 0.0, "AWS003"), east, site(1, 70, 70, 0.3, 0.3, "B____7")});
    AWSgeo(*st_, X_, Y_);
    const std::vector<std::string> table = file("ZEBdom__5km_DEM.txt");
    ASSERT_EQ(table.size(), 2u + 4u + 1u);
    // code, name, position from the table, interpolated position, altitude, nearest point, its axes,
    // latitude and longitude, height, distance.
    const std::string& l = table[2];
    EXPECT_EQ(l.substr(0, 23), "AWS001 Synthetic site  ");
    EXPECT_EQ(l.substr(60, 17), " 1234. ||  50  90");
    EXPECT_NEAR(std::stod(l.substr(42, 7)), axis_x_km(50, 5.0) + 1.2, 0.051);
    EXPECT_NEAR(std::stod(l.substr(51, 7)), axis_y_km(90, 5.0) + 0.9, 0.051);
    EXPECT_EQ(l.substr(79, 18), "   10.0 | 1535.0 |");
    // The height is 50 + 90 = 140 and the distance is sqrt(1.2^2 + 0.9^2) = 1.5 km.
    EXPECT_EQ(l.substr(l.size() - 17), "  140. ||   1.5 |");
    EXPECT_EQ(table[3].substr(0, 6), "AWS002");
    EXPECT_EQ(table[4].substr(0, 6), "AWS360");
    EXPECT_EQ(table[4].substr(69, 8), "  20 100");
    EXPECT_EQ(table[5].substr(0, 6), "B____7");

    const std::vector<std::string> labels = file("ZEBdom__5km_DEM.JNL");
    // Three lines for each of three sites plus one extra line make 10. AWS002, with flag 2, is in
    // the table but not among the labels.
    ASSERT_EQ(labels.size(), 3u * 3u + 1u);
    EXPECT_EQ(labels[0].substr(24), "-1,0,.07 \\\\ AWS001");
    EXPECT_EQ(labels[2], "LABEL    10.00, 1535.00, 0,0,.15 @P5.");
    EXPECT_EQ(labels[9].substr(24), " 0,0,.07 @P6.");
    ASSERT_EQ(file("RAntMP_1_km_DEM.JNL").size(), 10u);
    // The 1-km labels are at the site's projected position.
    const std::string stake = file("RAntMP_1_km_DEM.JNL")[9];
    EXPECT_EQ(stake.substr(24), " 0,0,.07 @P6.");
    EXPECT_NEAR(std::stod(stake.substr(6, 8)), axis_x_km(70, 5.0) + 0.3, 0.011);
    EXPECT_NEAR(std::stod(stake.substr(15, 8)), axis_y_km(70, 5.0) + 0.3, 0.011);
    EXPECT_EQ(log().find("AWS001 Lon(AWS)"), std::string::npos);
    // The position line is logged for the flag-2 site AWS002 and not for the flag-1 site AWS001.
    EXPECT_NE(log().find("AWS002 Lon(AWS) ="), std::string::npos);
    EXPECT_EQ(log().find("Note : AWSgeo"), std::string::npos);
}

TEST_F(Stations, SitesAtTheEdgeFarAwayOrWithoutBracketAreLeftOut) {
    State& st = *st_;
    // One site lies half a kilometre past column 1 and one past the top row 165. FAR003 at 30 S
    // lies far outside the domain.
    const TableRow edge = site(1, 1, 50, 0.5, 0.0, "EDGE01"), top = site(1, 50, 165, 0.0, 0.5, "EDGE02");
    TableRow far;
    far.flag = 1;
    far.lat = -30.0;
    far.code = "FAR003";
    // No bracket: the 3 x 3 block around (40, 40) all at the site's longitude.
    TableRow flat = site(1, 40, 40, 0.0, 0.0, "FLAT04");
    // Rounding to four decimals matches what %9.4f writes, so the site's longitude equals the
    // block's exactly.
    flat.lon = std::round(flat.lon * 1e4) / 1e4; // as the table holds it
    for (int j = 39; j <= 41; ++j)
        for (int i = 39; i <= 41; ++i)
            st.VKRlon(i, j) = static_cast<float>(flat.lon);
    // The corner beyond the grid: nearest point (2, 50), both neighbours towards column 1.
    TableRow corner = site(1, 2, 50, 0.0, 0.0, "CORN05");
    // The block around (2, 50) is moved one degree away. Then (2, 50) is made nearest, and (1, 50)
    // and (1, 49) are set just below the site's longitude and latitude, so both neighbours point
    // towards column 1.
    for (int j = 49; j <= 51; ++j) {
        for (int i = 1; i <= 3; ++i) {
            st.VKRlon(i, j) = static_cast<float>(corner.lon) + 1.0f;
            st.VKRlat(i, j) = static_cast<float>(corner.lat) + 1.0f;
        }
    }
    st.VKRlon(2, 50) = static_cast<float>(corner.lon) + 0.01f;
    st.VKRlat(2, 50) = static_cast<float>(corner.lat) + 0.01f;
    st.VKRlon(1, 50) = static_cast<float>(corner.lon) - 0.001f;
    st.VKRlat(1, 49) = static_cast<float>(corner.lat) - 0.001f;
    write_table({edge, top, far, flat, corner});
    AWSgeo(st, X_, Y_);
    // No site survives: only the two header lines and the closing line remain, and no label file
    // lines are written.
    EXPECT_EQ(file("ZEBdom__5km_DEM.txt").size(), 3u);
    EXPECT_EQ(file("ZEBdom__5km_DEM.JNL").size(), 0u);
    EXPECT_NE(log().find(" Note : AWSgeo:           2 sites without a bracketing neighbour or corner in the "
                         "grid left out\n"),
              std::string::npos)
        << log();
}

// An editor trims trailing blanks: short or blank code and name fields read as blanks; 0 .. 360
// longitudes and the altitude bounds are accepted.
TEST_F(Stations, ShortNameFieldsAndTheEdgesOfTheRangesRead) {
    // The aggregate sets flag, latitude, longitude and altitude in that order. These values hit
    // the accepted bounds of 360 degrees, 6000 m and -500 m.
    write_table({TableRow{0, -90.0, 360.0, 6000.0}, TableRow{0, 90.0, -180.0, -500.0}});
    std::vector<std::string> l = text_lines("input/stations_ant.txt");
    l[0] = l[0].substr(0, 30);
    l[1] = l[1].substr(0, 40);
    test::write_lines("input/stations_ant.txt", l);
    read_station_table(*st_, "input/stations_ant.txt");
    EXPECT_EQ(st_->AWSpos(1, 2), 360.0f);
    EXPECT_EQ(st_->AWSpos(1, 3), 6000.0f);
    EXPECT_EQ(st_->AWSpos(2, 3), -500.0f);
    EXPECT_EQ(st_->AWScod(1).str(), "      ");
    EXPECT_EQ(st_->AWSnam(2, 2).str(), "        ");
}

TEST_F(Stations, TableOfTheWrongShapeStops) {
    struct Case {
        const char* label;
        std::function<void()> write;
        std::string err;
    };
    // Each case rewrites or removes the table, and then AWSgeo must stop with status 1 naming the
    // file and the problem.
    const std::vector<Case> cases = {
        {"missing", [] { std::filesystem::remove("input/stations_ant.txt"); }, "cannot be opened"},
        {"short",
         [] {
             write_table({});
             std::vector<std::string> l = text_lines("input/stations_ant.txt");
             // 278 lines leave the last site unread, so the error names site 279 of 279.
             l.resize(278);
             test::write_lines("input/stations_ant.txt", l);
         },
         "site 279 of 279"},
        {"long",
         [] {
             write_table({});
             std::vector<std::string> l = text_lines("input/stations_ant.txt");
             l.push_back(l.back());
             test::write_lines("input/stations_ant.txt", l);
         },
         "line 280: more than 279 sites"},
        {"flag 3",
         [] {
             TableRow r;
             r.flag = 3;
             write_table({TableRow{}, r});
         },
         "line 2, field flag: 3 lies outside 0 to 2"},
        {"latitude",
         [] {
             write_table({TableRow{}, TableRow{1, -95.0}});
         },
         "line 2, field latitude: -95 lies outside -90 to 90"},
        {"longitude",
         [] {
             write_table({TableRow{1, -70.0, -200.0}});
         },
         "line 1, field longitude: -200 lies outside -180 to 360"},
        {"altitude",
         [] {
             write_table({TableRow{}, TableRow{}, TableRow{1, -70.0, 0.0, 7000.0}});
         },
         "line 3, field altitude (m): 7000 lies outside -500 to 6000"},
        {"no altitude",
         [] {
             write_table({});
             std::vector<std::string> l = text_lines("input/stations_ant.txt");
             // Cutting to 23 characters keeps the latitude and longitude and leaves altitude
             // columns 24 to 30 empty.
             l[1] = l[1].substr(0, 23); // the latitude and longitude only
             test::write_lines("input/stations_ant.txt", l);
         },
         "line 2, field altitude (m): the line (23 characters) holds nothing in columns 24 to 30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Recreates the directory for each case, since the "missing" case only removes the file.
        std::filesystem::create_directories("input");
        c.write();
        const auto seen = run_to_stop(*st_, [&] { AWSgeo(*st_, X_, Y_); });
        EXPECT_EQ(seen.status, 1);
        // The path comes from INPdir "./input/", so the message shows it with the leading "./".
        EXPECT_NE(seen.err.find("Error: file \"./input/stations_ant.txt\""), std::string::npos) << seen.err;
        EXPECT_NE(seen.err.find(c.err), std::string::npos) << seen.err;
    }
}

} // namespace
} // namespace velkar
