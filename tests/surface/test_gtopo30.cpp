// GTOPO30 tiles and orographic roughness on small tiles written into a scratch directory: the tile
// list, the choice of tiles, box means and roughness at chosen points against a reference computed
// here in double precision, and the stops.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/orog_reference.hpp"
#include "support/tmpdir.hpp"
#include "surface/GTOP30.hpp"
#include "topo_test.hpp"

namespace velkar {
namespace {

using test::log_lines;
using test::run_to_stop;
using test::topo_state;

constexpr int PX_PER_DEG = 120;

// Heights on global pixel numbers (gx from 0 at 0 E, gy from 0 at the equator, both westward/
// southward edges): sea (missing) west of 10.5 E, else a pseudo-random relief of -50 .. 249 m with
// a west-east ridge of 2000 m along 45 N.
int height(int gx, int gy) {
    if (gx < 1260)
        return GTOPO_MISSING;
    const double ridge = 2000.0 * std::exp(-std::pow((gy - 5400) / 30.0, 2));
    return 100 + (gx * 37 + gy * 11) % 300 - 50 + static_cast<int>(std::lround(ridge));
}

struct TileSpec {
    std::string name;
    int lon1, lon2, lat1, lat2;
};

std::string list_record(const TileSpec& t) {
    const int rows = (t.lat2 - t.lat1) * PX_PER_DEG, cols = (t.lon2 - t.lon1) * PX_PER_DEG;
    char line[128];
    std::snprintf(line, sizeof line, "%-7s     %5d     %5d      %4d      %4d      %5d     %5d",
                  t.name.c_str(), t.lon1, t.lon2, t.lat1, t.lat2, rows, cols);
    return line;
}

void write_tile(const std::string& path, const TileSpec& t) {
    const std::size_t rows = static_cast<std::size_t>((t.lat2 - t.lat1) * PX_PER_DEG);
    const std::size_t cols = static_cast<std::size_t>((t.lon2 - t.lon1) * PX_PER_DEG);
    NcWriter nc(path, 0);
    const int dr = nc.dim("rows", rows), dc = nc.dim("columns", cols);
    const int v = nc.var("topo", NC_SHORT, {dr, dc});
    nc.end_definitions();
    std::vector<int> vals(rows * cols);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < cols; ++c)
            vals[r * cols + c] =
                height(t.lon1 * PX_PER_DEG + static_cast<int>(c), t.lat1 * PX_PER_DEG + static_cast<int>(r));
    nc.put(v, {0, 0}, {rows, cols}, vals.data());
    nc.close();
}

// The 33 records: the given tiles first, then tiles far from any test domain (never written).
void write_file_list(const std::vector<TileSpec>& tiles) {
    std::ofstream f("input/GTOPO/File_List");
    for (int k = 0; k < 6; ++k)
        f << "header line " << k + 1 << "\n";
    for (const TileSpec& t : tiles)
        f << list_record(t) << "\n";
    for (std::size_t k = tiles.size(); k < GTOPO_TILES; ++k)
        f << list_record({"FAR" + std::to_string(k), -180, -179, -90, -89}) << "\n";
}

// Two tiles side by side, 10 .. 13 E and 13 .. 15 E, 40 .. 49 N, and a nested grid of 0.05 degree
// (six pixels, so windows of 5 x 5) from 10 E, 40 N: the tile edge at 13 E lies inside the domain.
class Gtopo30 : public testing::Test {
protected:
    Gtopo30() : cwd_(dir_.path()) {
        std::filesystem::create_directories("input/GTOPO");
        st_->GTOdir = "./input/GTOPO/";
        st_->VKR_dx = 5000.0f;
        test::regular_nested_grid(*st_, 10.0f, 0.05f, 40.0f, 0.05f);
        for (const TileSpec& t : tiles_)
            write_tile("input/GTOPO/" + t.name + ".nc", t);
        write_file_list(tiles_);
    }

    struct Expected {
        double sh, z0;
        int sol;
    };
    // The window of point (i, j) from the tile that holds it, as the data set defines it.
    Expected expected(int i, int j, float previous) const {
        const double lon = st_->VKRlon(i, j), lat = st_->VKRlat(i, j);
        const TileSpec& t = lon < 13.0 ? tiles_[0] : tiles_[1];
        const int cols = (t.lon2 - t.lon1) * PX_PER_DEG, rows = (t.lat2 - t.lat1) * PX_PER_DEG;
        const int ic = static_cast<int>(std::lround((lon - t.lon1) * PX_PER_DEG)) + 1;
        const int jc = static_cast<int>(std::lround((lat - t.lat1) * PX_PER_DEG)) + 1;
        const int c0 = std::max(1, ic - 2), c1 = std::min(cols, ic + 2);
        const int r0 = std::max(1, jc - 2), r1 = std::min(rows, jc + 2);
        std::vector<double> hh;
        double sum = 0;
        int n = 0;
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                const int v = height(t.lon1 * PX_PER_DEG + c - 1, t.lat1 * PX_PER_DEG + r - 1);
                hh.push_back(v == GTOPO_MISSING ? 0.0 : std::max(0, v));
                if (v != GTOPO_MISSING) {
                    sum += std::max(0, v);
                    ++n;
                }
            }
        }
        const double sh = n > 0 ? sum / n : previous;
        return {std::max(0.0, sh),
                test::reference_z0(hh, c1 - c0 + 1, r1 - r0 + 1, 5000.0, std::max(0.0, sh)),
                sh >= 0.01 ? 4 : 1};
    }

    std::vector<TileSpec> tiles_ = {{"E010N49", 10, 13, 40, 49}, {"E013N49", 13, 15, 40, 49}};
    test::ScratchDir dir_;
    test::ScopedCwd cwd_;
    std::unique_ptr<State> st_ = topo_state();
};

TEST_F(Gtopo30, FileListRecords) {
    const std::vector<GtopoTile> t = read_gtopo_file_list("input/GTOPO/File_List");
    ASSERT_EQ(t.size(), 33u);
    EXPECT_EQ(t[0].NAMFIL, "E010N49");
    EXPECT_EQ(t[0].G_LON1, 10);
    EXPECT_EQ(t[0].G_LON2, 13);
    EXPECT_EQ(t[0].G_LAT1, 40);
    EXPECT_EQ(t[0].G_LAT2, 49);
    EXPECT_EQ(t[0].GRIDY, 1080);
    EXPECT_EQ(t[0].GRIDX, 360);
    EXPECT_EQ(t[32].NAMFIL, "FAR32");
}

TEST_F(Gtopo30, ShortFileListStopsNamingTheLine) {
    write_file_list(tiles_);
    std::vector<std::string> lines;
    {
        std::ifstream in("input/GTOPO/File_List");
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
    }
    lines.resize(20);
    std::ofstream out("input/GTOPO/File_List");
    for (const std::string& l : lines)
        out << l << "\n";
    out.close();
    const auto seen = run_to_stop(*st_, [&] { GTOP30(*st_); });
    ASSERT_TRUE(seen.stopped);
    EXPECT_EQ(seen.status, 1);
    EXPECT_NE(seen.err.find("File_List"), std::string::npos) << seen.err;
    EXPECT_NE(seen.err.find("21"), std::string::npos) << seen.err;
}

// Closed intervals: touching tiles count, and so does a tile that spans the domain's longitudes
// within its latitudes.
TEST(Gtopo30Selection, OverlapOrTouch) {
    const LonLatBox box{10.0f, 20.0f, 40.0f, 50.0f};
    struct Case {
        GtopoTile t;
        bool selected;
    };
    const std::vector<Case> cases = {
        {{"IN", 12, 14, 42, 44, 0, 0}, true},     // inside the box
        {{"COVER", 0, 40, 30, 60, 0, 0}, true},   // contains the box
        {{"CORNER", 20, 30, 50, 60, 0, 0}, true}, // corner on the box's corner
        {{"BAND", 0, 40, 44, 46, 0, 0}, true},    // spans the longitudes within the latitudes
        {{"STRIP", 14, 16, 30, 60, 0, 0}, true},  // within the longitudes, spans the latitudes
        {{"EAST", 21, 30, 40, 50, 0, 0}, false},  {{"NORTH", 10, 20, 51, 60, 0, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gtopo_tile_selected(c.t, box), c.selected) << c.t.NAMFIL;
}

TEST_F(Gtopo30, HeightsAndRoughnessAgainstBoxMeans) {
    st_->VKR_sh.fill(0.0f);
    st_->VKR_sh(3, 10) = 7.0f; // a sea point keeps its height, and so becomes land
    GTOP30(*st_);
    const std::string log = st_->out.captured();
    EXPECT_EQ(log.substr(0, log.find(" Files to be read")),
              log_lines({{"Topography : GTOPO data set (30 secondes)"}, {std::string(41, '~')}}));
    EXPECT_NE(log.find(log_lines(
                  {{"Files to be read : "}, {"./input/GTOPO/E010N49.nc"}, {"./input/GTOPO/E013N49.nc"}, {}})),
              std::string::npos)
        << log;

    struct Point {
        const char* label;
        int i, j;
    };
    const std::vector<Point> points = {
        {"all sea", 3, 10},
        {"sea, height 0", 5, 20},
        {"half missing", 11, 30},
        {"south edge of the tiles", 40, 1},
        {"inland", 30, 60},
        {"on the ridge", 50, 101},
        {"west of the tile edge", 60, 80},
        {"on the tile edge", 61, 80},
        {"east tile", 90, 150},
        {"north-east corner", 96, 165},
    };
    for (const Point& p : points) {
        const float previous = p.i == 3 && p.j == 10 ? 7.0f : 0.0f;
        const Expected e = expected(p.i, p.j, previous);
        EXPECT_NEAR(st_->VKR_sh(p.i, p.j), e.sh, 1e-4 * std::max(1.0, e.sh)) << p.label;
        EXPECT_EQ(st_->VKRsol(p.i, p.j), e.sol) << p.label;
        EXPECT_NEAR(st_->VKRzor(p.i, p.j), e.z0, 1e-3 * std::max(1.0, e.z0)) << p.label;
    }
    EXPECT_EQ(st_->VKRsol(5, 20), 1);
    EXPECT_FLOAT_EQ(st_->VKR_sh(3, 10), 7.0f);
}

TEST_F(Gtopo30, PointOutsideEveryTileStops) {
    st_->VKRlon(5, 7) = 16.0f;
    const auto seen = run_to_stop(*st_, [&] { GTOP30(*st_); });
    ASSERT_TRUE(seen.stopped);
    EXPECT_EQ(seen.status, 1);
    const std::string tail = log_lines({{"No file found for the VKR grid point ", 5, 7},
                                        {"i.e. lat= ", st_->VKRlat(5, 7), ", long= ", 16.0f},
                                        {"STOP in GTOP30."}});
    ASSERT_GE(seen.log.size(), tail.size());
    EXPECT_EQ(seen.log.substr(seen.log.size() - tail.size()), tail) << seen.log;
}

TEST_F(Gtopo30, MissingTileStopsWithStatus3) {
    std::filesystem::remove("input/GTOPO/E013N49.nc");
    const auto seen = run_to_stop(*st_, [&] { GTOP30(*st_); });
    ASSERT_TRUE(seen.stopped);
    EXPECT_EQ(seen.status, 3);
    EXPECT_NE(seen.err.find("E013N49.nc"), std::string::npos) << seen.err;
}

// One pixel of a tile (column, row from 1) changed in place.
void put_pixel(const std::string& path, std::size_t col, std::size_t row, short v) {
    int id = -1, var = -1;
    ASSERT_EQ(nc_open(path.c_str(), NC_WRITE, &id), NC_NOERR);
    ASSERT_EQ(nc_inq_varid(id, "topo", &var), NC_NOERR);
    const std::size_t at[2] = {row - 1, col - 1};
    ASSERT_EQ(nc_put_var1_short(id, var, at, &v), NC_NOERR);
    ASSERT_EQ(nc_close(id), NC_NOERR);
}

// Pixel (175, 355) of the west tile lies in the window of point (30, 60) only. Heights no tile holds
// stop the run naming the pixel; the ocean value of real tiles is sea at 0 m.
TEST_F(Gtopo30, HeightsNoTileHoldsStopTheOceanValueIsSea) {
    struct Case {
        short v;
        std::string err; // empty: the run goes on
    };
    for (const Case& c : std::vector<Case>{{32767, "point (175, 355): 32767 lies outside -1000 to 9000"},
                                           {-1001, "point (175, 355): -1001 lies outside -1000 to 9000"},
                                           {9001, "point (175, 355): 9001 lies outside -1000 to 9000"},
                                           {-9999, ""},
                                           {-1000, ""}}) {
        SCOPED_TRACE(c.v);
        put_pixel("input/GTOPO/E010N49.nc", 175, 355, c.v);
        auto st = topo_state();
        st->GTOdir = "./input/GTOPO/";
        st->VKR_dx = 5000.0f;
        test::regular_nested_grid(*st, 10.0f, 0.05f, 40.0f, 0.05f);
        const auto seen = test::run_catching_stop(st->out, [&] { GTOP30(*st); });
        EXPECT_EQ(seen.stopped, !c.err.empty());
        if (c.err.empty()) {
            // Counted as 0 m in the mean of the 25 pixels.
            double sum = 0.0;
            for (int r = 353; r <= 357; ++r)
                for (int col = 173; col <= 177; ++col)
                    if (r != 355 || col != 175)
                        sum += std::max(0, height(10 * PX_PER_DEG + col - 1, 40 * PX_PER_DEG + r - 1));
            EXPECT_NEAR(st->VKR_sh(30, 60), sum / 25.0, 1e-3);
        } else {
            EXPECT_EQ(seen.status, 1);
            EXPECT_EQ(seen.err,
                      "Error: file \"./input/GTOPO/E010N49.nc\", variable \"topo\", " + c.err + "\n");
        }
    }
}

TEST_F(Gtopo30, WideWindowsWarnOnceAndAreCut) {
    // Point (2, 2) lies 2 degrees east of (1, 1): 240 pixels, a half-width of 119, cut to 49; the
    // four points that take their spacing from it warn once.
    st_->VKRlon(2, 2) = 12.0f;
    GTOP30(*st_);
    const std::string log = st_->out.captured();
    const std::string warn = log_lines({{}, {"GTOPO may be inapropriate: dx too large"}, {}});
    const auto first = log.find(warn);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(warn, first + 1), std::string::npos);
    EXPECT_EQ(log.find("dy too large"), std::string::npos);
}

TEST(ZOrog, FlatAndFewPeaksGiveZero) {
    std::vector<float> hh(GTOPO_WINDOW * GTOPO_WINDOW, 500.0f);
    EXPECT_EQ(z_orog(9, 9, hh, 5000.0f, 500.0f), 0.0f);
    // Two isolated peaks of 300 m: a spread above 20 m but no slope parameter.
    hh[3 * GTOPO_WINDOW + 3] = 800.0f;
    hh[6 * GTOPO_WINDOW + 6] = 800.0f;
    EXPECT_EQ(z_orog(9, 9, hh, 5000.0f, 500.0f), 0.0f);
    std::vector<float> narrow(GTOPO_WINDOW * GTOPO_WINDOW, 0.0f);
    narrow[1] = 3000.0f;
    EXPECT_EQ(z_orog(2, 9, narrow, 5000.0f, 100.0f), 0.0f);
}

TEST(ZOrog, PeakedWindowAgainstReference) {
    const int ni = 11, nj = 9;
    std::vector<float> hh(GTOPO_WINDOW * GTOPO_WINDOW, 0.0f);
    std::vector<double> ref;
    for (int m = 1; m <= nj; ++m) {
        for (int k = 1; k <= ni; ++k) {
            const float v = (k % 2 == 0 && m % 2 == 0) ? 900.0f : 100.0f + 10.0f * k - 40.0f * (m == 1);
            hh[static_cast<std::size_t>((m - 1) * GTOPO_WINDOW + k - 1)] = v;
            ref.push_back(v);
        }
    }
    hh[0] = -30.0f; // floored at 0
    ref[0] = -30.0;
    const double z0 = test::reference_z0(ref, ni, nj, 2000.0, 300.0);
    ASSERT_GT(z0, 0.0);
    EXPECT_NEAR(z_orog(ni, nj, hh, 2000.0f, 300.0f), z0, 1e-4 * z0);
    EXPECT_EQ(hh[0], 0.0f);
}

} // namespace
} // namespace velkar
