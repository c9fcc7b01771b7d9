#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/parallel.hpp"
#include "interp/intbic.hpp"
#include "support/test_threads.hpp"
#include "test_interp_support.hpp"

namespace velkar {
namespace {

using test::CapturedLog;
using test::fatal_stop;
using test::fresh_state;
using test::run_expecting_stop;

constexpr float NATURAL = 1.0e30f;

float lin(const std::vector<float>& xa, const std::vector<float>& ya, float xv) {
    float yv = -1.0f;
    intlin(xa, ya, static_cast<int>(xa.size()), xv, yv);
    return yv;
}

TEST(intlin, InsideAndBeyondTheKnots) {
    const std::vector<float> xa{1, 2, 3}, ya{10, 20, 30};
    EXPECT_EQ(lin(xa, ya, 2.5f), 25.0f);
    EXPECT_EQ(lin(xa, ya, 2.0f), 20.0f);
    EXPECT_EQ(lin(xa, ya, 0.0f), 10.0f);
    EXPECT_EQ(lin(xa, ya, 4.0f), 30.0f);
}

TEST(intlin, TwoEqualKnotsGiveTheValueOfTheFirst) {
    EXPECT_EQ(lin({1, 2, 3, 3}, {10, 20, 30, 50}, 3.0f), 30.0f);
}

TEST(spline, NaturalEndsOnThreeKnots) {
    CapturedLog log;
    const std::vector<float> xa{0, 1, 2}, ya{0, 1, 0};
    std::vector<float> y2(3, 7.0f);
    spline(log, xa, ya, 3, NATURAL, NATURAL, y2);
    EXPECT_EQ(y2, (std::vector<float>{0.0f, -3.0f, 0.0f}));
    float yv = 0.0f;
    splint(log, xa, ya, y2, 3, 0.5f, yv);
    EXPECT_EQ(yv, 0.6875f);
    splint(log, xa, ya, y2, 3, 2.5f, yv); // the last interval's cubic, not the end value
    EXPECT_EQ(yv, -0.6875f);
    EXPECT_EQ(log.captured(), "");

    // The forms taking State first give the same.
    auto st = fresh_state();
    std::vector<float> y2s(3, 7.0f);
    spline(*st, xa, ya, 3, NATURAL, NATURAL, y2s);
    EXPECT_EQ(y2s, y2);
    splint(*st, xa, ya, y2s, 3, 2.5f, yv);
    EXPECT_EQ(yv, -0.6875f);
}

TEST(spline, GivenEndSlopesReproduceACubic) {
    CapturedLog log;
    const auto f = [](float x) { return x * x * x - 2.0f * x * x + x; };
    std::vector<float> xa, ya;
    for (int k = 0; k <= 5; ++k) {
        xa.push_back(static_cast<float>(k));
        ya.push_back(f(static_cast<float>(k)));
    }
    std::vector<float> y2(6);
    spline(log, xa, ya, 6, 1.0f, 56.0f, y2); // f'(0) = 1, f'(5) = 56
    for (float x : {0.3f, 2.3f, 4.9f}) {
        float yv = 0.0f;
        splint(log, xa, ya, y2, 6, x, yv);
        EXPECT_NEAR(yv, f(x), 1e-4f) << x;
    }
}

TEST(spline, EqualKnotsStop) {
    CapturedLog log;
    const std::vector<float> xa{0, 1, 1, 2}, ya{0, 1, 2, 3};
    std::vector<float> y2(4);
    EXPECT_EQ(run_expecting_stop(log, [&] { spline(log, xa, ya, 4, NATURAL, NATURAL, y2); }),
              fatal_stop({{"Bad XA input."}}));
    const std::vector<float> xb{0, 1, 1}, yb{0, 1, 2}, z(3, 0.0f);
    float yv = 0.0f;
    EXPECT_EQ(run_expecting_stop(log, [&] { splint(log, xb, yb, z, 3, 1.5f, yv); }),
              fatal_stop({{"Bad XA input."}}));
    // The run's log in the form taking State first.
    auto st = fresh_state();
    EXPECT_EQ(run_expecting_stop(st->out, [&] { spline(*st, xa, ya, 4, NATURAL, NATURAL, y2); }),
              fatal_stop({{"Bad XA input."}}));
}

using BicCase = test::RegularGrid;

// test::Points on a turned, wobbled grid (irregular_coordinates), so that neither rows nor columns
// follow the axes.
struct IrregularPoints : test::Points {
    IrregularPoints(int mx_, int my_, float lon0, float dlon, float lat0, float dlat)
        : test::Points(mx_, my_) {
        test::irregular_coordinates(xo, yo, mx, my, lon0, dlon, lat0, dlat, 0.3f);
    }
};

// intbic as a kernel: its own log and scratch, no run state.
struct Bic {
    CapturedLog log;
    BicScratch scratch;
    void run(BicCase& c, IrregularPoints& p) {
        intbic(log, scratch, c.w1, c.w2, c.ni, c.nj, c.xi, c.yi, c.vi, p.mx, p.my, p.xo, p.yo, p.vo);
    }
};

TEST(intbic, LinearFieldIsReproducedInside) {
    Bic bic;
    BicCase c(LSCmx, 40, -100.0f, 0.2f, 20.0f, 0.5f); // a full-length forcing axis
    c.field([](float x, float y) { return 2.0f * x - 3.0f * y + 7.0f; });
    IrregularPoints p(9, 7, -60.0f, 7.3f, 24.0f, 1.9f);
    bic.run(c, p);
    for (int j = 1; j <= p.my; ++j) {
        for (int i = 1; i <= p.mx; ++i) {
            const float expect = 2.0f * p.xo(i, j) - 3.0f * p.yo(i, j) + 7.0f;
            EXPECT_NEAR(p.vo(i, j), expect, 2e-5f * 300.0f) << i << "," << j;
        }
    }
}

TEST(intbic, ReversedAxesGiveTheSameResult) {
    Bic bic;
    const auto f = [](float x, float y) { return std::sin(0.2f * x) * std::cos(0.3f * y) * 10.0f; };
    BicCase up(50, 30, 0.0f, 0.5f, 40.0f, 0.5f);
    up.field(f);
    BicCase south(50, 30, 0.0f, 0.5f, 54.5f, -0.5f);
    south.field(f);
    BicCase both(50, 30, 24.5f, -0.5f, 54.5f, -0.5f);
    both.field(f);
    IrregularPoints a(11, 13, 1.1f, 2.0f, 41.0f, 1.0f), b = a, d = a;
    bic.run(up, a);
    bic.run(south, b);
    bic.run(both, d);
    for (int j = 1; j <= a.my; ++j) {
        for (int i = 1; i <= a.mx; ++i) {
            EXPECT_EQ(b.vo(i, j), a.vo(i, j));
            EXPECT_EQ(d.vo(i, j), a.vo(i, j));
        }
    }
}

// intbic solves several output points side by side; each must get what the stand-alone 2-D spline
// pieces give for it, to the bit, including points beyond the axes and a short last block. The pieces
// are called in the form taking State first, with their scratch in the run state, the kernel with its
// own.
TEST(intbic, EqualsTheStandAloneSplinePieces) {
    Bic bic;
    auto st = fresh_state();
    BicCase c(37, 23, -5.0f, 0.7f, 10.0f, 0.45f);
    c.field([](float x, float y) { return std::exp(0.05f * x) * std::sin(0.4f * y) + 0.01f * x * y; });
    IrregularPoints p(7, 5, -6.0f, 4.3f, 9.5f, 2.4f); // 35 points, some outside the grid
    bic.run(c, p);

    Array2<float> y2({c.ni, c.nj});
    splie2(*st, c.xi, c.yi, c.vi, c.ni, c.nj, y2);
    for (int j = 1; j <= c.nj; ++j) {
        for (int i = 1; i <= c.ni; ++i)
            ASSERT_EQ(c.w1(i, j), y2(i, j)) << i << "," << j;
    }
    for (int j = 1; j <= p.my; ++j) {
        for (int i = 1; i <= p.mx; ++i) {
            float v = 0.0f;
            SPLIN2(*st, c.xi, c.yi, c.vi, y2, c.ni, c.nj, p.xo(i, j), p.yo(i, j), v);
            ASSERT_EQ(p.vo(i, j), v) << i << "," << j;
        }
    }
}

// A few rows (one part) and many (parts of rows on several threads, a short last part): every row
// the one-row spline, to the bit.
TEST(splie2, EveryRowIsTheNaturalSplineOfThatRow) {
    for (const int ni : {9, 300}) {
        for (const int threads : {1, 5}) {
            set_thread_count(threads);
            CapturedLog log;
            BicScratch scratch;
            BicCase c(ni, 12, 0.0f, 1.0f, 0.0f, 0.8f);
            c.yi(5) += 0.3f; // uneven knots
            c.field([](float x, float y) { return std::cos(x + 0.5f * y * y); });
            Array2<float> y2({c.ni, c.nj});
            splie2(log, scratch, c.xi, c.yi, c.vi, c.ni, c.nj, y2);
            std::vector<float> row(c.nj), d2(c.nj);
            for (int i = 1; i <= c.ni; ++i) {
                for (int j = 1; j <= c.nj; ++j)
                    row[j - 1] = c.vi(i, j);
                spline(log, c.yi.span(), row, c.nj, NATURAL, NATURAL, d2);
                for (int j = 1; j <= c.nj; ++j)
                    ASSERT_EQ(y2(i, j), d2[j - 1]) << i << "," << j << " of " << ni << " rows";
            }
        }
    }
    set_thread_count(test::TEST_THREADS);
}

TEST(intbic, DegenerateAxesStop) {
    Bic bic;
    IrregularPoints p(2, 2, 0.5f, 0.1f, 0.5f, 0.1f);
    BicCase two(5, 2, 0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(
        run_expecting_stop(bic.log, [&] { bic.run(two, p); }),
        fatal_stop({{"intbic - fatal error: too few points on an axis:", 5, 2}, {"--- STOP in intbic ---"}}));
    BicCase ylat(5, 5, 0.0f, 1.0f, 0.0f, 1.0f);
    ylat.yi(4) = ylat.yi(3);
    EXPECT_EQ(run_expecting_stop(bic.log, [&] { bic.run(ylat, p); }),
              fatal_stop({{"INTERp/SPLIN2: error (Bad XA input)"}}));
    BicCase xlon(5, 5, 0.0f, 1.0f, 0.0f, 1.0f);
    xlon.xi(2) = xlon.xi(1);
    EXPECT_EQ(run_expecting_stop(bic.log, [&] { bic.run(xlon, p); }), fatal_stop({{"Bad XA input."}}));
}

TEST(SPLIN2, ZeroWidthBracketInTheSecondAxisStops) {
    CapturedLog log;
    BicScratch scratch;
    BicCase c(4, 4, 0.0f, 1.0f, 0.0f, 1.0f);
    c.yi(4) = c.yi(3);
    Array2<float> y2({4, 4});
    float v = 0.0f;
    EXPECT_EQ(
        run_expecting_stop(log, [&] { SPLIN2(log, scratch, c.xi, c.yi, c.vi, y2, 4, 4, 1.5f, 2.5f, v); }),
        fatal_stop({{"INTERp/SPLIN2: error (Bad XA input)"}}));
}

} // namespace
} // namespace velkar
