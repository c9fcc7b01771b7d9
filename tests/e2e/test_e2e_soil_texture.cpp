// Soils and surface parameters of generated cases: the soil texture and dry-soil albedo of ZEBsvt.DAT
// and the surface albedo of ZEBsol.DAT against the generator's GSWP and HWSD data sets (the formulas at
// the top of tools/mkcase_soils.cpp), a run of region "AFW" with its albedo limits, and the runs that
// stop for a missing soil data set.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <string>
#include <vector>

#include "e2e_case.hpp"

namespace velkar {
namespace {

namespace fs = std::filesystem;
using namespace test::e2e;
using test::read_records;
using test::ScratchDir;

// Two dates, with ZEBsvt.DAT (SVTini), which carries the texture and the dry-soil albedo.
void soil_case_edit(const fs::path& dir) {
    set_record(dir, 22, "         0 06");
    set_record(dir, 64, "  T "); // SVTini
}

SharedRun soil_texture_run() {
    return shared_run("soil-texture", "--forcing NCP --days 1", soil_case_edit);
}

double soil_inland(double lon, double lat) {
    return lon - 4.0 * std::sin((lat - 30.0) * std::numbers::pi / 18.0);
}

// The generator's HWSD codes by latitude band, as texture classes; -1 for no data.
constexpr double BAND_EDGES[] = {34.0, 42.0, 50.0, 57.0, 64.0};
int hwsd_band_class(double lat) {
    if (lat < 34.0)
        return 1;
    if (lat < 42.0)
        return 5;
    if (lat < 50.0)
        return 7;
    if (lat < 57.0)
        return 4;
    if (lat < 64.0)
        return 3;
    return -1;
}

float gswp_albedo(double cell_lat) {
    return static_cast<float>(0.55 - 0.01 * (cell_lat - 28.0));
}

// The mean albedo of the GSWP land cells within 0.6 degree of a point, in the data set's order, limited
// to the land range; NaN for a point too close to the 0.6-degree bound to tell.
float gswp_mean_albedo(double lon, double lat, float lo, float hi) {
    float sum = 0.0f;
    int n = 0;
    for (double cx = std::floor(lon) - 0.5; cx <= lon + 1.0; cx += 1.0) {
        for (double cy = std::floor(lat) - 0.5; cy <= lat + 1.0; cy += 1.0) {
            const double dx = std::fabs(cx - lon), dy = std::fabs(cy - lat);
            if (std::fabs(dx - 0.6) < 0.005 || std::fabs(dy - 0.6) < 0.005)
                return std::nanf("");
            if (dx <= 0.6 && dy <= 0.6 && soil_inland(cx, cy) >= 0.0) {
                sum += gswp_albedo(cy);
                ++n;
            }
        }
    }
    return std::clamp(sum / static_cast<float>(n), lo, hi);
}

struct SoilFields {
    std::vector<std::string> svt, sol;
    int tex(std::size_t p) const { return word<int>(svt.at(4), p); }
    float dsa(std::size_t p) const { return word<float>(svt.at(6), p); }
    float alb(std::size_t p) const { return word<float>(sol.at(6), p); }
};

SoilFields soil_fields(const SharedRun& r) {
    return {read_records(r.file("ZEBsvt.DAT")), read_records(r.file("ZEBsol.DAT"))};
}

TEST(SoilTextureRun, TextureAndAlbedoFollowTheSoilDataSets) {
    const SharedRun r = soil_texture_run();
    expect_normal_end(r, "VELKAR execution stopped normaly the 1/ 1/2000 at 12h.\n");
    EXPECT_EQ(first_missing_in_order(r.run.out, {" HSWD SOIL Cover\n", " " + std::string(15, '~') + "\n",
                                                 " Specification of surface characteristics\n",
                                                 " Specification of surface characteristics\n",
                                                 "END    OF    V  E  L  K  A  R"}),
              "")
        << r.run.out;
    EXPECT_EQ(count_of(r.run.out, "Note : HWSDsl"), 0u);

    const NestedGrid g = nested_grid(r.file("ZEBdom.dat"));
    const SoilFields f = soil_fields(r);
    ASSERT_GE(f.svt.size(), 7u);
    ASSERT_GE(f.sol.size(), 7u);
    int hwsd = 0, gswp = 0, water = 0;
    for (int j = 2; j <= NY - 1; ++j) {
        for (int i = 2; i <= NX - 1; ++i) {
            const double lon = g.lon_at(i, j), lat = g.lat_at(i, j);
            const std::size_t p = static_cast<std::size_t>(i - 1) + NX * static_cast<std::size_t>(j - 1);
            const int sol = static_cast<int>(g.sol[p]);
            SCOPED_TRACE(testing::Message() << "point " << i << ", " << j << " at " << lon << " E, " << lat
                                            << " N, type " << sol);
            if (sol <= 2) {
                EXPECT_EQ(f.tex(p), 0);
                EXPECT_EQ(f.dsa(p), 0.15f);
                EXPECT_EQ(f.alb(p), sol == 2 ? 0.85f : 0.15f);
                ++water;
                continue;
            }
            // The surface albedo of land comes from the latitude, that of land ice is fixed.
            const float s = std::max(0.0f, std::sin(0.0628f * static_cast<float>(lat)));
            EXPECT_NEAR(f.alb(p), sol == 3 ? 0.85f : std::max(0.1f, 0.3f * s + 0.05f), 1e-4f);
            if (soil_inland(lon, lat) < 1.5)
                continue;
            if (sol == 3) {
                EXPECT_EQ(f.dsa(p), 0.85f);
            } else {
                const float want = gswp_mean_albedo(lon, lat, 0.15f, 0.5f);
                if (!std::isnan(want)) {
                    EXPECT_NEAR(f.dsa(p), want, 1e-4f);
                }
            }
            const bool near_edge = std::any_of(std::begin(BAND_EDGES), std::end(BAND_EDGES),
                                               [&](double e) { return std::fabs(lat - e) < 0.3; });
            if (near_edge)
                continue;
            if (const int c = hwsd_band_class(lat); c > 0) {
                EXPECT_EQ(f.tex(p), c);
                ++hwsd;
            } else if (std::fabs(lon - std::round(lon)) > 0.02 && std::fabs(lat - std::round(lat)) > 0.02) {
                // No data in the raster: the texture of the GSWP cell the point lies in.
                EXPECT_EQ(f.tex(p), 1 + static_cast<int>(std::floor(lon) + 180.0) % 12);
                ++gswp;
            }
        }
    }
    EXPECT_GT(hwsd, 1000);
    EXPECT_GT(gswp, 50);
    EXPECT_GT(water, 1000);
}

// Region "AFW" requires the Africa albedo file and holds the dry-soil albedo of land to 0.1 .. 0.45
// before the land range 0.15 .. 0.5.
TEST(SoilTextureRun, AfricaRegionLimitsTheAlbedo) {
    const SharedRun base = soil_texture_run();
    ASSERT_EQ(base.run.status, 0) << base.run.out << base.run.err;
    ScratchDir dir;
    copy_inputs(base.dir, dir.path());
    set_record(dir.path(), 19, "AFW");
    const test::ProgramRun run = run_velkar(dir.path());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(fs::exists(dir.file("VKR.OK")));

    const NestedGrid g = nested_grid(dir.file("ZEBdom.dat"));
    const std::vector<std::string> svt = read_records(dir.file("ZEBsvt.DAT"));
    ASSERT_GE(svt.size(), 7u);
    int limited = 0;
    for (int j = 2; j <= NY - 1; ++j) {
        for (int i = 2; i <= NX - 1; ++i) {
            const std::size_t p = static_cast<std::size_t>(i - 1) + NX * static_cast<std::size_t>(j - 1);
            if (g.sol[p] != 4.0)
                continue;
            const float dsa = word<float>(svt.at(6), p);
            EXPECT_LE(dsa, 0.45f) << i << ", " << j;
            EXPECT_GE(dsa, 0.15f) << i << ", " << j;
            const double lon = g.lon_at(i, j), lat = g.lat_at(i, j);
            if (soil_inland(lon, lat) < 1.5)
                continue;
            const float want = gswp_mean_albedo(lon, lat, 0.15f, 0.45f);
            if (std::isnan(want))
                continue;
            EXPECT_NEAR(dsa, want, 1e-4f) << i << ", " << j;
            if (want == 0.45f)
                ++limited;
        }
    }
    EXPECT_GT(limited, 50);
}

// --- Runs that stop ------------------------------------------------------------------------------

struct SoilFailure {
    const char* name;
    const char* remove; // the data set taken away
    bool africa;        // region "AFW"
    int status;
    std::vector<std::string> out, err;
};

std::ostream& operator<<(std::ostream& os, const SoilFailure& f) {
    return os << f.name;
}

std::vector<std::string> warning_block(const std::string& file) {
    const std::string border = " " + std::string(33, '+') + "\n";
    return {border,
            " Routine GSWPsl -----> Warning !!!\n",
            " File " + file + " not provided\n",
            " ncopen: input/SOIL/" + file + ": No such file or directory\n",
            " Check the directory input/SOIL/\n",
            " VELKAR stopped NOW !!!\n",
            border};
}

const SoilFailure SOIL_FAILURES[] = {
    {"MissingGswpDataSet",
     "GSWP-SOIL.nc",
     false,
     1,
     warning_block("GSWP-SOIL.nc"),
     {"Routine GSWPsl: file GSWP-SOIL.nc not provided (ncopen: input/SOIL/GSWP-SOIL.nc: No such file or "
      "directory)\n"}},
    {"AfricaRegionWithoutAfricaAlbedo",
     "AFRmax-alb.nc",
     true,
     1,
     warning_block("AFRmax-alb.nc"),
     {"Routine GSWPsl: file AFRmax-alb.nc not provided (ncopen: input/SOIL/AFRmax-alb.nc: No such file or "
      "directory)\n"}},
    {"MissingHwsdRaster",
     "HWSDglob.nc",
     false,
     3,
     {" HSWD SOIL Cover\n"},
     {"ncopen: input/SOIL/HWSDglob.nc: No such file or directory\n"}},
};

class SoilTextureFailedRun : public ::testing::TestWithParam<SoilFailure> {};

TEST_P(SoilTextureFailedRun, StopsWithItsMessageBeforeTheDates) {
    const SoilFailure& f = GetParam();
    const SharedRun base = shared_run("failures-NCP", "--forcing NCP --days 1", {}, false);
    ScratchDir dir;
    copy_inputs(base.dir, dir.path());
    fs::remove(dir.path() / "input" / "SOIL" / f.remove);
    if (f.africa)
        set_record(dir.path(), 19, "AFW");
    const test::ProgramRun run = run_velkar(dir.path());
    EXPECT_EQ(run.status, f.status) << run.out << run.err;
    EXPECT_FALSE(fs::exists(dir.file("VKR.OK")));
    EXPECT_FALSE(fs::exists(dir.file("ZEBdyn.DAT")));
    EXPECT_EQ(first_missing_in_order(run.out, f.out), "") << run.out;
    // Standard error: the one line of the stop's cause.
    EXPECT_EQ(run.err, std::accumulate(f.err.begin(), f.err.end(), std::string()));
}

INSTANTIATE_TEST_SUITE_P(SoilTexture, SoilTextureFailedRun, ::testing::ValuesIn(SOIL_FAILURES),
                         [](const ::testing::TestParamInfo<SoilFailure>& p) {
                             return std::string(p.param.name);
                         });

} // namespace
} // namespace velkar
