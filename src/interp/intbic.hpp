#pragma once
// Natural cubic splines and straight lines: bicubic spline interpolation from a regular grid to
// arbitrary points (intbic), 1-D spline build and evaluation (spline, splint), 1-D linear
// interpolation (intlin), and the stand-alone 2-D spline pieces (splie2, SPLIN2).
// 1-D arrays are used from their first element as knot 1; knots increase.

#include <span>
#include <vector>

#include "blocks/state.hpp"
#include "fortio/fortio.hpp"
#include "interp/interp_grids.hpp"

namespace velkar {

// A slope beyond this value asks spline for a natural end (second derivative 0).
constexpr float SPLINE_NATURAL = 9.9e29f;

// Where one output point of intbic falls: the lower knot of its interval on each axis (0-based) and
// the weights of the cubic evaluation in that interval.
struct BicWeights {
    float a, b, a3, b3, hh; // a, b, a^3 - a, b^3 - b, interval width squared
};
struct BicPoint {
    int kx, ky;
    BicWeights wx, wy;
};

// Per-block work of the points of intbic: rows of values and sweep values, one set per thread.
struct BicLanes {
    std::vector<float> row, u;
};

// The terms of a natural spline that depend on its knots x[0..n-1] alone: sigma, pivot and y2 factor
// of the tridiagonal sweep, x(i+1) - x(i) and x(i+1) - x(i-1).
struct SplineTerms {
    std::vector<float> s, p, c, dx, dx2;
};

// What intbic works out from the grids alone, for one source grid and one target point set: the axis
// tables in increasing order (and whether each axis was reversed), the spline terms of both axes, where
// each output point falls and the order in which the points are solved (by second-axis interval, so
// that the points of a block mostly read the same columns of the field). Carried from field to field
// while the grids stay; executing it on a field gives intbic's result to the bit.
struct BicPlan {
    int ni = 0, nj = 0, mx = 0, my = 0;
    bool rev_x = false, rev_y = false;
    std::vector<float> xt, yt;    // axis tables, increasing
    SplineTerms x_terms, y_terms; // over xt and yt
    std::vector<BicPoint> points; // per output point, i fastest
    std::vector<int> order;       // the points in the order of the blocks
    std::vector<float> rdx, rdx2; // 1 / dx, 1 / dx2 of the first axis when all are powers of two (pow2)
    bool pow2 = false;
};

// Scratch of the spline routines, sized to the axes in use and kept only so that a call allocates
// nothing once the longest axis has been seen: a call may overwrite all of it, and nothing the caller
// sees depends on what it held. The rows of the field and the blocks of output points go in parts on
// the run's threads (parallel_ranges, so no thread is started by a call).
struct BicScratch {
    SplineTerms terms;            // of the second axis of splie2
    std::vector<float> row, t, u; // rows of values and slope terms of the stand-alone 2-D piece
    BicPlan plan;                 // the plan of the stand-alone intbic, worked out at every call
};

// Each routine that can stop prints its lines on log; the form taking State first uses the run's log
// and the family's scratch in st.

// Bicubic natural spline of vi (ni x nj, axes xi, yi increasing or decreasing) at the mx x my points
// (xo, yo) into vo; outside the axes the end cubics are extrapolated. w1, w2 are the caller's work
// fields (at least ni x nj; given that shape here when smaller): w2 receives the field in increasing
// axis order, w1 its second derivatives along the second axis. At least 3 points per axis, no two
// neighbours equal: fewer points or two equal neighbours stop the run.
void intbic(OutUnit& log, BicScratch& scratch, Array2<float>& w1, Array2<float>& w2, int ni, int nj,
            const Array1<float>& xi, const Array1<float>& yi, const Array2<float>& vi, int mx, int my,
            const Array2<float>& xo, const Array2<float>& yo, Array2<float>& vo);
void intbic(State& st, Array2<float>& w1, Array2<float>& w2, int ni, int nj, const Array1<float>& xi,
            const Array1<float>& yi, const Array2<float>& vi, int mx, int my, const Array2<float>& xo,
            const Array2<float>& yo, Array2<float>& vo);

// intbic's checks of the grids (too few points, two equal neighbours: its stops, in its order, on log)
// and then its plan from src to dst into plan. src.SPH is not used: the points are taken as given.
void bic_plan(OutUnit& log, const SourceGrid& src, const TargetPoints& dst, BicPlan& plan);

// The plan executed on a field vi of its source grid, into the plan's mx x my points of vo: intbic's
// result to the bit. w1, w2 as for intbic.
void bic_apply(const BicPlan& plan, const Array2<float>& vi, Array2<float>& w1, Array2<float>& w2,
               Array2<float>& vo);

// Second derivatives y2a of the cubic spline through (xa(k), ya(k)), k = 1..n; end slopes yp1, ypn, a
// value above SPLINE_NATURAL giving a natural end. Two equal knots stop the run ("Bad XA input.").
void spline(OutUnit& log, std::span<const float> xa, std::span<const float> ya, int n, float yp1, float ypn,
            std::span<float> y2a);
void spline(State& st, std::span<const float> xa, std::span<const float> ya, int n, float yp1, float ypn,
            std::span<float> y2a);

// Value yv at xv of the spline built by spline; beyond the knots the end cubic is extrapolated.
void splint(OutUnit& log, std::span<const float> xa, std::span<const float> ya, std::span<const float> y2a,
            int n, float xv, float& yv);
void splint(State& st, std::span<const float> xa, std::span<const float> ya, std::span<const float> y2a,
            int n, float xv, float& yv);

// Value yv at xv of the broken line through (xa(k), ya(k)), held at the end values outside the knots;
// on two equal knots the value of the first of them.
void intlin(std::span<const float> xa, std::span<const float> ya, int n, float xv, float& yv);

// What intlin works out from the knots and xv alone, for values over the same knots: the value held
// (ya(k)) or the interval k, k + 1 and its weights. linear_value gives intlin's yv to the bit, so that
// several profiles over one set of knots take one search.
struct LinearWeights {
    int k;
    bool held;
    float wlo, whi;
};
LinearWeights linear_weights(std::span<const float> xa, int n, float xv);
inline float linear_value(const LinearWeights& w, std::span<const float> ya) {
    const auto k = static_cast<std::size_t>(w.k);
    return w.held ? ya[k] : w.wlo * ya[k] + w.whi * ya[k + 1];
}

// Second derivatives y2a(i, 1..n) of the natural spline of every row ya(i, 1..n), i = 1..m, against
// the second axis x2a (y2a given the shape m x n when smaller). x1a is not used.
void splie2(OutUnit& log, BicScratch& scratch, const Array1<float>& x1a, const Array1<float>& x2a,
            const Array2<float>& ya, int m, int n, Array2<float>& y2a);
void splie2(State& st, const Array1<float>& x1a, const Array1<float>& x2a, const Array2<float>& ya, int m,
            int n, Array2<float>& y2a);

// Value y at (x1, x2) of the bicubic natural spline of ya (m x n, axes x1a, x2a) with the row second
// derivatives y2a of splie2.
void SPLIN2(OutUnit& log, BicScratch& scratch, const Array1<float>& x1a, const Array1<float>& x2a,
            const Array2<float>& ya, const Array2<float>& y2a, int m, int n, float x1, float x2, float& y);
void SPLIN2(State& st, const Array1<float>& x1a, const Array1<float>& x2a, const Array2<float>& ya,
            const Array2<float>& y2a, int m, int n, float x1, float x2, float& y);

} // namespace velkar
