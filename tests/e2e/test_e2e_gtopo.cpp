// GTOPO30 topography in a generated case: a nesting run with the topography source "T" reads the tiles
// around the domain (tools/mkcase_gtopo.cpp) to its end marker; heights and surface types of the domain
// file follow the generator's relief, missing pixels at sea give open water. The run writes no roughness,
// so the step itself runs once more on the run's grid and tiles: its heights, types and roughness against
// the box means and roughness of the tiles' own pixels, the later tile winning where two overlap.

#include <gtest/gtest.h>

#include <netcdf.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "e2e_case.hpp"
#include "support/orog_reference.hpp"
#include "support/tmpdir.hpp"
#include "surface/GTOP30.hpp"

namespace velkar {
namespace {

namespace fs = std::filesystem;
using namespace test::e2e;
using test::read_lines;
using test::read_text_file;

SharedRun gtopo_run() {
    return shared_run("gtopo30", "--forcing NCP --days 1", [](const fs::path& dir) {
        set_record(dir, 37, "  F "); // TOPet1
        set_record(dir, 38, "T   "); // TOPsrc: GTOPO30
    });
}

// The generator's relief: distance inland (degrees) and the land height (m).
double inland(double lon, double lat) {
    return lon - 4.0 * std::sin((lat - 30.0) * std::numbers::pi / 18.0);
}

TEST(Gtopo30Run, EndsWithTheTilesHeights) {
    const SharedRun r = gtopo_run();
    ASSERT_EQ(r.run.status, 0) << r.run.out << r.run.err;
    EXPECT_EQ(r.run.err, "");
    EXPECT_EQ(read_text_file(r.file("VKR.OK")), "VELKAR execution stopped normaly the 2/ 1/2000 at  6h.\n");
    const std::string missing = first_missing_in_order(
        r.run.out, {" Topography : GTOPO data set (30 secondes)\n", " " + std::string(41, '~') + "\n",
                    " Files to be read : \n", " ./input/GTOPO/W020N90.nc\n", " ./input/GTOPO/E020N90.nc\n",
                    " ./input/GTOPO/W020N40.nc\n", " ./input/GTOPO/E020N40.nc\n",
                    " ./input/GTOPO/E004N50.nc\n", "END    OF    V  E  L  K  A  R"});
    EXPECT_EQ(missing, "") << r.run.out;
    EXPECT_EQ(r.run.out.find("ETOPO1 data set"), std::string::npos);

    const NestedGrid g = nested_grid(r.file("ZEBdom.dat"));
    ASSERT_EQ(g.sh.size(), static_cast<std::size_t>(NX) * NY);
    int sea = 0, land = 0;
    double highest = 0;
    // Away from the boundary zone, which the filter changes.
    for (int j = 15; j <= NY - 15; ++j) {
        for (int i = 15; i <= NX - 15; ++i) {
            const double s = inland(g.lon_at(i, j), g.lat_at(i, j));
            SCOPED_TRACE(testing::Message() << "point " << i << ", " << j);
            if (s < -0.5) {
                EXPECT_TRUE(g.water_at(i, j));
                // Open water at the missing pixels; the boundary filter leaves a few metres by the coast.
                EXPECT_LT(g.sh_at(i, j), 20.0);
                ++sea;
            } else if (s > 0.5) {
                EXPECT_FALSE(g.water_at(i, j));
                EXPECT_GE(g.sh_at(i, j), 80.0);
                ++land;
            }
            highest = std::max(highest, g.sh_at(i, j));
        }
    }
    EXPECT_GT(sea, 100);
    EXPECT_GT(land, 1000);
    EXPECT_GT(highest, 2000.0); // the ridge
}

// A tile of File_List and its "topo" pixels (rows, columns), read through the netCDF library.
struct TilePixels {
    std::string name;
    int lon1, lon2, lat1, lat2, rows, cols;
    std::vector<short> topo;
    int at(int c, int r) const { return topo[static_cast<std::size_t>(r - 1) * cols + (c - 1)]; }
};

std::vector<TilePixels> read_tiles(const fs::path& dir) {
    const std::vector<std::string> lines = read_lines((dir / "File_List").string());
    std::vector<TilePixels> tiles;
    for (std::size_t n = 6; n < lines.size(); ++n) {
        TilePixels t;
        char name[8] = {};
        if (std::sscanf(lines[n].c_str(), "%7s %d %d %d %d %d %d", name, &t.lon1, &t.lon2, &t.lat1, &t.lat2,
                        &t.rows, &t.cols) != 7)
            continue;
        t.name = name;
        const fs::path path = dir / (t.name + ".nc");
        if (fs::exists(path)) {
            int id = -1, var = -1;
            EXPECT_EQ(nc_open(path.c_str(), NC_NOWRITE, &id), NC_NOERR) << path;
            EXPECT_EQ(nc_inq_varid(id, "topo", &var), NC_NOERR);
            t.topo.resize(static_cast<std::size_t>(t.rows) * t.cols);
            EXPECT_EQ(nc_get_var_short(id, var, t.topo.data()), NC_NOERR);
            nc_close(id);
        }
        tiles.push_back(std::move(t));
    }
    return tiles;
}

struct PointValues {
    double sh, z0;
    int sol;
    double z0_tol; // what 4-byte sums of squares lose of the roughness, m
};

// The box mean, type and roughness of point (i, j) from the pixels of tile t: centre pixel and window
// half-widths from the spacing to the diagonal neighbour, in the data set's 4-byte reals.
PointValues point_values(const State& st, const TilePixels& t, int i, int j) {
    const float lon = st.VKRlon(i, j), lat = st.VKRlat(i, j);
    const int ic = static_cast<int>(std::lround((lon - static_cast<float>(t.lon1)) / G_RESO)) + 1;
    const int jc = static_cast<int>(std::lround((lat - static_cast<float>(t.lat1)) / G_RESO)) + 1;
    const int pi = std::max(2, i), pj = std::max(2, j);
    const float dlon = std::fabs(st.VKRlon(pi, pj) - st.VKRlon(pi - 1, pj - 1));
    const float dlat = std::fabs(st.VKRlat(pi, pj) - st.VKRlat(pi - 1, pj - 1));
    const int hx = std::clamp(static_cast<int>(std::lround(dlon / G_RESO * 0.5f)) - 1, 0, 49);
    const int hy = std::clamp(static_cast<int>(std::lround(dlat / G_RESO * 0.5f)) - 1, 0, 49);
    const int c0 = std::max(1, ic - hx), c1 = std::min(t.cols, ic + hx);
    const int r0 = std::max(1, jc - hy), r1 = std::min(t.rows, jc + hy);
    std::vector<double> hh;
    double sum = 0.0;
    int n = 0;
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const int v = t.at(c, r);
            // A missing pixel enters the roughness window as sea level.
            hh.push_back(v == GTOPO_MISSING ? 0.0 : std::max(0, v));
            if (v != GTOPO_MISSING) {
                sum += std::max(0, v);
                ++n;
            }
        }
    }
    const double sh = n > 0 ? sum / n : 0.0; // a fresh state's height before the step
    const int ni = c1 - c0 + 1, nj = r1 - r0 + 1;
    const test::OrogReference ref = test::orog_reference(hh, ni, nj, st.VKR_dx, sh);
    return {sh, ref.z0, sh >= 0.01 ? 4 : 1, test::z0_tolerance(ref, ni * nj)};
}

bool holds(const TilePixels& t, float lon, float lat) {
    return !t.topo.empty() && static_cast<float>(t.lon1) <= lon && lon < static_cast<float>(t.lon2) &&
           static_cast<float>(t.lat1) <= lat && lat < static_cast<float>(t.lat2);
}

TEST(Gtopo30Run, RoughnessAndTheLaterTileFromTheTilesPixels) {
    const SharedRun r = gtopo_run();
    ASSERT_EQ(r.run.status, 0) << r.run.out << r.run.err;
    const NestedGrid g = nested_grid(r.file("ZEBdom.dat"));
    auto st = std::make_unique<State>();
    st->out.capture();
    st->VKR_dx = 25000.0f; // the case's 25 km
    for (int j = 1; j <= NY; ++j) {
        for (int i = 1; i <= NX; ++i) {
            st->VKRlon(i, j) = static_cast<float>(g.lon_at(i, j));
            st->VKRlat(i, j) = static_cast<float>(g.lat_at(i, j));
        }
    }
    st->GTOdir = "./input/GTOPO/";
    {
        const test::ScopedCwd cwd(r.dir);
        GTOP30(*st);
    }
    const std::vector<TilePixels> tiles = read_tiles(r.dir / "input" / "GTOPO");
    ASSERT_EQ(tiles.size(), static_cast<std::size_t>(GTOPO_TILES));

    int rough = 0, land = 0, later = 0;
    for (int j = 1; j <= NY; j += 4) {
        for (int i = 1; i <= NX; i += 3) {
            const float lon = st->VKRlon(i, j), lat = st->VKRlat(i, j);
            std::vector<const TilePixels*> holding;
            for (const TilePixels& t : tiles)
                if (holds(t, lon, lat))
                    holding.push_back(&t);
            ASSERT_FALSE(holding.empty()) << i << "," << j;
            SCOPED_TRACE(testing::Message() << "point " << i << "," << j << " tile " << holding.back()->name);
            const PointValues want = point_values(*st, *holding.back(), i, j);
            EXPECT_NEAR(st->VKR_sh(i, j), want.sh, 1e-5 * want.sh + 1e-3);
            EXPECT_EQ(st->VKRsol(i, j), want.sol);
            EXPECT_NEAR(st->VKRzor(i, j), want.z0, want.z0_tol);
            land += want.sol == 4;
            rough += want.z0 > 0.0;
            if (holding.size() > 1) {
                // The later survey lies 250 m above the earlier tile.
                ++later;
                EXPECT_EQ(holding.back()->name, "E004N50");
                EXPECT_GT(want.sh - point_values(*st, *holding.front(), i, j).sh, 200.0);
            }
        }
    }
    EXPECT_GT(land, 600);
    EXPECT_GT(rough, land / 2);
    EXPECT_GT(later, 30);
}

} // namespace
} // namespace velkar
