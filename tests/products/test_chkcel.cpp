/*
 * Tests CHKcel, which lists the points of a second grid that fall inside the cell around one point
 * of a first grid. Grids builds both grids as flat coordinate vectors, and cells_of runs CHKcel on
 * them and turns its two index lists into (i, j) pairs. The tests compare those pairs with cells
 * worked out by hand, across reversed or transposed axes and a sheared cell. Inconsistent corners,
 * an overfull list and a point on the grid's edge must each stop the run with status 1 and a given
 * message.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "products/CHKcel.hpp"
#include "support/expect_stop.hpp"

namespace velkar {
namespace {

constexpr int N1 = 10, M1 = 8; // first grid
// The second grid spans 4..6 E and 3..5 N, so the unit-spaced cell around the first grid's point
// at 5 E, 4 N fits inside it with room on every side.
constexpr int N2 = 9, M2 = 9;  // second grid: 0.25 degrees apart from (4, 3)

using Coord = std::function<float(int, int)>;

// Both grids are stored with i running fastest, so point (i, j) of the first grid sits at index (j
// - 1) * N1 + i - 1.
struct Grids {
    std::vector<float> lon1, lat1, lon2, lat2;
    Grids(const Coord& lon, const Coord& lat) {
        for (int j = 1; j <= M1; ++j)
            for (int i = 1; i <= N1; ++i) {
                lon1.push_back(lon(i, j));
                lat1.push_back(lat(i, j));
            }
        for (int j = 1; j <= M2; ++j)
            for (int i = 1; i <= N2; ++i) {
                lon2.push_back(4.0f + 0.25f * (i - 1));
                lat2.push_back(3.0f + 0.25f * (j - 1));
            }
    }
};

using Cells = std::vector<std::pair<int, int>>;

Cells cells_of(State& st, const Grids& g, int i, int j, int MXlist = 100) {
    std::vector<std::int32_t> ic(static_cast<std::size_t>(MXlist), -1),
        jc(static_cast<std::size_t>(MXlist), -1);
    // The lists start at -1 and n at -1, so values CHKcel leaves can be told from the initial
    // ones; every slot past n must then be 0.
    int n = -1;
    CHKcel(st, N1, M1, g.lon1, g.lat1, N2, M2, g.lon2, g.lat2, i, j, MXlist, ic, jc, n);
    Cells c;
    for (int k = 0; k < n; ++k)
        c.emplace_back(ic[static_cast<std::size_t>(k)], jc[static_cast<std::size_t>(k)]);
    for (int k = n; k < MXlist; ++k)
        EXPECT_EQ(ic[static_cast<std::size_t>(k)], 0); // the lists are cleared
    return c;
}

// The cell around the point at 5 E, 4 N spans 4.5..5.5 E and 3.5..4.5 N: points 3..7 of the second grid
// along each axis, its edges included, rows outer.
Cells expected_cells() {
    Cells c;
    for (int j = 3; j <= 7; ++j)
        for (int i = 3; i <= 7; ++i)
            c.emplace_back(i, j);
    return c;
}

TEST(CHKcel, PointsOfTheSecondGridInsideTheCell) {
    struct Case {
        const char* what;
        Coord lon, lat;
        int i, j; // the point at 5 E, 4 N
    };
    // Each case puts the same point at 5 E, 4 N under a different numbering: with rows running
    // south, lat = 9 - j is 4 at j = 5; with columns running west, lon = 11 - i is 5 at i = 6. The
    // list must come out the same in every case, ordered by the second grid's rows.
    const Case cases[] = {
        {"regular", [](int i, int) { return float(i); }, [](int, int j) { return float(j); }, 5, 4},
        {"transposed", [](int, int j) { return float(j); }, [](int i, int) { return float(i); }, 4, 5},
        {"rows running south", [](int i, int) { return float(i); }, [](int, int j) { return 9.0f - j; }, 5,
         5},
        {"columns running west", [](int i, int) { return 11.0f - i; }, [](int, int j) { return float(j); }, 6,
         4},
        {"both reversed", [](int i, int) { return 11.0f - i; }, [](int, int j) { return 9.0f - j; }, 6, 5},
    };
    for (const Case& c : cases) {
        State st;
        st.out.capture();
        EXPECT_EQ(cells_of(st, Grids(c.lon, c.lat), c.i, c.j), expected_cells()) << c.what;
        EXPECT_EQ(st.out.captured(), "") << c.what;
    }
}

// A sheared cell: its corners from the diagonal neighbours, a point is inside its four edges.
TEST(CHKcel, ShearedCell) {
    State st;
    const Grids g([](int i, int j) { return i + 0.5f * (j - 4); }, [](int, int j) { return float(j); });
    // Corners (4.25, 3.5), (5.25, 3.5), (5.75, 4.5), (4.75, 4.5): at 3.5 N from 4.25 E, at 4.5 N to 5.75 E.
    Cells want;
    for (int j = 3; j <= 7; ++j) {
        const float lat = 3.0f + 0.25f * (j - 1);
        for (int i = 1; i <= N2; ++i) {
            const float lon = 4.0f + 0.25f * (i - 1);
            const float west = 4.25f + 0.5f * (lat - 3.5f), east = 5.25f + 0.5f * (lat - 3.5f);
            // Edges count as inside: at 3.5 N (row j = 3) the points from 4.25 to 5.25 E are
            // taken, which is i = 2..6.
            if (lon >= west && lon <= east)
                want.emplace_back(i, j);
        }
    }
    EXPECT_EQ(cells_of(st, g, 5, 4), want);
}

TEST(CHKcel, CornersReversedOnOneSideOnlyStopTheRun) {
    struct Case {
        Coord lon, lat;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {[](int i, int) { return float(i); },
         [](int i, int j) { return i < 5 ? -float(j) : float(j); },
         {" Inconsistance in latitude. Cannot be resolved\n",
          " by CHKcel subroutine.                --- STOP\n", "\n", " Info : "}},
        {[](int i, int j) { return j < 4 ? -float(i) : float(i); },
         [](int, int j) { return float(j); },
         {" Inconsistance in longitude. Cannot be resolved\n",
          " CHKcel subroutine.                    --- STOP\n", "\n", " Info : "}},
    };
    for (const Case& c : cases) {
        State st;
        st.out.capture();
        const Grids g(c.lon, c.lat);
        const test::StopSeen s = test::run_expecting_stop(st.out, [&] { cells_of(st, g, 5, 4); });
        EXPECT_EQ(s.status, 1);
        // The expected lines are searched for in order, each after the one before, so other text
        // may lie between them.
        std::size_t at = 0;
        for (const std::string& l : c.lines) {
            at = s.log.find(l, at);
            ASSERT_NE(at, std::string::npos) << l << s.log;
        }
    }
}

TEST(CHKcel, MoreCellsThanTheListHoldsStopTheRun) {
    State st;
    st.out.capture();
    const Grids g([](int i, int) { return float(i); }, [](int, int j) { return float(j); });
    // The cell holds 5 x 5 = 25 points, so a list of 25 is exactly full and one of 24 overflows.
    EXPECT_EQ(cells_of(st, g, 5, 4, 25).size(), 25u); // exactly full
    const test::StopSeen s = test::run_expecting_stop(st.out, [&] { cells_of(st, g, 5, 4, 24); });
    EXPECT_EQ(s.log, " The size of the icell and jcell variables has to\n"
                     " be increased. Please modify MXlist in PRCdes\n"
                     " subroutine.                             --- STOP\n"
                     "\n");
}

// A point on the edge of the first grid lacks a diagonal neighbour, so it has no cell.
TEST(CHKcel, APointOnTheEdgeHasNoCell) {
    const Grids g([](int i, int) { return float(i); }, [](int, int j) { return float(j); });
    // (0, 0) lies outside the first grid altogether and must stop the run in the same way as the
    // edge points.
    for (const auto& [i, j] : std::vector<std::pair<int, int>>{{1, 4}, {N1, 4}, {5, 1}, {5, M1}, {0, 0}}) {
        State st;
        st.out.capture();
        const test::StopSeen s = test::run_expecting_stop(st.out, [&] { cells_of(st, g, i, j); });
        EXPECT_EQ(s.status, 1);
        EXPECT_NE(s.log.find("has no cell"), std::string::npos) << s.log;
    }
}

} // namespace
} // namespace velkar
