// ETOPO1 on a file of the data set's full size (21601 x 10801, netCDF-4 with deflate), and on a
// regional subset of the same values, which must give the same heights.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "support/tmpdir.hpp"
#include "surface/ETOPO1.hpp"
#include "topo_test.hpp"

namespace velkar {
namespace {

using test::GridFile;
using test::MINUTE;

constexpr int NX = 21601;
constexpr int NY = 10801;

// Inside a box from 10 W to 25 E and 20 N to 75 N the height counts the global columns and rows from
// the box's corner (1 to 5401 m), so a box mean tells which cells it took; elsewhere an ocean of 4000 m.
constexpr int BOX_I0 = 10201, BOX_I1 = 12301;
constexpr int BOX_J0 = 6601, BOX_J1 = 9901;
constexpr double OCEAN_M = -4000.0;
double box_height(int i, int j) {
    return (i - BOX_I0) + (j - BOX_J0) + 1;
}
double relief(int i, int j) {
    return i >= BOX_I0 && i <= BOX_I1 && j >= BOX_J0 && j <= BOX_J1 ? box_height(i, j) : OCEAN_M;
}

// Global columns i0.. and rows j0.. of the globe at 1 arc-minute (all of it from 1, 1, NX, NY).
void write_etopo1(int i0, int ni, int j0, int nj, bool deflate) {
    const std::vector<double> xs = test::axis_values(-180.0, MINUTE, NX);
    const std::vector<double> ys = test::axis_values(-90.0, MINUTE, NY);
    GridFile g;
    g.xs.assign(xs.begin() + (i0 - 1), xs.begin() + (i0 - 1 + ni));
    g.ys.assign(ys.begin() + (j0 - 1), ys.begin() + (j0 - 1 + nj));
    g.deflate = deflate;
    g.value = [i0, j0](int i, int j) { return relief(i0 - 1 + i, j0 - 1 + j); };
    std::filesystem::create_directories("input/ETOPO1");
    test::write_grid_file("input/ETOPO1/etopo1.nc", g);
}

// Global number of the cell at or below v on the axis first + (k - 1) / 60 as 4-byte floats.
int cell_of(double first, int n, float v) {
    std::vector<float> a(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        a[static_cast<std::size_t>(k)] = static_cast<float>(first + MINUTE * k);
    return static_cast<int>(std::upper_bound(a.begin(), a.end(), v) - a.begin());
}

// 0.2 degree from 5 W, 30 N, 0.3 arc-minute off the cell edges, whose bracket depends on the side
// the search comes from: a 13 x 13 window of cells at each point.
void nested_grid(State& st) {
    constexpr float OFF_EDGE = 0.005f;
    test::regular_nested_grid(st, -5.0f + OFF_EDGE, 0.2f, 30.0f + OFF_EDGE, 0.2f);
}

void expect_title_only(State& st) {
    EXPECT_EQ(st.out.captured(),
              test::log_lines({{"Topography : ETOPO1 data set (1 minutes)"}, {std::string(40, '~')}, {}}));
    st.out.clear_captured();
}

// One run state for both files (a fresh one costs a few hundred MB of zeroed blocks): every saved
// array of the reader is written before it is read, so the second call starts from nothing of the first.
TEST(TopoFullSize, FullGlobeAndRegionalSubsetGiveTheSameHeights) {
    test::ScratchDir dir;
    test::ScopedCwd cwd(dir.path());
    auto st = test::topo_state();
    st->ETOdir = "./input/ETOPO/";
    nested_grid(*st);

    write_etopo1(1, NX, 1, NY, true);
    ETOPO1(*st);
    expect_title_only(*st);
    const Array2<float> full = st->VKR_sh;
    for (int j = 1; j <= my; j += 8) {
        for (int i = 1; i <= mx; i += 5) {
            const int p = cell_of(-180.0, NX, st->VKRlon(i, j));
            const int q = cell_of(-90.0, NY, st->VKRlat(i, j));
            // The band starts well inside the file: a wrong row offset shows here.
            EXPECT_EQ(full(i, j), static_cast<float>(box_height(p, q))) << i << "," << j;
        }
    }

    // 30 W to 50 E and 15 N to 80 N, in a classic file.
    write_etopo1(9001, 4801, 6301, 3901, false);
    st->VKR_sh.fill(-1.0f);
    ETOPO1(*st);
    expect_title_only(*st);
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i)
            ASSERT_EQ(st->VKR_sh(i, j), full(i, j)) << i << "," << j;
    }
}

} // namespace
} // namespace velkar
