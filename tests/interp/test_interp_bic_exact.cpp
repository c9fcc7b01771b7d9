// intbic keeps the set-up of a pair of grids from call to call, solves many output points side by side
// and spreads them over threads. None of that may change a value: every output value must be, to the
// bit, the one the plain algorithm below gives, one point at a time. The reference is written out here
// on its own (increasing copy, natural spline of every row along the second axis, then for each point
// the row values at its second coordinate and the natural spline of that row along the first axis),
// with the operations in the order of the routine's documented algorithm.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/parallel.hpp"
#include "interp/intbic.hpp"
#include "support/test_threads.hpp"
#include "test_interp_support.hpp"

namespace velkar {
namespace bic_exact {

// Natural spline second derivatives of ya against xa (n knots, increasing).
std::vector<float> natural_y2(const std::vector<float>& xa, const std::vector<float>& ya) {
    const int n = static_cast<int>(xa.size());
    std::vector<float> y2(n), u(n);
    y2[0] = 0.0f;
    u[0] = 0.0f;
    for (int i = 1; i + 1 < n; ++i) {
        const float sig = (xa[i] - xa[i - 1]) / (xa[i + 1] - xa[i - 1]);
        const float p = sig * y2[i - 1] + 2.0f;
        y2[i] = (sig - 1.0f) / p;
        const float rhs =
            6.0f * ((ya[i + 1] - ya[i]) / (xa[i + 1] - xa[i]) - (ya[i] - ya[i - 1]) / (xa[i] - xa[i - 1])) /
            (xa[i + 1] - xa[i - 1]);
        u[i] = (rhs - sig * u[i - 1]) / p;
    }
    const float qn = 0.0f, un = 0.0f;
    y2[n - 1] = (un - qn * u[n - 2]) / (qn * y2[n - 2] + 1.0f);
    for (int k = n - 2; k >= 0; --k)
        y2[k] = y2[k] * y2[k + 1] + u[k];
    return y2;
}

int bisect(const std::vector<float>& xa, float x) {
    int klo = 0, khi = static_cast<int>(xa.size()) - 1;
    while (khi - klo > 1) {
        const int k = (khi + klo) / 2;
        if (xa[k] > x) {
            khi = k;
        } else {
            klo = k;
        }
    }
    return klo;
}

float cubic(const std::vector<float>& xa, const std::vector<float>& ya, const std::vector<float>& y2, int k,
            float x) {
    const float h = xa[k + 1] - xa[k];
    const float a = (xa[k + 1] - x) / h;
    const float b = (x - xa[k]) / h;
    return a * ya[k] + b * ya[k + 1] +
           ((a * a * a - a) * y2[k] + (b * b * b - b) * y2[k + 1]) * (h * h) / 6.0f;
}

// The whole algorithm on one grid pair.
Array2<float> reference(const test::RegularGrid& c, const test::Points& p) {
    const int ni = c.ni, nj = c.nj;
    const bool rx = c.xi(1) > c.xi(ni), ry = c.yi(1) > c.yi(nj);
    std::vector<float> xt(ni), yt(nj);
    for (int i = 0; i < ni; ++i)
        xt[i] = c.xi(rx ? ni - i : i + 1);
    for (int j = 0; j < nj; ++j)
        yt[j] = c.yi(ry ? nj - j : j + 1);
    std::vector<std::vector<float>> rows(ni), rows_y2(ni);
    for (int i = 0; i < ni; ++i) {
        rows[i].resize(nj);
        for (int j = 0; j < nj; ++j)
            rows[i][j] = c.vi(rx ? ni - i : i + 1, ry ? nj - j : j + 1);
        rows_y2[i] = natural_y2(yt, rows[i]);
    }
    Array2<float> vo({p.mx, p.my});
    std::vector<float> across(ni);
    for (int j = 1; j <= p.my; ++j) {
        for (int i = 1; i <= p.mx; ++i) {
            const int ky = bisect(yt, p.yo(i, j));
            for (int r = 0; r < ni; ++r)
                across[r] = cubic(yt, rows[r], rows_y2[r], ky, p.yo(i, j));
            const std::vector<float> y2 = natural_y2(xt, across);
            vo(i, j) = cubic(xt, across, y2, bisect(xt, p.xo(i, j)), p.xo(i, j));
        }
    }
    return vo;
}

void random_field(test::RegularGrid& c, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-50.0f, 350.0f);
    for (int j = 1; j <= c.nj; ++j) {
        for (int i = 1; i <= c.ni; ++i)
            c.vi(i, j) = d(gen);
    }
}

// Points scattered over a box, a few of them beyond it.
void random_points(test::Points& p, float x0, float x1, float y0, float y1, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dx(x0, x1), dy(y0, y1);
    for (int j = 1; j <= p.my; ++j) {
        for (int i = 1; i <= p.mx; ++i) {
            p.xo(i, j) = dx(gen);
            p.yo(i, j) = dy(gen);
        }
    }
}

struct Kernel {
    test::CapturedLog log;
    BicScratch scratch;
    void run(test::RegularGrid& c, test::Points& p) {
        intbic(log, scratch, c.w1, c.w2, c.ni, c.nj, c.xi, c.yi, c.vi, p.mx, p.my, p.xo, p.yo, p.vo);
    }
};

void expect_bits(const Array2<float>& got, const Array2<float>& want, int mx, int my, const char* what) {
    int wrong = 0;
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            if (std::bit_cast<std::uint32_t>(got(i, j)) != std::bit_cast<std::uint32_t>(want(i, j))) {
                if (++wrong <= 5)
                    ADD_FAILURE() << what << ": point " << i << "," << j << " gives " << got(i, j) << ", not "
                                  << want(i, j);
            }
        }
    }
    EXPECT_EQ(wrong, 0) << what;
}

struct GridPair {
    const char* name;
    int ni, nj;
    float lon0, dlon, lat0, dlat;
    int mx, my;
    float x0, x1, y0, y1; // box of the output points
};

// The full forcing window onto a block of nested-like points, decreasing axes, a short grid with
// points beyond both ends, a handful of points (the narrow blocks) and a single one.
const GridPair PAIRS[] = {
    {"full window", LSCmx, LSCmy, -150.0f, 0.25f, 10.0f, 0.25f, 23, 19, -120.0f, 100.0f, 15.0f, 45.0f},
    {"north to south", 120, 60, -30.0f, 0.5f, 70.0f, -0.5f, 17, 11, -25.0f, 25.0f, 45.0f, 68.0f},
    {"both decreasing", 90, 40, 60.0f, -1.0f, 50.0f, -0.75f, 13, 9, -25.0f, 55.0f, 25.0f, 48.0f},
    {"beyond the axes", 40, 25, 0.0f, 1.0f, 0.0f, 1.0f, 9, 8, -3.0f, 43.0f, -2.0f, 27.0f},
    {"five points", 60, 30, 10.0f, 0.5f, 20.0f, 0.5f, 5, 1, 11.0f, 38.0f, 21.0f, 33.0f},
    {"one point", 60, 30, 10.0f, 0.5f, 20.0f, 0.5f, 1, 1, 11.0f, 38.0f, 21.0f, 33.0f},
};

TEST(intbicExact, EveryValueIsThatOfThePlainAlgorithm) {
    unsigned seed = 11;
    for (const GridPair& g : PAIRS) {
        test::RegularGrid c(g.ni, g.nj, g.lon0, g.dlon, g.lat0, g.dlat);
        test::Points p(g.mx, g.my);
        random_points(p, g.x0, g.x1, g.y0, g.y1, seed++);
        Kernel k;
        for (int field = 0; field < 3; ++field) { // the same grids, new fields: the kept set-up is taken
            random_field(c, seed++);
            k.run(c, p);
            expect_bits(p.vo, reference(c, p), p.mx, p.my, g.name);
        }
    }
}

// The window of a forcing grid across the date line as the dispatch hands it: longitudes above 180
// moved down by 360, so the first axis jumps from 180 to -179.5 inside the window. The routine has no
// longitude wrap; whatever it gives there, it must give the same.
TEST(intbicExact, WindowAcrossTheDateLine) {
    test::RegularGrid c(80, 30, 160.0f, 0.5f, -10.0f, 0.5f);
    for (int i = 1; i <= c.ni; ++i) {
        if (c.xi(i) > 180.0f)
            c.xi(i) -= 360.0f;
    }
    random_field(c, 5);
    test::Points p(12, 10);
    random_points(p, 161.0f, 179.9f, -9.0f, 4.0f, 6);
    Kernel k;
    k.run(c, p);
    expect_bits(p.vo, reference(c, p), p.mx, p.my, "date line");
}

// One thread or several, grids that change and come back, a single point moved by one bit: always the
// plain algorithm's values.
TEST(intbicExact, ThreadsAndKeptGridsChangeNoValue) {
    test::RegularGrid a(150, 50, -20.0f, 0.3f, 30.0f, 0.4f);
    test::RegularGrid b(100, 70, -25.0f, 0.5f, 25.0f, 0.3f);
    random_field(a, 21);
    random_field(b, 22);
    test::Points pa(37, 29), pb(37, 29);
    random_points(pa, -15.0f, 20.0f, 32.0f, 48.0f, 23);
    random_points(pb, -20.0f, 20.0f, 28.0f, 44.0f, 24);
    const Array2<float> ra = reference(a, pa), rb = reference(b, pb);
    for (int threads : {1, 3, 8}) {
        set_thread_count(threads);
        Kernel k;
        k.run(a, pa);
        expect_bits(pa.vo, ra, pa.mx, pa.my, "first grids");
        k.run(b, pb);
        expect_bits(pb.vo, rb, pb.mx, pb.my, "second grids");
        k.run(a, pa);
        expect_bits(pa.vo, ra, pa.mx, pa.my, "first grids again");
    }
    set_thread_count(test::TEST_THREADS);
    Kernel k;
    k.run(a, pa);
    test::Points moved = pa;
    moved.xo(20, 15) = std::nextafter(moved.xo(20, 15), 1e9f);
    moved.yo(3, 4) = std::nextafter(moved.yo(3, 4), -1e9f);
    k.run(a, moved);
    expect_bits(moved.vo, reference(a, moved), moved.mx, moved.my, "points moved by one bit");
    test::RegularGrid shifted = a;
    shifted.yi(25) = std::nextafter(shifted.yi(25), 1e9f);
    k.run(shifted, pa);
    expect_bits(pa.vo, reference(shifted, pa), pa.mx, pa.my, "axis moved by one bit");
}

// The nested grid's kind of points (rows of a tilted lattice, so that neighbours share their intervals)
// on a first axis whose spacings are powers of two in places only, and on one where none is: the
// plain algorithm's values, on one thread and on several.
TEST(intbicExact, UnevenFirstAxisAndLatticePoints) {
    test::RegularGrid even(200, 40, -20.0f, 0.25f, 30.0f, 0.25f);
    test::RegularGrid uneven = even;
    for (int i = 1; i <= uneven.ni; ++i) {
        if (i % 7 == 3)
            uneven.xi(i) += 0.1f;
    }
    test::RegularGrid stretched = even;
    for (int i = 1; i <= stretched.ni; ++i)
        stretched.xi(i) = -20.0f + 0.3f * static_cast<float>(i - 1) + 0.001f * static_cast<float>(i * i);
    test::Points p(45, 21);
    for (int j = 1; j <= p.my; ++j) {
        for (int i = 1; i <= p.mx; ++i) {
            p.xo(i, j) = -15.0f + 0.37f * static_cast<float>(i - 1) + 0.02f * static_cast<float>(j);
            p.yo(i, j) = 31.0f + 0.33f * static_cast<float>(j - 1) - 0.01f * static_cast<float>(i);
        }
    }
    unsigned seed = 41;
    for (test::RegularGrid* c : {&even, &uneven, &stretched}) {
        random_field(*c, seed++);
        const Array2<float> want = reference(*c, p);
        for (int threads : {1, 4}) {
            set_thread_count(threads);
            Kernel k;
            k.run(*c, p);
            expect_bits(p.vo, want, p.mx, p.my, c == &even ? "even" : c == &uneven ? "uneven" : "stretched");
        }
    }
    set_thread_count(test::TEST_THREADS);
}

} // namespace bic_exact
} // namespace velkar
