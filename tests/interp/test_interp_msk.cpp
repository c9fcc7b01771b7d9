#include <gtest/gtest.h>

#include <cmath>

#include "interp/INTmsk.hpp"
#include "test_interp_support.hpp"

namespace velkar {
namespace {

using test::fatal_stop;
using test::fresh_state;
using test::run_expecting_stop;

constexpr float MARK = 1.0e30f;

// INTmsk as a kernel over the points 1..ni x 1..nj of v, with scratch of its own.
void fill(Array2<float>& v, int ni = LSCmx, int nj = LSCmy) {
    MskScratch scratch;
    INTmsk(scratch, ni, nj, v);
}

// A field over the whole forcing array with value i + 1000 j, so that every point differs.
Array2<float> ramp() {
    Array2<float> v({LSCmx, LSCmy});
    for (int j = 1; j <= LSCmy; ++j) {
        for (int i = 1; i <= LSCmx; ++i)
            v(i, j) = static_cast<float>(i + 1000 * j);
    }
    return v;
}

TEST(INTmsk, FieldWithoutMissingPointsIsUnchanged) {
    Array2<float> v = ramp();
    v(7, 9) = -1.0e20f + 1.0e13f; // large but valid
    const Array2<float> before = v;
    fill(v);
    EXPECT_EQ(v.span().size(), before.span().size());
    EXPECT_TRUE(std::equal(v.begin(), v.end(), before.begin()));
}

TEST(INTmsk, SingleMissingPointTakesTheMeanOfItsEightNeighbours) {
    constexpr int ni = 40, nj = 30;
    Array2<float> v = ramp();
    v(10, 10) = MARK;
    fill(v, ni, nj);
    EXPECT_EQ(v(10, 10), 10.0f + 10000.0f); // the neighbours of a plane average to its centre
}

TEST(INTmsk, OnlyDiagonalNeighbourGivesItsValue) {
    constexpr int ni = 40, nj = 30;
    Array2<float> v = ramp();
    for (int i = 4; i <= 6; ++i) {
        for (int j = 4; j <= 6; ++j)
            v(i, j) = MARK;
    }
    for (int i = 3; i <= 7; ++i) {
        for (int j = 3; j <= 7; ++j) {
            if (i == 3 || i == 7 || j == 3 || j == 7)
                v(i, j) = MARK;
        }
    }
    v(6, 6) = 5.0f; // the only valid neighbour of (5, 5)
    fill(v, ni, nj);
    EXPECT_EQ(v(5, 5), 5.0f);
}

TEST(INTmsk, BlockTwentyWideKeepsItsCentreMissing) {
    Array2<float> v = ramp();
    for (int i = 100; i <= 119; ++i) {
        for (int j = 50; j <= 69; ++j)
            v(i, j) = MARK;
    }
    fill(v);
    for (int i = 100; i <= 119; ++i) {
        for (int j = 50; j <= 69; ++j) {
            const int ring = std::min({i - 99, 120 - i, j - 49, 70 - j});
            if (ring <= 6) {
                EXPECT_LT(std::fabs(v(i, j)), 1.0e20f) << i << "," << j;
            } else {
                EXPECT_EQ(v(i, j), MARK) << i << "," << j;
            }
        }
    }
}

TEST(INTmsk, BordersCopyTheirInnerNeighbour) {
    Array2<float> v = ramp();
    v(1, 1) = MARK; // row step first: from (1, 2), not from (2, 1)
    v(500, LSCmy) = MARK;
    v(LSCmx, 80) = MARK;
    v(1, LSCmy) = MARK; // with (1, 166) missing too: from (2, 167) at the end
    v(1, LSCmy - 1) = MARK;
    v(LSCmx, LSCmy) = -MARK;
    const Array2<float> f = ramp();
    fill(v);
    EXPECT_EQ(v(1, 1), f(1, 2));
    EXPECT_EQ(v(500, LSCmy), f(500, LSCmy - 1));
    EXPECT_EQ(v(LSCmx, 80), f(LSCmx - 1, 80));
    EXPECT_EQ(v(1, LSCmy - 1), f(2, LSCmy - 1));
    EXPECT_EQ(v(1, LSCmy), f(2, LSCmy));
    EXPECT_EQ(v(LSCmx, LSCmy), f(LSCmx, LSCmy - 1));
}

TEST(INTmsk, LastRowCornerTakesTheRowAboveWhenThatIsValid) {
    Array2<float> v = ramp();
    v(1, LSCmy) = MARK;
    fill(v);
    EXPECT_EQ(v(1, LSCmy), ramp()(1, LSCmy - 1));
}

TEST(INTmsk, NaNIsMissingAndNeverANeighbour) {
    constexpr int ni = 40, nj = 30;
    Array2<float> v({LSCmx, LSCmy});
    v.fill(2.0f);
    v(10, 10) = NAN;
    v(11, 10) = MARK;
    v(1, 5) = NAN;
    fill(v, ni, nj);
    EXPECT_EQ(v(10, 10), 2.0f);
    EXPECT_EQ(v(11, 10), 2.0f);
    EXPECT_EQ(v(1, 5), 2.0f);
}

TEST(INTmsk, ExactlyTheMarkIsReplacedAndUsed) {
    constexpr int ni = 40, nj = 30;
    Array2<float> v({LSCmx, LSCmy});
    v.fill(3.0f);
    v(10, 10) = 1.0e20f;
    fill(v, ni, nj);
    EXPECT_EQ(v(10, 10), 3.0f);

    v.fill(1.0e20f);
    v(20, 20) = MARK;
    fill(v, ni, nj);
    EXPECT_FLOAT_EQ(v(20, 20), 1.0e20f); // the mean of marks of exactly 1e20, not the 1e30 left
}

// The form taking State first works on the forcing window in use, with its scratch in st.
TEST(INTmsk, StateFormWorksOnTheForcingWindowOnly) {
    auto st = fresh_state(40, 30);
    Array2<float> v = ramp();
    v(40, 10) = MARK; // the window's east column: from column 39
    v(41, 10) = MARK; // outside the window
    v(10, 31) = MARK;
    INTmsk(*st, v);
    EXPECT_EQ(v(40, 10), ramp()(39, 10));
    EXPECT_EQ(v(41, 10), MARK);
    EXPECT_EQ(v(10, 31), MARK);
    EXPECT_EQ(st->out.captured(), "");
}

TEST(INTmsk, StateFormStopsOnAWindowOutsideTheForcingArrays) {
    auto st = fresh_state(LSCmx, LSCmy + 1);
    Array2<float> v = ramp();
    EXPECT_EQ(
        run_expecting_stop(st->out, [&] { INTmsk(*st, v); }),
        fatal_stop({{"Forcing window of", LSCmx, "x", LSCmy + 1, "points is not within", LSCmx, "x", LSCmy},
                    {"--- STOP in INTmsk ---"}}));
}

// The kernel needs no forcing-sized array: a field of its own shape, filled twice with one scratch,
// which carries nothing from the first call into the second.
TEST(INTmsk, KernelOnASmallFieldWithReusedScratch) {
    MskScratch scratch;
    Array2<float> big = ramp();
    for (int i = 100; i <= 119; ++i)
        big(i, 60) = MARK;
    INTmsk(scratch, LSCmx, LSCmy, big); // leaves points and values behind in the scratch

    Array2<float> v({5, 4});
    v.fill(4.0f);
    v(3, 2) = MARK;
    v(1, 1) = NAN;
    v(5, 4) = MARK;
    INTmsk(scratch, 5, 4, v);
    for (float x : v)
        EXPECT_EQ(x, 4.0f);
}

} // namespace
} // namespace velkar
