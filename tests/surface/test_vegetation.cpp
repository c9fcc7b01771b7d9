// Vegetation from the 1-km NDVI maps: the cover fraction (GLOfrc) and the green-leaf fraction and leaf
// area (GLOglf) at hand-made points on small maps written into a scratch directory, against the
// formulas in double precision; the fold of the non-vegetated share into the class slots; map edges,
// windows without data, points outside the maps, and the month's file at each date.

#include <gtest/gtest.h>
#include <netcdf.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "control/DATcnv.hpp"
#include "support/tmpdir.hpp"
#include "surface/GLOfrc.hpp"
#include "surface/GLOglf.hpp"
#include "tools/nc_writer.hpp"
#include "topo_test.hpp"

namespace velkar {
namespace {

using test::log_lines;
using test::run_to_stop;
using test::topo_state;

constexpr short NDVI_NONE = 50; // an NDVI count of no data (100 or less)

// Bounds of a window present in the domain, raw counts.
constexpr double NDVI_EUR_LO = 98.0 * 1.1, NDVI_AFR_LO = 49.0 * 1.1, NDVI_HI = 185.0;

double cover_of(double x) {
    return std::max(0.01, x * (2.0 - x - std::exp(-2.5 * x)));
}

using PixelValue = std::function<int(int, int)>; // of pixel (x, y), from 1

// An NDVI map of size_x x size_y pixels in ./input/NDVI01/, netCDF-4 in chunks, its variables written
// over the pixels x0 .. x0 + nx - 1, y0 .. y0 + ny - 1 only (the fill value elsewhere, no data).
void write_ndvi_map(const std::string& file, int size_x, int size_y, int x0, int y0, int nx, int ny,
                    const std::vector<std::pair<std::string, PixelValue>>& vars) {
    std::filesystem::create_directories("input/NDVI01");
    NcWriter nc("input/NDVI01/" + file, NC_NETCDF4);
    const int dx = nc.dim("x", static_cast<std::size_t>(size_x));
    const int dy = nc.dim("y", static_cast<std::size_t>(size_y));
    std::vector<int> ids;
    for (const auto& v : vars) {
        ids.push_back(nc.var(v.first, NC_SHORT, {dy, dx}));
        nc.chunking(ids.back(), {std::min<std::size_t>(100, static_cast<std::size_t>(size_y)),
                                 std::min<std::size_t>(100, static_cast<std::size_t>(size_x))});
    }
    nc.end_definitions();
    for (std::size_t k = 0; k < vars.size(); ++k) {
        std::vector<short> block;
        for (int y = y0; y < y0 + ny; ++y)
            for (int x = x0; x < x0 + nx; ++x)
                block.push_back(static_cast<short>(vars[k].second(x, y)));
        nc.put_raw(ids[k], {static_cast<std::size_t>(y0 - 1), static_cast<std::size_t>(x0 - 1)},
                   {static_cast<std::size_t>(ny), static_cast<std::size_t>(nx)}, block.data());
    }
    nc.close();
}

int ndvi_hours_of(State& st, int year, int month, int day, int hour) {
    int h = 0;
    DATcnv(st, year, month, day, hour, h, true);
    return h;
}

// The nested grid at 0.1 degree from lon0, lat0: every point's window is 9 x 9 pixels, centred on pixel
// (51 + 10 (i - 1), iy0 + 10 (j - 1)) of the map, so that the blocks of 10 x 10 pixels from
// centre - 5 hold one point's window each. Every point is water but those a test makes land; the
// class slots hold markers.
class NdviTest : public testing::Test {
protected:
    NdviTest() : cwd_(dir_.path()) {
        st_->EUNdir = "./input/NDVI01/";
        st_->AFNdir = "./input/NDVI01/";
        st_->VKRsol.fill(1);
        st_->VKRveg.fill(7);
        st_->VKRvfr.fill(-5.0f);
        st_->VKRsvt.fill(11);
        st_->VKRsrf.fill(-5.0f);
    }
    void grid(float lon0, float lat0) { test::regular_nested_grid(*st_, lon0, 0.1f, lat0, 0.1f); }
    void land(int i, int j, float v1, float v2, float s1, float s2) {
        st_->VKRsol(i, j) = 4;
        st_->VKRvfr(i, j, 1) = v1;
        st_->VKRvfr(i, j, 2) = v2;
        st_->VKRveg(i, j, 1) = 4;
        st_->VKRveg(i, j, 2) = 12;
        st_->VKRsrf(i, j, 1) = s1;
        st_->VKRsrf(i, j, 2) = s2;
    }
    void masks(bool europe, bool africa) {
        for (int j = 1; j <= my; ++j)
            for (int i = 1; i <= mx; ++i) {
                st_->VKRdsm(i, j, 1) = europe;
                st_->VKRdsm(i, j, 2) = africa;
            }
    }

    test::ScratchDir dir_;
    test::ScopedCwd cwd_;
    std::unique_ptr<State> st_ = topo_state();
};

// --- Cover fraction ----------------------------------------------------------------------------

// Europe only, the grid from 10.5 W, 12.5 N: point (i, j) at pixel (51 + 10 (i - 1), 51 + 10 (j - 1)) of
// a 200 x 200 map.
class CoverFraction : public NdviTest {
protected:
    struct Block {
        PixelValue min, max; // of the pixel's offset (dx, dy) from the centre, -5 .. 4
    };
    static PixelValue constant(int v) {
        return [v](int, int) { return v; };
    }
    // Maps whose block around point (i, j) holds blocks[{i, j}], no data elsewhere.
    // The map may be declared larger than the 200 x 200 pixels written (up to the data set's size).
    void write_europe(const std::map<std::pair<int, int>, Block>& blocks, int size_x = 200,
                      int size_y = 200) {
        auto value = [&](bool want_max) {
            return [&blocks, want_max](int x, int y) {
                const int i = (x - 46) / 10 + 1, j = (y - 46) / 10 + 1;
                const auto b = blocks.find({i, j});
                if (x < 46 || y < 46 || b == blocks.end())
                    return static_cast<int>(NDVI_NONE);
                const int dx = x - (51 + 10 * (i - 1)), dy = y - (51 + 10 * (j - 1));
                return want_max ? b->second.max(dx, dy) : b->second.min(dx, dy);
            };
        };
        write_ndvi_map("EURndv.nc", size_x, size_y, 1, 1, 200, 200,
                       {{"NDVImin", value(false)}, {"NDVImax", value(true)}});
    }
    CoverFraction() {
        grid(-10.5f, 12.5f);
        masks(true, false);
        st_->DAT_H = ndvi_hours_of(*st_, 2000, 1, 1, 6);
    }
};

TEST_F(CoverFraction, PointsAgainstTheFormulas) {
    const auto checker = [](int a, int b) {
        return [a, b](int dx, int dy) { return (dx + dy) % 2 == 0 ? a : b; };
    };
    write_europe({
        {{3, 3}, {constant(120), constant(170)}},
        {{5, 3}, {constant(130), constant(190)}},               // above the upper bound: x = 1
        {{7, 3}, {constant(104), constant(105)}},               // at or below the lower bound: x = 0
        {{10, 3}, {constant(140), constant(160)}},              // beside (9, 3), whose own block has no data
        {{4, 6}, {constant(130), constant(190)}},               // x = 1, scanned just before (5, 6)
        {{5, 6}, {constant(130), constant(190)}},               // outside both masks
        {{7, 6}, {constant(130), constant(190)}},               // water
        {{9, 6}, {checker(NDVI_NONE, 150), checker(120, 180)}}, // only the values above 100 count
    });
    land(3, 3, 60, 40, 70, 30);
    land(5, 3, 60, 40, 70, 30);
    land(7, 3, 100, 0, 100, 0);
    land(9, 3, 0, 0, 0, 100);
    land(12, 6, 55, 45, 100, 0); // no data within reach of its doubled window either
    land(4, 6, 60, 40, 70, 30);
    land(5, 6, 60, 40, 70, 30);
    st_->VKRdsm(5, 6, 1) = false;
    land(9, 6, 60, 40, 70, 30);
    GLOfrc(*st_);

    EXPECT_EQ(st_->out.captured(), log_lines({{"NDVI Min/Max index over Europe"},
                                              {std::string(30, '~')},
                                              {},
                                              {" "},
                                              {"INPUT from EURndv.nc BEGIN"},
                                              {"INPUT from EURndv.nc ENDED"},
                                              {" "},
                                              {"WARNING: no NDVImin data for (DOM,i,j):", 1, 9, 3},
                                              {"WARNING: no NDVImin data for (DOM,i,j):", 1, 12, 6}}));
    EXPECT_EQ(st_->NDVbnd, (std::array<float, 4>{98.0f * 1.1f, 1000.0f * 1.1f, 185.0f, 0.0f}));
    EXPECT_EQ(st_->iyrDAT, 2000);
    EXPECT_EQ(st_->mmaDAT, 1);
    EXPECT_EQ(st_->jdaDAT, 1);
    EXPECT_EQ(st_->jhuDAT, 6);

    struct Expect {
        int i, j;
        double dv1, dv2, x;
    };
    const Expect cases[] = {
        {3, 3, 120, 170, (170 - NDVI_EUR_LO) / (NDVI_HI - NDVI_EUR_LO)},
        {5, 3, 130, 185, 1.0},
        {7, 3, NDVI_EUR_LO, NDVI_EUR_LO, 0.0},
        {9, 3, 140, 160, (160 - NDVI_EUR_LO) / (NDVI_HI - NDVI_EUR_LO)}, // from the doubled window
        {12, 6, NDVI_EUR_LO, NDVI_EUR_LO, 0.0},
        {4, 6, 130, 185, 1.0},
        {5, 6, 0, 0, 0.0}, // never the x of the point before it
        // 41 pixels of 120 and 40 of 180 in the maximum; only the 150s in the minimum.
        {9, 6, 150, 12120.0 / 81, (12120.0 / 81 - NDVI_EUR_LO) / (NDVI_HI - NDVI_EUR_LO)},
    };
    for (const Expect& c : cases) {
        SCOPED_TRACE(testing::Message() << "point " << c.i << ", " << c.j);
        EXPECT_NEAR(st_->VKRdv1(c.i, c.j), c.dv1, 1e-4);
        EXPECT_NEAR(st_->VKRdv2(c.i, c.j), c.dv2, 1e-4);
        EXPECT_NEAR(st_->VKRfrc(c.i, c.j), cover_of(c.x), 2e-6);
    }
    EXPECT_NEAR(st_->VKRfrc(5, 3), 0.918, 5e-4);
    EXPECT_EQ(st_->VKRfrc(7, 3), 0.01f);

    // The fold: (60, 40) with x = 1 gives nv = 8 in slot 2; (100, 0) with x = 0 gives nv = 99 in slot 2,
    // then slot 1 takes the larger one.
    EXPECT_EQ(st_->VKRveg(5, 3, 2), -1);
    EXPECT_EQ(st_->VKRvfr(5, 3, 1), 92.0f);
    EXPECT_EQ(st_->VKRvfr(5, 3, 2), 8.0f);
    EXPECT_EQ(st_->VKRsrf(5, 3, 1), std::round(92.0f * 70.0f / 70.0f));
    EXPECT_EQ(st_->VKRsrf(5, 3, 2), 8.0f);
    EXPECT_EQ(st_->VKRsvt(5, 3, 2), 1);
    EXPECT_EQ(st_->VKRveg(7, 3, 1), -1);
    EXPECT_EQ(st_->VKRvfr(7, 3, 1), 99.0f);
    EXPECT_EQ(st_->VKRvfr(7, 3, 2), 1.0f);
    const double nv = std::round(100.0 * (1.0 - cover_of((170 - NDVI_EUR_LO) / (NDVI_HI - NDVI_EUR_LO))));
    EXPECT_EQ(st_->VKRvfr(3, 3, 2), nv);
    EXPECT_EQ(st_->VKRvfr(3, 3, 1), 100.0 - nv);
    EXPECT_EQ(st_->VKRvfr(5, 6, 1), 99.0f); // nv = 99 in slot 2, which then becomes slot 1
    EXPECT_EQ(st_->VKRveg(5, 6, 1), -1);

    // Water keeps its slots and gets 0.
    EXPECT_EQ(st_->VKRfrc(7, 6), 0.0f);
    EXPECT_EQ(st_->VKRdv2(7, 6), 0.0f);
    EXPECT_EQ(st_->VKRvfr(7, 6, 1), -5.0f);
    EXPECT_EQ(st_->VKRsvt(7, 6, 2), 11);
}

TEST_F(CoverFraction, PointNearAMapEdgeIsLeftAsItIs) {
    write_europe({{{15, 4}, {constant(130), constant(190)}}});
    land(3, 4, 60, 40, 70, 30);
    st_->VKRlon(3, 4) = -10.99f; // pixel 2, within two pixels of the west edge
    land(16, 4, 60, 40, 70, 30); // pixel 201, beyond the east edge
    land(15, 4, 60, 40, 70, 30); // pixel 191: inside
    GLOfrc(*st_);
    for (const int i : {3, 16}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(st_->VKRfrc(i, 4), 0.0f);
        EXPECT_EQ(st_->VKRdv1(i, 4), 0.0f);
        EXPECT_EQ(st_->VKRvfr(i, 4, 1), 60.0f);
        EXPECT_EQ(st_->VKRvfr(i, 4, 2), 40.0f);
        EXPECT_EQ(st_->VKRsvt(i, 4, 2), 11);
    }
    EXPECT_NEAR(st_->VKRfrc(15, 4), cover_of(1.0), 2e-6);
}

// A map of the data set's full size, of which only the same pixels are written, gives the same fields.
TEST_F(CoverFraction, FullSizeMapGivesTheSameFields) {
    const std::map<std::pair<int, int>, Block> blocks = {
        {{3, 3}, {constant(120), constant(170)}},
        {{6, 8}, {constant(110), constant(150)}},
        {{9, 6}, {[](int dx, int) { return dx < 0 ? NDVI_NONE : 140; }, constant(180)}},
    };
    for (const auto& [p, b] : blocks)
        land(p.first, p.second, 60, 40, 70, 30);
    land(11, 3, 60, 40, 70, 30); // no data within reach
    const Array3<float> vfr = st_->VKRvfr, srf = st_->VKRsrf;
    const Array3<std::int32_t> veg = st_->VKRveg, svt = st_->VKRsvt;

    write_europe(blocks);
    GLOfrc(*st_);
    const std::string log = st_->out.captured();
    const Array2<float> frc = st_->VKRfrc, dv1 = st_->VKRdv1, dv2 = st_->VKRdv2;
    const Array3<float> vfr_small = st_->VKRvfr, srf_small = st_->VKRsrf;
    const Array3<std::int32_t> veg_small = st_->VKRveg;

    st_->VKRvfr = vfr;
    st_->VKRsrf = srf;
    st_->VKRveg = veg;
    st_->VKRsvt = svt;
    st_->out.clear_captured();
    write_europe(blocks, 8500, 6000);
    GLOfrc(*st_);
    EXPECT_EQ(st_->out.captured(), log);
    int differ = 0;
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i) {
            differ += frc(i, j) != st_->VKRfrc(i, j) || dv1(i, j) != st_->VKRdv1(i, j) ||
                      dv2(i, j) != st_->VKRdv2(i, j);
            for (int k = 1; k <= 2; ++k)
                differ += vfr_small(i, j, k) != st_->VKRvfr(i, j, k) ||
                          srf_small(i, j, k) != st_->VKRsrf(i, j, k) ||
                          veg_small(i, j, k) != st_->VKRveg(i, j, k);
        }
    EXPECT_EQ(differ, 0);
    EXPECT_NEAR(st_->VKRdv1(9, 6), 140.0, 1e-4);
    EXPECT_EQ(st_->VKRfrc(11, 3), 0.01f);
}

TEST_F(CoverFraction, AfricaReplacesTheEuropeBoundsAndBothExtremesComeFromOneWindow) {
    masks(true, true);
    write_europe({{{3, 3}, {constant(120), constant(150)}}});
    // Point (3, 3), 10.3 W 12.7 N, at pixel (971, 4771) of the Africa map.
    write_ndvi_map("AFRndv.nc", 1000, 4800, 961, 4761, 21, 21,
                   {{"NDVImin", [](int, int) { return 110; }}, {"NDVImax", [](int, int) { return 170; }}});
    land(3, 3, 60, 40, 70, 30);
    GLOfrc(*st_);
    EXPECT_EQ(st_->NDVbnd, (std::array<float, 4>{98.0f * 1.1f, 49.0f * 1.1f, 185.0f, 185.0f}));
    // The Africa minimum is the smaller one: its maximum is not taken either.
    EXPECT_EQ(st_->VKRdv1(3, 3), 120.0f);
    EXPECT_EQ(st_->VKRdv2(3, 3), 150.0f);
    EXPECT_NEAR(st_->VKRfrc(3, 3), cover_of((150 - NDVI_AFR_LO) / (NDVI_HI - NDVI_AFR_LO)), 2e-6);
    EXPECT_EQ(st_->out.captured().substr(0, 64),
              log_lines({{"NDVI Min/Max index over Africa"}, {"NDVI Min/Max index over Europe"}}));
}

TEST_F(CoverFraction, OnlyAfricaPresentSetsTheAbsentEuropeBounds) {
    masks(false, true);
    write_ndvi_map("AFRndv.nc", 10, 10, 1, 1, 10, 10,
                   {{"NDVImin", constant(120)}, {"NDVImax", constant(170)}});
    GLOfrc(*st_);
    EXPECT_EQ(st_->NDVbnd, (std::array<float, 4>{1000.0f * 1.1f, 49.0f * 1.1f, 0.0f, 185.0f}));
}

TEST_F(CoverFraction, NoPointInEitherMaskChangesNothing) {
    masks(false, false);
    st_->NDVbnd = {1, 2, 3, 4};
    st_->VKRfrc.fill(0.5f);
    st_->mmaDAT = 7;
    GLOfrc(*st_);
    EXPECT_EQ(st_->out.captured(), log_lines({{"***************"},
                                              {"*** CAUTION ***"},
                                              {"***************"},
                                              {},
                                              {"No NDVI index available for this domain !!!"},
                                              {std::string(39, '~')},
                                              {}}));
    EXPECT_EQ(st_->NDVbnd, (std::array<float, 4>{1, 2, 3, 4}));
    EXPECT_EQ(st_->VKRfrc(5, 5), 0.5f);
    EXPECT_EQ(st_->mmaDAT, 7);
}

TEST_F(CoverFraction, MissingMapStopsWithTheReadersStatus) {
    const auto seen = run_to_stop(*st_, [&] { GLOfrc(*st_); });
    EXPECT_EQ(seen.status, 3);
    EXPECT_NE(seen.err.find("ncopen: ./input/NDVI01/EURndv.nc: "), std::string::npos) << seen.err;
}

TEST_F(CoverFraction, MapLargerThanTheDataSetStops) {
    write_ndvi_map("EURndv.nc", 8501, 10, 1, 1, 1, 1,
                   {{"NDVImin", constant(120)}, {"NDVImax", constant(170)}});
    const auto seen = run_to_stop(*st_, [&] { GLOfrc(*st_); });
    EXPECT_EQ(seen.status, 3);
    EXPECT_NE(seen.err.find("variable \"NDVImin\": not dimensioned (x, y) with at most 8500 x 6000"),
              std::string::npos)
        << seen.err;
}

// The fold of the non-vegetated share, slot by slot.
TEST(FoldNonVegetated, SlotsAsTheSharesGo) {
    struct Case {
        float frc, v1, v2, s1, s2;
        std::array<int, 2> veg;
        std::array<float, 2> vfr, srf;
    };
    const float x1 = vegetation_cover(1.0f); // nv = 8
    const Case cases[] = {
        {x1, 60, 40, 70, 30, {4, -1}, {92, 8}, {92, 8}},
        {x1, 40, 60, 70, 30, {12, -1}, {92, 8}, {92, 8}}, // slot 1 takes the share, then the slots swap
        {x1, 100, 0, 100, 0, {4, -1}, {92, 8}, {92, 8}},
        {0.3f, 100, 0, 50, 20, {-1, 4}, {70, 30}, {30, 70}}, // nv = 70: the share ends in slot 1
        {0.01f, 0, 0, 0, 100, {-1, 12}, {100, 0}, {0, 100}}, // no IGBP class: the share takes the cell
        {0.5f, 50, 50, 60, 40, {-1, 12}, {50, 50}, {50, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frc << ": " << c.v1 << ", " << c.v2);
        auto st = topo_state();
        st->VKRfrc(3, 3) = c.frc;
        st->VKRvfr(3, 3, 1) = c.v1;
        st->VKRvfr(3, 3, 2) = c.v2;
        st->VKRveg(3, 3, 1) = 4;
        st->VKRveg(3, 3, 2) = 12;
        st->VKRsrf(3, 3, 1) = c.s1;
        st->VKRsrf(3, 3, 2) = c.s2;
        fold_non_vegetated(*st, 3, 3);
        EXPECT_EQ(st->VKRveg(3, 3, 1), c.veg[0]);
        EXPECT_EQ(st->VKRveg(3, 3, 2), c.veg[1]);
        EXPECT_EQ(st->VKRvfr(3, 3, 1), c.vfr[0]);
        EXPECT_EQ(st->VKRvfr(3, 3, 2), c.vfr[1]);
        EXPECT_EQ(st->VKRsrf(3, 3, 1), c.srf[0]);
        EXPECT_EQ(st->VKRsrf(3, 3, 2), c.srf[1]);
        EXPECT_EQ(st->VKRsvt(3, 3, 2), 1);
    }
}

TEST(VegetationCover, RisesFromTheFloorToItsMaximum) {
    EXPECT_EQ(vegetation_cover(0.0f), 0.01f);
    EXPECT_EQ(vegetation_cover(0.003f), 0.01f);
    EXPECT_NEAR(vegetation_cover(0.5f), cover_of(0.5), 1e-6);
    EXPECT_NEAR(vegetation_cover(1.0f), 1.0 - std::exp(-2.5), 1e-6);
}

// --- Green-leaf fraction and leaf area -------------------------------------------------------------

// One point's values against the formulas: g = (NDV - lo) / (D2 - lo), x = (NDV - lo) / (hi - lo) in
// [0, 0.99], L = ln(1 - x) / -0.15, A shared out by the classes and scaled by the vegetated share over
// the cover fraction.
TEST(GreenLeafPoint, AgainstTheFormulas) {
    struct Case {
        const char* label;
        int sol;
        float NDV, lo, hi, D1, D2, frc;
        std::array<float, 2> srf, lmx;
        double g, lai1, lai2;
    };
    const double lo = NDVI_EUR_LO;
    auto L = [&](double ndv) {
        return std::log(1.0 - std::clamp((ndv - lo) / (NDVI_HI - lo), 0.0, 0.99)) / -0.15;
    };
    const float LO = static_cast<float>(lo);
    const Case cases[] = {
        {"two classes",
         4,
         140,
         LO,
         185,
         120,
         170,
         0.8f,
         {70, 30},
         {4.5f, 0.7f},
         (140 - lo) / (170 - lo),
         L(140) / (70 * 4.5 / 100 + 30 * 0.7 / 100) * 4.5 * (100 * 0.01 / 0.8),
         1.0},
        {"one class",
         4,
         130,
         LO,
         185,
         120,
         170,
         0.6f,
         {80, 0},
         {2.0f, 0.0f},
         (130 - lo) / (170 - lo),
         L(130) / 0.8 * (80 * 0.01 / 0.6),
         1.0},
        {"at the lower bound", 4, LO, LO, 185, 120, 170, 0.5f, {70, 30}, {4.5f, 0.7f}, 0.0, 0.0, 1.0},
        {"at the upper bound, limited to 10",
         4,
         185,
         LO,
         185,
         120,
         170,
         0.5f,
         {100, 0},
         {4.5f, 0.0f},
         1.0,
         10.0,
         1.0},
        {"equal extremes", 4, 130, LO, 185, 150, 150, 0.6f, {0, 100}, {0, 0}, 1.0, 0.0, 1.0},
        {"maximum at the lower bound", 4, 130, LO, 185, 120, LO, 0.6f, {0, 100}, {0, 0}, 1.0, 0.0, 1.0},
        {"extremes out of range", 4, 130, LO, 185, 300, 170, 0.6f, {0, 100}, {0, 0}, 1.0, 0.0, 1.0},
        {"negative maximum", 4, 130, LO, 185, 120, -1, 0.6f, {0, 100}, {0, 0}, 1.0, 0.0, 1.0},
        {"no cover fraction", 4, 140, LO, 185, 0, 0, 0.0f, {60, 40}, {4.5f, 0.7f}, 1.0, 0.0, 1.0},
        {"two classes without leaves",
         4,
         140,
         LO,
         185,
         120,
         170,
         0.8f,
         {70, 30},
         {0, 0},
         (140 - lo) / (170 - lo),
         0.0,
         1.0},
        {"no bounds for the window", 4, 0, 0, 0, 0, 0, 0.5f, {70, 30}, {4.5f, 0.7f}, 1.0, 0.0, 1.0},
        {"land ice", 3, 140, LO, 185, 120, 170, 0.8f, {70, 30}, {4.5f, 0.7f}, 0.0, 0.0, 0.0},
        {"water", 1, 0, LO, 185, 120, 170, 0.0f, {70, 30}, {4.5f, 0.7f}, 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto st = topo_state();
        st->VKRsol(4, 5) = c.sol;
        st->VKRdv1(4, 5) = c.D1;
        st->VKRdv2(4, 5) = c.D2;
        st->VKRfrc(4, 5) = c.frc;
        for (int k = 1; k <= 2; ++k) {
            st->VKRsrf(4, 5, k) = c.srf[static_cast<std::size_t>(k - 1)];
            st->VKRlmx(4, 5, k) = c.lmx[static_cast<std::size_t>(k - 1)];
        }
        green_leaf_point(*st, 4, 5, c.NDV, c.lo, c.hi);
        EXPECT_NEAR(st->VKRglf(4, 5, 1), c.g, 2e-6);
        EXPECT_EQ(st->VKRglf(4, 5, 2), st->VKRglf(4, 5, 1));
        EXPECT_NEAR(st->VKRlai(4, 5, 1), c.lai1, 2e-5 * std::max(1.0, c.lai1));
        EXPECT_EQ(st->VKRlai(4, 5, 2), c.lai2);
        EXPECT_FALSE(std::isnan(st->VKRlai(4, 5, 1)));
    }
}

TEST(GreenLeafPoint, RegionAfwHasFullGreenLeaves) {
    auto st = topo_state();
    st->REGcod = "AFW";
    st->VKRsol(4, 5) = 4;
    st->VKRdv1(4, 5) = 60;
    st->VKRdv2(4, 5) = 170;
    st->VKRfrc(4, 5) = 0.5f;
    st->VKRsrf(4, 5, 1) = 100;
    green_leaf_point(*st, 4, 5, 100.0f, 53.9f, 185.0f);
    EXPECT_EQ(st->VKRglf(4, 5, 1), 1.0f);
    const double L = std::log(1.0 - (100 - 53.9) / (185 - 53.9)) / -0.15;
    EXPECT_NEAR(st->VKRlai(4, 5, 1), L * 2.0, 1e-4);
}

// Europe maps of 300 x 2700 pixels written from row 2401 (36 N): the grid from 10.5 W, 36.5 N puts
// point (i, j) at pixel (51 + 10 (i - 1), 2451 + 10 (j - 1)).
class GreenLeaf : public NdviTest {
protected:
    GreenLeaf() {
        grid(-10.5f, 36.5f);
        st_->NDVbnd = {static_cast<float>(NDVI_EUR_LO), static_cast<float>(NDVI_AFR_LO), 185.0f, 185.0f};
        for (int m : {1, 2})
            write_ndvi_map(month_file("EUR", m), 300, 2700, 1, 2401, 300, 300,
                           {{"NDVI", [m](int x, int) { return x > 296 ? NDVI_NONE : 110 + 20 * m; }}});
    }
    static std::string month_file(const std::string& region, int m) {
        return region + "n0" + std::to_string(m) + ".nc";
    }
    void vegetated(int i, int j, float frc) {
        st_->VKRsol(i, j) = 4;
        st_->VKRdv1(i, j) = 120.0f;
        st_->VKRdv2(i, j) = 170.0f;
        st_->VKRfrc(i, j) = frc;
        st_->VKRsrf(i, j, 1) = 92.0f;
        st_->VKRsrf(i, j, 2) = 8.0f;
        st_->VKRlmx(i, j, 1) = 4.5f;
        st_->VKRlmx(i, j, 2) = 0.9f;
    }
    double expected_lai(double ndv, double frc) const {
        const double x = std::clamp((ndv - NDVI_EUR_LO) / (NDVI_HI - NDVI_EUR_LO), 0.0, 0.99);
        const double L = std::log(1.0 - x) / -0.15;
        return std::clamp(L / (92 * 4.5 / 100 + 8 * 0.9 / 100) * 4.5 * (100 * 0.01 / frc), 0.0, 10.0);
    }
    void at(int year, int month, int day, int hour) {
        st_->DAT_H = ndvi_hours_of(*st_, year, month, day, hour);
    }
};

TEST_F(GreenLeaf, FollowsTheMonthOfTheDate) {
    vegetated(3, 3, 0.8f);
    st_->VKRsol(5, 3) = 1;
    st_->VKRndv(5, 3) = 9.0f;
    st_->VKRglf(1, 1, 1) = 9.0f;
    at(2000, 1, 31, 18);
    GLOglf(*st_);
    const std::string eur = "./input/NDVI01/EURn01.nc";
    EXPECT_EQ(st_->out.captured(), log_lines({{"Green leaf fraction from NDVI index over Europe"},
                                              {std::string(47, '~')},
                                              {},
                                              {"Open file : ", eur + std::string(80 - eur.size(), ' ')}}));
    EXPECT_EQ(st_->mmaDAT, 1);
    EXPECT_TRUE(st_->GLFini);
    EXPECT_EQ(st_->VKRndv(3, 3), 130.0f);
    EXPECT_NEAR(st_->VKRglf(3, 3, 1), (130 - NDVI_EUR_LO) / (170 - NDVI_EUR_LO), 2e-6);
    EXPECT_NEAR(st_->VKRlai(3, 3, 1), expected_lai(130, 0.8), 1e-4);
    EXPECT_EQ(st_->VKRlai(3, 3, 2), 1.0f);
    EXPECT_EQ(st_->VKRndv(5, 3), 0.0f);
    EXPECT_EQ(st_->VKRglf(5, 3, 1), 0.0f);
    EXPECT_EQ(st_->VKRglf(1, 1, 1), 0.0f); // the border too

    at(2000, 2, 1, 0);
    GLOglf(*st_);
    EXPECT_EQ(st_->mmaDAT, 2);
    EXPECT_EQ(st_->VKRndv(3, 3), 150.0f);
    EXPECT_NEAR(st_->VKRglf(3, 3, 1), (150 - NDVI_EUR_LO) / (170 - NDVI_EUR_LO), 2e-6);
    EXPECT_NEAR(st_->VKRlai(3, 3, 1), expected_lai(150, 0.8), 1e-4);
}

TEST_F(GreenLeaf, MapEdgeOnlyAtTheFirstCall) {
    // Pixel 299, within two pixels of the east edge, of a point left out by the cover fraction; and a
    // point whose window lies beyond the map.
    vegetated(20, 4, 0.0f);
    st_->VKRlon(20, 4) = -8.02f;
    st_->VKRlon(19, 3) = -8.12f; // its diagonal neighbour: a 9 x 9 window again
    vegetated(30, 4, 0.5f);      // pixel 341
    vegetated(10, 4, 0.5f);
    at(2000, 2, 1, 0);
    GLOglf(*st_);
    EXPECT_EQ(st_->VKRndv(20, 4), 0.0f);
    EXPECT_EQ(st_->VKRglf(20, 4, 1), 0.0f);
    EXPECT_EQ(st_->VKRlai(20, 4, 1), 0.0f); // no cover fraction: no leaves
    EXPECT_EQ(st_->VKRlai(20, 4, 2), 1.0f);
    EXPECT_EQ(st_->VKRndv(10, 4), 150.0f);

    // From the second call on the window is clipped to the map: columns 295 .. 300, of which 295 and
    // 296 hold data. The window of the point beyond the map is empty, also doubled: the lower bound.
    at(2000, 2, 1, 6);
    GLOglf(*st_);
    EXPECT_EQ(st_->VKRndv(20, 4), 150.0f);
    EXPECT_NEAR(st_->VKRglf(20, 4, 1), (150 - NDVI_EUR_LO) / (170 - NDVI_EUR_LO), 2e-6);
    EXPECT_EQ(st_->VKRlai(20, 4, 1), 0.0f);
    EXPECT_FLOAT_EQ(st_->VKRndv(30, 4), static_cast<float>(NDVI_EUR_LO));
    EXPECT_EQ(st_->VKRglf(30, 4, 1), 0.0f);
    EXPECT_EQ(st_->VKRlai(30, 4, 1), 0.0f);
}

TEST_F(GreenLeaf, PartitionOfTheTwoMaps) {
    write_ndvi_map(month_file("AFR", 1), 10, 10, 1, 1, 10, 10, {{"NDVI", [](int, int) { return 140; }}});
    const struct {
        float lon, lat;
        bool europe;
    } cases[] = {
        {25.0f, 35.0f, true},    {-20.0f, 40.0f, false}, {0.0f, 36.0f, false},
        {-14.99f, 36.01f, true}, {-15.0f, 40.0f, false}, {22.0f, 34.0f, true},
        {22.0f, 33.99f, false},  {27.01f, 34.0f, false}, {385.0f, 35.0f, true},
    };
    int i = 1;
    for (const auto& c : cases) {
        st_->VKRlon(i, my) = c.lon;
        st_->VKRlat(i, my) = c.lat;
        ++i;
    }
    at(2000, 1, 15, 0);
    GLOglf(*st_);
    i = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lon << ", " << c.lat);
        EXPECT_EQ(st_->VKRdsm(i, my, 1), c.europe);
        EXPECT_EQ(st_->VKRdsm(i, my, 2), !c.europe);
        ++i;
    }
    const std::string log = st_->out.captured();
    EXPECT_EQ(log.substr(0, 98), log_lines({{"Green leaf fraction from NDVI index over Africa"},
                                            {"Green leaf fraction from NDVI index over Europe"}}));
    EXPECT_NE(log.find("Open file : ./input/NDVI01/EURn01.nc"), std::string::npos);
    EXPECT_LT(log.find("EURn01.nc"), log.find("AFRn01.nc"));
}

TEST_F(GreenLeaf, MissingMonthFileStopsWithTheReadersStatus) {
    at(2000, 3, 1, 0);
    const auto seen = run_to_stop(*st_, [&] { GLOglf(*st_); });
    EXPECT_EQ(seen.status, 3);
    EXPECT_NE(seen.err.find("ncopen: ./input/NDVI01/EURn03.nc: "), std::string::npos) << seen.err;
}

} // namespace
} // namespace velkar
