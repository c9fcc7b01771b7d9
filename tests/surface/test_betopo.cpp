// The Belgian 30-m topography on a full-size map (netCDF-4, chunked, only the pixels around the test
// domain written; the others hold a fill value outside 0 .. 2000 m, which the reader skips).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/tmpdir.hpp"
#include "surface/GTOP30.hpp"
#include "topo_test.hpp"

namespace velkar {
namespace {

constexpr int BETOPO_NX = 14401, BETOPO_NY = 8101;
constexpr int BETOPO_PX_PER_DEG = 3600;
// Written block of pixels (from 1), around a grid of 0.001 degree from 3 E, 50 N.
constexpr int C0 = 1700, C1 = 2200, R0 = 2600, R1 = 3500;

// Heights of the written block: a pattern of 100 .. 124 m, with a patch of 2500 m (above the range
// averaged) and single pixels below 0.
int block_height(int c, int r) {
    if (c >= 1850 && c <= 1860 && r >= 2990 && r <= 3000)
        return 2500;
    if ((c + r) % 11 == 0)
        return -3;
    return 100 + c % 7 + 3 * (r % 5);
}

void write_map(const std::string& path) {
    NcWriter nc(path, NC_NETCDF4);
    const int dr = nc.dim("rows", BETOPO_NY), dc = nc.dim("columns", BETOPO_NX);
    const int v = nc.var("topo", NC_SHORT, {dr, dc});
    nc.chunking(v, {256, 256});
    const short fill = -9999;
    nc.check(nc_def_var_fill(nc.id(), v, 0, &fill), "fill value");
    nc.end_definitions();
    const std::size_t rows = R1 - R0 + 1, cols = C1 - C0 + 1;
    std::vector<int> vals(rows * cols);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < cols; ++c)
            vals[r * cols + c] = block_height(C0 + static_cast<int>(c), R0 + static_cast<int>(r));
    nc.put(v, {R0 - 1, C0 - 1}, {rows, cols}, vals.data());
    nc.close();
}

TEST(Betopo, WindowMeansOfTheHeightsInRange) {
    test::ScratchDir dir;
    test::ScopedCwd cwd(dir.path());
    std::filesystem::create_directories("input/BTOPO");
    write_map("input/BTOPO/B_TOPO.nc");
    auto st = test::topo_state();
    st->BTOdir = "./input/BTOPO/";
    test::regular_nested_grid(*st, 3.0f, 0.001f, 50.0f, 0.001f);
    st->VKRlon(96, 165) = 7.0f; // east of the map: left alone
    st->VKR_sh.fill(555.0f);
    BETOPO(*st);
    EXPECT_EQ(st->out.captured(),
              test::log_lines({{"Topography of Belgium (30 m resolution)"}, {std::string(39, '~')}, {}}));

    int kept = 0, checked = 0;
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            if (i == 96 && j == 165)
                continue;
            // 3.6 pixels between points: half-widths NINT(1.8) - 1 = 1, windows of 3 x 3.
            const int ic = static_cast<int>(std::lround((st->VKRlon(i, j) - 2.5) * BETOPO_PX_PER_DEG)) + 1;
            const int jc = static_cast<int>(std::lround((st->VKRlat(i, j) - 49.25) * BETOPO_PX_PER_DEG)) + 1;
            double sum = 0;
            int n = 0;
            for (int r = jc - 1; r <= jc + 1; ++r) {
                for (int c = ic - 1; c <= ic + 1; ++c) {
                    const int v = block_height(c, r);
                    if (v >= 0 && v <= 2000) {
                        sum += v;
                        ++n;
                    }
                }
            }
            if (n == 0) {
                EXPECT_EQ(st->VKR_sh(i, j), 555.0f) << i << ", " << j;
                ++kept;
            } else {
                EXPECT_NEAR(st->VKR_sh(i, j), sum / n, 1e-3) << i << ", " << j;
                ++checked;
            }
        }
    }
    EXPECT_GT(kept, 0);
    EXPECT_GT(checked, 10000);
    EXPECT_EQ(st->VKR_sh(96, 165), 555.0f);
}

} // namespace
} // namespace velkar
