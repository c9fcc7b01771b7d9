// The Reynolds SST and the soil initialisation in generated cases: a nesting run with SSTrey and SVTini
// (soil water from the forcing) reaches its end marker; the nested model's files carry the Reynolds SST
// over open sea and a soil state of every layer and class; a 360-day run finds its weekly records.

#include <gtest/gtest.h>

#include <netcdf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "e2e_case.hpp"

namespace velkar {
namespace {

namespace fs = std::filesystem;
using namespace test::e2e;
using test::read_records;
using test::read_text_file;

constexpr int SOIL_LAYERS = 7, SOIL_CLASSES = 2;

SharedRun soils_run() {
    return shared_run("soils", "--forcing NCP --sst --soil --days 1");
}
SharedRun soils_360_run() {
    return shared_run("soils-360", "--forcing CM3 --sst --soil --days 1");
}

// The generator's Reynolds sea (tools/mkcase_sst.cpp) in K, on the day of the year d (from 0).
double soils_reynolds_k(double lon, double lat, double d) {
    const double season = 3.0 * (std::fabs(lat) / 60.0) *
                          std::cos(2.0 * std::numbers::pi * (d - 225.0) / 365.25) * (lat >= 0.0 ? 1.0 : -1.0);
    return 273.15 + std::fmax(-1.8, 27.0 - 0.36 * std::fabs(lat) + 0.02 * lon + season);
}
// Degrees inland of the relief's coast, which is also the Reynolds data set's.
double soils_relief_inland(double lon, double lat) {
    return lon - 4.0 * std::sin((lat - 30.0) * std::numbers::pi / 18.0);
}

TEST(SoilsRun, EndsWithTheSstAndSoilStepsAtEveryDate) {
    const SharedRun r = soils_run();
    expect_normal_end(r, "VELKAR execution stopped normaly the 2/ 1/2000 at  6h.\n");
    EXPECT_EQ(count_of(r.run.out, " Sea surface temperature of Reynolds\n"), 5u);
    EXPECT_EQ(count_of(r.run.out, " Initialisation of soil prognostic variables\n"), 5u);
    EXPECT_EQ(count_of(r.run.out, " 2-D fields : SWL1 - SWL2\n"), 5u);
    EXPECT_EQ(r.run.out.find("No SST available"), std::string::npos);
    const std::string missing = first_missing_in_order(
        r.run.out,
        {" Horizontal and vertical interpolations\n", " Sea surface temperature of Reynolds\n",
         " Time steps :            3           4\n", " Data file  : ./input/SST/sst_1981-2001_hanning.nc\n",
         " Initialisation of soil prognostic variables\n", " Open file  : input/LSC/NCP_200001.nc",
         " Initialization   file ZEBsvt.DAT created\n"});
    EXPECT_EQ(missing, "") << r.run.out;
}

// At the first date the Reynolds record 3 alone counts (its week's middle is the date, 1 January): the
// surface temperature of open sea is its value, not the forcing's.
TEST(SoilsRun, OpenSeaTakesTheReynoldsSst) {
    const SharedRun r = soils_run();
    ASSERT_EQ(r.run.status, 0) << r.run.out;
    const std::vector<std::string> dyn = read_records(r.file("ZEBdyn.DAT"));
    ASSERT_EQ(dyn.size(), DYN_LENGTHS.size());
    const std::string& st = dyn.at(14);
    ASSERT_EQ(st.size(), F2);
    const NestedGrid g = nested_grid(r.file("ZEBdom.dat"));
    int checked = 0;
    for (const Point& p : sea_points(g, 2.0, 1, false)) {
        if (soils_relief_inland(p.lon, p.lat) > -2.0)
            continue;
        SCOPED_TRACE(testing::Message() << "point " << p.i << ", " << p.j);
        const double want = soils_reynolds_k(p.lon, p.lat, 0.0);
        EXPECT_NEAR(at(st, p.i, p.j), want, 0.03);
        EXPECT_GT(std::fabs(want - analytic::sst(p.lat)), 0.5); // the forcing's SST is another one
        ++checked;
    }
    EXPECT_GT(checked, 50);
}

// The soil state of every layer and class: saturated soil at the surface temperature off land; on land
// the surface temperature in layer 1, the deep one from layer 3 down and their mean in layer 2, the
// wetness of the top layers in 1 to 4, of the second forcing layer in 6 and 7, their mean in 5, both
// classes alike, within the texture classes' dry and saturated values; coverages summing to 100 %.
TEST(SoilsRun, SoilStateOfEveryLayerAndClass) {
    const SharedRun r = soils_run();
    ASSERT_EQ(r.run.status, 0) << r.run.out;
    const std::vector<std::string> svt = read_records(r.file("ZEBsvt.DAT"));
    ASSERT_EQ(svt.size(), 13u);
    const std::string &srf = svt.at(8), &ts = svt.at(11), &sw = svt.at(12);
    ASSERT_EQ(ts.size(), F2 * SOIL_CLASSES * SOIL_LAYERS);
    ASSERT_EQ(sw.size(), F2 * SOIL_CLASSES * SOIL_LAYERS);
    const std::string st = read_records(r.file("ZEBdyn.DAT")).at(14);
    const NestedGrid g = nested_grid(r.file("ZEBdom.dat"));
    const auto layer = [](const std::string& rec, int i, int j, int n, int l) {
        return at(rec, i, j, n + SOIL_CLASSES * (l - 1));
    };
    int land = 0, water = 0;
    for (int j = 1; j <= NY; j += 4) {
        for (int i = 1; i <= NX; i += 3) {
            SCOPED_TRACE(testing::Message() << "point " << i << ", " << j);
            for (int n = 1; n <= SOIL_CLASSES; ++n) {
                if (g.water_at(i, j)) {
                    for (int l = 1; l <= SOIL_LAYERS; ++l) {
                        EXPECT_EQ(layer(ts, i, j, n, l), at(st, i, j));
                        EXPECT_EQ(layer(sw, i, j, n, l), 1.0f);
                    }
                    EXPECT_EQ(at(srf, i, j, 1), 100.0f);
                    EXPECT_EQ(at(srf, i, j, 2), 0.0f);
                    ++water;
                    continue;
                }
                if (g.sol[static_cast<std::size_t>(i - 1 + NX * (j - 1))] < 4.0)
                    continue; // land ice
                const float t1 = layer(ts, i, j, n, 1), t3 = layer(ts, i, j, n, 3);
                EXPECT_EQ(t1, at(st, i, j));
                EXPECT_FLOAT_EQ(layer(ts, i, j, n, 2), (t1 + t3) / 2.0f);
                for (int l = 4; l <= SOIL_LAYERS; ++l)
                    EXPECT_EQ(layer(ts, i, j, n, l), t3);
                const float top = layer(sw, i, j, n, 1), deep = layer(sw, i, j, n, 6);
                for (int l = 2; l <= 4; ++l)
                    EXPECT_EQ(layer(sw, i, j, n, l), top);
                EXPECT_EQ(layer(sw, i, j, n, 7), deep);
                EXPECT_NEAR(layer(sw, i, j, n, 5), (top + deep) / 2.0f, 1e-6);
                for (float w : {top, deep}) {
                    EXPECT_GE(w, 0.0f);
                    EXPECT_LE(w, 0.492f);
                }
                EXPECT_EQ(layer(sw, i, j, 1, 1), layer(sw, i, j, 2, 1));
                EXPECT_EQ(at(srf, i, j, 1) + at(srf, i, j, 2), 100.0f);
                ++land;
            }
        }
    }
    EXPECT_GT(land, 100);
    EXPECT_GT(water, 100);
}

// A 360-day run from 29 February passes 30 February, and its dates, counted as Gregorian ones, fall in
// the data set's weeks.
TEST(SoilsRun, ThreeSixtyDayRunFindsItsWeeks) {
    const SharedRun r = soils_360_run();
    expect_normal_end(r, "VELKAR execution stopped normaly the30/ 2/2000 at  6h.\n");
    EXPECT_EQ(count_of(r.run.out, " Time steps :            3           4\n"), 5u) << r.run.out;
    EXPECT_EQ(r.run.out.find("No SST available"), std::string::npos);
    EXPECT_EQ(count_of(r.run.out, " 2-D fields : SWL1 - SWL2\n"), 5u);
}

// The generated SST file with its time axis rewritten in the units of other files: each value v, days
// since 0001-01-14, becomes (v - the days from 0001-01-14 to the origin) x values_per_day.
void rewrite_sst_time(const fs::path& dir, const std::string& units, std::chrono::year_month_day origin,
                      double values_per_day) {
    using namespace std::chrono;
    const double origin_days =
        static_cast<double>((sys_days{origin} - sys_days{year{1} / January / 14}).count());
    const std::string path = (dir / "input/SST/sst_1981-2001_hanning.nc").string();
    int id = -1, vt = -1;
    std::size_t n = 0;
    int dim = -1;
    ASSERT_EQ(nc_open(path.c_str(), NC_WRITE, &id), NC_NOERR);
    ASSERT_EQ(nc_inq_varid(id, "time", &vt), NC_NOERR);
    ASSERT_EQ(nc_inq_vardimid(id, vt, &dim), NC_NOERR);
    ASSERT_EQ(nc_inq_dimlen(id, dim, &n), NC_NOERR);
    std::vector<double> t(n);
    ASSERT_EQ(nc_get_var_double(id, vt, t.data()), NC_NOERR);
    for (double& v : t)
        v = (v - origin_days) * values_per_day;
    ASSERT_EQ(nc_redef(id), NC_NOERR);
    ASSERT_EQ(nc_put_att_text(id, vt, "units", units.size(), units.data()), NC_NOERR);
    ASSERT_EQ(nc_enddef(id), NC_NOERR);
    ASSERT_EQ(nc_put_var_double(id, vt, t.data()), NC_NOERR);
    ASSERT_EQ(nc_close(id), NC_NOERR);
}

// The run of the soils case on an SST file whose time axis counts days since 1800 (as NOAA's files) or
// hours since 1981 writes the nested model's files of the original byte for byte: the same weeks, the
// same weights, the same temperatures.
TEST(SoilsRun, SstTimeAxisInOtherUnitsGivesTheSameFiles) {
    using namespace std::chrono;
    const SharedRun own = soils_run();
    const SharedRun days_1800 =
        shared_run("soils-sst-days-1800", "--forcing NCP --sst --soil --days 1", [](const fs::path& dir) {
            rewrite_sst_time(dir, "days since 1800-1-1 00:00:00", year{1800} / January / 1, 1.0);
        });
    const SharedRun hours_1981 =
        shared_run("soils-sst-hours-1981", "--forcing NCP --sst --soil --days 1", [](const fs::path& dir) {
            rewrite_sst_time(dir, "hours since 1981-01-01 00:00:00", year{1981} / January / 1, 24.0);
        });
    for (const SharedRun* r : {&days_1800, &hours_1981}) {
        SCOPED_TRACE(r->dir.string());
        expect_normal_end(*r, "VELKAR execution stopped normaly the 2/ 1/2000 at  6h.\n");
        EXPECT_EQ(r->run.out.find("No SST available"), std::string::npos);
        EXPECT_EQ(count_of(r->run.out, " Time steps :            3           4\n"),
                  count_of(own.run.out, " Time steps :            3           4\n"));
        for (const char* f : {"ZEBdyn.DAT", "ZEBlbc.DAT", "ZEBsol.DAT", "ZEBsvt.DAT", "ZEBsic.DAT"})
            EXPECT_TRUE(read_text_file(r->file(f)) == read_text_file(own.file(f))) << f;
    }
}

} // namespace
} // namespace velkar
