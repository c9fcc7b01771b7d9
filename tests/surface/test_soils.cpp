// Soil texture and albedo: GSWPsl on small GSWP data sets (the nearest land cell and the albedo mean,
// the limits of land and of region "AFW", urban points, water and ice, the missing-file stops) and
// HWSDsl on full-size HWSD rasters of which only a few blocks are written (code classes, the tie rule,
// wrapped and clamped windows, growth and its end, the treated points, the failures).

#include <gtest/gtest.h>
#include <netcdf.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/lon_difference.hpp"
#include "netcdf/dataset_nc.hpp"
#include "support/nc_fixture.hpp"
#include "support/tmpdir.hpp"
#include "surface/GSWPsl.hpp"
#include "surface/HWSDsl.hpp"
#include "tools/nc_writer.hpp"
#include "topo_test.hpp"

namespace velkar {
namespace {

using test::log_lines;
using test::ramp;
using test::run_to_stop;
using test::topo_state;

// ---------------------------------------------------------------------------------------------------
// GSWP fixtures

// A GSWP data set of cells centred at lon0 + (x - 1) and lat0 + (y - 1) degrees (x, y from 1) with the
// land mask, albedo and class of each cell.
struct GswpFile {
    float lon0 = 0.5f, lat0 = 40.5f;
    int ni = 10, nj = 10;
    std::function<float(int, int)> land = [](int, int) { return 1.0f; }; // 0 sea, 1 land
    std::vector<float> lon, lat; // axes as they stand, in place of the regular ones
    std::function<float(int, int)> albedo = [](int, int) { return 0.3f; };
    std::function<float(int, int)> soilclass = [](int x, int) { return static_cast<float>(x); };
};

std::vector<float> gswp_values(const GswpFile& g, const std::function<float(int, int)>& f) {
    std::vector<float> v;
    for (int y = 1; y <= g.nj; ++y)
        for (int x = 1; x <= g.ni; ++x)
            v.push_back(f(x, y));
    return v;
}

void write_gswp_file(const GswpFile& g) {
    std::filesystem::create_directories("input/SOIL");
    test::NcFixture("input/SOIL/GSWP-SOIL.nc")
        .axis("LON", g.lon.empty() ? ramp(g.lon0, 1.0f, g.ni) : g.lon)
        .axis("LAT", g.lat.empty() ? ramp(g.lat0, 1.0f, g.nj) : g.lat)
        .var("ALBEDO_SOIL", {"LON", "LAT"}, gswp_values(g, g.albedo))
        .var("SOILCLASS", {"LON", "LAT"}, gswp_values(g, g.soilclass))
        .var("LANDMASK", {"LON", "LAT"}, gswp_values(g, g.land))
        .write();
}

void write_africa_file(int n = 4) {
    std::filesystem::create_directories("input/SOIL");
    test::NcFixture("input/SOIL/AFRmax-alb.nc")
        .axis("lon", ramp(-20.0f, 0.25f, n))
        .axis("lat", ramp(-40.0f, 0.25f, n))
        .var("alb", {"lon", "lat"},
             test::field({n, n, 1, 1},
                         [](int i, int j, int, int) {
                             return 0.01f * static_cast<float>(i) + 0.1f * static_cast<float>(j);
                         }))
        .write();
}

// The data set's scan as written: every land cell in order, the nearest replaced only when strictly
// nearer, and the albedo of the cells within 0.6 degree summed in that order.
GswpLandPoint brute_force(const GswpSoil& d, float lon, float lat) {
    float best = 10000.0f;
    int nx = -1, ny = -1, n = 0;
    float sum = 0.0f;
    for (std::size_t ix = 0; ix < d.lon.size(); ++ix) {
        for (std::size_t iy = 0; iy < d.lat.size(); ++iy) {
            if (d.at(d.landmask, ix, iy) == 0.0f)
                continue;
            const float dx = std::fabs(lon_difference(d.lon[ix], lon)), dy = std::fabs(d.lat[iy] - lat);
            if (dx + dy < best) {
                best = dx + dy;
                nx = static_cast<int>(ix);
                ny = static_cast<int>(iy);
            }
            if (dx <= 0.6f && dy <= 0.6f) {
                sum += d.at(d.albedo, ix, iy);
                ++n;
            }
        }
    }
    GswpLandPoint p;
    if (nx < 0)
        return p;
    p.any_land = true;
    const float c = std::trunc(d.at(d.soilclass, static_cast<std::size_t>(nx), static_cast<std::size_t>(ny)));
    p.texture = static_cast<int>(std::clamp(c, 1.0f, 12.0f));
    p.albedo = n > 0 ? sum / static_cast<float>(n)
                     : d.at(d.albedo, static_cast<std::size_t>(nx), static_cast<std::size_t>(ny));
    return p;
}

TEST(GswpSearch, SameCellAndAlbedoAsTheWholeScanWithManyTies) {
    std::mt19937 rng(20261216);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    GswpSoil d;
    d.lon = ramp(-9.5f, 1.0f, 40);
    d.lat = ramp(20.5f, 1.0f, 30);
    for (std::size_t k = 0; k < d.lon.size() * d.lat.size(); ++k) {
        d.landmask.push_back(u(rng) < 0.15f ? 1.0f : 0.0f);
        d.albedo.push_back(0.05f + 0.6f * u(rng));
        d.soilclass.push_back(14.0f * u(rng));
    }
    for (int n = 0; n < 3000; ++n) {
        // Points on the half and whole degrees give ties of the distance; others fall anywhere,
        // outside the cells too.
        float lon = -15.0f + 52.0f * u(rng), lat = 15.0f + 40.0f * u(rng);
        if (n % 3 == 0) {
            lon = std::round(2.0f * lon) / 2.0f;
            lat = std::round(2.0f * lat) / 2.0f;
        }
        const GswpLandPoint want = brute_force(d, lon, lat), got = gswp_land_point(d, lon, lat);
        ASSERT_EQ(got.any_land, want.any_land) << lon << " " << lat;
        ASSERT_EQ(got.texture, want.texture) << lon << " " << lat;
        ASSERT_EQ(got.albedo, want.albedo) << lon << " " << lat;
    }
    d.landmask.assign(d.landmask.size(), 0.0f);
    EXPECT_FALSE(gswp_land_point(d, 0.0f, 30.0f).any_land);
}

// ---------------------------------------------------------------------------------------------------
// GSWPsl

class Gswp : public ::testing::Test {
protected:
    Gswp() {
        // Open water everywhere but the points a test makes land.
        test::regular_nested_grid(*st_, -5.0f, 0.1f, 30.0f, 0.1f);
        st_->VKRsol.fill(1);
        st_->REGcod = "EUR";
    }
    void land(int i, int j, float lon, float lat, int sol = 4) {
        st_->VKRlon(i, j) = lon;
        st_->VKRlat(i, j) = lat;
        st_->VKRsol(i, j) = sol;
    }
    // `reason`: the netCDF library's, as the data-set readers give it.
    static std::string missing_block(const std::string& file, const std::string& reason) {
        const std::string border(33, '+');
        return log_lines({{border},
                          {"Routine GSWPsl -----> Warning !!!"},
                          {"File " + file + " not provided"},
                          {"ncopen: input/SOIL/" + file + ": " + reason},
                          {"Check the directory input/SOIL/"},
                          {"VELKAR stopped NOW !!!"},
                          {border}});
    }

    test::ScratchDir dir_;
    test::ScopedCwd cwd_{dir_.path()};
    std::unique_ptr<State> st_ = topo_state();
};

TEST_F(Gswp, LandPointsTakeTheNearestCellAndTheMeanAlbedoWithinSixTenths) {
    GswpFile g;
    // Land cells all but column 8 (7.5 E); albedo 0.2 + 0.01 x + 0.001 y.
    g.land = [](int x, int) { return x != 8 ? 1.0f : 0.0f; };
    g.albedo = [](int x, int y) {
        return 0.2f + 0.01f * static_cast<float>(x) + 0.001f * static_cast<float>(y);
    };
    g.soilclass = [](int x, int y) { return static_cast<float>(x) + 0.1f * static_cast<float>(y); };
    write_gswp_file(g);
    // 0.5 degree from the four cells around (3, 45): their mean; of the four at distance 1 the first
    // in the scan (longitude 2.5, then latitude 44.5) gives the texture, truncated.
    land(10, 10, 3.0f, 45.0f);
    // On cell (6.5, 42.5) itself: only that cell within 0.6.
    land(11, 10, 6.5f, 42.5f);
    // At 7.5 E, where the column is sea: the nearest cells 1 degree away at 6.5 and 8.5 E; the first
    // (6.5 E, x = 7) gives both, as nothing lies within 0.6.
    land(12, 10, 7.5f, 46.5f);
    // Far from every land cell (2 degrees south of the data set): the nearest row's cell.
    land(13, 10, 1.5f, 38.5f);
    // Land ice and sea ice.
    land(14, 10, 3.0f, 45.0f, 3);
    land(15, 10, 3.0f, 45.0f, 2);
    GSWPsl(*st_);

    auto alb = [&](int x, int y) { return g.albedo(x, y); };
    const float mean4 = (((alb(3, 5) + alb(3, 6)) + alb(4, 5)) + alb(4, 6)) / 4.0f;
    EXPECT_EQ(st_->VKRdsa(10, 10), mean4);
    EXPECT_EQ(st_->VKRalb(10, 10), mean4);
    EXPECT_EQ(st_->VKRtex(10, 10), 3);
    EXPECT_EQ(st_->VKRdsa(11, 10), alb(7, 3));
    EXPECT_EQ(st_->VKRtex(11, 10), 7);
    EXPECT_EQ(st_->VKRdsa(12, 10), alb(7, 7));
    EXPECT_EQ(st_->VKRtex(12, 10), 7);
    EXPECT_EQ(st_->VKRdsa(13, 10), alb(2, 1));
    EXPECT_EQ(st_->VKRtex(13, 10), 2);
    EXPECT_EQ(st_->VKRtex(14, 10), 3);
    EXPECT_EQ(st_->VKRdsa(14, 10), 0.85f);
    // Water and ice: texture and dry-soil albedo only; the surface albedo is left to later steps.
    EXPECT_EQ(st_->VKRtex(15, 10), 0);
    EXPECT_EQ(st_->VKRdsa(15, 10), 0.15f);
    EXPECT_EQ(st_->VKRtex(1, 1), 0);
    EXPECT_EQ(st_->VKRdsa(1, 1), 0.15f);
    EXPECT_EQ(st_->VKRalb(1, 1), 0.0f);
    EXPECT_EQ(st_->VKRalb(14, 10), 0.0f);
    EXPECT_EQ(st_->out.captured(), "");
}

// A one-degree globe of land, cells at -179.5 .. 179.5 and 40.5 .. 45.5, whose values follow the
// geography turned `turn` degrees west: the cell at lon holds what the unturned globe holds at lon + turn.
// Classes run 1 to 12 in stripes one degree wide from 180 W, so the columns either side of 180 differ
// (179.5 E: 12, 179.5 W: 1); the albedo grows eastward from 180 W and northward.
GswpFile turned_globe(float turn) {
    GswpFile g;
    g.lon0 = -179.5f;
    g.ni = 360;
    g.lat0 = 40.5f;
    g.nj = 6;
    const auto geo = [turn](int x) { return lon_near(static_cast<float>(x) - 180.5f + turn, 0.0f) + 180.0f; };
    g.soilclass = [geo](int x, int) { return 1.0f + std::fmod(std::floor(geo(x)), 12.0f); };
    g.albedo = [geo](int x, int y) { return 0.2f + 0.0005f * geo(x) + 0.005f * static_cast<float>(y); };
    return g;
}

// Eight rows of land points a quarter degree apart from (lon0, 42.0625): at 1/16 degree off the cells'
// edges, so that no two cells lie at the same distance and none at 0.6 degree.
void quarter_degree_land(State& st, float lon0) {
    test::regular_nested_grid(st, lon0, 0.25f, 42.0625f, 0.25f);
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            st.VKRsol(i, j) = j <= 8 ? 4 : 1;
}

// A grid centred at 180 E, its longitudes stored running on past 180 (as a Lambert grid stores them) or
// folded, finds the cells east of 180 as the same grid and data set turned 100 degrees west do: the
// texture of the nearest cell and the albedo of the cells within 0.6 degree, across 180 too.
TEST_F(Gswp, GridAcrossTheDateLineTakesTheCellsEastOfIt) {
    struct Result {
        Array2<std::int32_t> tex{{mx, my}};
        Array2<float> dsa{{mx, my}};
    };
    const auto run = [&](float turn, bool folded) {
        write_gswp_file(turned_globe(turn));
        quarter_degree_land(*st_, 168.0625f - turn); // 168.0625 .. 191.8125 before the turn
        if (folded)
            for (float& lon : st_->VKRlon)
                lon = lon_near(lon, 0.0f);
        GSWPsl(*st_);
        return Result{st_->VKRtex, st_->VKRdsa};
    };
    const Result away = run(100.0f, false), across = run(0.0f, false), folded = run(0.0f, true);

    // Point 51 at 180.5625 E lies in the cell at 179.5 W (class 1); point 49 at 180.0625 E on row 1
    // (42.0625 N) has the four cells at 179.5 E and W, 41.5 and 42.5 N within 0.6 degree.
    const GswpFile g = turned_globe(0.0f);
    EXPECT_EQ(across.tex(51, 1), 1);
    EXPECT_EQ(across.tex(49, 1), 1);
    const float mean4 = (((g.albedo(1, 2) + g.albedo(1, 3)) + g.albedo(360, 2)) + g.albedo(360, 3)) / 4.0f;
    EXPECT_FLOAT_EQ(across.dsa(49, 1), mean4);
    for (int j = 1; j <= 8; ++j) {
        for (int i = 1; i <= mx; ++i) {
            ASSERT_EQ(across.tex(i, j), away.tex(i, j)) << i << " " << j;
            ASSERT_EQ(folded.tex(i, j), away.tex(i, j)) << i << " " << j;
            ASSERT_NEAR(across.dsa(i, j), away.dsa(i, j), 1e-6f) << i << " " << j;
            ASSERT_NEAR(folded.dsa(i, j), away.dsa(i, j), 1e-6f) << i << " " << j;
        }
    }
}

TEST_F(Gswp, AlbedoAndTextureLimitsByRegion) {
    struct Case {
        const char* region;
        float albedo, soilclass;
        float dsa;
        int tex;
    };
    const Case cases[] = {
        {"AFW", 0.6f, 5.0f, 0.45f, 5},  // the Africa limit, then the land limit holds it
        {"AFW", 0.12f, 5.0f, 0.15f, 5}, // kept by the Africa limit, raised by the land limit
        {"AFW", 0.05f, 5.0f, 0.15f, 5}, // raised to 0.1, then to 0.15
        {"EUR", 0.6f, 5.0f, 0.5f, 5},   // the land limit alone
        {"EUR", 0.3f, 0.0f, 0.3f, 1},   // texture 0 of land is raised to sand
        {"EUR", 0.3f, 14.7f, 0.3f, 12}, // a class beyond the table is "other"
        {"EUR", 0.3f, 7.9f, 0.3f, 7},   // truncated
        {"GRD", 0.3f, 4.0f, 0.3f, 4},
    };
    write_africa_file();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.region << " " << c.albedo << " " << c.soilclass);
        GswpFile g;
        g.albedo = [&](int, int) { return c.albedo; };
        g.soilclass = [&](int, int) { return c.soilclass; };
        write_gswp_file(g);
        st_->REGcod = c.region;
        land(10, 10, 3.2f, 45.2f);
        GSWPsl(*st_);
        EXPECT_FLOAT_EQ(st_->VKRdsa(10, 10), c.dsa);
        EXPECT_EQ(st_->VKRalb(10, 10), st_->VKRdsa(10, 10));
        EXPECT_EQ(st_->VKRtex(10, 10), c.tex);
        // Water: 0.2 in polar runs.
        EXPECT_EQ(st_->VKRdsa(1, 1), std::string(c.region) == "GRD" ? 0.2f : 0.15f);
    }
}

TEST_F(Gswp, UrbanPointsMixTheUrbanAlbedoByTheClassCovers) {
    GswpFile g;
    write_gswp_file(g); // albedo 0.3 everywhere
    land(10, 10, 3.2f, 45.2f);
    st_->VKRsvt(10, 10, 1) = 13;
    st_->VKRsrf(10, 10, 1) = 70.0f;
    st_->VKRsrf(10, 10, 2) = 30.0f;
    // Urban without any cover keeps its soil albedo rather than dividing by zero.
    land(11, 10, 3.2f, 45.2f);
    st_->VKRsvt(11, 10, 1) = 13;
    // Urban in slot 2 only is not an urban point.
    land(12, 10, 3.2f, 45.2f);
    st_->VKRsvt(12, 10, 2) = 13;
    st_->VKRsrf(12, 10, 1) = 70.0f;
    st_->VKRsrf(12, 10, 2) = 30.0f;
    GSWPsl(*st_);
    EXPECT_FLOAT_EQ(st_->VKRdsa(10, 10), 0.16f);
    EXPECT_EQ(st_->VKRalb(10, 10), st_->VKRdsa(10, 10));
    EXPECT_EQ(st_->VKRdsa(11, 10), 0.3f);
    EXPECT_EQ(st_->VKRalb(11, 10), 0.3f);
    EXPECT_EQ(st_->VKRdsa(12, 10), 0.3f);
}

TEST_F(Gswp, WithoutAnyLandCellLandIsLoamOfAlbedoTwoTenths) {
    GswpFile g;
    g.land = [](int, int) { return 0.0f; };
    write_gswp_file(g);
    land(10, 10, 3.2f, 45.2f);
    GSWPsl(*st_);
    EXPECT_EQ(st_->VKRtex(10, 10), 5);
    EXPECT_EQ(st_->VKRdsa(10, 10), 0.2f);
    EXPECT_EQ(st_->VKRalb(10, 10), 0.2f);
}

TEST_F(Gswp, MissingDataSetsStopWithTheWarningBlock) {
    auto seen = run_to_stop(*st_, [&] { GSWPsl(*st_); });
    EXPECT_EQ(seen.status, STOP_FATAL);
    EXPECT_EQ(seen.log, missing_block("GSWP-SOIL.nc", "No such file or directory"));
    EXPECT_EQ(seen.err,
              "Routine GSWPsl: file GSWP-SOIL.nc not provided (ncopen: input/SOIL/GSWP-SOIL.nc: No such "
              "file or directory)\n");

    // A file that is there but not netCDF cannot be opened either: the library says why.
    std::filesystem::create_directories("input/SOIL");
    test::write_lines("input/SOIL/GSWP-SOIL.nc", {"not a data set"});
    seen = run_to_stop(*st_, [&] { GSWPsl(*st_); });
    EXPECT_EQ(seen.log, missing_block("GSWP-SOIL.nc", "NetCDF: Unknown file format"));
    EXPECT_EQ(seen.err,
              "Routine GSWPsl: file GSWP-SOIL.nc not provided (ncopen: input/SOIL/GSWP-SOIL.nc: NetCDF: "
              "Unknown file format)\n");

    // The Africa file: required in region "AFW" only.
    write_gswp_file(GswpFile{});
    st_->REGcod = "AFW";
    seen = run_to_stop(*st_, [&] { GSWPsl(*st_); });
    EXPECT_EQ(seen.status, STOP_FATAL);
    EXPECT_EQ(seen.log, missing_block("AFRmax-alb.nc", "No such file or directory"));
    st_->REGcod = "EUR";
    EXPECT_NO_THROW(GSWPsl(*st_));
    st_->REGcod = "AFW";
    write_africa_file(5);
    EXPECT_NO_THROW(GSWPsl(*st_));
    const SaveGswp& s = st_->saved.get<SaveGswp>();
    ASSERT_EQ(s.afr_alb.size(), 25u);
    EXPECT_EQ(s.afr_lon(5), -19.0f);
    EXPECT_EQ(s.afr_lat(2), -39.75f);
    EXPECT_FLOAT_EQ(s.afr_alb(3, 4), 0.43f);
}

TEST_F(Gswp, BrokenDataSetsStopAsTheSurfaceReadersDo) {
    GswpFile g;
    write_gswp_file(g);
    // A data set without its land mask.
    test::NcFixture("input/SOIL/GSWP-SOIL.nc")
        .axis("LON", ramp(0.5f, 1.0f, 3))
        .axis("LAT", ramp(40.5f, 1.0f, 3))
        .var("ALBEDO_SOIL", {"LON", "LAT"}, std::vector<float>(9, 0.2f))
        .var("SOILCLASS", {"LON", "LAT"}, std::vector<float>(9, 2.0f))
        .write();
    auto seen = run_to_stop(*st_, [&] { GSWPsl(*st_); });
    EXPECT_EQ(seen.status, STOP_NETCDF_READER);
    EXPECT_EQ(seen.err,
              "ncvarid: input/SOIL/GSWP-SOIL.nc: variable \"LANDMASK\": NetCDF: Variable not found\n");
    // More longitudes than the data set has.
    g.ni = 361;
    g.lon0 = -180.0f;
    write_gswp_file(g);
    seen = run_to_stop(*st_, [&] { GSWPsl(*st_); });
    EXPECT_EQ(seen.status, STOP_NETCDF_READER);
    EXPECT_EQ(seen.err,
              "ncvarinq: input/SOIL/GSWP-SOIL.nc: variable \"LON\": 361 values, from 2 to 360 accepted\n");
}

TEST_F(Gswp, ValuesNoSoilDataSetHoldsStopNamingTheCell) {
    const auto at = [](int x0, int y0, float bad, float good) {
        return [=](int x, int y) { return x == x0 && y == y0 ? bad : good; };
    };
    struct Case {
        const char* label;
        std::function<void(GswpFile&)> setup;
        std::string err; // after the file's name
    };
    const std::vector<Case> cases = {
        {"land mask NaN", [&](GswpFile& g) { g.land = at(3, 4, NAN, 1.0f); },
         "variable \"LANDMASK\", point (3, 4): NaN is not a finite value"},
        {"land mask no-data mark at sea",
         [&](GswpFile& g) { g.land = [](int x, int) { return x <= 5 ? 1.0f : -9999.0f; }; },
         "variable \"LANDMASK\", point (6, 1): -9999 lies outside 0 to 1: 0 is sea, above 0 up to 1 land"},
        {"land mask in percent", [&](GswpFile& g) { g.land = at(7, 2, 100.0f, 0.0f); },
         "variable \"LANDMASK\", point (7, 2): 100 lies outside 0 to 1: 0 is sea, above 0 up to 1 land"},
        {"land mask infinite", [&](GswpFile& g) { g.land = at(8, 3, INFINITY, 1.0f); },
         "variable \"LANDMASK\", point (8, 3): Infinity is not a finite value"},
        {"class NaN at land", [&](GswpFile& g) { g.soilclass = at(2, 9, NAN, 3.0f); },
         "variable \"SOILCLASS\", point (2, 9): NaN is not a finite value"},
        {"albedo infinite at land", [&](GswpFile& g) { g.albedo = at(10, 1, INFINITY, 0.3f); },
         "variable \"ALBEDO_SOIL\", point (10, 1): Infinity is not a finite value"},
        {"longitudes repeated",
         [](GswpFile& g) { g.lon = {0.5f, 1.5f, 1.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, 8.5f, 9.5f}; },
         "variable \"LON\": values 2 and 3 (1.5 and 1.5) are not strictly monotonic"},
        {"longitude NaN",
         [](GswpFile& g) {
             g.lon = ramp(0.5f, 1.0f, 10);
             g.lon[6] = NAN;
         },
         "variable \"LON\": value 7 is NaN; an axis must be finite"},
        {"latitudes past the pole", [](GswpFile& g) { g.lat0 = 85.5f; },
         "variable \"LAT\": value 6 (90.5) lies outside -90 to 90"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GswpFile g;
        c.setup(g);
        write_gswp_file(g);
        const auto seen = run_to_stop(*st_, [&] { GSWPsl(*st_); });
        EXPECT_EQ(seen.status, STOP_FATAL);
        EXPECT_EQ(seen.err, "Error: file \"input/SOIL/GSWP-SOIL.nc\", " + c.err + "\n");
    }
}

// A mask made from a relief data set gives a coast its land fraction: any value above 0 is land.
TEST_F(Gswp, LandFractionsOfTheMaskAreLand) {
    GswpFile g;
    g.land = [](int x, int y) { return x == 4 && y == 6 ? 0.0139f : x == 9 && y == 2 ? 1.0f : 0.0f; };
    g.albedo = [](int x, int) { return x == 4 ? 0.25f : 0.4f; };
    g.soilclass = [](int x, int) { return x == 4 ? 6.0f : 9.0f; };
    write_gswp_file(g);
    land(10, 10, 3.5f, 45.5f); // on the coastal cell
    GSWPsl(*st_);
    EXPECT_EQ(st_->VKRtex(10, 10), 6);
    EXPECT_EQ(st_->VKRdsa(10, 10), 0.25f);
}

TEST_F(Gswp, NanFillAtSeaCellsIsAccepted) {
    GswpFile g;
    g.land = [](int x, int) { return x <= 5 ? 1.0f : 0.0f; };
    g.albedo = [](int x, int) { return x <= 5 ? 0.3f : NAN; };
    g.soilclass = [](int x, int) { return x <= 5 ? 4.0f : NAN; };
    write_gswp_file(g);
    land(1, 1, 3.0f, 45.0f);
    GSWPsl(*st_);
    EXPECT_EQ(st_->VKRtex(1, 1), 4);
    EXPECT_FLOAT_EQ(st_->VKRdsa(1, 1), 0.3f);
}

// ---------------------------------------------------------------------------------------------------
// HWSD fixtures

// A block of the raster: columns x0 .. x0 + nx - 1, rows y0 .. y0 + ny - 1 (from 1), code(x, y).
struct HwsdBlock {
    int x0, y0, nx, ny;
    std::function<int(int, int)> code;
};

// The raster at its full size in netCDF-4 chunks, of which only the blocks given are written; the
// others hold the fill value, which is no code.
void write_hwsd_raster(const std::vector<HwsdBlock>& blocks, int size_x = HWSD_NX, int size_y = HWSD_NY) {
    std::filesystem::create_directories("input/SOIL");
    NcWriter nc("input/SOIL/HWSDglob.nc", NC_NETCDF4);
    const int dx = nc.dim("lon", static_cast<std::size_t>(size_x));
    const int dy = nc.dim("lat", static_cast<std::size_t>(size_y));
    const int v = nc.var("HWS", NC_SHORT, {dy, dx});
    nc.chunking(v, {240, 240});
    nc.deflate(v, false, 1);
    nc.end_definitions();
    for (const HwsdBlock& b : blocks) {
        std::vector<short> values;
        for (int y = b.y0; y < b.y0 + b.ny; ++y)
            for (int x = b.x0; x < b.x0 + b.nx; ++x)
                values.push_back(static_cast<short>(b.code(x, y)));
        nc.put_raw(v, {static_cast<std::size_t>(b.y0 - 1), static_cast<std::size_t>(b.x0 - 1)},
                   {static_cast<std::size_t>(b.ny), static_cast<std::size_t>(b.nx)}, values.data());
    }
    nc.close();
}

HwsdBlock constant_block(int x0, int y0, int nx, int ny, int code) {
    return {x0, y0, nx, ny, [code](int, int) { return code; }};
}

TEST(HwsdClasses, CodesAndTheTieRule) {
    const std::vector<std::pair<int, int>> table = {{13, 1}, {12, 2}, {11, 3}, {6, 4},   {7, 4},      {9, 5},
                                                    {10, 6}, {4, 7},  {5, 8},  {8, 9},   {2, 10},     {1, 11},
                                                    {3, 11}, {-1, 0}, {0, -1}, {14, -1}, {-32767, -1}};
    for (const auto& [code, cls] : table)
        EXPECT_EQ(hwsd_class(code), cls) << code;

    HwsdCounts LC{};
    LC[1] = 10;
    LC[2] = 10;
    EXPECT_EQ(hwsd_dominant(LC), 2); // a later class takes over on a tie
    LC = {};
    LC[0] = 10;
    LC[4] = 10;
    EXPECT_EQ(hwsd_dominant(LC), 4); // no data wins only with a strictly larger count
    LC[0] = 11;
    EXPECT_EQ(hwsd_dominant(LC), 0);
    LC = {};
    LC[7] = 1;
    EXPECT_EQ(hwsd_dominant(LC), 7);
}

class Hwsd : public ::testing::Test {
protected:
    Hwsd() {
        test::regular_nested_grid(*st_, 10.0f, 0.1f, 40.0f, 0.05f);
        st_->VKRsol.fill(1);
    }
    HwsdResult point(std::int64_t px, std::int64_t py, float hx, float hy) {
        DatasetNc nc{std::string(HWSD_FILE)};
        std::vector<std::int32_t> block;
        return hwsd_point(nc, nc.var("HWS"), HwsdWindow{px, py, hx, hy}, block);
    }
    HwsdCounts counts(std::int64_t px, std::int64_t py, std::int64_t nx, std::int64_t ny) {
        DatasetNc nc{std::string(HWSD_FILE)};
        HwsdCounts LC{};
        std::vector<std::int32_t> block;
        hwsd_count(nc, nc.var("HWS"), px, py, nx, ny, LC, block);
        return LC;
    }
    static std::string title() {
        return log_lines({{" "}, {"HSWD SOIL Cover"}, {std::string(15, '~')}, {" "}});
    }
    static std::string row_numbers() {
        std::string s;
        for (int j = 1; j <= my; ++j) {
            char b[8];
            std::snprintf(b, sizeof b, "%4d", j);
            s += b;
        }
        return s;
    }

    test::ScratchDir dir_;
    test::ScopedCwd cwd_{dir_.path()};
    std::unique_ptr<State> st_ = topo_state();
};

TEST_F(Hwsd, WindowOfTenSandAndTenLoamySandPixelsIsLoamySand) {
    // A 5 x 5 window at pixel (20000, 12000): two rows of sand (13), two of loamy sand (12), one of a
    // code that is not counted.
    write_hwsd_raster({constant_block(19998, 11998, 5, 2, 13), constant_block(19998, 12000, 5, 2, 12),
                       constant_block(19998, 12002, 5, 1, 0)});
    const HwsdCounts LC = counts(20000, 12000, 2, 2);
    EXPECT_EQ(LC[1], 10);
    EXPECT_EQ(LC[2], 10);
    const HwsdResult r = point(20000, 12000, 2.4f, 1.6f);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.cls, 2);
}

TEST_F(Hwsd, ColumnsWrapAcrossTheDateLineAndRowsAreHeldAtTheEdges) {
    write_hwsd_raster({constant_block(43199, 1, 2, 3, 13), constant_block(1, 1, 3, 3, 9),
                       constant_block(1, 17759, 3, 2, 4)});
    // Columns -1 .. 3 are 43199, 43200, 1, 2, 3; rows -1 .. 1 are row 1 three times.
    HwsdCounts LC = counts(1, 0, 2, 1);
    EXPECT_EQ(LC[1], 2 * 3);
    EXPECT_EQ(LC[5], 3 * 3);
    // Columns 43202 and beyond wrap to 2, 3 ...; rows beyond 17760 are row 17760.
    LC = counts(43201, 17760, 2, 2);
    EXPECT_EQ(LC[1], 0);           // columns 43199 .. 43200 hold sand only in rows 1 .. 3
    EXPECT_EQ(LC[7], 3 * (1 + 3)); // columns 1, 2, 3 of row 17759 once and of row 17760 three times
    // A window wider than the raster, columns -43201 .. 43203 of row 2: 1 .. 43200 once, again from
    // the wrap of -43199 .. 0, then -43201 and -43200 held at column 1, then 43201 .. 43203 as 1 .. 3.
    LC = counts(1, 2, 43202, 0);
    EXPECT_EQ(LC[1], 2 + 2);
    EXPECT_EQ(LC[5], 3 + 3 + 2 + 3);
}

TEST_F(Hwsd, AnEmptyWindowGrowsUntilItHoldsACode) {
    // Nothing within 10 pixels; clay 14 pixels east of the point.
    write_hwsd_raster({constant_block(20014, 11990, 3, 21, 1)});
    const HwsdResult r = point(20000, 12000, 4.0f, 4.0f); // 4, 6, 9, 13.5 -> 14 pixels
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.cls, 11);
    // A window of no data only: found, class 0, which leaves the texture as it was.
    write_hwsd_raster({constant_block(19990, 11990, 21, 21, -1)});
    const HwsdResult nd = point(20000, 12000, 4.0f, 4.0f);
    EXPECT_TRUE(nd.found);
    EXPECT_EQ(nd.cls, 0);
}

TEST_F(Hwsd, GrowthEndsPastSixHundredPixels) {
    // Clay 700 pixels north: the window goes on growing while its columns' half-width is below 600,
    // and its rows reach the clay at 10 x 1.5^11 = 865 pixels.
    write_hwsd_raster({constant_block(19990, 12700, 21, 2, 1)});
    EXPECT_EQ(point(20000, 12000, 4.0f, 10.0f).cls, 11);
    // Half-widths 400, 600 (not past 600 yet), then 900: clay 900 pixels north is reached, clay 1000
    // pixels north is not, and the window of 900 is the last.
    write_hwsd_raster({constant_block(19990, 12900, 21, 2, 1)});
    EXPECT_TRUE(point(20000, 12000, 400.0f, 400.0f).found);
    write_hwsd_raster({constant_block(19990, 13000, 21, 2, 1)});
    EXPECT_FALSE(point(20000, 12000, 400.0f, 400.0f).found);
    // A half-width of 0 cannot grow: the window ends as soon as the other one is past 600 pixels.
    EXPECT_FALSE(point(20000, 12000, 700.0f, 0.0f).found);
}

TEST_F(Hwsd, TreatedPointsAndTheirTexture) {
    struct Case {
        float lon, lat;
        int sol;
        bool treated;
    };
    const Case cases[] = {
        {10.0f, 45.0f, 4, true},   {10.0f, 45.0f, 3, true},    {10.0f, 45.0f, 2, false},
        {70.0f, -40.0f, 4, true},  {70.0f, -40.01f, 4, false}, {60.0f, -50.0f, 4, true},
        {37.5f, -47.0f, 4, false}, {37.5f, -46.5f, 4, true},   {-35.0f, -52.0f, 4, false},
        {-30.0f, -52.0f, 4, true}, {10.0f, -58.0f, 4, true},   {10.0f, -58.01f, 4, false},
    };
    for (const Case& c : cases) {
        st_->VKRlon(5, 5) = c.lon;
        st_->VKRlat(5, 5) = c.lat;
        st_->VKRsol(5, 5) = c.sol;
        EXPECT_EQ(hwsd_treated(*st_, 5, 5), c.treated) << c.lon << " " << c.lat << " " << c.sol;
    }
}

TEST_F(Hwsd, WindowOfAPointFromItsNeighbours) {
    const struct {
        int i, j;
        float lon, lat;
    } around[] = {{5, 5, 10.0f, 45.0f},
                  {4, 5, 9.7f, 45.0f},
                  {6, 5, 10.5f, 45.0f},
                  {5, 4, 10.0f, 44.8f},
                  {5, 6, 10.0f, 45.1f}};
    for (const auto& p : around) {
        st_->VKRlon(p.i, p.j) = p.lon;
        st_->VKRlat(p.i, p.j) = p.lat;
    }
    HwsdWindow w = hwsd_window(*st_, 5, 5);
    EXPECT_EQ(w.px, std::llround(190.0f / HWSD_PIXEL_DEG));
    EXPECT_EQ(w.py, std::llround(103.0f / HWSD_PIXEL_DEG));
    EXPECT_FLOAT_EQ(w.hx, 30.0f);
    EXPECT_NEAR(w.hy, 12.0f, 1e-4f);
    // Across the date line; at the grid's corner the missing neighbours are the point itself.
    st_->VKRlon(1, 1) = 179.9f;
    st_->VKRlon(2, 1) = -179.9f;
    st_->VKRlat(1, 2) = st_->VKRlat(1, 1);
    w = hwsd_window(*st_, 1, 1);
    EXPECT_EQ(w.hx, 5.0f);
    EXPECT_EQ(w.hy, 0.0f);
}

TEST_F(Hwsd, HwsdslSetsTheDominantClassAndCountsThePointsLeftAlone) {
    // Grid of 0.1 x 0.05 degrees from 10 E, 40 N: half-widths 6 x 3 pixels.
    const HwsdWindow w22 = hwsd_window(*st_, 2, 2), w30 = hwsd_window(*st_, 30, 30);
    // Point (61, 81) and its neighbours moved to 110 E, far from the raster's blocks.
    for (const auto& [di, dj] : std::vector<std::pair<int, int>>{{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
        st_->VKRlon(61 + di, 81 + dj) = 110.0f + 0.1f * static_cast<float>(di);
        st_->VKRlat(61 + di, 81 + dj) = 40.0f + 0.05f * static_cast<float>(dj);
    }
    write_hwsd_raster(
        {constant_block(static_cast<int>(w22.px) - 6, static_cast<int>(w22.py) - 3, 13, 7, 4),
         constant_block(static_cast<int>(w30.px) - 6, static_cast<int>(w30.py) - 3, 13, 7, -1)});
    for (const auto& [i, j] : std::vector<std::pair<int, int>>{{2, 2}, {30, 30}, {61, 81}}) {
        st_->VKRsol(i, j) = 4;
        st_->VKRtex(i, j) = 9;
    }
    st_->VKRtex(3, 2) = 9; // water: not treated
    HWSDsl(*st_);
    EXPECT_EQ(st_->VKRtex(2, 2), 7);
    EXPECT_EQ(st_->VKRtex(30, 30), 9); // no data
    EXPECT_EQ(st_->VKRtex(61, 81), 9); // no code within the last window
    EXPECT_EQ(st_->VKRtex(3, 2), 9);
    EXPECT_EQ(st_->out.captured(),
              title() + row_numbers() + "\n" +
                  log_lines({{"Note : HWSDsl: 1 points without a soil code within 600 pixels of the HWSD "
                              "raster keep their GSWP texture"}}));
    // The raster stays open after the call.
    EXPECT_NE(st_->saved.get<SaveHwsd>().raster, nullptr);
}

TEST_F(Hwsd, FailuresStopWithStatus3) {
    auto seen = run_to_stop(*st_, [&] { HWSDsl(*st_); });
    EXPECT_EQ(seen.status, STOP_NETCDF_READER);
    EXPECT_EQ(seen.err, "ncopen: input/SOIL/HWSDglob.nc: No such file or directory\n");
    EXPECT_EQ(seen.log, title());
    write_hwsd_raster({}, 4320, 1776);
    seen = run_to_stop(*st_, [&] { HWSDsl(*st_); });
    EXPECT_EQ(seen.status, STOP_NETCDF_READER);
    EXPECT_EQ(seen.err, "ncvarinq: input/SOIL/HWSDglob.nc: variable \"HWS\": not dimensioned (43200, 17760) "
                        "along its axes\n");
}

} // namespace
} // namespace velkar
