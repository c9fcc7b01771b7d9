// A sounding run and a run of the 2-D model on generated cases: both end normally; the sounding file
// ZEBsnd.dat holds the sounding at its own levels, and the 2-D model's ZEBsst.dat the column means of
// the sea-surface temperature; a run with the surface-layer correction ends normally too; sounding
// files that would give an empty or folded profile stop the run naming the file and the line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_case.hpp"

namespace velkar {
namespace {

namespace fs = std::filesystem;
using namespace test::e2e;
using test::line_values;
using test::read_lines;
using test::read_text_file;
using test::ScratchDir;
using test::write_lines;

const SharedRun& sounding_case() {
    static const SharedRun c = shared_run("sounding", "--sounding --days 1");
    return c;
}

const SharedRun& z2d_case() {
    static const SharedRun c = shared_run("z2d", "--forcing NCP --model Z2D --days 1");
    return c;
}

// One level of the case's sounding file, as written: hPa, m, C, %, g/kg, degrees, knots.
struct Observed {
    double p, z, T, rh, mixr, dir, speed;
};

// The observed levels of a sounding file, read by columns of 7 characters up to the line of pressure 0.
std::vector<Observed> observed_levels(const std::string& path) {
    const std::vector<std::string> lines = read_lines(path);
    std::vector<Observed> obs;
    for (std::size_t n = 5; n < lines.size(); ++n) {
        auto col = [&](int c) { return std::stod(lines[n].substr(static_cast<std::size_t>(7 * c), 7)); };
        if (col(0) == 0.0)
            break;
        obs.push_back({col(0), col(1), col(2), col(4), col(5), col(6), col(7)});
    }
    return obs;
}

TEST(Sounding, RunEndsNormallyWithOneDateAndTheSoundingFile) {
    const SharedRun& r = sounding_case();
    expect_normal_end(r, "VELKAR execution stopped normaly the 1/ 1/2000 at  6h.\n");
    EXPECT_EQ(first_missing_in_order(r.run.out,
                                     {"Vertical sounding (used instead 3-D fields)",
                                      " Sounding station: 10868 Synthetic station",
                                      " Date:  1/ 1/2000 at 12h.", " Latitude:  48.00 - Longitude:  10.00",
                                      " Write  files :", " Surface charact. file ZEBdom.dat created",
                                      " Sounding file         ZEBsnd.dat created"}),
              "");
    EXPECT_EQ(count_of(r.run.out, "Vertical sounding"), 1u);
    // No atmosphere from the forcing: no initial state, no boundary series.
    for (const char* f : {"ZEBdyn.DAT", "ZEBsol.DAT", "ZEBlbc.DAT", "ZEBubc.DAT", "ZEBsic.DAT", "ZEBsst.dat"})
        EXPECT_FALSE(fs::exists(r.file(f))) << f;
}

// ZEBsnd.dat: the header lines, then levels 40 down to 0. The observed levels 1 to 30 stand as the
// file gives them, in K, kg/kg, hPa, m/s and the direction the wind blows to; their heights follow
// the observed ones above the station; levels 31 to 40 repeat the top level at falling pressures.
TEST(Sounding, SoundingFileHoldsTheSoundingAtItsOwnLevels) {
    const SharedRun& r = sounding_case();
    ASSERT_EQ(r.run.status, 0) << r.run.out << r.run.err;
    const std::vector<Observed> obs = observed_levels(r.file("sounding.txt"));
    ASSERT_EQ(obs.size(), 30u);
    const std::vector<std::string> l = read_lines(r.file("ZEBsnd.dat"));
    ASSERT_EQ(l.size(), 48u);
    EXPECT_EQ(l[0], "2000   1   1  12" + std::string(37, ' ') + " Month:Day:Hour of Sounding");
    EXPECT_EQ(l[1], " 0.480000E+02 0.100000E+02 0.900000E+02" + std::string(14, ' ') +
                        " Phi,Lam / x-Axis Direction");
    EXPECT_EQ(l[2], "   1   1" + std::string(45, ' ') + " Sounding Coordinate in ZEB");
    EXPECT_EQ(l[3], " SOUNDING");
    EXPECT_EQ(l[4], "  Temperature Spec. Humid.     Altitude     Pressure  Large Scale Wind (ff,dd)");
    EXPECT_EQ(l[46], " 0.000000E+00" + std::string(40, ' ') + " Large Scale Vorticity (2D)");
    EXPECT_EQ(l[47], "   0" + std::string(49, ' ') + " 1  =>  Next Sounding Exist");

    auto level = [&](int k) { return line_values(l[static_cast<std::size_t>(5 + 40 - k)]); };
    for (int k = 1; k <= 30; ++k) {
        const Observed& o = obs[static_cast<std::size_t>(k - 1)];
        const std::vector<double> v = level(k);
        ASSERT_EQ(v.size(), 6u) << k;
        EXPECT_NEAR(v[0], o.T + 273.15, 1e-3) << k;
        EXPECT_NEAR(v[1], std::max(o.mixr / 1000.0, 3.0e-6), 1e-8) << k;
        EXPECT_NEAR(v[2], o.z - obs[0].z, 2.0 + 0.005 * (o.z - obs[0].z)) << k;
        EXPECT_NEAR(v[3], o.p, 1e-3 * o.p) << k;
        EXPECT_NEAR(v[4], o.speed / 1.92308, 1e-4) << k;
        EXPECT_NEAR(v[5], std::fmod(o.dir + 180.0, 360.0), 1e-3) << k;
    }
    const Observed& top = obs.back();
    const double top_kpa = top.p / 10.0, dp = std::max(top_kpa / 5.0, top_kpa - 1.0) / 10.0;
    for (int k = 31; k <= 40; ++k) {
        const std::vector<double> v = level(k);
        EXPECT_NEAR(v[0], top.T + 273.15, 1e-3) << k;
        EXPECT_NEAR(v[3], 10.0 * (top_kpa - (k - 30) * dp), 1e-4) << k;
    }
    // Level 0: 500 m below the station, calm.
    const std::vector<double> v0 = level(0);
    EXPECT_NEAR(v0[0], obs[0].T + 273.15 + 500.0 * 9.81 / 1004.0, 1e-3);
    EXPECT_NEAR(v0[2], -500.0, 15.0);
    EXPECT_NEAR(v0[3], obs[0].p * std::exp(9.81 * 500.0 / (287.0 * (obs[0].T + 273.15))), 0.01);
    EXPECT_EQ(v0[4], 0.0);
}

// ZEBsst.dat of the 2-D model: 96 lines of one value per date, 0 in the land columns of the domain
// file, and over the open Atlantic the mean over the column's rows of the forcing's sea surface.
TEST(TwoDimensionalModel, RunEndsNormallyWithTheSeaSurfaceTemperatureSeries) {
    const SharedRun& r = z2d_case();
    expect_normal_end(r, "VELKAR execution stopped normaly the 2/ 1/2000 at  6h.\n");
    EXPECT_EQ(count_of(r.run.out, " Sea surface temp file ZEBsst.dat created\n"), 1u);
    EXPECT_EQ(count_of(r.run.out, " Sea surface temp file ZEBsst.dat appended\n"), 5u);
    for (const char* f : {"ZEBdyn.DAT", "ZEBsol.DAT", "ZEBlbc.DAT", "ZEBubc.DAT", "ZEBsic.DAT", "ZEBsnd.dat"})
        EXPECT_FALSE(fs::exists(r.file(f))) << f;

    const std::vector<std::string> lines = read_lines(r.file("ZEBsst.dat"));
    ASSERT_EQ(lines.size(), 5u * NX);
    const std::vector<std::string> dom = read_lines(r.file("ZEBdom.dat"));
    const std::vector<double> types = dom_block(dom, " SOIL TYPES", NX);
    ASSERT_EQ(types.size(), static_cast<std::size_t>(NX));
    // The 2-D grid of the case: centre 5 W, 48 N on column 48, row 83, 15 km, orientation 90.
    const double km_per_degree = 111.11111 * std::cos(48.0 * 0.017453292);
    for (int d = 0; d < 5; ++d) {
        int sea = 0, open_columns = 0;
        for (int i = 1; i <= NX; ++i) {
            const std::vector<double> v = line_values(lines[static_cast<std::size_t>(d * NX + i - 1)]);
            ASSERT_EQ(v.size(), 1u);
            const double lon = -5.0 + (i - 48) * 15.0 / km_per_degree;
            if (types[static_cast<std::size_t>(i - 1)] >= 3.0) {
                EXPECT_EQ(v[0], 0.0) << "date " << d + 1 << " column " << i;
                continue;
            }
            ++sea;
            // Columns of open sea from end to end: every row a water point of the forcing's sea.
            double sum = 0.0;
            bool open = true;
            for (int j = 1; j <= NY; ++j) {
                const double lat = 48.0 + (j - 83) * 15.0 / km_per_degree;
                open = open && analytic::open_sea(lon, lat, 1.0);
                sum += analytic::sea_skin(lat);
            }
            if (!open)
                continue;
            ++open_columns;
            EXPECT_NEAR(v[0], sum / NY, 0.2) << "date " << d + 1 << " column " << i;
        }
        EXPECT_GE(sea, 5) << "date " << d + 1;
        EXPECT_GE(open_columns, 3) << "date " << d + 1;
    }
}

TEST(SurfaceLayerCorrection, NestingRunWithTheCorrectionEndsNormally) {
    const SharedRun r = shared_run("slcorr", "--forcing NCP --days 1", [](const fs::path& dir) {
        set_record(dir, 49, "  T                                                          | SLcorr");
    });
    expect_normal_end(r);
    EXPECT_EQ(count_of(r.run.out, " Initialization   file ZEBdyn.DAT created\n"), 1u);
}

// Sounding files whose profile would be empty or folded: the run stops naming the file and the line,
// with exit status 1 and no end marker.
TEST(Sounding, BadSoundingFilesStopTheRun) {
    const SharedRun& base = sounding_case();
    ASSERT_EQ(base.run.status, 0) << base.run.out << base.run.err;
    const std::vector<std::string> good = read_lines(base.file("sounding.txt"));
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string message;
    };
    // Lines 1..5 the header, 6..35 the 30 data lines, 36 the end line, then the date and position.
    ASSERT_EQ(good[35], "    0.0");
    std::vector<std::string> empty = good, folded = good, no_temperature = good;
    no_temperature[7].replace(14, 7, 7, ' '); // level 3 of wind alone
    empty.erase(empty.begin() + 5, empty.begin() + 35);
    folded[10] = folded[9]; // level 6 at the 925 hPa of level 5
    // 96 levels falling from 1000 hPa by 10 hPa, then the end line.
    std::vector<std::string> too_long(good.begin(), good.begin() + 5);
    for (int k = 1; k <= 96; ++k) {
        char line[80];
        std::snprintf(line, sizeof line, "%7.1f%7d%7.1f%7.1f%7d%7.2f%7d%7d", 1010.0 - 10.0 * k, 100 * k,
                      15.0 - 0.5 * k, 10.0 - 0.5 * k, 60, 5.0, 270, 20);
        too_long.emplace_back(line);
    }
    too_long.insert(too_long.end(), good.begin() + 35, good.end());
    const std::vector<Case> cases = {
        {"first data line with pressure 0", empty,
         "Error: file \"sounding.txt\", line 6, field sounding level: the first data line has pressure 0"},
        {"pressure not below the one before", folded,
         "Error: file \"sounding.txt\", line 11, field sounding level: pressure 925.000000 hPa is not below "
         "the "
         "925.000000 hPa of the level before"},
        {"level without a temperature", no_temperature,
         "Error: file \"sounding.txt\", line 8, field temperature (C): blank: every level needs its "
         "temperature; remove the wind-only levels (those without a temperature) from the sounding"},
        {"more than 95 levels", too_long,
         "Error: file \"sounding.txt\", line 101, field sounding level: a 96th level"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        copy_inputs(base.dir, dir.path());
        write_lines(dir.file("sounding.txt"), c.lines);
        write_lines(dir.file("VKR.OK"), {"left by an earlier run"});
        const test::ProgramRun run = run_velkar(dir.path());
        EXPECT_EQ(run.status, 1) << c.name << "\n" << run.out << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
        EXPECT_FALSE(fs::exists(dir.file("VKR.OK"))) << c.name;
        EXPECT_FALSE(fs::exists(dir.file("ZEBsnd.dat"))) << c.name;
    }
}

} // namespace
} // namespace velkar
