// The bracket search and the band of rows the readers take.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "surface/ETOPO1.hpp"
#include "topo_test.hpp"

namespace velkar {
namespace {

using test::log_lines;
using test::run_to_stop;
using test::topo_state;

// ---------------------------------------------------------------------------------------------------
// search

struct SearchCase {
    int n;
    float x;
    int lo, hi;
};

TEST(TopoSearch, BracketsInsideBelowAndAbove) {
    const std::vector<float> a{1, 2, 4, 8, 16, 32};
    const SearchCase cases[] = {
        {6, 5.0f, 3, 4},  // inside
        {6, 4.0f, 3, 4},  // on a knot: A(LO) <= X
        {6, 0.0f, 1, 2},  // below A(1)
        {6, 32.0f, 5, 6}, // at A(N)
        {6, 99.0f, 5, 6}, // above A(N)
        {2, 1.5f, 1, 2},  // two values
        {1, 7.0f, 1, 1},  // one value
    };
    for (const SearchCase& c : cases) {
        int lo = 0, hi = 0;
        search(a, c.n, c.x, lo, hi);
        EXPECT_EQ(lo, c.lo) << "x = " << c.x << ", n = " << c.n;
        EXPECT_EQ(hi, c.hi) << "x = " << c.x << ", n = " << c.n;
    }
}
// ---------------------------------------------------------------------------------------------------
// Bands of rows

struct BandCase {
    int jlo, jhi, nj, nb;
    int first;
};

TEST(TopoBand, FirstRowOfTheBand) {
    const BandCase cases[] = {
        {100, 2000, 10801, 3500, 1},      // low domain: from row 1
        {5000, 6000, 10801, 3500, 3750},  // centred: 5000 + 500 - 1750
        {9000, 10000, 10801, 3500, 7302}, // high domain: the last band, ending at row 10801
        {300, 400, 720, 360, 170},        // ice mask, centred: 300 + 50 - 180
        {650, 700, 720, 360, 361},        // ice mask, last band
        {2000, 2100, 2160, 1300, 861},    // five-minute relief, last band
        {1, 300, 400, 3500, 1},           // file shorter than the band: all its rows
    };
    for (const BandCase& c : cases) {
        EXPECT_EQ(band_first_row(c.jlo, c.jhi, c.nj, c.nb), c.first) << c.jlo << ".." << c.jhi;
    }
}

// Latitudes of the full 1-arc-minute axis, as 4-byte floats.
Array1<float> minute_latitudes() {
    Array1<float> y({10801});
    for (int j = 1; j <= 10801; ++j)
        y(j) = static_cast<float>(-90.0 + (j - 1) / 60.0);
    return y;
}

// Nested latitudes from the middle of row jlo to the middle of row jhi - 1, so that the brackets
// are JLO = jlo and JHI = jhi.
void domain_rows(State& st, const Array1<float>& y, int jlo, int jhi) {
    const float south = 0.5f * (y(jlo) + y(jlo + 1));
    const float north = 0.5f * (y(jhi - 1) + y(jhi));
    test::regular_nested_grid(st, 10.0f, 0.01f, south, (north - south) / static_cast<float>(my - 1));
    st.VKRlat(mx, my) = north;
}

TEST(TopoBand, DomainOf3498RowsIsCoveredAnd3499Stops) {
    const Array1<float> y = minute_latitudes();
    {
        auto st = topo_state();
        domain_rows(*st, y, 4001, 4001 + 3498);
        const Band band = band_of_domain(*st, y, 10801, 3500);
        EXPECT_EQ(band.rows, 3500);
        EXPECT_LE(band.first, 4001);
        EXPECT_GE(band.first + band.rows - 1, 4001 + 3498);
    }
    {
        auto st = topo_state();
        domain_rows(*st, y, 4001, 4001 + 3499);
        const auto seen = run_to_stop(*st, [&] { band_of_domain(*st, y, 10801, 3500); });
        EXPECT_EQ(seen.status, STOP_FATAL);
        EXPECT_EQ(seen.log, log_lines({{"Extent of the simulation domain in latitude"},
                                       {"is too large. Please choose a larger value "},
                                       {"for the elat parameter.             - STOP "}}));
    }
}

// ---------------------------------------------------------------------------------------------------
// Surface type from the box mean

struct WaterCase {
    float height;
    int sol;
    float ice;
};

TEST(TopoSurfaceType, WaterBelowOneCentimetre) {
    const WaterCase cases[] = {
        {0.005f, 1, 0.0f},
        {0.01f, 4, 55.0f},
        {-120.0f, 1, 0.0f},
        {350.0f, 4, 55.0f},
    };
    for (const WaterCase& c : cases) {
        auto st = topo_state();
        st->VKR_sh.fill(c.height);
        st->VKRice.fill(55.0f);
        water_land_from_height(*st, true);
        EXPECT_EQ(st->VKRsol(7, 9), c.sol) << c.height;
        EXPECT_EQ(st->VKRice(7, 9), c.ice) << c.height;
        water_land_from_height(*st, false); // the five-minute variant leaves the ice alone
        EXPECT_EQ(st->VKRsol(7, 9), c.sol) << c.height;
    }
}

} // namespace
} // namespace velkar
