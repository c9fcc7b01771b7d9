// Antarctic runs on the generated Antarctic case (tools/mkcase_antarctic.cpp): the RAMP path builds the
// surface from the point file, writes its cache, check files and station labels, and a later run whose
// source is "nsid" reads that cache; the bedmap2 path takes the precomputed file of the grid or, without
// it, the DEM. Heights follow the generator's relief; the stations of the synthetic table land at the
// nested points they were placed beside, and the sites the locator must leave out are not listed. The
// roughness of the nested check file and the cells of the 1-km check file follow the RAMP points.

#include <gtest/gtest.h>
#include <netcdf.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "e2e_case.hpp"
#include "support/nc_fixture.hpp"
#include "support/orog_reference.hpp"
#include "tools/mkcase_antarctic.hpp"

namespace velkar {
namespace {

namespace fs = std::filesystem;
using namespace test::e2e;
using test::read_lines;
using test::read_text_file;
using test::ScratchDir;

const std::string ANT_ARGS = "--region ANT --forcing NCP --days 1";
const std::string OK_LINE = "VELKAR execution stopped normaly the 2/ 1/2000 at  6h.\n";
constexpr int RAMP_CACHE_LINES = NX * NY + 1;

SharedRun ramp_run() {
    return shared_run("antarctic-ramp", ANT_ARGS);
}

// A run whose source reads the cache that the build of ramp_run wrote.
SharedRun cache_run() {
    const SharedRun built = ramp_run();
    return shared_run("antarctic-cache", ANT_ARGS, [built](const fs::path& dir) {
        fs::copy_file(built.file("rampxkmdem_wgsosu_v2.dat"), dir / "rampxkmdem_wgsosu_v2.dat");
        fs::remove(dir / "ramp1kmdem_wgsosu_v2.bin"); // the cache path never opens it
        set_record(dir, 38, "nsid");
    });
}

SharedRun bedmap_precomputed_run() {
    return shared_run("antarctic-bedmap-pre", ANT_ARGS,
                      [](const fs::path& dir) { set_record(dir, 38, "BMAP"); });
}

SharedRun bedmap_dem_run() {
    return shared_run("antarctic-bedmap-dem", ANT_ARGS, [](const fs::path& dir) {
        set_record(dir, 38, "BMAP");
        fs::remove(dir / "input" / "AntTOPO" / "ZEBcst-AN5km-96x165.cdf");
    });
}

// The inputs of an Antarctic case put into dir: control files copied, data sets linked.
void copy_antarctic_inputs(const fs::path& from, const fs::path& dir) {
    fs::create_directories(dir / "input");
    copy_inputs(from, dir);
    fs::copy_file(from / "ZEBoro.dat", dir / "ZEBoro.dat");
    fs::create_symlink(from / "ramp1kmdem_wgsosu_v2.bin", dir / "ramp1kmdem_wgsosu_v2.bin");
}

// Mean height (m) of the 5 x 5 cells of 1 km around the cell of plane point (x, y) km: cell i covers
// i - 2750 <= x < i - 2749, sea cells hold no point and count as 0.
double ramp_window_mean(double x, double y) {
    const double cx = std::floor(x + 2750.0), cy = std::floor(y + 2250.0);
    double sum = 0.0;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const double px = cx + dx - 2750.0 + 0.5, py = cy + dy - 2250.0 + 0.5;
            if (mkcase::ant_surface(px, py) != mkcase::AntSurface::sea)
                sum += mkcase::ant_ramp_height(px, py);
        }
    }
    return std::max(0.0, sum / 25.0);
}

// The roughness of the 5 x 5 cells around the cell of plane point (x, y) km, from the RAMP points' 4-byte
// heights (sea cells hold no point and count as 0), with what a 4-byte computation may lose of it.
test::OrogReference ramp_window_roughness(double x, double y, double& tol) {
    const double cx = std::floor(x + 2750.0), cy = std::floor(y + 2250.0);
    std::vector<double> hh;
    double sum = 0.0;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const double px = cx + dx - 2750.0 + 0.5, py = cy + dy - 2250.0 + 0.5;
            const bool data = mkcase::ant_surface(px, py) != mkcase::AntSurface::sea;
            hh.push_back(data ? static_cast<float>(mkcase::ant_ramp_height(px, py)) : 0.0);
            sum += hh.back();
        }
    }
    const test::OrogReference r = test::orog_reference(hh, 5, 5, 5000.0, std::max(0.0, sum / 25.0));
    tol = test::z0_tolerance(r, 25);
    return r;
}

TEST(AntarcticRamp, BuildEndsWithTheWindowMeansOfThePoints) {
    const SharedRun r = ramp_run();
    expect_normal_end(r, OK_LINE);
    // Both calls of the hook build, each with the summary of the points left out.
    EXPECT_EQ(count_of(r.run.out, " A_TOPO: INPUT File ramp1kmdem_wgsosu_v2.bin OPENING\n"), 2u);
    EXPECT_EQ(count_of(r.run.out,
                       " Note : A_TOPO:           3 points of ramp1kmdem_wgsosu_v2.bin outside the "
                       "1-km grid left out\n"),
              2u);
    EXPECT_EQ(first_missing_in_order(r.run.out,
                                     {" A_TOPO: INPUT File ramp1kmdem_wgsosu_v2.bin OPENING\n",
                                      "         VKR_dx =    5000.00000    \n", " xx_min =        -249.500\n",
                                      " A_TOPO: INPUT File ramp1kmdem_wgsosu_v2.bin IN\n",
                                      " A_TOPO: OUTPUT File rampxkmdem_wgsosu_v2.dat OUT\n",
                                      " AWSgeo: OUTPUT File RAntMP/ZEBdom*km_DEM.JNL OUT\n"}),
              "");

    // The nested check file, named from twice the window half-width (K = 2).
    const std::string check = r.file("ZEBdom__4km_DEM.cdf");
    ASSERT_TRUE(fs::exists(check));
    ASSERT_TRUE(fs::exists(r.file("RAntMP_1_km_DEM.cdf")));
    EXPECT_NE(test::ncdump(check).find("ZEB Antarctic Topography from RAMP 1 km DEM, version 2, NSIDC, "),
              std::string::npos);
    const std::vector<float> lon = test::nc_values(check, "LON"), lat = test::nc_values(check, "LAT");
    const std::vector<float> sh = test::nc_values(check, "ANTxkm"), sol = test::nc_values(check, "SOL");
    ASSERT_EQ(sh.size(), static_cast<std::size_t>(NX * NY));
    const NestedGrid g = nested_grid(r.file("ZEBdom.dat"));
    int land = 0, sea = 0;
    for (int j = 1; j <= NY; j += 7) {
        for (int i = 1; i <= NX; i += 5) {
            const std::size_t p = static_cast<std::size_t>(i - 1 + NX * (j - 1));
            double x = 0.0, y = 0.0;
            mkcase::ant_plane(lat[p], lon[p], x, y);
            const double want = ramp_window_mean(x, y);
            SCOPED_TRACE(testing::Message() << "point " << i << ", " << j);
            EXPECT_NEAR(sh[p], want, 0.5 + 1e-3 * want);
            // The second call after the land cover leaves the run's height as the path made it.
            EXPECT_NEAR(g.sh_at(i, j), sh[p], 0.5);
            (want > 0.01 ? land : sea)++;
            if (want > 1.0) {
                EXPECT_EQ(sol[p], 3.0f);
            }
        }
    }
    EXPECT_GT(land, 100);
    EXPECT_GT(sea, 50);
}

// The roughness of the nested check file: each point's window roughness, smoothed (4 centre, 2 per side,
// 1 per diagonal neighbour, over 16), 0 on the outermost ring.
TEST(AntarcticRamp, RoughnessIsTheSmoothedWindowRoughnessOfThePoints) {
    const SharedRun r = ramp_run();
    ASSERT_EQ(r.run.status, 0) << r.run.out;
    const std::string check = r.file("ZEBdom__4km_DEM.cdf");
    const std::vector<float> lon = test::nc_values(check, "LON"), lat = test::nc_values(check, "LAT");
    const std::vector<float> z0 = test::nc_values(check, "z0_oro");
    ASSERT_EQ(z0.size(), static_cast<std::size_t>(NX * NY));
    auto index = [](int i, int j) { return static_cast<std::size_t>(i - 1 + NX * (j - 1)); };
    int rough = 0, compared = 0;
    for (int j = 1; j <= NY; ++j) {
        for (int i = 1; i <= NX; ++i) {
            rough += z0[index(i, j)] > 0.0f;
            if (i == 1 || i == NX || j == 1 || j == NY) {
                EXPECT_EQ(z0[index(i, j)], 0.0f) << "point " << i << ", " << j;
                continue;
            }
            if ((i % 3 != 0) || (j % 4 != 0))
                continue;
            double want = 0.0, tol = 0.0;
            for (int dj = -1; dj <= 1; ++dj) {
                for (int di = -1; di <= 1; ++di) {
                    const std::size_t p = index(i + di, j + dj);
                    double x = 0.0, y = 0.0, t = 0.0;
                    mkcase::ant_plane(lat[p], lon[p], x, y);
                    const double w = (di == 0 ? 2.0 : 1.0) * (dj == 0 ? 2.0 : 1.0) / 16.0;
                    want += w * ramp_window_roughness(x, y, t).z0;
                    tol += w * t;
                }
            }
            EXPECT_NEAR(z0[index(i, j)], want, tol) << "point " << i << ", " << j;
            ++compared;
        }
    }
    EXPECT_GT(compared, 1000);
    EXPECT_GT(rough, NX * NY / 4);
}

// The 1-km check file: longitude, latitude and height of the point of each cell, 0 where none fell.
TEST(AntarcticRamp, OneKmCheckFileHoldsThePointOfEachCell) {
    const SharedRun r = ramp_run();
    ASSERT_EQ(r.run.status, 0) << r.run.out;
    const std::string path = r.file("RAntMP_1_km_DEM.cdf");
    int id = -1, vlon = -1, vlat = -1, vh = -1;
    ASSERT_EQ(nc_open(path.c_str(), NC_NOWRITE, &id), NC_NOERR) << path;
    ASSERT_EQ(nc_inq_varid(id, "LON", &vlon), NC_NOERR);
    ASSERT_EQ(nc_inq_varid(id, "LAT", &vlat), NC_NOERR);
    ASSERT_EQ(nc_inq_varid(id, "ANT1km", &vh), NC_NOERR);
    int with_data = 0, without = 0;
    for (int cy = 1200; cy < 2080; cy += 29) {
        for (int cx = -270; cx < 270; cx += 23) {
            const double x = cx + 0.5, y = cy + 0.5;
            // Cell (i, j) from 1 covers i - 2750 <= x < i - 2749 km.
            const std::size_t at[2] = {static_cast<std::size_t>(cy + 2250 - 1),
                                       static_cast<std::size_t>(cx + 2750 - 1)};
            float got[3] = {};
            ASSERT_EQ(nc_get_var1_float(id, vlon, at, &got[0]), NC_NOERR);
            ASSERT_EQ(nc_get_var1_float(id, vlat, at, &got[1]), NC_NOERR);
            ASSERT_EQ(nc_get_var1_float(id, vh, at, &got[2]), NC_NOERR);
            SCOPED_TRACE(testing::Message() << "cell at " << cx << ", " << cy << " km");
            const bool point = cx >= -250 && cx < 250 && cy >= 1220 && cy < 2060 &&
                               mkcase::ant_surface(x, y) != mkcase::AntSurface::sea;
            if (!point) {
                EXPECT_EQ(got[0], 0.0f);
                EXPECT_EQ(got[1], 0.0f);
                EXPECT_EQ(got[2], 0.0f);
                ++without;
                continue;
            }
            double plat = 0.0, plon = 0.0;
            mkcase::ant_geo(x, y, plat, plon);
            EXPECT_EQ(got[0], static_cast<float>(plon));
            EXPECT_EQ(got[1], static_cast<float>(plat));
            EXPECT_EQ(got[2], static_cast<float>(mkcase::ant_ramp_height(x, y)));
            ++with_data;
        }
    }
    nc_close(id);
    EXPECT_GT(with_data, 200);
    EXPECT_GT(without, 50);
}

TEST(AntarcticRamp, CacheHoldsEveryPointAndTheColatitude) {
    const SharedRun r = ramp_run();
    ASSERT_EQ(r.run.status, 0) << r.run.out << r.run.err;
    const std::vector<std::string> cache = read_lines(r.file("rampxkmdem_wgsosu_v2.dat"));
    ASSERT_EQ(cache.size(), static_cast<std::size_t>(RAMP_CACHE_LINES));
    for (const std::string& l : {cache[0], cache[NX * NY - 1]})
        EXPECT_EQ(l.size(), 45u) << l;
    EXPECT_EQ(
        cache.back(),
        "   0.000000E+00 is the relative colatitude where the distances on the projection plane are true");
}

TEST(AntarcticRamp, LaterRunReadsTheCache) {
    const SharedRun built = ramp_run();
    const SharedRun r = cache_run();
    expect_normal_end(r, OK_LINE);
    EXPECT_EQ(count_of(r.run.out, " A_TOPO: INPUT File rampxkmdem_wgsosu_v2.dat OPENING\n"
                                  " A_TOPO: INPUT File rampxkmdem_wgsosu_v2.dat IN\n"),
              2u);
    EXPECT_EQ(r.run.out.find("ramp1kmdem_wgsosu_v2.bin"), std::string::npos);
    EXPECT_FALSE(fs::exists(r.file("ZEBdom__5km_DEM.txt")));
    const NestedGrid a = nested_grid(built.file("ZEBdom.dat")), b = nested_grid(r.file("ZEBdom.dat"));
    // The cache holds six significant digits (E15.6).
    ASSERT_EQ(a.sh.size(), b.sh.size());
    for (std::size_t p = 0; p < a.sh.size(); ++p)
        EXPECT_NEAR(a.sh[p], b.sh[p], 1e-5 * a.sh[p] + 1e-3) << p;
    EXPECT_EQ(a.sol, b.sol);
}

TEST(AntarcticRamp, CacheOfAnotherColatitudeStops) {
    const SharedRun built = ramp_run();
    ASSERT_EQ(built.run.status, 0);
    ScratchDir dir;
    copy_antarctic_inputs(built.dir, dir.path());
    std::vector<std::string> cache = read_lines(built.file("rampxkmdem_wgsosu_v2.dat"));
    cache.back() =
        "   0.450000E+02 is the relative colatitude where the distances on the projection plane are true";
    test::write_lines(dir.file("rampxkmdem_wgsosu_v2.dat"), cache);
    set_record(dir.path(), 38, "nsid");
    const test::ProgramRun run = run_velkar(dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(
        run.out.find(" The relative colatitude  45.0 of this TOPO is NOT that (   0.0) what is requested\n"),
        std::string::npos)
        << run.out;
    EXPECT_EQ(run.err, "STOP #\xB9@#&!! Relative Colatitude is inconsistent\n");
    EXPECT_FALSE(fs::exists(dir.file("VKR.OK")));
}

// ---- Station locator ----

std::string table_line_of(const std::vector<std::string>& table, const std::string& code) {
    for (const std::string& l : table)
        if (l.rfind(code, 0) == 0)
            return l;
    return {};
}

TEST(AntarcticStations, SitesLandBesideTheirNestedPoints) {
    const SharedRun r = ramp_run();
    ASSERT_EQ(r.run.status, 0) << r.run.out << r.run.err;
    const std::vector<std::string> table = read_lines(r.file("ZEBdom__5km_DEM.txt"));
    ASSERT_EQ(table.size(), 2u + 5u + 1u);
    EXPECT_EQ(table[0].substr(0, 42), "AWS    Station         | Latit. | Longit.|");
    EXPECT_EQ(table[1], table.back());

    struct Placed {
        std::string code;
        int i, j;
    };
    const std::vector<Placed> placed = {
        {"AWS001", 50, 90}, {"AWS002", 30, 40}, {"AWS003", 20, 130}, {"B____1", 61, 60}, {"B____2", 62, 60}};
    const std::vector<mkcase::AntSite> sites = mkcase::ant_sites();
    ASSERT_EQ(sites.size(), 279u);
    for (const Placed& p : placed) {
        SCOPED_TRACE(p.code);
        const std::string l = table_line_of(table, p.code);
        ASSERT_FALSE(l.empty());
        const mkcase::AntSite* site = nullptr;
        for (const mkcase::AntSite& s : sites)
            if (s.code == p.code)
                site = &s;
        ASSERT_NE(site, nullptr);
        char grid[16];
        std::snprintf(grid, sizeof grid, "%4d%4d", p.i, p.j);
        EXPECT_EQ(l.substr(69, 8), grid) << l;
        // The interpolated position, in the nested axes (km), is the site's plane position; the two
        // planes (RAMP sphere, WGS84 ellipsoid) differ by less than half a kilometre here.
        const double x = std::stod(l.substr(42, 7)), y = std::stod(l.substr(51, 7));
        EXPECT_NEAR(x, site->x, 0.6) << l;
        EXPECT_NEAR(y, site->y, 0.6) << l;
        // 1.2 km east and 0.9 km north of its point: about 1.5 km away.
        EXPECT_NEAR(std::stod(l.substr(l.size() - 8, 6)), 1.5, 0.3) << l;
    }
    // Nearest to the outermost column, at 30 S, or flagged 0: never listed.
    for (const std::string code : {"AWS004", "SYN005", "SYN006", "B____3"})
        EXPECT_EQ(table_line_of(table, code), "") << code;
}

TEST(AntarcticStations, LabelFilesHoldThreeLinesPerSiteAndOnePerStake) {
    const SharedRun r = ramp_run();
    ASSERT_EQ(r.run.status, 0) << r.run.out << r.run.err;
    for (const char* file : {"RAntMP_1_km_DEM.JNL", "ZEBdom__5km_DEM.JNL"}) {
        SCOPED_TRACE(file);
        const std::vector<std::string> labels = read_lines(r.file(file));
        ASSERT_EQ(labels.size(), 3u * 3u + 2u);
        EXPECT_EQ(labels[0].substr(0, 6), "LABEL ");
        EXPECT_EQ(labels[0].substr(24), "-1,0,.07 \\\\ AWS001");
        EXPECT_EQ(labels[1].substr(24), " 0,0,.12 @P7x");
        EXPECT_EQ(labels[2], "LABEL    10.00, 1673.78, 0,0,.15 @P5.");
        EXPECT_EQ(labels[9].substr(24), " 0,0,.07 @P6.");
        EXPECT_EQ(labels[10].substr(24), " 0,0,.07 @P6.");
    }
    // Flag 2: two trace lines on the log.
    EXPECT_EQ(count_of(r.run.out, "AWS002 Lon(AWS) ="), 2u);
    EXPECT_EQ(count_of(r.run.out, "       Lat(AWS) ="), 2u);
    EXPECT_EQ(r.run.out.find("AWS001 Lon(AWS)"), std::string::npos);
}

TEST(AntarcticStations, MissingOrShortTableStopsNamingIt) {
    const SharedRun built = ramp_run();
    ASSERT_EQ(built.run.status, 0);
    for (bool missing : {true, false}) {
        ScratchDir dir;
        copy_antarctic_inputs(built.dir, dir.path());
        const fs::path table = dir.path() / "input" / "stations_ant.txt";
        std::vector<std::string> lines = read_lines((built.dir / "input" / "stations_ant.txt").string());
        fs::remove(table);
        if (!missing) {
            lines.resize(200);
            test::write_lines(table.string(), lines);
        }
        const test::ProgramRun run = run_velkar(dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("Error: file \"./input/stations_ant.txt\""), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(missing ? "cannot be opened" : "site 201 of 279"), std::string::npos)
            << run.err;
        EXPECT_FALSE(fs::exists(dir.file("VKR.OK")));
    }
}

// ---- bedmap2 ----

TEST(AntarcticBedmap, PrecomputedFileGivesTheSurface) {
    const SharedRun r = bedmap_precomputed_run();
    expect_normal_end(r, OK_LINE);
    EXPECT_EQ(count_of(r.run.out, " Reading topography and masks\n " + std::string(28, '~') +
                                      "\n > Read ./input/AntTOPO/ZEBcst-AN5km-96x165.cdf\n"),
              2u);
    EXPECT_EQ(r.run.out.find("bedmap2.nc"), std::string::npos);
    const NestedGrid g = nested_grid(r.file("ZEBdom.dat"));
    const std::vector<float> SH = test::nc_values(r.file("input/AntTOPO/ZEBcst-AN5km-96x165.cdf"), "SH");
    for (int j = 1; j <= NY; j += 4) {
        for (int i = 1; i <= NX; i += 5) {
            SCOPED_TRACE(testing::Message() << "point " << i << ", " << j);
            EXPECT_NEAR(g.sh_at(i, j), SH[static_cast<std::size_t>(i - 1 + NX * (j - 1))], 0.5);
            EXPECT_EQ(g.water_at(i, j), SH[static_cast<std::size_t>(i - 1 + NX * (j - 1))] == 0.0f);
        }
    }
}

// Mean of the generator's heights over the 5 x 5 box of bedmap2 cells nearest to plane point (x, y) km;
// missing (sea) cells count as 0.
double bedmap_box_mean(double x, double y) {
    const double c = std::round(x + 3333.0), r = std::round(y + 3333.0);
    double sum = 0.0;
    for (int dr = -2; dr <= 2; ++dr)
        for (int dc = -2; dc <= 2; ++dc) {
            const double px = c + dc - 3333.0, py = r + dr - 3333.0;
            if (mkcase::ant_surface(px, py) != mkcase::AntSurface::sea)
                sum += mkcase::ant_height(px, py);
        }
    return std::max(0.0, sum / 25.0);
}

TEST(AntarcticBedmap, DemGivesTheBoxMeans) {
    const SharedRun r = bedmap_dem_run();
    expect_normal_end(r, OK_LINE);
    EXPECT_EQ(count_of(r.run.out, " Topography : bedmap2 Antarctic 1km DEM\n " + std::string(38, '~') +
                                      "\n > Read ./input/AntTOPO/bedmap2.nc\n\n           2           2  "
                                      "-3330.50000       3330.50000    \n"),
              2u);
    const NestedGrid g = nested_grid(r.file("ZEBdom.dat"));
    int land = 0;
    for (int j = 3; j <= NY - 2; j += 6) {
        for (int i = 3; i <= NX - 2; i += 5) {
            // The nested axes are the plane coordinates: x(i), y(j) of the generator within 0.5 km.
            const double want = bedmap_box_mean(mkcase::ant_axis_x(i), mkcase::ant_axis_y(j));
            SCOPED_TRACE(testing::Message() << "point " << i << ", " << j);
            EXPECT_NEAR(g.sh_at(i, j), want, 20.0 + 0.01 * want);
            if (want > 100.0) {
                EXPECT_FALSE(g.water_at(i, j));
                ++land;
            }
        }
    }
    EXPECT_GT(land, 50);
}

TEST(AntarcticBedmap, ProjectionOtherThanPolarStereographicStops) {
    const SharedRun built = bedmap_dem_run();
    ASSERT_EQ(built.run.status, 0) << built.run.out;
    ScratchDir dir;
    copy_antarctic_inputs(built.dir, dir.path());
    std::vector<std::string> grd = read_lines(dir.file("ZEBgrd.ctr"));
    grd[4] = "   1                    | map projection";
    fs::remove(dir.path() / "ZEBgrd.ctr");
    test::write_lines(dir.file("ZEBgrd.ctr"), grd);
    const test::ProgramRun run = run_velkar(dir.path());
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(
        first_missing_in_order(
            run.out, {" Topography : bedmap2 Antarctic 1km DEM\n", " ++++++++++++++++++++++++++++++++++\n",
                      " Routine USRant ----> Warning !!!\n", " For Antarctica,                   \n",
                      " choose map type = 0 in ZEBgrd.ctr \n", " (Standard stereo south projection)\n",
                      " VELKAR stopped NOW !!!            \n", " ++++++++++++++++++++++++++++++++++\n"}),
        "")
        << run.out;
    EXPECT_FALSE(fs::exists(dir.file("VKR.OK")));
}

} // namespace
} // namespace velkar
