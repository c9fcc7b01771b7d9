// MERRA2 leaf area: the great-circle distance, the day of the year, the search for valid cells around a
// point on hand-made fields, and MERlai on a full-size file with only a block of cells written (the
// others hold the fill value, which is no valid value), against the inverse-squared-distance mean and
// the class adaptation computed here in double precision.

#include <gtest/gtest.h>
#include <netcdf.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "control/DATcnv.hpp"
#include "support/tmpdir.hpp"
#include "surface/MERlai.hpp"
#include "tools/nc_writer.hpp"
#include "topo_test.hpp"

namespace velkar {
namespace {

using test::log_lines;
using test::run_to_stop;
using test::topo_state;

// Checks the MERRA2 leaf-area code against references computed here: a haversine distance floored
// at 1 km, the day of the year without 29 February, the search that gathers valid cells around a
// point on whole-grid fields built in memory, and MERlai itself reading a netCDF file written into
// a scratch directory. Cell (k, r) counts from 1, and fields are stored row by row with the column
// fastest. The MERlai tests set a date with at() before each call, then read the two class slots
// of chosen points back.
constexpr std::size_t MERRA2_CELLS = static_cast<std::size_t>(MERRA2_NLON) * MERRA2_NLAT;

// Haversine on a sphere of radius 6371 km, floored at 1 km as distance_merlai is expected to be;
// the search tests square it to compare with the DD weights.
double merra2_km(double lon1, double lat1, double lon2, double lat2) {
    const double d = std::numbers::pi / 180.0;
    const double h = std::pow(std::sin((lat1 - lat2) * d / 2), 2) +
                     std::cos(lat1 * d) * std::cos(lat2 * d) * std::pow(std::sin((lon1 - lon2) * d / 2), 2);
    return std::max(1.0, 2.0 * std::atan2(std::sqrt(h), std::sqrt(1.0 - h)) * 6371.0);
}

// Longitude of column k: column 300 gives 300 × 0.625 − 180 = 7.5, column 576 gives 180 and column
// 1 gives −179.375.
double merra2_lon(int k) {
    return k * 0.625 - 180.0;
}
// Latitude of row r: row 270 gives 45 and row 1 gives −89.5.
double merra2_lat(int r) {
    return r * 0.5 - 90.0;
}

TEST(DistanceMerlai, GreatCircleOfAtLeastOneKilometre) {
    struct Case {
        float lon1, lat1, lon2, lat2;
    };
    // A degree along the equator, a quarter meridian, one grid step diagonally, a pair one degree
    // apart across 180, and 0.56 km, which the floor lifts to 1.
    const Case cases[] = {
        {0, 0, 1, 0},
        {0, 0, 0, 90},
        {10, 48, 10.625f, 48.5f},
        {-179.5f, 10, 179.5f, 10},
        {7.5f, 45, 7.5f, 45.005f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lon1 << ", " << c.lat1 << " to " << c.lon2 << ", " << c.lat2);
        const double expect = merra2_km(c.lon1, c.lat1, c.lon2, c.lat2);
        // Relative 1e-4 plus 2 m, room for the single-precision result of distance_merlai.
        EXPECT_NEAR(distance_merlai(c.lon1, c.lat1, c.lon2, c.lat2), expect, 1e-4 * expect + 2e-3);
    }
    EXPECT_EQ(distance_merlai(7.5f, 45, 7.5f, 45), 1.0f);
    EXPECT_EQ(distance_merlai(7.5f, 45, 7.5f, 45.005f), 1.0f); // 0.56 km
    // 6371 × π / 180 = 111.195 km per degree on the equator.
    EXPECT_NEAR(distance_merlai(0, 0, 1, 0), 111.19, 0.01);
}

// merra2_day takes no year, so 29 February shares day 60 with 1 March and 31 December is 365.
TEST(Merra2Day, OfTheYearWithFebruaryOf28Days) {
    EXPECT_EQ(merra2_day(1, 1), 1);
    EXPECT_EQ(merra2_day(2, 28), 59);
    EXPECT_EQ(merra2_day(2, 29), 60);
    EXPECT_EQ(merra2_day(3, 1), 60);
    // 31 + 28 + 31 + 10 = 100.
    EXPECT_EQ(merra2_day(4, 10), 100);
    EXPECT_EQ(merra2_day(12, 31), 365);
}

// Fields of one day: every cell valid, then cells made invalid.
Merra2Day day_of(float lai, float glf) {
    Merra2Day d;
    d.LAI.assign(MERRA2_CELLS, lai);
    d.GLF.assign(MERRA2_CELLS, glf);
    return d;
}
// Marks cell (k, r) invalid through a negative leaf area, at index (r − 1) × NLON + (k − 1).
void invalidate(Merra2Day& d, int k, int r) {
    d.LAI[static_cast<std::size_t>(r - 1) * MERRA2_NLON + static_cast<std::size_t>(k - 1)] = -1.0f;
}

// Each case is written into cell (1, 1), index 0. The limits 0 and 20 for LAI and 0 and 1 for GLF
// are inclusive; NaN fails every comparison, and the netCDF fill value lies far above 20.
TEST(Merra2Day, ValidCellsHoldAFractionAndALeafAreaUpTo20) {
    Merra2Day d = day_of(1.0f, 0.5f);
    const struct {
        float lai, glf;
        bool valid;
    } cases[] = {
        {0, 0, true},
        {20, 1, true},
        {20.01f, 0.5f, false},
        {-0.01f, 0.5f, false},
        {1, 1.01f, false},
        {1, -0.01f, false},
        {std::numeric_limits<float>::quiet_NaN(), 0.5f, false},
        {9.96921e36f, 9.96921e36f, false},
    };
    for (const auto& c : cases) {
        d.LAI[0] = c.lai;
        d.GLF[0] = c.glf;
        EXPECT_EQ(d.valid(1, 1), c.valid) << c.lai << ", " << c.glf;
    }
}

// A cell as column k and row r, with == and << so that EXPECT_EQ on vectors of cells prints the
// mismatching cells.
struct CellAt {
    int k, r;
};
// The first NN cells the search kept, in the order it filled II and JJ.
std::vector<CellAt> cells_of(const Merra2Cells& c) {
    std::vector<CellAt> v;
    for (int n = 0; n < c.NN; ++n)
        v.push_back({c.II[static_cast<std::size_t>(n)], c.JJ[static_cast<std::size_t>(n)]});
    return v;
}
// Columns outer and rows inner, the order in which the search is expected to visit its window.
std::vector<CellAt> cell_block(int k0, int k1, int r0, int r1) {
    std::vector<CellAt> v;
    for (int k = k0; k <= k1; ++k)
        for (int r = r0; r <= r1; ++r)
            v.push_back({k, r});
    return v;
}
bool operator==(const CellAt& a, const CellAt& b) {
    return a.k == b.k && a.r == b.r;
}
std::ostream& operator<<(std::ostream& os, const CellAt& c) {
    return os << "(" << c.k << ", " << c.r << ")";
}

// The point at the position of cell (300, 270), 7.5 E 45 N.
constexpr float PLON = 7.5f, PLAT = 45.0f;

TEST(Merra2Search, ThreeByThreeCellsAroundThePointWithoutWidening) {
    const Merra2Cells c = merra2_search(day_of(1, 0.5f), PLON, PLAT);
    // All cells valid: the window reaches one cell each side, and index 4 of the column-by-column
    // order is the point's own cell (300, 270).
    EXPECT_EQ(cells_of(c), cell_block(299, 301, 269, 271));
    EXPECT_EQ(c.DD[4], 1.0f); // the point's own cell, at less than 1 km, weighs as at 1 km
    // DD holds squared kilometres. (299, 269) lies about 49 km west and 56 km south, some 74 km or
    // 5500 km² away, so 0.5 km² is a tight margin.
    EXPECT_NEAR(c.DD[0], std::pow(merra2_km(PLON, PLAT, merra2_lon(299), merra2_lat(269)), 2), 0.5);
}

TEST(Merra2Search, InvalidFirstCandidateWidensTheRowsOfTheLaterColumns) {
    Merra2Day d = day_of(1, 0.5f);
    invalidate(d, 299, 269);
    // Each invalid candidate widens the row reach by one: (299, 269) fails, column 299 goes on
    // with rows 270 and 271 at reach 1, and columns 300 and 301 then take rows 270 ± 2.
    std::vector<CellAt> expect = cell_block(299, 299, 270, 271);
    for (const CellAt& c : cell_block(300, 301, 268, 272))
        expect.push_back(c);
    EXPECT_EQ(cells_of(merra2_search(d, PLON, PLAT)), expect);
}

TEST(Merra2Search, BeyondTwentyFiveCellsTheLastOneTakesTheLastSlot) {
    Merra2Day d = day_of(1, 0.5f);
    for (int r = 1; r <= MERRA2_NLAT; ++r) {
        invalidate(d, 299, r);
        invalidate(d, 300, r);
    }
    // Column 299 widens the window to 4, column 300 to 13; column 301 then offers 27 valid cells.
    const Merra2Cells c = merra2_search(d, PLON, PLAT);
    // 4 = 1 + 3 invalid rows and 13 = 4 + 9 invalid rows. Of rows 257 to 283, the first 24 fill
    // slots 1 to 24, and rows 281, 282 and 283 each overwrite slot 25, leaving 283.
    std::vector<CellAt> expect = cell_block(301, 301, 257, 280);
    expect.push_back({301, 283});
    EXPECT_EQ(cells_of(c), expect);
}

TEST(Merra2Search, RowsBeyondTheFileStandForItsEdgeRow) {
    const Merra2Cells c = merra2_search(day_of(1, 0.5f), PLON, -89.5f);
    // At 89.5 S the point sits on row 1, so the window's row 0 is read as row 1 again, and each
    // column lists row 1 twice.
    std::vector<CellAt> expect;
    for (int k = 299; k <= 301; ++k)
        for (int r : {1, 1, 2})
            expect.push_back({k, r});
    EXPECT_EQ(cells_of(c), expect);
}

// Next to 180 degrees the window takes the columns beyond it from the other end of the file (column 1
// at 179.375 W follows column 576 at 180), at their distance the short way round.
TEST(Merra2Search, ColumnsAcross180AreTakenTheShortWayRound) {
    // 179.8 is 0.2 from column 576 at 180 but 0.425 from column 575, so 576 is the centre and
    // column 1 stands for column 577.
    const float lon = 179.8f; // nearest column 576
    const Merra2Cells c = merra2_search(day_of(1, 0.5f), lon, PLAT);
    std::vector<CellAt> expect = cell_block(575, 576, 269, 271);
    for (const CellAt& e : cell_block(1, 1, 269, 271))
        expect.push_back(e);
    ASSERT_EQ(cells_of(c), expect);
    // DD[7] is cell (1, 270), eighth in the order. 0.825 degrees of longitude at 45 N is about 65
    // km, below the 70 km bound that a distance the long way round would far exceed.
    EXPECT_NEAR(c.DD[7], std::pow(merra2_km(lon, PLAT, merra2_lon(1), merra2_lat(270)), 2), 0.5);
    EXPECT_LT(c.DD[7], 70.0f * 70.0f);
}

// A point given one or more turns off (a grid centred at 370 for 10 E) finds the cells of its place.
TEST(Merra2Search, LongitudeOfAnyFormFindsTheCellsOfItsPlace) {
    const Merra2Cells ref = merra2_search(day_of(1, 0.5f), PLON, PLAT);
    // Each form, one or two turns off, must give the reference's cells and its squared distances
    // to within 0.1 %.
    for (const float lon : {PLON + 360.0f, PLON - 360.0f, PLON + 720.0f}) {
        SCOPED_TRACE(lon);
        const Merra2Cells c = merra2_search(day_of(1, 0.5f), lon, PLAT);
        ASSERT_EQ(cells_of(c), cells_of(ref));
        for (int n = 0; n < c.NN; ++n) {
            const auto s = static_cast<std::size_t>(n);
            EXPECT_NEAR(c.DD[s], ref.DD[s], 1e-3f * ref.DD[s]) << n;
        }
    }
}

TEST(Merra2Search, FarCellIsFoundAndAnEmptyDayEndsTheSearch) {
    // With every leaf area negative no cell is valid and the search returns none; one valid cell
    // at (10, 10), near 85 S, is then found alone.
    Merra2Day d = day_of(-1, 0.5f);
    EXPECT_EQ(merra2_search(d, PLON, PLAT).NN, 0);
    d.LAI[static_cast<std::size_t>(9) * MERRA2_NLON + 9] = 2.0f; // cell (10, 10)
    EXPECT_EQ(cells_of(merra2_search(d, PLON, PLAT)), (std::vector<CellAt>{{10, 10}}));
}

// --- MERlai on a file ----------------------------------------------------------------------------

using CellValue = std::function<float(int, int)>; // of cell (k, r)

// input/VEGE/MERRA2-lai-glf.nc at its full size, netCDF-4 in chunks of 64 x 64 cells of one day; only
// the cells k0 .. k1, r0 .. r1 of the days given are written.
struct DayFields {
    // The value of each written cell (k, r) on that day, for LAI and for GLF.
    CellValue lai, glf;
};
// Writes only the block into the listed days; every other cell, and every day not listed, keeps
// the fill value. Start offsets count from 0, hence day − 1, r0 − 1 and k0 − 1, and the buffer
// runs row by row with the column fastest to match the (day, lat, lon) layout. An nlon other than
// MERRA2_NLON gives a file of the wrong shape.
void write_merra2(const std::map<int, DayFields>& days, int k0 = 280, int k1 = 320, int r0 = 250,
                  int r1 = 290, std::size_t nlon = MERRA2_NLON) {
    std::filesystem::create_directories("input/VEGE");
    NcWriter nc("input/VEGE/MERRA2-lai-glf.nc", NC_NETCDF4);
    const int dx = nc.dim("lon", nlon);
    const int dy = nc.dim("lat", MERRA2_NLAT);
    const int dt = nc.dim("day", MERRA2_NDAY);
    const int lai = nc.var("LAI", NC_FLOAT, {dt, dy, dx});
    const int glf = nc.var("GLF", NC_FLOAT, {dt, dy, dx});
    for (int v : {lai, glf}) {
        nc.chunking(v, {1, 64, 64});
        nc.deflate(v, false, 1);
    }
    nc.end_definitions();
    const std::size_t nk = static_cast<std::size_t>(k1 - k0 + 1), nr = static_cast<std::size_t>(r1 - r0 + 1);
    for (const auto& [day, f] : days) {
        for (const auto& [v, value] : {std::pair{lai, &f.lai}, std::pair{glf, &f.glf}}) {
            std::vector<float> b;
            for (int r = r0; r <= r1; ++r)
                for (int k = k0; k <= k1; ++k)
                    b.push_back((*value)(k, r));
            nc.put(v,
                   {static_cast<std::size_t>(day - 1), static_cast<std::size_t>(r0 - 1),
                    static_cast<std::size_t>(k0 - 1)},
                   {1, nr, nk}, b.data());
        }
    }
    nc.close();
}

// Same value on every cell, so a mean over any cells is that value.
CellValue merra_constant(float v) {
    return [v](int, int) { return v; };
}

// dir_ is declared before cwd_, so the scratch directory exists when cwd_ makes it current. Every
// point starts as water (soil 1) at the point of cell (300, 270). The −5 in the leaf fields shows
// which slots MERlai leaves alone, and iyrDAT 1999 shows that the year word is not touched.
class MerLai : public testing::Test {
protected:
    MerLai() : cwd_(dir_.path()) {
        st_->VKRsol.fill(1);
        st_->VKRlon.fill(PLON);
        st_->VKRlat.fill(PLAT);
        st_->VKRlai.fill(-5.0f);
        st_->VKRglf.fill(-5.0f);
        st_->VKRlmx.fill(-5.0f);
        st_->iyrDAT = 1999;
    }
    // Makes (i, j) land of soil type sol with classes svt1 and svt2 in the two slots; soil 3 is
    // land ice and soil 2 sea ice in these tests.
    void land(int i, int j, int svt1, int svt2, int sol = 4) {
        st_->VKRsol(i, j) = sol;
        st_->VKRsvt(i, j, 1) = svt1;
        st_->VKRsvt(i, j, 2) = svt2;
    }
    // Converts the date at hour 0 with DATcnv and stores its h in DAT_H. That is the only date the
    // tests set, since iyrDAT stays unused.
    void at(int year, int month, int day) {
        int hour = 0, h = 0;
        DATcnv(*st_, year, month, day, hour, h, true);
        st_->DAT_H = h;
    }
    struct Slot {
        float lai, glf, lmx;
    };
    void expect_slots(int i, int j, Slot s1, Slot s2) const {
        SCOPED_TRACE(testing::Message() << "point " << i << ", " << j);
        EXPECT_FLOAT_EQ(st_->VKRlai(i, j, 1), s1.lai);
        EXPECT_FLOAT_EQ(st_->VKRglf(i, j, 1), s1.glf);
        EXPECT_FLOAT_EQ(st_->VKRlmx(i, j, 1), s1.lmx);
        EXPECT_FLOAT_EQ(st_->VKRlai(i, j, 2), s2.lai);
        EXPECT_FLOAT_EQ(st_->VKRglf(i, j, 2), s2.glf);
        EXPECT_FLOAT_EQ(st_->VKRlmx(i, j, 2), s2.lmx);
    }

    test::ScratchDir dir_;
    test::ScopedCwd cwd_;
    std::unique_ptr<State> st_ = topo_state();
};

TEST_F(MerLai, ClassesAdaptTheLeafAreaOfTheDay) {
    write_merra2({{59, {merra_constant(3.0f), merra_constant(0.2f)}},
                  {60, {merra_constant(2.0f), merra_constant(0.5f)}},
                  {365, {merra_constant(1.6f), merra_constant(0.8f)}}});
    land(2, 2, 9, 1);   // maximum 6.0: 1.25 times the day's value; maximum 0.6: at most 0.75
    land(3, 2, 13, -1); // urban and ice: no leaves, their maximum kept
    st_->VKRlmx(3, 2, 1) = 7.0f;
    st_->VKRlmx(3, 2, 2) = 8.0f;
    land(4, 2, 0, 5);    // bare soil; class 5 (1.4) keeps the value up to 1.75
    land(5, 2, 9, 9, 3); // land ice counts as land here
    land(6, 2, 9, 9, 2); // sea ice does not
    land(7, 2, 9, 9);
    st_->VKRlat(7, 2) = -60.0f;
    // 29 February 2000 reads file day 60, with leaf area 2.0 and fraction 0.5. Slot 1 of (2, 2)
    // gets 2.5, and classes 1 and 5 are held to their caps of 0.75 and 1.75.
    at(2000, 2, 29);
    MERlai(*st_);
    expect_slots(2, 2, {2.5f, 0.5f, 6.0f}, {0.75f, 0.5f, 0.6f});
    expect_slots(3, 2, {0, 0, 7.0f}, {0, 0, 8.0f});
    expect_slots(4, 2, {0, 0, 0}, {1.75f, 0.5f, 1.4f});
    expect_slots(5, 2, {2.5f, 0.5f, 6.0f}, {2.5f, 0.5f, 6.0f});
    expect_slots(6, 2, {0, 0, -5.0f}, {0, 0, -5.0f});
    // The point at 60 S is expected to be treated like sea ice: zeros, with the maximum left at
    // −5.
    expect_slots(7, 2, {0, 0, -5.0f}, {0, 0, -5.0f});
    expect_slots(1, 1, {0, 0, -5.0f}, {0, 0, -5.0f}); // water, the border too
    EXPECT_EQ(st_->iyrDAT, 1999);                     // the shared date words are not used

    // Title, underline and blank line, then each row number j in I4 form with no line end, one per
    // row of the grid.
    std::string log = log_lines({{"MERRA2 LAI-GLF data set"}, {std::string(23, '~')}, {" "}});
    for (int j = 1; j <= my; ++j)
        log += format_values("(I4,$)", {j});
    EXPECT_EQ(st_->out.captured(), log);

    // 1 March of a year without 29 February is the same day; 28 February and 31 December are not.
    at(2001, 3, 1);
    MERlai(*st_);
    EXPECT_FLOAT_EQ(st_->VKRlai(2, 2, 1), 2.5f);
    at(2000, 2, 28);
    MERlai(*st_);
    // Day 59: 1.25 × 3.0 = 3.75, with fraction 0.2.
    EXPECT_FLOAT_EQ(st_->VKRlai(2, 2, 1), 3.75f);
    EXPECT_FLOAT_EQ(st_->VKRglf(2, 2, 1), 0.2f);
    at(2000, 12, 31);
    MERlai(*st_);
    // Day 365: 1.25 × 1.6 = 2.0, and slot 2 carries the same fraction 0.8 as slot 1.
    EXPECT_FLOAT_EQ(st_->VKRlai(2, 2, 1), 2.0f);
    EXPECT_FLOAT_EQ(st_->VKRglf(2, 2, 2), 0.8f);
}

TEST_F(MerLai, InverseSquaredDistanceMeanOfTheNineCells) {
    const CellValue lai = [](int k, int r) {
        return 0.01f * static_cast<float>(k) + 0.002f * static_cast<float>(r);
    };
    const CellValue glf = [](int k, int r) { return 0.001f * static_cast<float>(k + r); };
    write_merra2({{100, {lai, glf}}});
    // 7.8 is 0.3 from column 300 and 0.325 from 301; 45.2 is 0.2 from row 270 and 0.3 from row
    // 271.
    const float lon = 7.8f, lat = 45.2f; // nearest cell (300, 270)
    land(10, 20, 9, 8);
    st_->VKRlon(10, 20) = lon;
    st_->VKRlat(10, 20) = lat;
    at(2000, 4, 10);
    MERlai(*st_);
    // Reference in double precision with weights 1/km² over the nine cells; the mean leaf area is
    // near 0.01 × 300 + 0.002 × 270 = 3.54 and the fraction near 0.001 × 570 = 0.57.
    double sw = 0, sl = 0, sg = 0;
    for (const CellAt& c : cell_block(299, 301, 269, 271)) {
        const double w = 1.0 / std::pow(merra2_km(lon, lat, merra2_lon(c.k), merra2_lat(c.r)), 2);
        sw += w;
        sl += w * lai(c.k, c.r);
        sg += w * glf(c.k, c.r);
    }
    EXPECT_NEAR(st_->VKRlai(10, 20, 1), 1.25 * sl / sw, 2e-5);
    // Class 8 is taken to have maximum 4.5, so the factor is (4.5 − 3) / 12 + 1 = 1.125, giving
    // about 3.98, under the cap 1.25 × 4.5 = 5.625. Class 9's 6.0 gives 1.25 the same way.
    EXPECT_NEAR(st_->VKRlai(10, 20, 2), std::min(((4.5 - 3) / 12 + 1) * sl / sw, 1.25 * 4.5), 2e-5);
    EXPECT_NEAR(st_->VKRglf(10, 20, 1), sg / sw, 1e-6);
}

TEST_F(MerLai, DayWithoutAnyValidValueEndsWithNoLeavesAndANote) {
    write_merra2({{1, {merra_constant(2.0f), merra_constant(0.5f)}},
                  {2, {merra_constant(-1.0f), merra_constant(0.5f)}}});
    land(2, 2, 9, 1);
    land(3, 2, 9, 1);
    // Land ice counts as land, so (2, 2), (3, 2) and (4, 4) make the three points of the note.
    land(4, 4, 9, 1, 3);
    for (int day : {2, 3}) { // day 2 holds invalid values, day 3 only the fill value
        SCOPED_TRACE(day);
        st_->out.clear_captured();
        at(2000, 1, day);
        MERlai(*st_);
        // Without a cell, leaf area and fraction are 0, yet the class maxima 6.0 and 0.6 are still
        // set.
        expect_slots(2, 2, {0, 0, 6.0f}, {0, 0, 0.6f});
        expect_slots(4, 4, {0, 0, 6.0f}, {0, 0, 0.6f});
        std::string log = log_lines({{"MERRA2 LAI-GLF data set"}, {std::string(23, '~')}, {" "}});
        for (int j = 1; j <= my; ++j)
            log += format_values("(I4,$)", {j});
        log +=
            "\n" + log_lines({{"Note : MERlai: 3 land points without a valid MERRA2 cell get leaf area and "
                               "green-leaf fraction 0"}});
        EXPECT_EQ(st_->out.captured(), log);
    }
    // Day 1 afterwards gives 1.25 × 2.0 = 2.5 again, so a day without values leaves nothing
    // behind.
    at(2000, 1, 1);
    MERlai(*st_);
    EXPECT_FLOAT_EQ(st_->VKRlai(2, 2, 1), 2.5f);
}

TEST_F(MerLai, MissingFileOrWrongShapeStopsWithTheReadersStatus) {
    at(2000, 1, 1);
    auto seen = run_to_stop(*st_, [&] { MERlai(*st_); });
    // The reader stops with status 3 and names the file it could not open.
    EXPECT_EQ(seen.status, 3);
    EXPECT_NE(seen.err.find("ncopen: input/VEGE/MERRA2-lai-glf.nc: "), std::string::npos) << seen.err;

    // A file with 575 columns and no day written is refused for its shape; the message gives the
    // expected 576 × 361 × 365.
    write_merra2({}, 1, 10, 1, 10, 575);
    seen = run_to_stop(*st_, [&] { MERlai(*st_); });
    EXPECT_EQ(seen.status, 3);
    EXPECT_NE(seen.err.find("variable \"LAI\": not dimensioned (576, 361, 365)"), std::string::npos)
        << seen.err;
}

} // namespace
} // namespace velkar
