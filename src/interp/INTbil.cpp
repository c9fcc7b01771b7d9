#include "interp/INTbil.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/constants.hpp"
#include "core/lon_difference.hpp"
#include "core/parallel.hpp"
#include "fortio/stop.hpp"
#include "interp/INTERp.hpp"
#include "interp/interp_limits.hpp"

namespace velkar {

namespace {

constexpr float EPS = 0.0001f;         // degrees: seam matching and pole bounds
constexpr float DATELINE_DEG = 170.0f; // samples of points this close to the date line keep their longitude
constexpr float BLEND_CENTRE = 0.6f;   // sample = 0.6 point + 0.4 diagonal neighbour
constexpr float BLEND_NEIGHBOUR = 0.4f;
constexpr int NSAMPLE = 5;

// Diagonal offsets of samples 2 to 5.
constexpr int DI[4] = {-1, +1, -1, +1};
constexpr int DJ[4] = {+1, -1, -1, +1};

constexpr const char* STOP_LINE = "--- STOP in INTbil ---"; // last line of most of INTbil's stops

void check_sizes(OutUnit& log, int ni, int nj) {
    if (ni > LocDim || nj > LocDim)
        stop(log, {{"INTbil - fatal error: dimension", LocDim}, {"Please change LocDim   -   STOP"}});
    if (ni < MIN_AXIS || nj < MIN_AXIS)
        stop(log, {{"INTbil - fatal error: too few points on an axis:", ni, nj}, {STOP_LINE}});
}

// 5 when the input spacing at the middle of the input grid is smaller than the output spacing
// between two diagonal neighbours at the middle of the output grid, else 1.
int sample_count(const SourceGrid& src, const TargetPoints& dst) {
    const int ni = src.ni, nj = src.nj, mx = dst.mx, my = dst.my;
    const bool SPH = src.SPH;
    // The interval just below the middle; a 3-point axis has none below index 1, so it takes (1, 2).
    const int ih = std::max(2, ni / 2);
    const int jh = std::max(2, nj / 2);
    const float dxi = (src.x(ih) - src.x(ih - 1)) * M_PER_DEG * std::cos(src.y(nj / 2) * DEGRAD);
    const float dyi = (src.y(jh) - src.y(jh - 1)) * M_PER_DEG;

    const int i2 = mx == 2 ? 2 : std::max(1, mx / 2);
    const int j2 = my == 2 ? 2 : std::max(1, my / 2);
    const int i1 = std::max(1, mx / 2 - 1);
    const int j1 = std::max(1, my / 2 - 1);
    const LonLat a = folded(SPH, dst.x(i2, j2), dst.y(i2, j2));
    const LonLat b = folded(SPH, dst.x(i1, j1), dst.y(i1, j1));
    // Across the date line the two points fold to opposite signs (179.6 and -180.0): their spacing is
    // the short way round.
    const float dxo =
        mx >= 2 ? std::cos(a.lat * DEGRAD) * M_PER_DEG * lon_difference(a.lon, b.lon) : NO_SPACING_M;
    const float dyo = my >= 2 ? (a.lat - b.lat) * M_PER_DEG : NO_SPACING_M;
    return std::sqrt(dxi * dxi + dyi * dyi) < std::sqrt(dxo * dxo + dyo * dyo) ? NSAMPLE : 1;
}

struct AxisOrder {
    bool rev_x, rev_y;
};

void lons_west_of_180(Array1<float>& xi, int ni) {
    for (int i = 1; i <= ni; ++i)
        xi(i) = lon_west_of_180(xi(i));
}

// Axis tables X(1..ni), Y(1..nj) increasing. The order of the longitudes is judged on them reduced
// west of 180 (as INTbil leaves the caller's axis): an increasing axis keeps the longitudes as given, a
// reversed one takes the reduced ones.
AxisOrder axis_tables(BilScratch& tables, const SourceGrid& src) {
    const int ni = src.ni, nj = src.nj;
    auto& X = tables.X;
    auto& Y = tables.Y;
    X.resize(ni + 2);
    Y.resize(nj + 2);
    const bool rev_x = lon_west_of_180(src.x(1)) > lon_west_of_180(src.x(ni));
    const bool rev_y = src.y(1) > src.y(nj);
    for (int i = 1; i <= ni; ++i)
        X[i] = rev_x ? lon_west_of_180(src.x(ni + 1 - i)) : src.x(i);
    for (int j = 1; j <= nj; ++j)
        Y[j] = src.y(rev_y ? nj + 1 - j : j);
    return {rev_x, rev_y};
}

// The axis tables and the field in tmp(1..ni, 1..nj) in their order.
void fill_tables(BilScratch& tables, const SourceGrid& src, const Array2<float>& vi, Array2<float>& tmp) {
    const int ni = src.ni, nj = src.nj;
    const AxisOrder o = axis_tables(tables, src);
    for (int j = 1; j <= nj; ++j) {
        const int js = o.rev_y ? nj + 1 - j : j;
        for (int i = 1; i <= ni; ++i)
            tmp(i, j) = vi(o.rev_x ? ni + 1 - i : i, js);
    }
}

void check_longitude_range(OutUnit& log, const std::vector<float>& X, bool SPH, int ni) {
    if (SPH && (X[1] < -180.0f || X[ni] > 180.0f)) {
        stop(log, {StopLine::cause({"Longitudes of data fields are not between"}),
                   StopLine::cause({"-180 and +180 deg. (as required by INTbil)"}),
                   StopLine::cause({"but rather between : "}),
                   StopLine::cause({X[1], X[ni]}),
                   {STOP_LINE}});
    }
}

// True when the longitude axis closes the circle: its linear extension one step beyond the last
// column reaches the first column plus 360 degrees, within half a step.
bool spans_circle(const std::vector<float>& X, int ni) {
    const float step = X[ni] - X[ni - 1];
    return X[1] + 360.0f - X[ni + 1] <= 0.5f * step;
}

// Ghost columns 0 and ni + 1: periodic on a spherical or circle-spanning axis, the grid's own edge
// columns on a regional grid without the spherical switch (values from the far side of a regional
// domain have no business next to its edge).
struct GhostSources {
    int a, b; // the columns copied into ghost columns 0 and ni + 1
};

GhostSources ghost_sources(std::vector<float>& X, bool SPH, int ni) {
    int a = ni;
    int b = 1;
    if (SPH) {
        int fa = 0;
        int fb = 0;
        for (int i = 1; i <= ni; ++i) {
            if (std::fabs(X[i] - (X[0] + 360.0f)) < EPS)
                fa = i;
            if (std::fabs(X[i] - (X[ni + 1] - 360.0f)) < EPS)
                fb = i;
        }
        if (fa != 0 && fb != 0) {
            a = fa;
            b = fb;
        }
        if (std::fabs(X[ni + 1] - 180.0f) < EPS)
            X[ni + 1] = 180.0f + EPS;
    } else if (!spans_circle(X, ni)) {
        a = 1;
        b = ni;
    }
    return {a, b};
}

void fill_ghost_columns(std::vector<float>& X, bool SPH, int ni, int nj, Array2<float>& tmp) {
    const GhostSources g = ghost_sources(X, SPH, ni);
    for (int j = 1; j <= nj; ++j) {
        tmp(0, j) = tmp(g.a, j);
        tmp(ni + 1, j) = tmp(g.b, j);
    }
}

void extend_axes(BilScratch& tables, int ni, int nj) {
    auto& X = tables.X;
    auto& Y = tables.Y;
    X[0] = 2.0f * X[1] - X[2];
    X[ni + 1] = 2.0f * X[ni] - X[ni - 1];
    Y[0] = 2.0f * Y[1] - Y[2];
    Y[nj + 1] = 2.0f * Y[nj] - Y[nj - 1];
}

void bound_latitudes(std::vector<float>& Y, bool SPH, int nj) {
    if (SPH) {
        if (Y[0] < -90.0f)
            Y[0] = std::min(-90.0f, Y[1] - EPS);
        if (Y[nj + 1] > 90.0f)
            Y[nj + 1] = std::max(90.0f, Y[nj] + EPS);
    }
}

void fill_ghost_frame(BilScratch& tables, bool SPH, int ni, int nj, Array2<float>& tmp) {
    extend_axes(tables, ni, nj);
    fill_ghost_columns(tables.X, SPH, ni, nj, tmp);
    bound_latitudes(tables.Y, SPH, nj);
    for (int i = 0; i <= ni + 1; ++i) {
        tmp(i, 0) = tmp(i, 1);
        tmp(i, nj + 1) = tmp(i, nj);
    }
}

// Two equal neighbours on an axis would make an interval of zero width and a division by zero.
void check_distinct(OutUnit& log, const std::vector<float>& axis, int n, const char* what) {
    for (int k = 0; k <= n; ++k) {
        if (axis[k] == axis[k + 1])
            stop(log, {{what, axis[k]}, {STOP_LINE}});
    }
}

// Four floats in one vector register; a < b ? a : b on them is the vector minimum, exactly as on floats.
typedef float Float4 __attribute__((vector_size(16)));

// Widens lo .. hi to take v in, for floats or lane by lane.
template <typename F> inline void widen(F& lo, F& hi, F v) {
    lo = v < lo ? v : lo;
    hi = v > hi ? v : hi;
}

template <bool SPH>
PointsExtent points_extent(int mxo, int myo, const Array2<float>& xo, const Array2<float>& yo) {
    const LonLat first = folded(SPH, xo(1, 1), yo(1, 1));
    Float4 xlo = {first.lon, first.lon, first.lon, first.lon}, xhi = xlo;
    Float4 ylo = {first.lat, first.lat, first.lat, first.lat}, yhi = ylo;
    PointsExtent e{first.lon, first.lon, first.lat, first.lat};
    for (int j = 1; j <= myo; ++j) {
        const float* x = &xo(1, j);
        const float* y = &yo(1, j);
        int i = 0;
        for (; i + 4 <= mxo; i += 4) {
            Float4 a, b;
            std::memcpy(&a, x + i, sizeof a);
            std::memcpy(&b, y + i, sizeof b);
            if (SPH)
                fold_on_sphere(a, b);
            widen(xlo, xhi, a);
            widen(ylo, yhi, b);
        }
        for (; i < mxo; ++i) {
            const LonLat p = folded(SPH, x[i], y[i]);
            widen(e.xmin, e.xmax, p.lon);
            widen(e.ymin, e.ymax, p.lat);
        }
    }
    for (int l = 0; l < 4; ++l) {
        e.xmin = std::min(e.xmin, xlo[l]);
        e.xmax = std::max(e.xmax, xhi[l]);
        e.ymin = std::min(e.ymin, ylo[l]);
        e.ymax = std::max(e.ymax, yhi[l]);
    }
    return e;
}

} // namespace

PointsExtent points_extent(bool SPH, int mxo, int myo, const Array2<float>& xo, const Array2<float>& yo) {
    return SPH ? points_extent<true>(mxo, myo, xo, yo) : points_extent<false>(mxo, myo, xo, yo);
}

void check_output_domain(OutUnit& log, bool SPH, const DomainFrame& frame, const TargetPoints& dst,
                         std::string_view last) {
    const auto [x0, x1, y0, y1] = frame;
    const auto [xmin, xmax, ymin, ymax] = points_extent(SPH, dst.mx, dst.my, *dst.xo, *dst.yo);
    if (!(x0 > xmin || xmax > x1 || y0 > ymin || ymax > y1))
        return;
    // Without folding (LSCsph off) a grid given past 180 degrees (371 for 11 E) keeps its longitudes
    // there, where a forcing of -180..180 has none: the message says how to give it.
    if (!SPH && (xmax > 180.0f || xmin < -180.0f)) {
        stop(log,
             {StopLine::cause({"Output domain is not (fully) included in"}),
              StopLine::cause({"the input domain."}),
              {"Input  domain :"},
              {x0, x1, y0, y1},
              {"Output domain :"},
              {xmin, xmax, ymin, ymax},
              StopLine::cause({"The longitudes of the output grid lie past 180 degrees: give the centre"}),
              StopLine::cause({"of the grid within -180..180, or set LSCsph (VKRing.ctr, record 30) to T."}),
              {last}});
    }
    stop(log, {StopLine::cause({"Output domain is not (fully) included in"}),
               StopLine::cause({"the input domain."}),
               {"Input  domain :"},
               {x0, x1, y0, y1},
               {"Output domain :"},
               {xmin, xmax, ymin, ymax},
               {last}});
}

namespace {

// The framed input grid as the domain checks see it: ghost columns and rows included.
DomainFrame framed_extent(const BilScratch& tables, int ni, int nj) {
    return {tables.X[0], tables.X[ni + 1], tables.Y[0], tables.Y[nj + 1]};
}

} // namespace

void check_bil_domain(OutUnit& log, BilScratch& tables, const SourceGrid& src, const TargetPoints& dst,
                      std::string_view last) {
    const int ni = src.ni, nj = src.nj;
    if (ni < MIN_AXIS || nj < MIN_AXIS)
        return; // no frame to speak of: the method refuses such a grid itself
    axis_tables(tables, src);
    extend_axes(tables, ni, nj);
    ghost_sources(tables.X, src.SPH, ni);
    bound_latitudes(tables.Y, src.SPH, nj);
    check_output_domain(log, src.SPH, framed_extent(tables, ni, nj), dst, last);
}

namespace {

// Bilinear lookup on the framed tables, with the bracket (p, q) carried from the previous sample.
class FramedGrid {
public:
    FramedGrid(OutUnit& log, const BilScratch& tables, int ni, int nj, const Array2<float>& tmp)
        : log_(log), X_(tables.X), Y_(tables.Y), ni_(ni), nj_(nj), t_(tmp) {}

    float value(float x, float y) {
        bracket(x, y);
        const int p = p_, q = q_;
        const float wy1 = Y_[q + 1] - y;
        const float wy0 = y - Y_[q];
        return ((t_(p, q) * wy1 + t_(p, q + 1) * wy0) * (X_[p + 1] - x) +
                (t_(p + 1, q) * wy1 + t_(p + 1, q + 1) * wy0) * (x - X_[p])) /
               ((Y_[q + 1] - Y_[q]) * (X_[p + 1] - X_[p]));
    }

    // The bracket and weights value(x, y) would use, with the framed columns and rows turned into those
    // of the field given (col, row: framed index to field index).
    BilCorner corner(float x, float y, const std::vector<std::int32_t>& col,
                     const std::vector<std::int32_t>& row) {
        bracket(x, y);
        const int p = p_, q = q_;
        return {col[p],        col[p + 1],    row[q],
                row[q + 1],    Y_[q + 1] - y, y - Y_[q],
                X_[p + 1] - x, x - X_[p],     (Y_[q + 1] - Y_[q]) * (X_[p + 1] - X_[p])};
    }

private:
    // Moves k one index at a time until axis[k] <= x <= axis[k + 1]; false when that would take it
    // outside 0..n.
    static bool walk(const std::vector<float>& axis, int n, float x, int& k) {
        while (x < axis[k]) {
            if (k == 0)
                return false;
            --k;
        }
        while (x > axis[k + 1]) {
            if (k == n)
                return false;
            ++k;
        }
        return true;
    }

    void bracket(float x, float y) {
        if (!walk(X_, ni_, x, p_) || !walk(Y_, nj_, y, q_))
            fail();
    }

    [[noreturn]] void fail() {
        stop(log_, {StopLine::cause({"Inconsistency between input and output"}),
                    StopLine::cause({"domains."}),
                    {"p and q = ", p_, q_},
                    {STOP_LINE}});
    }

    OutUnit& log_;
    const std::vector<float>& X_;
    const std::vector<float>& Y_;
    int ni_, nj_;
    const Array2<float>& t_;
    int p_ = 0, q_ = 0;
};

// Sample k (1..4) of interior point (i, j): blended towards its diagonal neighbour k; near the date line
// a neighbour across it would drag the sample to the far side, so the longitude stays.
LonLat sample(const TargetPoints& dst, int i, int j, int k) {
    const float cx = dst.x(i, j), cy = dst.y(i, j);
    const float dx = dst.x(i + DI[k], j + DJ[k]), dy = dst.y(i + DI[k], j + DJ[k]);
    float lon = BLEND_CENTRE * cx + BLEND_NEIGHBOUR * dx;
    if (std::fabs(cx) >= DATELINE_DEG && ((cx < 0.0f) != (dx < 0.0f)))
        lon = cx;
    return {lon, BLEND_CENTRE * cy + BLEND_NEIGHBOUR * dy};
}

// The framed field tmp at every point of dst, each point the mean of its n samples.
void interpolate(OutUnit& log, const BilScratch& tables, const SourceGrid& src, int n,
                 const TargetPoints& dst, const Array2<float>& tmp, Array2<float>& vo) {
    const bool SPH = src.SPH;
    const int mx = dst.mx, my = dst.my;
    FramedGrid grid(log, tables, src.ni, src.nj, tmp);
    for (int i = 1; i <= mx; ++i) {
        for (int j = 1; j <= my; ++j) {
            const LonLat c = folded(SPH, dst.x(i, j), dst.y(i, j));
            const float v1 = grid.value(c.lon, c.lat);
            float sum = v1;
            if (n == NSAMPLE) {
                const bool interior = 1 < i && i < mx && 1 < j && j < my;
                for (int k = 0; k < NSAMPLE - 1; ++k) {
                    if (interior) {
                        const LonLat s0 = sample(dst, i, j, k);
                        const LonLat s = folded(SPH, s0.lon, s0.lat);
                        sum += grid.value(s.lon, s.lat);
                    } else {
                        sum += v1;
                    }
                }
            }
            vo(i, j) = sum / static_cast<float>(n);
        }
    }
}

// The framed column (0..ni+1) or row (0..nj+1) to the field's own: reversed on a decreasing axis, the
// ghosts taking the field index of the column or row they copy.
std::vector<std::int32_t> framed_to_field(int n, bool reversed, int ghost_low, int ghost_high) {
    std::vector<std::int32_t> m(n + 2);
    for (int k = 1; k <= n; ++k)
        m[k] = reversed ? n + 1 - k : k;
    m[0] = m[ghost_low];
    m[n + 1] = m[ghost_high];
    return m;
}

// Point (i, j) of an mx-wide output grid in the plan's order, row by row.
std::size_t plan_point(int mx_, int i, int j) {
    return static_cast<std::size_t>(j - 1) * mx_ + (i - 1);
}

// INTbil's steps without the field: the same checks and stops in the same order, then the walk over
// the output points and their samples, recording each bracket and its weights.
BilPlan build_plan(OutUnit& log, BilScratch& tables, const SourceGrid& src, const TargetPoints& dst) {
    const int ni = src.ni, nj = src.nj, mx = dst.mx, my = dst.my;
    const bool SPH = src.SPH;
    check_sizes(log, ni, nj);
    const int n = sample_count(src, dst);
    const auto [rev_x, rev_y] = axis_tables(tables, src);
    auto& X = tables.X;
    auto& Y = tables.Y;
    check_longitude_range(log, X, SPH, ni);
    extend_axes(tables, ni, nj);
    const GhostSources g = ghost_sources(X, SPH, ni);
    bound_latitudes(Y, SPH, nj);
    check_distinct(log, X, ni, "INTbil - fatal error: two equal longitudes on the input axis:");
    check_distinct(log, Y, nj, "INTbil - fatal error: two equal latitudes on the input axis:");
    check_output_domain(log, SPH, framed_extent(tables, ni, nj), dst, STOP_LINE);

    const std::vector<std::int32_t> col = framed_to_field(ni, rev_x, g.a, g.b);
    const std::vector<std::int32_t> row = framed_to_field(nj, rev_y, 1, nj);
    const Array2<float> no_field;
    FramedGrid grid(log, tables, ni, nj, no_field);
    BilPlan plan;
    plan.mx = mx;
    plan.my = my;
    plan.n = n;
    // Stored row by row, so that a part of whole rows reads one stretch of the plan and writes one
    // stretch of vo; the walk keeps INTbil's order (i outer), which decides the point whose stop comes
    // first.
    const auto sampled = [&](int i, int j) { return n == NSAMPLE && 1 < i && i < mx && 1 < j && j < my; };
    plan.first.assign(static_cast<std::size_t>(mx) * my + 1, 0);
    std::int32_t next = 0;
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            plan.first[plan_point(mx, i, j)] = next;
            next += sampled(i, j) ? NSAMPLE : 1;
        }
    }
    plan.first.back() = next;
    plan.samples.resize(static_cast<std::size_t>(next));
    for (int i = 1; i <= mx; ++i) {
        for (int j = 1; j <= my; ++j) {
            BilCorner* s = &plan.samples[static_cast<std::size_t>(plan.first[plan_point(mx, i, j)])];
            const LonLat c = folded(SPH, dst.x(i, j), dst.y(i, j));
            *s++ = grid.corner(c.lon, c.lat, col, row);
            if (sampled(i, j)) {
                for (int k = 0; k < NSAMPLE - 1; ++k) {
                    const LonLat s0 = sample(dst, i, j, k);
                    const LonLat t = folded(SPH, s0.lon, s0.lat);
                    *s++ = grid.corner(t.lon, t.lat, col, row);
                }
            }
        }
    }
    return plan;
}

float corner_value(const BilCorner& c, const Array2<float>& vi) {
    return ((vi(c.i0, c.j0) * c.wy1 + vi(c.i0, c.j1) * c.wy0) * c.wx1 +
            (vi(c.i1, c.j0) * c.wy1 + vi(c.i1, c.j1) * c.wy0) * c.wx0) /
           c.den;
}

// The rows j = j_first .. j_last of the plan applied to vi: the sum of the point's samples, a point
// on the edge counting its own value five times, over the sample count.
void apply_plan(const BilPlan& plan, int j_first, int j_last, const Array2<float>& vi, Array2<float>& vo) {
    const float count = static_cast<float>(plan.n);
    for (int j = j_first; j <= j_last; ++j) {
        for (int i = 1; i <= plan.mx; ++i) {
            const std::size_t point = plan_point(plan.mx, i, j);
            const int s0 = plan.first[point], s1 = plan.first[point + 1];
            const float v1 = corner_value(plan.samples[s0], vi);
            float sum = v1;
            if (plan.n == NSAMPLE) {
                for (int k = 0; k < NSAMPLE - 1; ++k)
                    sum += s1 - s0 == NSAMPLE ? corner_value(plan.samples[s0 + 1 + k], vi) : v1;
            }
            vo(i, j) = sum / count;
        }
    }
}

void shape_work(int ni, int nj, Array2<float>& tmp) {
    if (tmp.lower(1) != 0 || tmp.lower(2) != 0 || tmp.extent(1) < ni + 2 || tmp.extent(2) < nj + 2) {
        tmp.reshape({ni + 2, nj + 2}, {0, 0});
    }
}

} // namespace

std::vector<PointRun> every_point(int ni, int nj) {
    std::vector<PointRun> runs;
    if (ni < 1)
        return runs;
    for (int j = 1; j <= nj; ++j)
        runs.push_back({j, 1, ni});
    return runs;
}

std::vector<PointRun> plan_points(int ni, int nj, std::span<const BilPlan* const> plans) {
    std::vector<PointRun> runs;
    if (ni < 1 || nj < 1)
        return runs;
    std::vector<unsigned char> read(static_cast<std::size_t>(ni) * nj, 0);
    const auto mark = [&](std::int32_t i, std::int32_t j) {
        read[static_cast<std::size_t>(j - 1) * ni + (i - 1)] = 1;
    };
    for (const BilPlan* p : plans) {
        for (const BilCorner& c : p->samples) {
            mark(c.i0, c.j0);
            mark(c.i0, c.j1);
            mark(c.i1, c.j0);
            mark(c.i1, c.j1);
        }
    }
    for (int j = 1; j <= nj; ++j) {
        const unsigned char* r = &read[static_cast<std::size_t>(j - 1) * ni];
        for (int i = 1; i <= ni; ++i) {
            if (!r[i - 1])
                continue;
            const int i0 = i;
            while (i < ni && r[i])
                ++i;
            runs.push_back({j, i0, i});
        }
    }
    return runs;
}

BilPlan bil_plan(OutUnit& log, BilScratch& tables, const SourceGrid& src, const TargetPoints& dst) {
    return build_plan(log, tables, src, dst);
}

void bil_apply(const BilPlan& plan, const Array2<float>& vi, Array2<float>& vo) {
    // Parts of whole rows: two parts share at most the cache line where the rows of one meet those of
    // the next, and the rows (165 on the nested grid) give every thread several parts.
    parallel_ranges(1, plan.my, [&](int j0, int j1) { apply_plan(plan, j0, j1, vi, vo); });
}

void INTbil(OutUnit& log, BilScratch& tables, int ni, int nj, Array1<float>& xi, const Array1<float>& yi,
            const Array2<float>& vi, bool SPH, int mxo, int myo, const Array2<float>& xo,
            const Array2<float>& yo, Array2<float>& vo, Array2<float>& tmp) {
    const SourceGrid src = source_grid(ni, nj, xi, yi, SPH);
    const TargetPoints dst = target_points(mxo, myo, xo, yo);
    check_sizes(log, ni, nj);
    const int n = sample_count(src, dst);
    shape_work(ni, nj, tmp);
    fill_tables(tables, src, vi, tmp);
    lons_west_of_180(xi, ni); // the caller's axis as INTbil leaves it; the tables are taken
    check_longitude_range(log, tables.X, SPH, ni);
    fill_ghost_frame(tables, SPH, ni, nj, tmp);
    check_distinct(log, tables.X, ni, "INTbil - fatal error: two equal longitudes on the input axis:");
    check_distinct(log, tables.Y, nj, "INTbil - fatal error: two equal latitudes on the input axis:");
    check_output_domain(log, SPH, framed_extent(tables, ni, nj), dst, STOP_LINE);
    interpolate(log, tables, src, n, dst, tmp, vo);
}

void INTbil(State& st, int ni, int nj, Array1<float>& xi, const Array1<float>& yi, const Array2<float>& vi,
            bool SPH, int mxo, int myo, const Array2<float>& xo, const Array2<float>& yo, Array2<float>& vo,
            Array2<float>& tmp) {
    INTbil(st.out, st.saved.get<BilScratch>(), ni, nj, xi, yi, vi, SPH, mxo, myo, xo, yo, vo, tmp);
}

} // namespace velkar
