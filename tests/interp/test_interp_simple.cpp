// The box mean INTsimple: the window that grows with the spacing ratio, edge cells, decreasing axes,
// and its stops.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "interp/INTsimple.hpp"
#include "test_interp_support.hpp"

namespace velkar {
namespace {

using test::fresh_state;
using test::lines;
using test::run_expecting_stop;

// An input grid of 1-degree cells, lon0.. and lat0.. with n points each.
struct InputGrid {
    int ni, nj;
    Array1<float> x, y;
    Array2<float> v;
    InputGrid(int n_i, int n_j, float lon0, float lat0)
        : ni(n_i), nj(n_j), x({n_i}), y({n_j}), v({n_i, n_j}) {
        for (int i = 1; i <= ni; ++i)
            x(i) = lon0 + static_cast<float>(i - 1);
        for (int j = 1; j <= nj; ++j)
            y(j) = lat0 + static_cast<float>(j - 1);
    }
};

struct OutputGrid {
    int mx, my;
    Array2<float> x, y, v;
    OutputGrid(int m_x, int m_y) : mx(m_x), my(m_y), x({m_x, m_y}), y({m_x, m_y}), v({m_x, m_y}) {}
};

void run_simple(State& st, InputGrid& in, OutputGrid& out, Array2<float>& work) {
    INTsimple(st, in.ni, in.nj, in.x, in.y, in.v, true, out.mx, out.my, out.x, out.y, out.v, work);
}

struct WindowCase {
    float out_dlat; // output spacing in degrees of latitude; the input has 1 degree
    float mean;     // box mean at the impulse: 225 / (2N + 1)^2
    bool warning;
};

// A 6 x 6 output grid whose point (3, 3) lies in the input cell of an impulse of 225: the mean
// there shows the window, 25 for 3 x 3 cells, 9 for 5 x 5.
TEST(IntSimple, WindowGrowsWithTheSpacingRatio) {
    const WindowCase cases[] = {
        {2.9f, 25.0f, false}, // R = 2.9, N = NINT(1.45) = 1
        {3.0f, 9.0f, false},  // R = 3.0, N = NINT(1.5) = 2
        {0.8f, 25.0f, true},  // output finer than input: warning, R = 2
    };
    for (const WindowCase& c : cases) {
        auto st = fresh_state();
        InputGrid in(41, 41, -20.0f, -20.0f);
        in.v(21, 21) = 225.0f; // the cell from (0, 0) to (1, 1)
        OutputGrid out(6, 6);
        for (int j = 1; j <= 6; ++j) {
            for (int i = 1; i <= 6; ++i) {
                out.x(i, j) = 0.25f + static_cast<float>(i - 3) * 0.5f;
                out.y(i, j) = 0.25f + static_cast<float>(j - 3) * c.out_dlat;
            }
        }
        Array2<float> work;
        run_simple(*st, in, out, work);
        EXPECT_FLOAT_EQ(out.v(3, 3), c.mean) << "spacing " << c.out_dlat;
        EXPECT_EQ(st->out.captured(), c.warning ? lines({{"WARNING: in INTsimple dist_O< dist_I!!"}}) : "");
    }
}

// The same window on a grid across the date line whose indices run westward: its points (2, 2) and
// (3, 3) fold to -179.75 and 179.75, half a degree apart, not 359.5 degrees (a window of 361 cells).
TEST(IntSimple, WindowOfAGridAcrossTheDateLine) {
    auto st = fresh_state();
    InputGrid in(360, 41, -180.0f, -20.0f);
    in.v(360, 21) = 225.0f; // the cell from (179, 0) to (180, 1)
    OutputGrid out(6, 6);
    for (int j = 1; j <= 6; ++j) {
        for (int i = 1; i <= 6; ++i) {
            const float lon = 179.75f - static_cast<float>(i - 3) * 0.5f;
            out.x(i, j) = lon > 180.0f ? lon - 360.0f : lon;
            out.y(i, j) = 0.25f + static_cast<float>(j - 3) * 2.9f;
        }
    }
    Array2<float> work;
    run_simple(*st, in, out, work);
    // R = 2.9 from the latitudes: a 3 x 3 window, in which the last column is counted twice.
    EXPECT_FLOAT_EQ(out.v(3, 3), 2.0f * 225.0f / 9.0f);
    EXPECT_EQ(st->out.captured(), "");
}

struct EdgeCase {
    float lon, lat;
    float mean;
};

// Input value i + 10 j on 5 x 5 cells from (0, 0); a 3 x 3 window (the output is finer than the
// input). A window reaching past the input repeats its edge cells and still divides by 9.
TEST(IntSimple, EdgeCellsRepeatWithTheFixedDivisor) {
    const EdgeCase cases[] = {
        {2.5f, 2.5f, 33.0f},                      // inside: the mean of a linear field
        {4.2f, 2.5f, (4 + 5 + 5) / 3.0f + 30.0f}, // in the extended east cell: columns 4, 5, 5
        {-0.5f, 2.5f, 1.0f + 30.0f},              // in the extended west cell: columns 1, 1, 1
        {4.5f, 4.5f, (4 + 5 + 5) / 3.0f + 10.0f * (4 + 5 + 5) / 3.0f}, // north-east corner
    };
    for (const EdgeCase& c : cases) {
        auto st = fresh_state();
        InputGrid in(5, 5, 0.0f, 0.0f);
        for (int j = 1; j <= 5; ++j) {
            for (int i = 1; i <= 5; ++i)
                in.v(i, j) = static_cast<float>(i + 10 * j);
        }
        OutputGrid out(1, 2);
        out.x.fill(c.lon);
        out.y.fill(c.lat);
        Array2<float> work;
        run_simple(*st, in, out, work);
        EXPECT_FLOAT_EQ(out.v(1, 1), c.mean) << c.lon << ", " << c.lat;
    }
}

// The same data on decreasing axes give the same means, also at 40-80 N where the spacings in x and
// y differ (a signed spacing would change the window there).
TEST(IntSimple, DecreasingAxesGiveTheSameMeans) {
    InputGrid ref(41, 41, -20.0f, 40.0f);
    for (int j = 1; j <= 41; ++j) {
        for (int i = 1; i <= 41; ++i)
            ref.v(i, j) = static_cast<float>((i * 7 + j * j) % 23);
    }
    OutputGrid out(6, 6);
    for (int j = 1; j <= 6; ++j) {
        for (int i = 1; i <= 6; ++i) {
            out.x(i, j) = -3.3f + static_cast<float>(i - 1) * 1.5f;
            out.y(i, j) = 48.6f + static_cast<float>(j - 1) * 4.4f;
        }
    }
    auto st = fresh_state();
    Array2<float> work;
    run_simple(*st, ref, out, work);
    const Array2<float> expected = out.v;

    const std::pair<bool, bool> reversals[] = {{true, false}, {false, true}, {true, true}};
    for (const auto& [rev_x, rev_y] : reversals) {
        InputGrid in(41, 41, 0.0f, 0.0f);
        for (int j = 1; j <= 41; ++j) {
            const int jr = rev_y ? 42 - j : j;
            in.y(j) = ref.y(jr);
            for (int i = 1; i <= 41; ++i) {
                const int ir = rev_x ? 42 - i : i;
                in.x(i) = ref.x(ir);
                in.v(i, j) = ref.v(ir, jr);
            }
        }
        auto st2 = fresh_state();
        out.v.fill(-1.0f);
        run_simple(*st2, in, out, work);
        for (int j = 1; j <= 6; ++j) {
            for (int i = 1; i <= 6; ++i) {
                EXPECT_EQ(out.v(i, j), expected(i, j)) << i << "," << j << " rev " << rev_x << rev_y;
            }
        }
    }
}

struct StopCase {
    const char* what;
    int ni;
    float lon0;    // first input longitude (5 points, 1 degree apart)
    float out_lon; // output point
    std::string log;
};

TEST(IntSimple, StopsOnSizesLongitudesAndDomain) {
    const StopCase cases[] = {
        {"axis too long", 21602, -2.0f, 0.0f,
         lines({{"INTsimple - fatal error: dimension", 21601}, {"Please change LocDim   -   STOP"}})},
        {"one point", 1, -2.0f, 0.0f,
         lines(
             {{"INTsimple - fatal error: too few points on an axis:", 1, 5}, {"--- STOP in INTsimple ---"}})},
        {"east of 180", 5, 177.0f, 178.0f,
         lines({{"Longitudes of data fields are not between"},
                {"-180 and +180 deg. (as required by INTsimple)"},
                {"but rather between : "},
                {177.0f, 181.0f},
                {"--- STOP in INTsimple ---"}})},
        {"west of -180", 5, -181.0f, -179.5f,
         lines({{"Longitudes of data fields are not between"},
                {"-180 and +180 deg. (as required by INTsimple)"},
                {"but rather between : "},
                {-181.0f, -177.0f},
                {"--- STOP in INTsimple ---"}})},
        {"output outside", 5, -2.0f, 3.5f,
         lines({{"Output domain is not (fully) included in"},
                {"the input domain."},
                {"Input  domain :"},
                {-3.0f, 3.0f, -3.0f, 3.0f},
                {"Output domain :"},
                {3.5f, 3.5f, 0.5f, 0.5f},
                {"--- STOP in INTsimple ---"}})},
    };
    for (const StopCase& c : cases) {
        auto st = fresh_state();
        InputGrid in(5, 5, c.lon0, -2.0f);
        OutputGrid out(1, 2);
        out.x.fill(c.out_lon);
        out.y.fill(0.5f);
        Array2<float> work;
        const auto seen = run_expecting_stop(st->out, [&] {
            INTsimple(*st, c.ni, 5, in.x, in.y, in.v, true, 1, 2, out.x, out.y, out.v, work);
        });
        EXPECT_EQ(seen.status, STOP_FATAL) << c.what;
        // The warning of a finer output grid comes first where the spacing was computed.
        std::string log = seen.log;
        const std::string warning = lines({{"WARNING: in INTsimple dist_O< dist_I!!"}});
        if (log.rfind(warning, 0) == 0)
            log.erase(0, warning.size());
        EXPECT_EQ(log, c.log) << c.what;
    }
}

// Input points on one spot give no input spacing: the window would be infinitely wide.
TEST(IntSimple, StopsOnAnInputGridWithoutSpacing) {
    auto st = fresh_state();
    InputGrid in(5, 5, 0.0f, 0.0f);
    in.x.fill(0.0f);
    in.y.fill(0.0f);
    OutputGrid out(1, 2);
    out.x.fill(0.0f);
    out.y.fill(0.0f);
    Array2<float> work;
    const auto seen = run_expecting_stop(st->out, [&] { run_simple(*st, in, out, work); });
    EXPECT_EQ(seen.status, STOP_FATAL);
    EXPECT_EQ(seen.log, lines({{"INTsimple - fatal error: spacing ratio output/input of",
                                std::numeric_limits<float>::infinity()},
                               {"--- STOP in INTsimple ---"}}));
    EXPECT_EQ(seen.err, "INTsimple - fatal error: spacing ratio output/input of Infinity\n");
}

} // namespace
} // namespace velkar
