// The case generator's leaf-area data sets, read back value by value through the netCDF C library
// against the formulas at the top of tools/mkcase_ndvi.cpp and tools/mkcase_merra2.cpp, and the
// switches that --leaf sets in VKRing.ctr.

#include <gtest/gtest.h>
#include <netcdf.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "support/nc_fixture.hpp"
#include "support/velkar_run.hpp"
#include "tools/mkcase.hpp"

namespace velkar {
namespace {

using test::nc_dim_len;

// Value (x, y[, day]) from 1 of a variable, x fastest.
double value_at(const std::string& path, const std::string& var,
                std::vector<std::size_t> index_fastest_first) {
    int id = -1, v = -1;
    EXPECT_EQ(nc_open(path.c_str(), NC_NOWRITE, &id), NC_NOERR) << path;
    EXPECT_EQ(nc_inq_varid(id, var.c_str(), &v), NC_NOERR) << var;
    std::vector<std::size_t> index(index_fastest_first.rbegin(), index_fastest_first.rend());
    for (std::size_t& n : index)
        --n;
    double out = 0.0;
    EXPECT_EQ(nc_get_var1_double(id, v, index.data(), &out), NC_NOERR) << var;
    nc_close(id);
    return out;
}

std::string record(const std::string& path, int r) {
    std::ifstream in(path);
    std::string line;
    for (int n = 1; n <= r && std::getline(in, line); ++n) {
    }
    return line;
}

TEST(MkcaseLeaf, NdviMapsHoldTheirFormulasOverMostOfTheDomain) {
    test::ScratchDir dir;
    mkcase::CaseOptions opt;
    opt.dir = dir.path().string();
    opt.leaf = "ndvi";
    mkcase::write_ndvi(opt);
    mkcase::write_vkring(opt);
    const std::string d = opt.dir + "/input/NDVI01/";
    EXPECT_EQ(nc_dim_len(d + "EURndv.nc", "x"), 4100u);
    EXPECT_EQ(nc_dim_len(d + "EURndv.nc", "y"), 5000u);
    EXPECT_EQ(nc_dim_len(d + "AFRn12.nc", "x"), 5700u);
    EXPECT_EQ(nc_dim_len(d + "AFRn12.nc", "y"), 7150u);
    // Pixel (1501, 3301): 4 E, 45 N, inland, block bx = 12, by = 42, stripe b = 0; (1701, ...) 6 E: bx = 13.
    EXPECT_EQ(value_at(d + "EURndv.nc", "NDVImin", {1501, 3301}), 102 + (36 + 210) % 23);
    EXPECT_EQ(value_at(d + "EURndv.nc", "NDVImax", {1501, 3301}), 130 + (84 + 462) % 67);
    EXPECT_EQ(value_at(d + "EURndv.nc", "NDVImax", {1701, 3301}), 130 + (91 + 462) % 67);
    EXPECT_EQ(value_at(d + "EURn01.nc", "NDVI", {1501, 3301}), 120);
    EXPECT_EQ(value_at(d + "EURn07.nc", "NDVI", {1701, 3301}), 115 + 35 + 20);
    EXPECT_EQ(value_at(d + "EURn01.nc", "NDVI", {101, 3301}), 0);    // 10 W: sea
    EXPECT_LE(value_at(d + "EURn01.nc", "NDVI", {1501, 1000}), 100); // 22 N: not written, no data
    EXPECT_EQ(value_at(d + "EURn01.nc", "NDVI", {4001, 4801}), 120); // 29 E, 60 N: bx = 24
    // Africa pixel (2801, 6801): 8 E, 33 N, bx = 14, by = 36; (5601, 6801): 36 E.
    EXPECT_EQ(value_at(d + "AFRndv.nc", "NDVImax", {2801, 6801}), 130 + (98 + 396) % 67);
    EXPECT_EQ(value_at(d + "AFRndv.nc", "NDVImin", {5601, 6801}), 102 + (84 + 180) % 23);
    EXPECT_EQ(value_at(d + "AFRn02.nc", "NDVI", {2801, 6801}), 105 + 10 + 20 * (28 / 2 % 2));
    EXPECT_EQ(record(opt.dir + "/VKRing.ctr", 60).substr(0, 4), "  T ");
    EXPECT_EQ(record(opt.dir + "/VKRing.ctr", 61).substr(0, 4), "  F ");
}

TEST(MkcaseLeaf, Merra2FileAtFullSizeWithJanuaryOnly) {
    test::ScratchDir dir;
    mkcase::CaseOptions opt;
    opt.dir = dir.path().string();
    opt.leaf = "merra2";
    mkcase::write_merra2(opt);
    mkcase::write_vkring(opt);
    const std::string f = opt.dir + "/input/VEGE/MERRA2-lai-glf.nc";
    EXPECT_EQ(nc_dim_len(f, "lon"), 576u);
    EXPECT_EQ(nc_dim_len(f, "lat"), 361u);
    EXPECT_EQ(nc_dim_len(f, "day"), 365u);
    // Cell (304, 270): 10 E, 45 N, land.
    EXPECT_NEAR(value_at(f, "LAI", {304, 270, 31}), 1 + 0.05 * 31 + 0.04 * 15, 1e-6);
    EXPECT_NEAR(value_at(f, "GLF", {304, 270, 31}), 0.51, 1e-6);
    EXPECT_EQ(value_at(f, "LAI", {272, 270, 1}), -1.0);  // 10 W: sea
    EXPECT_GT(value_at(f, "LAI", {304, 270, 32}), 20.0); // February: the fill value
    EXPECT_GT(value_at(f, "LAI", {100, 270, 1}), 20.0);  // outside the written cells
    EXPECT_EQ(record(opt.dir + "/VKRing.ctr", 60).substr(0, 4), "  F ");
    EXPECT_EQ(record(opt.dir + "/VKRing.ctr", 61).substr(0, 4), "  T ");
}

} // namespace
} // namespace velkar
