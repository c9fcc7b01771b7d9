// Rasterisation of hand-made cells over an in-memory raster (pixel (c, r) centred at x = c, y = r), with
// the expected pixels counted in the test: for convex cells every pixel centre inside the quadrilateral
// (an orientation test), for the four-crossing cell the pixels worked out by hand below. The netCDF form
// is checked for its failures.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "netcdf/dataset_nc.hpp"
#include "support/expect_stop.hpp"
#include "support/tmpdir.hpp"
#include "surface/UPScor.hpp"
#include "tools/nc_writer.hpp"

namespace velkar {
namespace {

using test::run_expecting_stop;

constexpr int NCLASS = 5;
constexpr int RASTER_NX = 296; // cells from about column 89 eastwards reach past the raster
constexpr int RASTER_NY = 494; // cells from row 150 northwards reach past the raster
constexpr float H = 3.3f;      // cell size, pixels

// Codes 1 .. 5 in a pattern, with code 0 (no data) here and there.
std::int32_t pattern(int c, int r) {
    if ((c * 7 + r * 3) % 11 == 0)
        return 0;
    return 1 + (c + 2 * r) % NCLASS;
}

struct Lattice {
    std::vector<float> ainx, ainy;
    CellCorners corners;
    Lattice() {
        for (int c = 1; c <= RASTER_NX; ++c)
            ainx.push_back(static_cast<float>(c));
        for (int r = 1; r <= RASTER_NY; ++r)
            ainy.push_back(static_cast<float>(r));
        // A slightly sheared lattice: no edge is vertical or horizontal, no pixel centre on an edge. (The
        // cells checked against the test's own counts have no pixel row within 0.1 of a bottom or top
        // corner, where the routine's nudge of the rows decides.)
        for (int d = 0; d <= my; ++d)
            for (int c = 0; c <= mx; ++c) {
                corners.x(c, d) = static_cast<float>(c) * H + 0.37f + 0.05f * static_cast<float>(d);
                corners.y(c, d) = static_cast<float>(d) * H + 0.41f + 0.03f * static_cast<float>(c);
            }
    }
    void run(OutUnit& out, CellFractions& res, const PixelCode& code = pattern) const {
        UPScor(out, ainx, ainy, NCLASS, code, corners, res);
    }
};

struct Pt {
    double x, y;
};

// Corners of cell (i, j) going round it: (i - 1, j), (i, j), (i, j - 1), (i - 1, j - 1).
std::array<Pt, 4> quad(const CellCorners& k, int i, int j) {
    return {Pt{k.x(i - 1, j), k.y(i - 1, j)}, Pt{k.x(i, j), k.y(i, j)}, Pt{k.x(i, j - 1), k.y(i, j - 1)},
            Pt{k.x(i - 1, j - 1), k.y(i - 1, j - 1)}};
}

bool inside_convex(const std::array<Pt, 4>& q, double x, double y) {
    int pos = 0, neg = 0;
    for (int e = 0; e < 4; ++e) {
        const Pt a = q[static_cast<std::size_t>(e)], b = q[static_cast<std::size_t>((e + 1) % 4)];
        const double cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        (cross > 0 ? pos : neg)++;
    }
    return pos == 4 || neg == 4;
}

// Counts of codes 1 .. NCLASS over the pixels of the raster inside cell (i, j).
std::map<int, int> counted_in_test(const CellCorners& k, int i, int j) {
    const auto q = quad(k, i, j);
    std::map<int, int> n;
    for (int r = 1; r <= RASTER_NY; ++r)
        for (int c = 1; c <= RASTER_NX; ++c)
            if (inside_convex(q, c, r) && pattern(c, r) >= 1)
                ++n[pattern(c, r)];
    return n;
}

void expect_counts(const CellFractions& res, int i, int j, const std::map<int, int>& want) {
    int total = 0;
    for (const auto& [code, n] : want)
        total += n;
    ASSERT_EQ(res.pixels(i, j), total) << "cell " << i << ", " << j;
    for (int k = 1; k <= NCLASS; ++k) {
        const int n = want.count(k) != 0 ? want.at(k) : 0;
        EXPECT_FLOAT_EQ(res.frac(i, j, k), static_cast<float>(n) / static_cast<float>(total))
            << "cell " << i << ", " << j << " code " << k;
    }
}

std::size_t count_lines(const std::string& log, const std::string& line) {
    std::size_t n = 0;
    for (std::size_t p = log.find(line); p != std::string::npos; p = log.find(line, p + 1))
        ++n;
    return n;
}

class Rasterise : public ::testing::Test {
protected:
    Lattice lat;
    OutUnit out;
    std::unique_ptr<CellFractions> res = std::make_unique<CellFractions>(NCLASS);
    void SetUp() override { out.capture(); }
};

TEST_F(Rasterise, CellInsideTheRasterCountsThePixelsInsideIt) {
    lat.run(out, *res);
    for (const auto& [i, j] : {std::pair{10, 10}, std::pair{47, 121}, std::pair{1, 1}})
        expect_counts(*res, i, j, counted_in_test(lat.corners, i, j));
    EXPECT_GT(res->pixels(10, 10), 5);
}

// Rows past the raster print the message once per cell; columns past it are left out silently. Only
// existing pixels are in a cell's total, so its fractions still add up to 1.
TEST_F(Rasterise, CellAcrossTheRasterEdgeCountsOnlyItsExistingPixels) {
    lat.run(out, *res);
    for (const auto& [i, j] : {std::pair{89, 41}, std::pair{50, 150}}) {
        const auto want = counted_in_test(lat.corners, i, j);
        expect_counts(*res, i, j, want);
        float sum = 0.0f;
        for (int k = 1; k <= NCLASS; ++k)
            sum += res->frac(i, j, k);
        EXPECT_NEAR(sum, 1.0f, 1e-5f);
    }
    // The cells of rows 150 to 165 reach past the raster's last row; no other cell does.
    EXPECT_EQ(count_lines(out.captured(), " UPScor: ERROR - VKR dom out of CORINE grid\n"),
              static_cast<std::size_t>(16 * mx));
    EXPECT_EQ(res->pixels(96, 165), 0);
}

// A cell beyond the raster that is too small to hold a row prints the message all the same: cell
// (10, 165) squeezed between rows 545 and 546, the other cells of rows 150 to 165 as before.
TEST_F(Rasterise, CellBeyondTheRasterWithoutARowPrintsTheMessage) {
    lat.corners.y(9, 164) = 545.41f, lat.corners.y(10, 164) = 545.4f;
    lat.corners.y(9, 165) = 545.6f, lat.corners.y(10, 165) = 545.62f;
    lat.run(out, *res);
    EXPECT_EQ(count_lines(out.captured(), " UPScor: ERROR - VKR dom out of CORINE grid\n"),
              static_cast<std::size_t>(16 * mx));
    EXPECT_EQ(res->pixels(10, 165), 0);
}

TEST_F(Rasterise, CellSmallerThanAPixelHoldsNoPixel) {
    // Cell (40, 40) squeezed between the pixel centres around (130.5, 130.5).
    lat.corners.x(39, 40) = 130.4f, lat.corners.y(39, 40) = 130.6f;
    lat.corners.x(40, 40) = 130.6f, lat.corners.y(40, 40) = 130.62f;
    lat.corners.x(40, 39) = 130.62f, lat.corners.y(40, 39) = 130.41f;
    lat.corners.x(39, 39) = 130.41f, lat.corners.y(39, 39) = 130.4f;
    lat.run(out, *res);
    EXPECT_EQ(res->pixels(40, 40), 0);
    for (int k = 1; k <= NCLASS; ++k)
        EXPECT_EQ(res->frac(40, 40, k), 0.0f); // not a number nowhere
    expect_counts(*res, 41, 41, counted_in_test(lat.corners, 41, 41));
}

// A dart whose scan lines 329 and 330 cross all four edges. Its rows are 328 to 330. Row 328 crosses
// edges 3-4 (x 196.46) and 4-1 (x 195.07): column 196. Row 329 crosses 1-2 (197.28), 2-3 (198.93), 3-4
// (198.02) and 4-1: the span of the first three, 197.28 .. 198.93, holds column 198. Row 330: 1-2
// (195.71), 2-3 (199.74), 3-4 (199.59): columns 196 to 199.
TEST_F(Rasterise, FourCrossingsWarnAndCountTheSpanOfTheFirstThree) {
    lat.corners.x(59, 100) = 195.07f, lat.corners.y(59, 100) = 330.41f; // 1
    lat.corners.x(60, 100) = 198.37f, lat.corners.y(60, 100) = 328.3f;  // 2
    lat.corners.x(60, 99) = 199.9f, lat.corners.y(60, 99) = 330.2f;     // 3
    lat.corners.x(59, 99) = 195.07f, lat.corners.y(59, 99) = 327.11f;   // 4
    lat.run(out, *res);
    std::map<int, int> want;
    for (const auto& [c, r] : {std::pair{196, 328}, std::pair{198, 329}, std::pair{196, 330},
                               std::pair{197, 330}, std::pair{198, 330}, std::pair{199, 330}})
        if (pattern(c, r) >= 1)
            ++want[pattern(c, r)];
    expect_counts(*res, 60, 100, want);

    const std::string log = out.captured();
    EXPECT_NE(log.find(list_directed({"UPScor : WARNING - something strange"}) +
                       list_directed({"(4 intersect. = 2 peaks ?", 4}) +
                       list_directed({195.07f, 327.11f, 195.07f, 330.41f}) +
                       list_directed({329.0f, 327, 330, 329}) +
                       list_directed({"Please check UPScor / CORINE"})),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(" EQ pts\n"), std::string::npos); // edge 4-1 is vertical
}

// Far from the raster's origin (metres, thousands of kilometres out) a corner a few centimetres below
// a pixel row must not make that row part of the cell: it would cross fewer than two edges.
TEST_F(Rasterise, CornerJustBelowARowFarFromTheOriginIsNotScanned) {
    constexpr double M = 7500.0, Y0 = -2497500.0;
    std::vector<float> ax, ay;
    for (float v : lat.ainx)
        ax.push_back(static_cast<float>(Y0 + (v - 1.0f) * M));
    for (float v : lat.ainy)
        ay.push_back(static_cast<float>(Y0 + (v - 1.0f) * M));
    CellCorners k;
    for (int d = 0; d <= my; ++d)
        for (int c = 0; c <= mx; ++c) {
            k.x(c, d) = static_cast<float>(Y0 + (lat.corners.x(c, d) - 1.0f) * M);
            k.y(c, d) = static_cast<float>(Y0 + (lat.corners.y(c, d) - 1.0f) * M);
        }
    // The top corners of cell (44, 141) a few centimetres below row 467, at y = 997500 m, 3495 km from
    // the first row (in single precision the distance rounds to whole quarters of a metre).
    k.y(43, 141) = ay[466] - 0.0625f;
    k.y(44, 141) = ay[466] - 0.125f;
    const auto seen = test::run_catching_stop(out, [&] { UPScor(out, ax, ay, NCLASS, pattern, k, *res); });
    EXPECT_FALSE(seen.stopped) << seen.log.substr(seen.log.size() > 2000 ? seen.log.size() - 2000 : 0);
    EXPECT_GT(res->pixels(44, 141), 0);
}

TEST_F(Rasterise, CodeAboveTheClassesStops) {
    const auto seen = run_expecting_stop(
        out, [&] { lat.run(out, *res, [](int c, int r) { return c == 20 && r == 30 ? NCLASS + 1 : 1; }); });
    EXPECT_EQ(seen.status, STOP_FATAL);
    EXPECT_EQ(seen.log, list_directed({"Error: CORINE nclass / file (UPScor)"}) +
                            list_directed({"i,j,read val,nclass: ", 20, 30, NCLASS + 1, NCLASS}));
}

TEST_F(Rasterise, MoreThanFiftyClassesStopWithoutAMessage) {
    const auto seen = run_expecting_stop(
        out, [&] { UPScor(out, lat.ainx, lat.ainy, CORINE_MAX_CLASSES + 1, pattern, lat.corners, *res); });
    EXPECT_EQ(seen.status, STOP_FATAL);
    EXPECT_EQ(seen.log, "");
}

// The netCDF form: a pixel that cannot be read as an integer, and a missing variable.
class RasteriseFile : public Rasterise {
protected:
    test::ScratchDir dir;
    std::string write_raster(nc_type type) {
        const std::string path = dir.file("raster.nc");
        NcWriter w(path, 0);
        const int dy = w.dim("y", RASTER_NY), dx = w.dim("x", RASTER_NX);
        w.var("luse", type, {dy, dx});
        w.end_definitions();
        w.close();
        return path;
    }
};

TEST_F(RasteriseFile, FailedPixelReadReportsThePixelAndStopsWithStatusThree) {
    DatasetNc nc(write_raster(NC_CHAR));
    const auto seen = run_expecting_stop(
        out, [&] { UPScor(out, lat.ainx, lat.ainy, NCLASS, nc, "luse", lat.corners, *res); });
    EXPECT_EQ(seen.status, STOP_NETCDF_READER);
    // The first pixel of cell (1, 1) is the raster's first.
    EXPECT_EQ(seen.log,
              list_directed({"UPScor: CORINE reading error"}) + list_directed({"  Req point was ", 1, 1}));
    EXPECT_NE(seen.err.find("ncvarget: " + nc.path() + ": variable \"luse\": "), std::string::npos)
        << seen.err;
}

TEST_F(RasteriseFile, MissingVariableStopsWithStatusThree) {
    DatasetNc nc(write_raster(NC_INT));
    const auto seen = run_expecting_stop(
        out, [&] { UPScor(out, lat.ainx, lat.ainy, NCLASS, nc, "lus", lat.corners, *res); });
    EXPECT_EQ(seen.status, STOP_NETCDF_READER);
    EXPECT_NE(seen.err.find("ncvarid: " + nc.path() + ": variable \"lus\": "), std::string::npos) << seen.err;
}

} // namespace
} // namespace velkar
