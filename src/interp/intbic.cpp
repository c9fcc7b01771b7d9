#include "interp/intbic.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "core/parallel.hpp"
#include "fortio/stop.hpp"
#include "interp/interp_limits.hpp"

namespace velkar {

namespace {

constexpr float NATURAL_END = 1.0e30f;    // end slope passed for a natural spline
constexpr std::size_t MIN_SCRATCH = 1200; // the longest forcing axis
// Output points solved side by side in intbic: enough independent sweeps to keep the divider busy
// while each waits for the one of its knot below; fewer for a handful of points (the one-point
// interpolation of the nested grid).
constexpr int LANES = 32;
constexpr int FEW_LANES = 8;
constexpr int STACK_KNOTS = 512; // spline work kept on the stack up to this many knots

// Stop lines of two equal knots: on the 1-D axis of spline and splint (and intbic's first axis), and
// on the second axis of the 2-D pieces.
constexpr const char* BAD_KNOTS = "Bad XA input.";
constexpr const char* BAD_KNOTS_2D = "INTERp/SPLIN2: error (Bad XA input)";

bool has_equal_neighbours(const float* x, int n) {
    for (int k = 1; k < n; ++k) {
        if (x[k] == x[k - 1])
            return true;
    }
    return false;
}

// Bisection bracket of xv among x[0..n-1]: the lower knot klo (0-based), the upper being klo + 1.
// Below the first knot it is the first interval, above the last the last one.
int bracket(const float* x, int n, float xv) {
    int klo = 0;
    int khi = n - 1;
    while (khi - klo > 1) {
        const int k = (khi + klo) / 2;
        if (x[k] > xv) {
            khi = k;
        } else {
            klo = k;
        }
    }
    return klo;
}

// Weights of a point inside the interval [xlo, xhi] of width h, as the cubic evaluation uses them.
using CubicWeights = BicWeights;

CubicWeights cubic_weights(float xlo, float xhi, float h, float xv) {
    const float a = (xhi - xv) / h;
    const float b = (xv - xlo) / h;
    return {a, b, a * a * a - a, b * b * b - b, h * h};
}

float cubic_value(const CubicWeights& w, float ylo, float yhi, float dlo, float dhi) {
    return w.a * ylo + w.b * yhi + (w.a3 * dlo + w.b3 * dhi) * w.hh / 6.0f;
}

// x-only terms of the tridiagonal sweep at knot i, from the y2 factor of knot i - 1.
struct SweepTerm {
    float s, p, c;
};

SweepTerm sweep_term(float dx_below, float dx2, float c_below) {
    const float s = dx_below / dx2;
    const float p = s * c_below + 2.0f;
    return {s, p, (s - 1.0f) / p};
}

// Second-difference term of knot i from the slopes of its two intervals.
float sweep_rhs(float slope_above, float slope_below, float dx2) {
    return 6.0f * (slope_above - slope_below) / dx2;
}

// The end condition of the last knot; qe = ue = 0 for a natural end.
float last_y2(float ue, float qe, float u_below, float c_below) {
    return (ue - qe * u_below) / (qe * c_below + 1.0f);
}

template <typename T> void ensure(std::vector<T>& v, std::size_t n) {
    if (v.capacity() < n)
        v.reserve(std::max(n, MIN_SCRATCH));
    v.resize(n);
}

// x-only terms of a natural spline over the knots x[0..n-1], in the tables s, p, c, dx, dx2.
void natural_terms(const float* x, int n, SplineTerms& terms) {
    auto& [s, p, c, dx, dx2] = terms;
    ensure(s, n);
    ensure(p, n);
    ensure(c, n);
    ensure(dx, n);
    ensure(dx2, n);
    for (int i = 0; i + 1 < n; ++i)
        dx[i] = x[i + 1] - x[i];
    c[0] = 0.0f;
    for (int i = 1; i + 1 < n; ++i) {
        dx2[i] = x[i + 1] - x[i - 1];
        const SweepTerm t = sweep_term(dx[i - 1], dx2[i], c[i - 1]);
        s[i] = t.s;
        p[i] = t.p;
        c[i] = t.c;
    }
}

void spline_core(OutUnit& log, std::span<const float> xa, std::span<const float> ya, int n, float yp1,
                 float ypn, std::span<float> y2a, float* u) {
    if (n < 2) {
        if (n == 1)
            y2a[0] = 0.0f;
        return;
    }
    if (has_equal_neighbours(xa.data(), n))
        stop(log, {{BAD_KNOTS}});
    if (yp1 > SPLINE_NATURAL) {
        y2a[0] = 0.0f;
        u[0] = 0.0f;
    } else {
        const float dx = xa[1] - xa[0];
        y2a[0] = -0.5f;
        u[0] = (3.0f / dx) * ((ya[1] - ya[0]) / dx - yp1);
    }
    for (int i = 1; i + 1 < n; ++i) {
        const SweepTerm t = sweep_term(xa[i] - xa[i - 1], xa[i + 1] - xa[i - 1], y2a[i - 1]);
        y2a[i] = t.c;
        const float rhs = sweep_rhs((ya[i + 1] - ya[i]) / (xa[i + 1] - xa[i]),
                                    (ya[i] - ya[i - 1]) / (xa[i] - xa[i - 1]), xa[i + 1] - xa[i - 1]);
        u[i] = (rhs - t.s * u[i - 1]) / t.p;
    }
    float qe = 0.0f;
    float ue = 0.0f;
    if (!(ypn > SPLINE_NATURAL)) {
        const float dx = xa[n - 1] - xa[n - 2];
        qe = 0.5f;
        ue = (3.0f / dx) * (ypn - (ya[n - 1] - ya[n - 2]) / dx);
    }
    y2a[n - 1] = last_y2(ue, qe, u[n - 2], y2a[n - 2]);
    for (int k = n - 2; k >= 0; --k)
        y2a[k] = y2a[k] * y2a[k + 1] + u[k];
}

// Rows handed to one part at a time in row_splines and increasing_copy: a multiple of a cache line
// of floats, so that two parts do not write into one line.
constexpr int ROW_CHUNK = 64;

// Runs part(lo, hi) over the 0-based rows lo..hi of m rows in chunks, on the run's threads. Rows are
// independent, so the split changes no value.
template <typename Part> void over_rows(int m, Part part) {
    const int chunks = (m + ROW_CHUNK - 1) / ROW_CHUNK;
    parallel_ranges(0, chunks - 1,
                    [&](int c0, int c1) { part(c0 * ROW_CHUNK, std::min(m, (c1 + 1) * ROW_CHUNK) - 1); });
}

// Natural splines of all rows ya(i, 1..n), i = 1..m, solved together along the second axis: every
// row sees the operations of spline in the same order, so the results are the same to the bit. The
// rows are independent: parts of them on the run's threads.
void row_splines(const SplineTerms& sc, const Array2<float>& ya, int m, int n, Array2<float>& y2a) {
    auto col = [&](int j) { return &ya(1, j + 1); };
    auto out = [&](int j) { return &y2a(1, j + 1); };
    over_rows(m, [&](int lo, int hi) {
        float* u0 = out(0);
        for (int i = lo; i <= hi; ++i)
            u0[i] = 0.0f;
        for (int j = 1; j + 1 < n; ++j) {
            const float* ym = col(j - 1);
            const float* y0 = col(j);
            const float* yp = col(j + 1);
            const float* ub = out(j - 1);
            float* u = out(j);
            const float dxa = sc.dx[j], dxb = sc.dx[j - 1], dx2 = sc.dx2[j], s = sc.s[j], p = sc.p[j];
            for (int i = lo; i <= hi; ++i) {
                u[i] = (sweep_rhs((yp[i] - y0[i]) / dxa, (y0[i] - ym[i]) / dxb, dx2) - s * ub[i]) / p;
            }
        }
        {
            const float* ub = out(n - 2);
            float* y2 = out(n - 1);
            for (int i = lo; i <= hi; ++i)
                y2[i] = last_y2(0.0f, 0.0f, ub[i], sc.c[n - 2]);
        }
        for (int j = n - 2; j >= 0; --j) {
            const float* above = out(j + 1);
            float* y2 = out(j);
            const float c = sc.c[j];
            for (int i = lo; i <= hi; ++i)
                y2[i] = c * above[i] + y2[i];
        }
    });
}

// The first-axis terms and the points of the block solve, shared by every part of a call. order: the
// points in the order of their blocks (by second-axis interval). rdx, rdx2: the reciprocals of dx, dx2
// when pow2, every one of them a power of two.
struct BicGrids {
    const float *xt, *s, *p, *c, *dx, *dx2, *rdx, *rdx2;
    const BicPoint* pts;
    const int* order;
    int ni, npts;
    bool pow2;
};

// x / d, as x * r when d is a power of two and r its reciprocal: both give the exact quotient rounded
// once, so the same value to the bit (also for zero, infinite, subnormal and flushed values).
template <bool Pow2> inline float quotient(float x, float d, float r) {
    if constexpr (Pow2) {
        return x * r;
    } else {
        return x / d;
    }
}

// One block of Width output points of intbic, from position first of the block order on (a short last
// block repeats its last point in the spare lanes): the row values at each point's second coordinate,
// and the natural spline along the first axis of every lane swept side by side in one pass over the
// knots, then evaluated at the point. The points of a block mostly share their second-axis interval,
// so the row values of knot i are those of a few columns of the field, one column at a time. Every
// lane sees the operations of the one-point algorithm in the same order, so each value is the same
// to the bit.
template <int Width, bool Pow2>
[[gnu::always_inline]] inline void solve_lanes(const BicGrids& g, const Array2<float>& w1,
                                               const Array2<float>& w2, BicLanes& ln, int first, float* v) {
    const int ni = g.ni;
    const BicPoint* pt[Width];
    int ky[Width];
    float wa[Width], wb[Width], wa3[Width], wb3[Width], whh[Width];
    int kmin = ni;
    for (int l = 0; l < Width; ++l) {
        pt[l] = &g.pts[g.order[std::min(first + l, g.npts - 1)]];
        kmin = std::min(kmin, pt[l]->kx);
        ky[l] = pt[l]->ky;
        wa[l] = pt[l]->wy.a;
        wb[l] = pt[l]->wy.b;
        wa3[l] = pt[l]->wy.a3;
        wb3[l] = pt[l]->wy.b3;
        whh[l] = pt[l]->wy.hh;
    }
    // The second-axis intervals of the block, in the order of the lanes.
    int cols[Width];
    int ncols = 0;
    for (int l = 0; l < Width; ++l) {
        if (ncols == 0 || cols[ncols - 1] != ky[l])
            cols[ncols++] = ky[l];
    }
    float* row = ln.row.data();
    float* u = ln.u.data();
    // The sweep runs along the knots one after the other in each lane: the values it carries from one
    // knot to the next are kept in arrays of their own, not read back from the rows just stored.
    float slope_below[Width] = {}, u_below[Width] = {};
    // Knot i: its row values, the slope of the interval below it, and the sweep at knot i - 1 (the
    // second-difference term, then the sweep value); u ends with the sweep values of knots 0..ni-2.
    for (int i = 0; i < ni; ++i) {
        float* r = row + i * Width;
        for (int c = 0; c < ncols; ++c) {
            const int k = cols[c];
            const float vlo = w2(i + 1, k + 1), vhi = w2(i + 1, k + 2);
            const float dlo = w1(i + 1, k + 1), dhi = w1(i + 1, k + 2);
            for (int l = 0; l < Width; ++l) {
                const CubicWeights w{wa[l], wb[l], wa3[l], wb3[l], whh[l]};
                const float value = cubic_value(w, vlo, vhi, dlo, dhi);
                if (c == 0 || ky[l] == k)
                    r[l] = value;
            }
        }
        if (i == 0) {
            for (int l = 0; l < Width; ++l) {
                u[l] = 0.0f;
                u_below[l] = 0.0f;
            }
            continue;
        }
        const float* rb = r - Width;
        const float dx = g.dx[i - 1], rdx = Pow2 ? g.rdx[i - 1] : 0.0f;
        float slope[Width];
        for (int l = 0; l < Width; ++l)
            slope[l] = quotient<Pow2>(r[l] - rb[l], dx, rdx);
        if (i >= 2) {
            const int m = i - 1;
            const float dx2 = g.dx2[m], rdx2 = Pow2 ? g.rdx2[m] : 0.0f, sm = g.s[m], pm = g.p[m];
            float* um = u + m * Width;
            for (int l = 0; l < Width; ++l) {
                const float rhs = quotient<Pow2>(6.0f * (slope[l] - slope_below[l]), dx2, rdx2);
                u_below[l] = (rhs - sm * u_below[l]) / pm;
                um[l] = u_below[l];
            }
        }
        for (int l = 0; l < Width; ++l)
            slope_below[l] = slope[l];
    }
    // u now holds, after the back substitution down to the lowest bracket in use, the second
    // derivatives.
    float above[Width];
    {
        float* y2 = u + (ni - 1) * Width;
        for (int l = 0; l < Width; ++l) {
            above[l] = last_y2(0.0f, 0.0f, u_below[l], g.c[ni - 2]);
            y2[l] = above[l];
        }
    }
    for (int k = ni - 2; k >= kmin; --k) {
        const float c = g.c[k];
        float* y2 = u + k * Width;
        for (int l = 0; l < Width; ++l) {
            above[l] = c * above[l] + y2[l];
            y2[l] = above[l];
        }
    }
    for (int l = 0; l < Width; ++l) {
        const int k = pt[l]->kx;
        v[l] = cubic_value(pt[l]->wx, row[k * Width + l], row[(k + 1) * Width + l], u[k * Width + l],
                           u[(k + 1) * Width + l]);
    }
}

template <int Width>
[[gnu::always_inline]] inline void solve_width(const BicGrids& g, const Array2<float>& w1,
                                               const Array2<float>& w2, BicLanes& ln, int first, float* v) {
    if (g.pow2) {
        solve_lanes<Width, true>(g, w1, w2, ln, first, v);
    } else {
        solve_lanes<Width, false>(g, w1, w2, ln, first, v);
    }
}

// The same operations compiled for the vector units the machine has; every lane's result is one IEEE
// single-precision operation after another (no fused multiply-add), whatever the width. A build whose
// loader must not run the clones' resolvers (ThreadSanitizer's) has the baseline form alone.
#if defined(VELKAR_PLAIN_KERNELS)
#define VELKAR_KERNEL_CLONES
#else
#define VELKAR_KERNEL_CLONES [[gnu::target_clones("avx512f", "avx2", "default")]]
#endif
VELKAR_KERNEL_CLONES void solve_block(const BicGrids& g, const Array2<float>& w1, const Array2<float>& w2,
                                      BicLanes& ln, int first, float* v) {
    solve_width<LANES>(g, w1, w2, ln, first, v);
}

VELKAR_KERNEL_CLONES void solve_few(const BicGrids& g, const Array2<float>& w1, const Array2<float>& w2,
                                    BicLanes& ln, int first, float* v) {
    solve_width<FEW_LANES>(g, w1, w2, ln, first, v);
}

// Whether every d[lo..hi-1] is a power of two whose reciprocal is a normal number (r[k] then holds
// it), as the regular forcing grids have: a quarter degree, half a degree.
bool powers_of_two(const float* d, int lo, int hi, std::vector<float>& r) {
    ensure(r, static_cast<std::size_t>(std::max(hi, 1)));
    for (int k = lo; k < hi; ++k) {
        int e = 0;
        if (!std::isnormal(d[k]) || std::abs(std::frexp(d[k], &e)) != 0.5f)
            return false;
        r[k] = 1.0f / d[k];
        if (!std::isnormal(r[k]) || r[k] * d[k] != 1.0f)
            return false;
    }
    return true;
}

// Where every output point falls on both axes, and the order of the blocks: by second-axis interval,
// so that the points of a block mostly read the same columns of the field.
void place_points(BicPlan& plan, const TargetPoints& dst) {
    const int ni = plan.ni, nj = plan.nj;
    const std::size_t npts = static_cast<std::size_t>(dst.mx) * static_cast<std::size_t>(dst.my);
    plan.points.resize(npts);
    const float* xt = plan.xt.data();
    const float* yt = plan.yt.data();
    std::size_t k = 0;
    for (int j = 1; j <= dst.my; ++j) {
        for (int i = 1; i <= dst.mx; ++i, ++k) {
            const float x = dst.x(i, j), y = dst.y(i, j);
            BicPoint& pt = plan.points[k];
            pt.kx = bracket(xt, ni, x);
            pt.wx = cubic_weights(xt[pt.kx], xt[pt.kx + 1], xt[pt.kx + 1] - xt[pt.kx], x);
            pt.ky = bracket(yt, nj, y);
            pt.wy = cubic_weights(yt[pt.ky], yt[pt.ky + 1], yt[pt.ky + 1] - yt[pt.ky], y);
        }
    }
    plan.order.resize(npts);
    std::iota(plan.order.begin(), plan.order.end(), 0);
    std::stable_sort(plan.order.begin(), plan.order.end(),
                     [&](int a, int b) { return plan.points[a].ky < plan.points[b].ky; });
}

// The lanes of the calling thread: each thread of the run keeps its own, sized to the longest first axis
// seen, so that the parts on it allocate nothing once that axis has been seen.
BicLanes& thread_lanes(int ni) {
    thread_local BicLanes lanes;
    for (std::vector<float>* v : {&lanes.row, &lanes.u}) {
        if (v->size() < static_cast<std::size_t>(ni) * LANES)
            v->resize(static_cast<std::size_t>(ni) * LANES);
    }
    return lanes;
}

// The output points in blocks, the blocks in parts on the run's threads, each part with the lanes of its
// thread. Each value depends only on its point, never on the part or the order, and nothing in the
// blocks can stop the run.
void evaluate_points(const BicPlan& plan, const Array2<float>& w1, const Array2<float>& w2,
                     Array2<float>& vo) {
    const int ni = plan.ni, mx = plan.mx;
    const int npts = plan.mx * plan.my;
    if (npts <= 0)
        return;
    const int lanes = npts <= FEW_LANES ? FEW_LANES : LANES;
    const int nblocks = (npts + lanes - 1) / lanes;
    const SplineTerms& t = plan.x_terms;
    const BicGrids g{
        plan.xt.data(),  t.s.data(),       t.p.data(),         t.c.data(),        t.dx.data(), t.dx2.data(),
        plan.rdx.data(), plan.rdx2.data(), plan.points.data(), plan.order.data(), ni,          npts,
        plan.pow2};
    parallel_ranges(0, nblocks - 1, [&](int b0, int b1) {
        BicLanes& ln = thread_lanes(ni);
        std::array<float, LANES> v{};
        for (int b = b0; b <= b1; ++b) {
            const int first = b * lanes;
            if (lanes == LANES) {
                solve_block(g, w1, w2, ln, first, v.data());
            } else {
                solve_few(g, w1, w2, ln, first, v.data());
            }
            for (int l = 0; l < lanes && first + l < npts; ++l) {
                const int k = plan.order[static_cast<std::size_t>(first + l)];
                vo(k % mx + 1, k / mx + 1) = v[l];
            }
        }
    });
}

void shape_work(Array2<float>& w, int ni, int nj) {
    if (w.lower(1) != 1 || w.lower(2) != 1 || w.extent(1) < ni || w.extent(2) < nj)
        w.reshape({ni, nj});
}

// The field in increasing axis order in w2.
void increasing_copy(const BicPlan& plan, const Array2<float>& vi, Array2<float>& w2) {
    const int ni = plan.ni, nj = plan.nj;
    const bool rev_x = plan.rev_x, rev_y = plan.rev_y;
    over_rows(ni, [&](int lo, int hi) {
        for (int j = 1; j <= nj; ++j) {
            const int js = rev_y ? nj + 1 - j : j;
            for (int i = lo + 1; i <= hi + 1; ++i)
                w2(i, j) = vi(rev_x ? ni + 1 - i : i, js);
        }
    });
}

// The axis tables of src in increasing order.
void increasing_tables(BicPlan& plan, const SourceGrid& src) {
    const int ni = src.ni, nj = src.nj;
    plan.ni = ni;
    plan.nj = nj;
    ensure(plan.xt, ni);
    ensure(plan.yt, nj);
    plan.rev_x = src.x(1) > src.x(ni);
    plan.rev_y = src.y(1) > src.y(nj);
    for (int i = 1; i <= ni; ++i)
        plan.xt[i - 1] = src.x(plan.rev_x ? ni + 1 - i : i);
    for (int j = 1; j <= nj; ++j)
        plan.yt[j - 1] = src.y(plan.rev_y ? nj + 1 - j : j);
}

} // namespace

void spline(OutUnit& log, std::span<const float> xa, std::span<const float> ya, int n, float yp1, float ypn,
            std::span<float> y2a) {
    if (n <= STACK_KNOTS) {
        std::array<float, STACK_KNOTS> u;
        spline_core(log, xa, ya, n, yp1, ypn, y2a, u.data());
    } else {
        std::vector<float> u(static_cast<std::size_t>(n));
        spline_core(log, xa, ya, n, yp1, ypn, y2a, u.data());
    }
}

void spline(State& st, std::span<const float> xa, std::span<const float> ya, int n, float yp1, float ypn,
            std::span<float> y2a) {
    spline(st.out, xa, ya, n, yp1, ypn, y2a);
}

void splint(OutUnit& log, std::span<const float> xa, std::span<const float> ya, std::span<const float> y2a,
            int n, float xv, float& yv) {
    const int klo = bracket(xa.data(), n, xv);
    const int khi = std::min(klo + 1, n - 1);
    const float h = xa[khi] - xa[klo];
    if (h == 0.0f)
        stop(log, {{BAD_KNOTS}});
    yv = cubic_value(cubic_weights(xa[klo], xa[khi], h, xv), ya[klo], ya[khi], y2a[klo], y2a[khi]);
}

void splint(State& st, std::span<const float> xa, std::span<const float> ya, std::span<const float> y2a,
            int n, float xv, float& yv) {
    splint(st.out, xa, ya, y2a, n, xv, yv);
}

LinearWeights linear_weights(std::span<const float> xa, int n, float xv) {
    if (xv < xa[0])
        return {0, true, 0.0f, 0.0f};
    if (xv > xa[n - 1])
        return {n - 1, true, 0.0f, 0.0f};
    const int klo = bracket(xa.data(), n, xv);
    if (klo + 1 >= n)
        return {klo, true, 0.0f, 0.0f};
    const float d = xa[klo + 1] - xa[klo];
    if (d == 0.0f)
        return {klo, true, 0.0f, 0.0f};
    return {klo, false, (xa[klo + 1] - xv) / d, (xv - xa[klo]) / d};
}

void intlin(std::span<const float> xa, std::span<const float> ya, int n, float xv, float& yv) {
    yv = linear_value(linear_weights(xa, n, xv), ya);
}

void splie2(OutUnit& log, BicScratch& scratch, const Array1<float>& /*x1a*/, const Array1<float>& x2a,
            const Array2<float>& ya, int m, int n, Array2<float>& y2a) {
    if (has_equal_neighbours(&x2a(1), n))
        stop(log, {{BAD_KNOTS}});
    shape_work(y2a, m, n);
    natural_terms(&x2a(1), n, scratch.terms);
    row_splines(scratch.terms, ya, m, n, y2a);
}

void splie2(State& st, const Array1<float>& x1a, const Array1<float>& x2a, const Array2<float>& ya, int m,
            int n, Array2<float>& y2a) {
    splie2(st.out, st.saved.get<BicScratch>(), x1a, x2a, ya, m, n, y2a);
}

void SPLIN2(OutUnit& log, BicScratch& scratch, const Array1<float>& x1a, const Array1<float>& x2a,
            const Array2<float>& ya, const Array2<float>& y2a, int m, int n, float x1, float x2, float& y) {
    const float* xt = &x2a(1);
    const int k = bracket(xt, n, x2);
    const float h = xt[k + 1] - xt[k];
    if (h == 0.0f)
        stop(log, {{BAD_KNOTS_2D}});
    const CubicWeights w = cubic_weights(xt[k], xt[k + 1], h, x2);
    ensure(scratch.row, m);
    ensure(scratch.t, m);
    for (int i = 1; i <= m; ++i)
        scratch.row[i - 1] = cubic_value(w, ya(i, k + 1), ya(i, k + 2), y2a(i, k + 1), y2a(i, k + 2));
    const std::span<const float> x1s(&x1a(1), static_cast<std::size_t>(m));
    spline(log, x1s, scratch.row, m, NATURAL_END, NATURAL_END, scratch.t);
    splint(log, x1s, scratch.row, scratch.t, m, x1, y);
}

void SPLIN2(State& st, const Array1<float>& x1a, const Array1<float>& x2a, const Array2<float>& ya,
            const Array2<float>& y2a, int m, int n, float x1, float x2, float& y) {
    SPLIN2(st.out, st.saved.get<BicScratch>(), x1a, x2a, ya, y2a, m, n, x1, x2, y);
}

void bic_plan(OutUnit& log, const SourceGrid& src, const TargetPoints& dst, BicPlan& plan) {
    if (src.ni < MIN_AXIS || src.nj < MIN_AXIS) {
        stop(log, {{"intbic - fatal error: too few points on an axis:", src.ni, src.nj},
                   {"--- STOP in intbic ---"}});
    }
    increasing_tables(plan, src);
    if (has_equal_neighbours(plan.yt.data(), src.nj))
        stop(log, {{BAD_KNOTS_2D}});
    if (has_equal_neighbours(plan.xt.data(), src.ni))
        stop(log, {{BAD_KNOTS}});
    plan.mx = dst.mx;
    plan.my = dst.my;
    natural_terms(plan.yt.data(), src.nj, plan.y_terms);
    natural_terms(plan.xt.data(), src.ni, plan.x_terms);
    place_points(plan, dst);
    plan.pow2 = powers_of_two(plan.x_terms.dx.data(), 0, src.ni - 1, plan.rdx) &&
                powers_of_two(plan.x_terms.dx2.data(), 1, src.ni - 1, plan.rdx2);
}

void bic_apply(const BicPlan& plan, const Array2<float>& vi, Array2<float>& w1, Array2<float>& w2,
               Array2<float>& vo) {
    shape_work(w1, plan.ni, plan.nj);
    shape_work(w2, plan.ni, plan.nj);
    increasing_copy(plan, vi, w2);
    row_splines(plan.y_terms, w2, plan.ni, plan.nj, w1);
    evaluate_points(plan, w1, w2, vo);
}

void intbic(OutUnit& log, BicScratch& scratch, Array2<float>& w1, Array2<float>& w2, int ni, int nj,
            const Array1<float>& xi, const Array1<float>& yi, const Array2<float>& vi, int mxo, int myo,
            const Array2<float>& xo, const Array2<float>& yo, Array2<float>& vo) {
    bic_plan(log, source_grid(ni, nj, xi, yi, false), target_points(mxo, myo, xo, yo), scratch.plan);
    bic_apply(scratch.plan, vi, w1, w2, vo);
}

void intbic(State& st, Array2<float>& w1, Array2<float>& w2, int ni, int nj, const Array1<float>& xi,
            const Array1<float>& yi, const Array2<float>& vi, int mxo, int myo, const Array2<float>& xo,
            const Array2<float>& yo, Array2<float>& vo) {
    intbic(st.out, st.saved.get<BicScratch>(), w1, w2, ni, nj, xi, yi, vi, mxo, myo, xo, yo, vo);
}

} // namespace velkar
