// The Antarctic bedmap2 surface (USRant, anttopo): box statistics of a small bedmap2 file written by the
// test (cells beyond it count as missing), the precomputed file of the grid, the area factor, the pit
// filling and the stop on a projection other than the polar stereographic one.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "grids/GEOpro.hpp"
#include "support/deadline.hpp"
#include "support/tmpdir.hpp"
#include "surface/anttopo.hpp"
#include "topo_test.hpp"

namespace velkar {
namespace {

using test::run_to_stop;
using test::topo_state;

// With the axis from -3333 km in 1-km steps, cell c lies at -3334 + c km, so the file covers -3333
// to -3234 km on both axes. Boxes of grid points further east or north read past it, and those
// cells count as missing.
constexpr int BED_TEST_N = 100; // cells per side of the test's bedmap2 file (from -3333 km)
// Written for cells without data, in heights and masks alike. The masks test shows that NaN in its
// place gives the same results.
constexpr float BED_TEST_FILL = -9999.0f;

// Rewrites two entries of the default control lines, indices 4 and 13, with the map projection and
// the orientation. The fixture writes 0 and 90, and the projection test rewrites it with 2 to get
// the stop.
void write_zebgrd_ctr(int map, float orient) {
    std::vector<std::string> l = test::zebgrd_lines();
    l[4] = std::to_string(map) + "        : map projection";
    l[13] = std::to_string(orient) + "      : orientation";
    test::write_lines("ZEBgrd.ctr", l);
}

// Cell contents of the test file, by column and row from 1.
struct BedCells {
    // Each callback gets the column and row, counted from 1, and returns that cell's value.
    // write_bedmap calls all three for every one of the 100 x 100 cells.
    std::function<float(int, int)> sh, ice, rock;
};

// Writes a NetCDF-4 file with the fields sh, icemask and rockmask on the same cells, under the
// input folder that the fixture's INPdir points to.
void write_bedmap(const BedCells& cells) {
    std::filesystem::create_directories("input/AntTOPO");
    NcWriter nc("input/AntTOPO/bedmap2.nc", NC_NETCDF4);
    const int dx = nc.dim("x", BED_TEST_N), dy = nc.dim("y", BED_TEST_N);
    const int vx = nc.var("x", NC_FLOAT, {dx}), vy = nc.var("y", NC_FLOAT, {dy});
    const char* names[3] = {"sh", "icemask", "rockmask"};
    int v[3];
    for (int k = 0; k < 3; ++k) {
        v[k] = nc.var(names[k], NC_FLOAT, {dy, dx});
        nc.text(v[k], "units", "m");
    }
    nc.end_definitions();
    std::vector<float> axis(BED_TEST_N);
    for (int k = 0; k < BED_TEST_N; ++k)
        axis[static_cast<std::size_t>(k)] = -3333.0f + static_cast<float>(k);
    nc.put(vx, axis.data());
    nc.put(vy, axis.data());
    // Pointers kept in the order of names, so variable k is filled from its own callback without
    // copying the std::function objects.
    const std::function<float(int, int)>* f[3] = {&cells.sh, &cells.ice, &cells.rock};
    for (int k = 0; k < 3; ++k) {
        std::vector<float> data;
        // Rows are the outer loop and columns the inner one, so the column varies fastest, as the
        // dimension order {dy, dx} needs. Swapping the loops would transpose the map.
        for (int r = 1; r <= BED_TEST_N; ++r)
            for (int c = 1; c <= BED_TEST_N; ++c)
                data.push_back((*f[k])(c, r));
        nc.put(v[k], data.data());
    }
    nc.close();
}

// Runs each test in a scratch directory with a 10-km grid from -3300 km on both axes, every
// latitude at 70 S, and a control file of projection 0.
class Bedmap : public testing::Test {
protected:
    Bedmap() : cwd_(dir_.path()) {
        State& st = *st_;
        st.INPdir = "./input/";
        st.VKR_dx = 10000.0f; // boxes of 10 x 10 cells, HALF 4
        // Point (i, j) at -3300 + 10 (i - 1), -3300 + 10 (j - 1) km: boxes of columns 30 + 10 (i - 1) ..
        // 39 + 10 (i - 1); the file holds those of i, j = 1 .. 6.
        for (int i = 1; i <= mx; ++i)
            st.VKR_xx(i) = 1000.0f * (-3300.0f + 10.0f * static_cast<float>(i - 1));
        for (int j = 1; j <= my; ++j)
            st.VKR_yy(j) = 1000.0f * (-3300.0f + 10.0f * static_cast<float>(j - 1));
        // 70 S lies south of the 58 S limit, so every point is processed unless a test moves it
        // north, as BoxesGiveTypeHeightAndFractions does with point 7.
        st.VKRlat.fill(-70.0f);
        write_zebgrd_ctr(0, 90.0f);
    }
    // Declared before cwd_ so that it exists when the constructor list passes its path to cwd_.
    // Members are built in declaration order and destroyed in reverse, so the working directory is
    // restored before the scratch directory goes.
    test::ScratchDir dir_;
    test::ScopedCwd cwd_;
    // Made after the directory change and before the constructor body fills its grid.
    std::unique_ptr<State> st_ = topo_state();
};

// Offset (0 .. 99) of cell (c, r) in the box of point i of row 1, or -1 when outside it.
int box_offset(int c, int r, int i) {
    // Point i of row 1 lies at -3300 + 10 (i - 1) km, nearest column 34 + 10 (i - 1). Its box runs
    // 4 cells before that column and 5 after. For example, i = 2 gives columns 40 .. 49, and cell
    // (41, 31) has offset 1 * 10 + 1 = 11.
    const int c0 = 30 + 10 * (i - 1), r0 = 30;
    if (c < c0 || c > c0 + 9 || r < r0 || r > r0 + 9)
        return -1;
    return (r - r0) * 10 + (c - c0);
}

TEST_F(Bedmap, BoxesGiveTypeHeightAndFractions) {
    // Along row 1, by box: 1: 20 valid heights and 10 rock (land); 2: 19 and 10 (water); 3: all heights,
    // 3 rock, grounded everywhere; 4: 6 rock; 5: 98 grounded, 2 rock; 6: 50 heights of 300 m, floating.
    BedCells cells;
    // The first valid[i - 1] offsets of box i hold a height and the rest are missing. Box 6 holds
    // 300 m and the other boxes 500 m.
    cells.sh = [](int c, int r) {
        for (int i = 1; i <= 6; ++i) {
            const int k = box_offset(c, r, i);
            if (k < 0)
                continue;
            const int valid[6] = {20, 19, 100, 100, 100, 50};
            // The expected heights show that missing cells count as zero over the whole box: 20 of
            // 100 cells at 500 m give 100 m, and 50 at 300 m give 150 m. Box 2, with 19 valid
            // heights, has one fewer than box 1 and becomes water.
            return k < valid[i - 1] ? (i == 6 ? 300.0f : 500.0f) : BED_TEST_FILL;
        }
        return BED_TEST_FILL;
    };
    // The last rock[i - 1] offsets of boxes 1 to 5 are rock (0), and every other cell is missing.
    cells.rock = [](int c, int r) {
        for (int i = 1; i <= 5; ++i) {
            const int k = box_offset(c, r, i);
            const int rock[5] = {10, 10, 3, 6, 2};
            if (k >= 0)
                return k >= 100 - rock[i - 1] ? 0.0f : BED_TEST_FILL;
        }
        return BED_TEST_FILL;
    };
    // Box 6 is floating everywhere (1). Boxes 3 to 5 are grounded (0), except offsets 98 and 99 of
    // box 5. Boxes 1 and 2 have no ice mask value at all.
    cells.ice = [](int c, int r) {
        if (box_offset(c, r, 6) >= 0)
            return 1.0f;
        for (int i = 3; i <= 5; ++i) {
            const int k = box_offset(c, r, i);
            if (k >= 0)
                return i == 5 && k >= 98 ? BED_TEST_FILL : 0.0f;
        }
        return BED_TEST_FILL;
    };
    write_bedmap(cells);
    State& st = *st_;
    st.VKRlat(7, 1) = -57.0f; // at or north of 58 S: kept
    st.VKR_sh(7, 1) = 77.0f;
    st.VKRsol(7, 1) = 3;
    st.VKR_xx(96) = -3400000.0f; // outside the limits
    st.VKR_sh(96, 1) = 55.0f;

    // The checks below cover boxes 1 to 6 and three further points. Point 7 lies north of the
    // limit. Point 8's box, columns 100 .. 109, holds only the file's last column, whose heights
    // are missing. Point 96 lies west of the file, and its height of 55 m is reset to 0.
    USRant(st, "bedmap");
    struct Want {
        int i, sol;
        float sh, ice, gro, roc;
    };
    for (const Want& w : std::vector<Want>{{1, 4, 100.0f, 90.0f, 0.0f, 10.0f},
                                           {2, 1, 0.0f, 0.0f, 0.0f, 0.0f},
                                           {3, 4, 500.0f, 100.0f, 100.0f, 3.0f},
                                           {4, 4, 500.0f, 94.0f, 94.0f, 6.0f},
                                           {5, 4, 500.0f, 100.0f, 100.0f, 2.0f},
                                           {6, 4, 150.0f, 100.0f, 0.0f, 0.0f},
                                           {8, 1, 0.0f, 0.0f, 0.0f, 0.0f},
                                           {96, 1, 0.0f, 0.0f, 0.0f, 0.0f}}) {
        SCOPED_TRACE(w.i);
        EXPECT_EQ(st.VKRsol(w.i, 1), w.sol);
        EXPECT_FLOAT_EQ(st.VKR_sh(w.i, 1), w.sh);
        EXPECT_FLOAT_EQ(st.VKRice(w.i, 1), w.ice);
        EXPECT_FLOAT_EQ(st.VKRgro(w.i, 1), w.gro);
        EXPECT_FLOAT_EQ(st.VKRroc(w.i, 1), w.roc);
    }
    EXPECT_EQ(st.VKRtex(1, 1), 3);
    EXPECT_FLOAT_EQ(st.VKRsrf(4, 1, 1), 94.0f);
    EXPECT_FLOAT_EQ(st.VKRvfr(4, 1, 2), 6.0f);
    EXPECT_FLOAT_EQ(st.VKRsrf(2, 1, 2), 100.0f);
    EXPECT_EQ(st.VKRsol(7, 1), 3);
    EXPECT_EQ(st.VKR_sh(7, 1), 77.0f);
    const std::string log = st.out.captured();
    EXPECT_NE(log.find(" Topography : bedmap2 Antarctic 1km DEM\n " + std::string(38, '~') +
                       "\n > Read ./input/AntTOPO/bedmap2.nc\n\n" + list_directed({4, 4, -3328.0f, 3328.0f})),
              std::string::npos)
        << log;
}

// All three fields are missing, so the area factor can follow only from the point's place, not
// from the data.
TEST_F(Bedmap, AreaFactorIsOneAtTheReferenceCell) {
    write_bedmap({[](int, int) { return BED_TEST_FILL; }, [](int, int) { return BED_TEST_FILL; },
                  [](int, int) { return BED_TEST_FILL; }});
    State& st = *st_;
    float xr = 0.0f, yr = 0.0f;
    // Plane position in km for the arguments 0 and -71 with orientation 90. The grid point put
    // there must get an area factor of 1 within 1e-4.
    stereosouth_inverse(0.0f, -71.0f, 90.0f, xr, yr);
    st.VKR_xx(50) = 1000.0f * xr;
    st.VKR_yy(60) = 1000.0f * yr;
    // Nearer the pole the plane shrinks the ground (scale below 1): a cell covers more of it.
    st.VKR_yy(61) = 1000.0f * (yr - 1500.0f);
    USRant(st, "bedmap");
    EXPECT_NEAR(st.VKRare(50, 60), 1.0f, 1e-4f);
    EXPECT_GT(st.VKRare(50, 61), 1.0f);
}

TEST_F(Bedmap, SpacingBelowHalfAKilometreTakesOneCell) {
    // Spacings of 20 and 25 km give boxes of 20 and 25 cells, and 0.3 km gives one. The
    // precomputed file's name takes the spacing in metres and carries 96x165, a size whose last
    // point (96, 165) the stop cases below use.
    EXPECT_EQ(bedmap_box_cells(20.0f), 20);
    EXPECT_EQ(bedmap_box_cells(25.0f), 25);
    EXPECT_EQ(bedmap_box_cells(0.3f), 1);
    EXPECT_EQ(bedmap_precomputed_name(20000.0f), "AntTOPO/ZEBcst-AN20km-96x165.cdf");
    EXPECT_EQ(bedmap_precomputed_name(25000.0f), "AntTOPO/ZEBcst-AN25km-96x165.cdf");
    // One cell of 0.3 km: the nearest cell's height alone.
    write_bedmap({[](int c, int r) { return c == 34 && r == 34 ? 700.0f : BED_TEST_FILL; },
                  [](int, int) { return 0.0f; }, [](int, int) { return BED_TEST_FILL; }});
    State& st = *st_;
    // At a spacing of 300 m, point (1, 1) at -3300 km takes only column and row 34, since cell c
    // lies at -3334 + c km. That cell's 700 m and its grounded mask (0) give type 4.
    st.VKR_dx = 300.0f;
    USRant(st, "bedmap");
    EXPECT_FLOAT_EQ(st.VKR_sh(1, 1), 700.0f);
    EXPECT_EQ(st.VKRsol(1, 1), 4);
}

// The bedmap file is present, so the stop comes from the map type alone. Any value other than 0 in
// ZEBgrd.ctr gives status 1 and the warning block below.
TEST_F(Bedmap, ProjectionOtherThanZeroStops) {
    write_bedmap({[](int, int) { return BED_TEST_FILL; }, [](int, int) { return BED_TEST_FILL; },
                  [](int, int) { return BED_TEST_FILL; }});
    write_zebgrd_ctr(2, 90.0f);
    const auto seen = run_to_stop(*st_, [&] { USRant(*st_, "bedmap"); });
    EXPECT_EQ(seen.status, 1);
    EXPECT_NE(seen.log.find(" ++++++++++++++++++++++++++++++++++\n Routine USRant ----> Warning !!!\n For "
                            "Antarctica,                   \n choose map type = 0 in ZEBgrd.ctr \n (Standard "
                            "stereo south projection)\n VELKAR stopped NOW !!!            \n "
                            "++++++++++++++++++++++++++++++++++\n"),
              std::string::npos)
        << seen.log;
}

// Writes the grid file for the fixture's 10-km spacing: mx x my points with zero axes and six
// variables from value(name, i, j), with i fastest. The tests that write it write no bedmap2.nc,
// and the log shows only this file being read.
void write_precomputed(const std::function<float(const char*, int, int)>& value) {
    std::filesystem::create_directories("input/AntTOPO");
    NcWriter nc("input/AntTOPO/ZEBcst-AN10km-96x165.cdf", 0);
    const int dx = nc.dim("x", mx), dy = nc.dim("y", my);
    const int vx = nc.var("x", NC_FLOAT, {dx}), vy = nc.var("y", NC_FLOAT, {dy});
    const char* names[6] = {"SH", "ICE", "SOL", "GROUND", "AREA", "ROCK"};
    int v[6];
    for (int k = 0; k < 6; ++k) {
        v[k] = nc.var(names[k], NC_FLOAT, {dy, dx});
        nc.text(v[k], "units", "-");
    }
    nc.end_definitions();
    std::vector<float> ax(mx), ay(my);
    nc.put(vx, ax.data());
    nc.put(vy, ay.data());
    for (int k = 0; k < 6; ++k) {
        std::vector<float> data;
        for (int j = 1; j <= my; ++j)
            for (int i = 1; i <= mx; ++i)
                data.push_back(value(names[k], i, j));
        nc.put(v[k], data.data());
    }
    nc.close();
}

TEST_F(Bedmap, PrecomputedFileAndPitFilling) {
    // A pit of floating ice (type 3, grounded 0) of 5 m at (10, 10) in grounded ice at 20 m: it rises
    // once to 21.1 m, then lies more than 1 m above its neighbours.
    write_precomputed([](const char* name, int i, int j) {
        const std::string n = name;
        const bool pit = i == 10 && j == 10;
        if (n == "SH")
            return pit ? 5.0f : 20.0f;
        if (n == "SOL")
            return 3.7f; // truncated
        if (n == "GROUND")
            return pit ? 0.0f : 100.0f;
        if (n == "AREA")
            return 0.5f;
        return n == "ICE" ? 90.0f : 10.0f;
    });
    State& st = *st_;
    // Filled with 7 so that the check below can show this path leaves VKRtex alone.
    st.VKRtex.fill(7);
    USRant(st, "bedmap");
    EXPECT_EQ(st.VKRsol(5, 5), 3);
    EXPECT_FLOAT_EQ(st.VKR_sh(10, 10), 21.1f);
    EXPECT_FLOAT_EQ(st.VKR_sh(11, 10), 20.0f);
    EXPECT_FLOAT_EQ(st.VKRice(3, 3), 90.0f);
    EXPECT_FLOAT_EQ(st.VKRroc(3, 3), 10.0f);
    EXPECT_FLOAT_EQ(st.VKRare(3, 3), 0.5f);
    EXPECT_EQ(st.VKRtex(3, 3), 7); // kept on this path
    const std::string log = st.out.captured();
    EXPECT_EQ(log, " Reading topography and masks\n " + std::string(28, '~') +
                       "\n > Read ./input/AntTOPO/ZEBcst-AN10km-96x165.cdf\n\n\n\n" +
                       list_directed({1, 10, 10, 5.0f}));
}

TEST_F(Bedmap, HeightsNotFiniteCountAsMissingOnOneNote) {
    // Box 1 (columns and rows 30 .. 39): 50 heights of 400 m, 40 NaN and 10 infinite: 50 % valid.
    BedCells cells;
    cells.sh = [](int c, int r) {
        const int k = box_offset(c, r, 1);
        if (k < 0)
            return BED_TEST_FILL;
        // Offsets 0 .. 49 hold 400 m, 50 .. 89 NaN and 90 .. 99 infinity. All 50 non-finite cells
        // become missing, so the height is 400 * 50 / 100 = 200 m, and a single note gives their
        // count.
        return k < 50 ? 400.0f : k < 90 ? NAN : INFINITY;
    };
    cells.ice = [](int, int) { return 0.0f; };
    cells.rock = [](int, int) { return BED_TEST_FILL; };
    write_bedmap(cells);
    State& st = *st_;
    USRant(st, "bedmap");
    EXPECT_EQ(st.VKRsol(1, 1), 4);
    EXPECT_FLOAT_EQ(st.VKR_sh(1, 1), 200.0f);
    const std::string log = st.out.captured();
    EXPECT_NE(log.find(" Note : anttopo: 50 points of \"sh\" in ./input/AntTOPO/bedmap2.nc are not finite "
                       "and count as missing\n"),
              std::string::npos)
        << log;
}

// Converted files mark "none" with NaN: such a mask is the mask that marks "none" with -9999.
TEST_F(Bedmap, MasksWithNaNForNoneGiveTheSurfaceOfMasksWithTheNoneCode) {
    // Box 1: 30 rock cells, 60 grounded, 20 floating; box 2: no rock, 10 grounded, the rest "none".
    const auto masks = [](float none) {
        BedCells cells;
        cells.sh = [](int, int) { return 500.0f; };
        cells.rock = [none](int c, int r) { return box_offset(c, r, 1) >= 70 ? 0.0f : none; };
        cells.ice = [none](int c, int r) {
            const int k1 = box_offset(c, r, 1), k2 = box_offset(c, r, 2);
            if (k1 >= 0)
                return k1 < 60 ? 0.0f : k1 < 80 ? 1.0f : none;
            return k2 >= 0 && k2 < 10 ? 0.0f : none;
        };
        return cells;
    };
    // The first run uses -9999. Its state is then moved to coded, and a fresh state gets only the
    // inputs the fixture set, so the NaN run starts from the same place.
    write_bedmap(masks(BED_TEST_FILL));
    USRant(*st_, "bedmap");
    const auto coded = std::move(st_);
    st_ = topo_state();
    st_->INPdir = coded->INPdir;
    st_->VKR_dx = coded->VKR_dx;
    st_->VKR_xx = coded->VKR_xx;
    st_->VKR_yy = coded->VKR_yy;
    st_->VKRlat = coded->VKRlat;
    write_bedmap(masks(NAN));
    USRant(*st_, "bedmap");
    const State& st = *st_;
    // Identical logs mean that NaN in a mask adds no note, unlike the non-finite heights above.
    EXPECT_EQ(st.out.captured(), coded->out.captured());
    // Rock 30 %: ice 70 %, grounded 60 - 30 %; no rock and 10 % grounded.
    EXPECT_FLOAT_EQ(st.VKRroc(1, 1), 30.0f);
    EXPECT_FLOAT_EQ(st.VKRice(1, 1), 70.0f);
    EXPECT_FLOAT_EQ(st.VKRgro(1, 1), 30.0f);
    EXPECT_FLOAT_EQ(st.VKRroc(2, 1), 0.0f);
    EXPECT_FLOAT_EQ(st.VKRgro(2, 1), 10.0f);
    // Every point, every field and both slots must match exactly, with no tolerance.
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            SCOPED_TRACE(std::to_string(i) + ", " + std::to_string(j));
            ASSERT_EQ(st.VKRsol(i, j), coded->VKRsol(i, j));
            ASSERT_EQ(st.VKR_sh(i, j), coded->VKR_sh(i, j));
            ASSERT_EQ(st.VKRice(i, j), coded->VKRice(i, j));
            ASSERT_EQ(st.VKRgro(i, j), coded->VKRgro(i, j));
            ASSERT_EQ(st.VKRroc(i, j), coded->VKRroc(i, j));
            for (int s = 1; s <= 2; ++s) {
                ASSERT_EQ(st.VKRsrf(i, j, s), coded->VKRsrf(i, j, s));
                ASSERT_EQ(st.VKRvfr(i, j, s), coded->VKRvfr(i, j, s));
            }
        }
    }
}

TEST_F(Bedmap, MaskValuesInfiniteStopNamingTheCell) {
    struct Case {
        const char* label;
        const char* var;
        float bad;
        std::string fault;
    };
    for (const Case& c :
         std::vector<Case>{{"icemask infinite", "icemask", INFINITY, "Infinity is not a finite value"},
                           {"rockmask infinite", "rockmask", -INFINITY, "-Infinity is not a finite value"}}) {
        SCOPED_TRACE(c.label);
        const std::string var = c.var;
        const float bad = c.bad;
        // Returns a callback for the named mask: 0 in every cell except (35, 36), which gets the
        // bad value. The other mask is all missing, so the file holds a single non-finite value.
        const auto mask = [var, bad](const char* name) {
            return [var, bad, name](int col, int row) {
                // var is a std::string, so == compares its text with the name passed in.
                return name == var && col == 35 && row == 36 ? bad : name == var ? 0.0f : BED_TEST_FILL;
            };
        };
        write_bedmap({[](int, int) { return 500.0f; }, mask("icemask"), mask("rockmask")});
        const auto seen = run_to_stop(*st_, [&] { USRant(*st_, "bedmap"); });
        EXPECT_EQ(seen.status, 1);
        // The point is given as the file's column and row, counted from 1, column first.
        EXPECT_EQ(seen.err, "Error: file \"./input/AntTOPO/bedmap2.nc\", variable \"" + var +
                                "\", point (35, 36): " + c.fault + "\n");
    }
}

// Each case plants one bad value in a file whose other values pass (SOL 4, every other field 1).
// Heights must lie in -1000 .. 9000, ICE in 0 .. 100, and AREA above 0. SOL is truncated before
// its 1 .. 4 check, so 5.5 fails as 5 and 0.99 as 0.
TEST_F(Bedmap, PrecomputedValuesNoFileCanHoldStop) {
    struct Case {
        const char* label;
        const char* var;
        int i, j;
        float bad;
        std::string fault;
    };
    for (const Case& c : std::vector<Case>{
             {"height NaN", "SH", 5, 7, NAN, "NaN is not a finite value"},
             {"height 1e30", "SH", 5, 7, 1e30f, "1e+30 lies outside -1000 to 9000"},
             {"height -5000 m", "SH", 1, 2, -5000.0f, "-5000 lies outside -1000 to 9000"},
             {"ice 150 %", "ICE", 3, 4, 150.0f, "150 lies outside 0 to 100"},
             {"ice -5 %", "ICE", 3, 4, -5.0f, "-5 lies outside 0 to 100"},
             {"area infinite", "AREA", 96, 165, INFINITY, "Infinity is not a finite value"},
             {"area 0", "AREA", 6, 8, 0.0f, "0 is not above 0"},
             {"area negative", "AREA", 6, 8, -0.5f, "-0.5 is not above 0"},
             {"type 5.5", "SOL", 2, 3, 5.5f, "5 lies outside 1 to 4 (truncated from 5.5)"},
             {"type 0", "SOL", 1, 1, 0.0f, "0 lies outside 1 to 4"},
             {"type just below 1", "SOL", 9, 9, 0.99f, "0 lies outside 1 to 4 (truncated from 0.99)"}}) {
        SCOPED_TRACE(c.label);
        write_precomputed([&](const char* name, int i, int j) {
            if (std::string(name) == c.var && i == c.i && j == c.j)
                return c.bad;
            return std::string(name) == "SOL" ? 4.0f : 1.0f;
        });
        const auto seen = run_to_stop(*st_, [&] { USRant(*st_, "bedmap"); });
        EXPECT_EQ(seen.status, 1);
        EXPECT_EQ(seen.err, "Error: file \"./input/AntTOPO/ZEBcst-AN10km-96x165.cdf\", variable \"" +
                                std::string(c.var) + "\", point (" + std::to_string(c.i) + ", " +
                                std::to_string(c.j) + "): " + c.fault + "\n");
    }
}

TEST_F(Bedmap, HeightsNoSurfaceHoldsStopNamingTheCell) {
    struct Case {
        float bad;
        std::string fault; // empty: the run goes on
    };
    // 9000 m sits on the upper bound and passes, and -995 m counts as missing, so the run also
    // goes on. Only 20000 and 1e30 stop it.
    for (const Case& c : std::vector<Case>{{20000.0f, "20000 lies outside -1000 to 9000"},
                                           {1e30f, "1e+30 lies outside -1000 to 9000"},
                                           {9000.0f, ""},
                                           {-995.0f, ""}}) { // missing
        SCOPED_TRACE(c.bad);
        const float bad = c.bad;
        write_bedmap({[bad](int col, int row) { return col == 35 && row == 36 ? bad : 500.0f; },
                      [](int, int) { return 0.0f; }, [](int, int) { return BED_TEST_FILL; }});
        // Reports whether a stop happened at all, so the cases that go on can be checked with the
        // same call.
        const auto seen = test::run_catching_stop(st_->out, [&] { USRant(*st_, "bedmap"); });
        EXPECT_EQ(seen.stopped, !c.fault.empty());
        if (c.fault.empty())
            continue;
        EXPECT_EQ(seen.status, 1);
        EXPECT_EQ(seen.err, "Error: file \"./input/AntTOPO/bedmap2.nc\", variable \"sh\", point (35, 36): " +
                                c.fault + "\n");
    }
}

// The Bamber DEM: a sparse file of the full 5601 x 5601 heights (holes read 0 m), rows from +2800 km
// southwards; point (1, 1) at (-2700, 2700) km takes columns and rows 97 .. 106 (boxes of 10 cells).
void write_bamber(const std::function<float(int, int)>& cell, int last) {
    // Writes only the block of rows and columns 97 .. last, each row at its own place in the file.
    // Bytes skipped by the seeks read as zero, the holes of 0 m.
    std::filesystem::create_directories("input/AntTOPO");
    const std::string path = "input/" + std::string(BAMBER_FILE);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (int r = 97; r <= last; ++r) {
        std::vector<float> row;
        for (int c = 97; c <= last; ++c)
            row.push_back(cell(c, r));
        // Byte offset of column 97 in row r, at 4 bytes per float. For r = 97 it is 4 * (96 * 5601
        // + 96).
        std::fseek(f, 4L * ((r - 1) * BAMBER_N + 96), SEEK_SET);
        std::fwrite(row.data(), 4, row.size(), f);
    }
    std::fclose(f);
}

// A full-size Bamber file whose cells from 97 to 116 hold cell(c, r), and a grid of 10-km points from
// (-2700, 2700) km, rows southwards.
void bamber_case(State& st, const std::function<float(int, int)>& cell) {
    write_bamber(cell, 116);
    // Extends the file to the full 4 * 5601 * 5601 bytes. Without this the run would stop the way
    // ShortBamberFileStopsNamingIt expects.
    std::filesystem::resize_file("input/" + std::string(BAMBER_FILE), 4ULL * BAMBER_N * BAMBER_N);
    for (int i = 1; i <= mx; ++i)
        st.VKR_xx(i) = 1000.0f * (-2700.0f + 10.0f * static_cast<float>(i - 1));
    // y falls as j grows, matching the file's rows, which run from the north.
    for (int j = 1; j <= my; ++j)
        st.VKR_yy(j) = 1000.0f * (2700.0f - 10.0f * static_cast<float>(j - 1));
}

TEST_F(Bedmap, BamberDemHasNoMasksAndRowsFromTheNorth) {
    State& st = *st_;
    bamber_case(st, [](int c, int r) {
        const bool box1 = c >= 97 && c <= 106 && r >= 97 && r <= 106;
        // 40 cells of the first box hold 800 m and all else is missing: 800 * 40 / 100 = 320 m.
        // The boxes of points (2, 1) and (1, 2) hold no heights and become water.
        return box1 && (r - 97) * 10 + (c - 97) < 40 ? 800.0f : BED_TEST_FILL;
    });
    USRant(st, "Bamber");
    EXPECT_EQ(st.VKRsol(1, 1), 4);
    EXPECT_FLOAT_EQ(st.VKR_sh(1, 1), 320.0f);
    // With no masks, the land point is all ice, with none grounded and no rock.
    EXPECT_FLOAT_EQ(st.VKRice(1, 1), 100.0f);
    EXPECT_FLOAT_EQ(st.VKRgro(1, 1), 0.0f);
    EXPECT_FLOAT_EQ(st.VKRroc(1, 1), 0.0f);
    EXPECT_EQ(st.VKRsol(2, 1), 1);
    EXPECT_EQ(st.VKRsol(1, 2), 1);
    const std::string log = st.out.captured();
    EXPECT_NE(log.find(" Topography : Bamber(2009) Antarctic 1km DEM\n " + std::string(43, '~') +
                       "\n > Read ./input/AntTOPO/krigged_dem_nsidc.bin\n\n" +
                       list_directed({4, 4, -2795.0f, 2795.0f})),
              std::string::npos)
        << log;
}

TEST_F(Bedmap, BamberHeightNoSurfaceHoldsStopsNamingTheCell) {
    State& st = *st_;
    // Cell (100, 101) lies in the box of point (1, 1). The stop names the cell with no variable,
    // since the binary file has none.
    bamber_case(st, [](int c, int r) { return c == 100 && r == 101 ? 1e30f : 800.0f; });
    const auto seen = run_to_stop(st, [&] { USRant(st, "Bamber"); });
    EXPECT_EQ(seen.status, 1);
    EXPECT_EQ(seen.err, "Error: file \"./input/AntTOPO/krigged_dem_nsidc.bin\", point (100, 101): 1e+30 lies "
                        "outside -1000 to 9000\n");
}

TEST_F(Bedmap, ShortBamberFileStopsNamingIt) {
    // Only rows 97 .. 100 are written and the file is not resized, so it ends far short of the
    // full size.
    write_bamber([](int, int) { return 0.0f; }, 100);
    const auto seen = run_to_stop(*st_, [&] { USRant(*st_, "Bamber"); });
    EXPECT_EQ(seen.status, 1);
    EXPECT_EQ(seen.err, "Error: file \"./input/AntTOPO/krigged_dem_nsidc.bin\": shorter than the 5601 x 5601 "
                        "heights of the data set\n");
}

TEST_F(Bedmap, BamberFileThatIsAFifoStopsBeforeTheOpen) {
    std::filesystem::create_directories("input/AntTOPO");
    test::make_fifo("input/" + std::string(BAMBER_FILE));
    // The run has to stop before any open, because opening a FIFO for reading blocks until a
    // writer appears.
    const test::Deadline deadline;
    const auto seen = run_to_stop(*st_, [&] { USRant(*st_, "Bamber"); });
    EXPECT_EQ(seen.status, 1);
    EXPECT_EQ(seen.err,
              "Error: file \"./input/AntTOPO/krigged_dem_nsidc.bin\": is a FIFO, not a regular file\n");
}

TEST_F(Bedmap, OtherCodesDoNothing) {
    // A code other than bedmap and Bamber leaves the log empty.
    USRant(*st_, "GLOveg");
    EXPECT_EQ(st_->out.captured(), "");
}

} // namespace
} // namespace velkar
