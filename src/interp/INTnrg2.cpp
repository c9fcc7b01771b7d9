#include "interp/INTnrg2.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/lon_difference.hpp"
#include "fortio/stop.hpp"

namespace velkar {

namespace {

constexpr float GROWTH_STEP = 0.05f; // growth of the window factor per pass
constexpr int COUNT_MIN = 3;         // a window is done once more points than this were counted
constexpr float GROWTH_LIMIT = 5.0f; // growth factor at which the search gives up (99 passes)
constexpr float EARTH_RADIUS_KM = 6371.0f;
constexpr float PI_NRG = 3.141592f;
constexpr float MIN_DIST_KM = 1.0f; // distances are floored here: a coincident point weighs 1
constexpr int POINTS_PER_BUCKET = 2;

// A window that grows without end, and a point of INTnrg in no input cell, stop with these lines.
constexpr const char* NO_CELL_1 = "No cell of input grid includes an output grid";
constexpr const char* NO_CELL_2 = "point.                     --- STOP in INTnrg.";

float radians(float deg) {
    return deg * PI_NRG / 180.0f;
}

std::array<int, 2> point_ij(const NrgIndex& ix, int p) {
    return {p % ix.ni + 1, p / ix.ni + 1};
}

int bucket_of(double t, double t0, double w, int n) {
    const double b = std::floor((t - t0) / w);
    if (!(b > 0.0))
        return 0;
    if (b > n - 1)
        return n - 1;
    return static_cast<int>(b);
}

// Whether the point (x, y) lies in the window of half-widths dx, dy around (xo, yo). Longitudes are
// compared the short way round: a point at 179.9 is 0.2 degrees from one at -179.9.
bool in_window(float xo, float yo, float x, float y, float dx, float dy) {
    // Within half a turn the reduction changes nothing; most points are met there.
    const float d = std::fabs(xo - x);
    const bool lon_in = d <= dx || (d >= 180.0f && std::fabs(lon_difference(xo, x)) <= dx);
    return lon_in && std::fabs(yo - y) <= dy;
}

constexpr double TURN_DEG = 360.0;

// Calls visit(b) once for every bucket column b that may hold a point within dx of the longitude xo,
// whole turns apart included: the window [xo - dx, xo + dx] and its copies one or more turns away, as
// far as the indexed longitudes reach. The copies lie apart from each other, but at the clamped ends
// of the bucket grid their columns meet: a column is visited once.
template <typename Visit> void for_bucket_columns(const NrgIndex& ix, float xo, float dx, Visit&& visit) {
    const double x1 = ix.x0 + ix.bw * ix.nbx;
    const double turns_min = std::ceil((ix.x0 - (double(xo) + dx)) / TURN_DEG) - 1.0;
    const double turns_max = std::floor((x1 - (double(xo) - dx)) / TURN_DEG) + 1.0;
    if (dx >= 180.0f || turns_max - turns_min >= ix.nbx) {
        for (int bx = 0; bx < ix.nbx; ++bx)
            visit(bx);
        return;
    }
    int next = 0; // first column not visited yet
    for (double k = turns_min; k <= turns_max; k += 1.0) {
        // A float difference rounds to at most the window only when the exact difference exceeds it by
        // less than half a unit in its last place; the margin keeps every such point in the buckets
        // visited. Its scale is the largest difference met, a turn or more off the window's.
        const double shift = TURN_DEG * k;
        const double margin = (std::fabs(static_cast<double>(dx)) + std::fabs(shift)) * 0x1p-20 + 1e-30;
        const double lo = double(xo) + shift - dx - margin, hi = double(xo) + shift + dx + margin;
        if (hi < ix.x0 || lo > x1)
            continue;
        const int b0 = bucket_of(lo, ix.x0, ix.bw, ix.nbx);
        const int b1 = bucket_of(hi, ix.x0, ix.bw, ix.nbx);
        for (int bx = std::max(b0, next); bx <= b1; ++bx)
            visit(bx);
        next = std::max(next, b1 + 1);
    }
}

// Calls visit(point number, longitude, latitude) for every indexed point whose longitude (the short way
// round) and latitude differ from (xo, yo) by at most dx and dy, as the float comparisons of a
// whole-grid scan decide.
template <typename Visit>
void for_points_in_window(const NrgIndex& ix, float xo, float yo, float dx, float dy, Visit&& visit) {
    const auto inside = [&](int k) {
        if (in_window(xo, yo, ix.px[k], ix.py[k], dx, dy))
            visit(ix.point[k], ix.px[k], ix.py[k]);
    };
    const int nall = static_cast<int>(ix.point.size());
    if (!std::isfinite(xo) || !std::isfinite(yo) || !std::isfinite(dx) || !std::isfinite(dy)) {
        for (int k = 0; k < nall; ++k)
            inside(k);
        return;
    }
    const int nb = ix.nbx * ix.nby;
    for (int k = ix.start[nb]; k < nall; ++k)
        inside(k);
    const double myo = std::fabs(static_cast<double>(dy)) * 0x1p-20 + 1e-30;
    const int by0 = bucket_of(double(yo) - dy - myo, ix.y0, ix.bh, ix.nby);
    const int by1 = bucket_of(double(yo) + dy + myo, ix.y0, ix.bh, ix.nby);
    if (dx < 0.0f || dy < 0.0f)
        return;
    for_bucket_columns(ix, xo, dx, [&](int bx) {
        for (int by = by0; by <= by1; ++by) {
            const int b = bx + by * ix.nbx;
            for (int k = ix.start[b]; k < ix.start[b + 1]; ++k)
                inside(k);
        }
    });
}

// Growth passes of one window from the half-width d; scan(box, count) adds the points inside the
// box's window to count and widens the box's index range to hold them. A point inside the window in
// several passes counts in each of them.
template <typename Scan> NrgBox grow_window(OutUnit& log, int ni, int nj, float d, Scan&& scan) {
    NrgBox b{ni, 1, nj, 1, d, d};
    int count = 0;
    float f = GROWTH_STEP;
    for (;;) {
        b.dx = b.dx * (1.0f + f);
        b.dy = b.dy * (1.0f + f);
        f = f + GROWTH_STEP;
        scan(b, count);
        if (f >= GROWTH_LIMIT)
            stop(log, {StopLine::cause({NO_CELL_1}), StopLine::cause({NO_CELL_2})});
        if (count > COUNT_MIN)
            return b;
    }
}

void widen(NrgBox& b, int i, int j) {
    b.imn = std::min(b.imn, i);
    b.imx = std::max(b.imx, i);
    b.jmn = std::min(b.jmn, j);
    b.jmx = std::max(b.jmx, j);
}

void store_box(intnrg2_i& boxes, int i, int j, const NrgBox& b) {
    boxes.NRGimn(i, j) = b.imn;
    boxes.NRGimx(i, j) = b.imx;
    boxes.NRGjmn(i, j) = b.jmn;
    boxes.NRGjmx(i, j) = b.jmx;
    boxes.NRG_dx(i, j) = b.dx;
    boxes.NRG_dy(i, j) = b.dy;
}

NrgBox load_box(const intnrg2_i& boxes, int i, int j) {
    return {boxes.NRGimn(i, j), boxes.NRGimx(i, j), boxes.NRGjmn(i, j),
            boxes.NRGjmx(i, j), boxes.NRG_dx(i, j), boxes.NRG_dy(i, j)};
}

void grid_shape(NrgIndex& ix, int nfinite, double w, double h) {
    const int target = std::max(1, nfinite / POINTS_PER_BUCKET);
    ix.nbx = ix.nby = 1;
    if (w > 0.0 && h > 0.0) {
        ix.nbx = std::clamp(static_cast<int>(std::lround(std::sqrt(target * w / h))), 1, target);
        ix.nby = std::clamp(target / ix.nbx, 1, target);
    } else if (w > 0.0) {
        ix.nbx = target;
    } else if (h > 0.0) {
        ix.nby = target;
    }
    ix.bw = w > 0.0 ? w / ix.nbx : 1.0;
    ix.bh = h > 0.0 ? h / ix.nby : 1.0;
}

// Position (s, t) in [0, 1]^2 of a point inside the input cell with lower-left corner (p, q), by
// Newton's method on the cell's bilinear mapping.
struct CellPosition {
    bool inside;
    double s, t;
};

constexpr int CELL_NEWTON_STEPS = 30;
constexpr double CELL_TOLERANCE = 1e-6;

struct Corners {
    double x00, x10, x11, x01, y00, y10, y11, y01;
};

Corners cell_corners(const Array2<float>& x2, const Array2<float>& y2, int p, int q) {
    return {x2(p, q), x2(p + 1, q), x2(p + 1, q + 1), x2(p, q + 1),
            y2(p, q), y2(p + 1, q), y2(p + 1, q + 1), y2(p, q + 1)};
}

bool in_bounds(const Corners& c, double x, double y) {
    const double xl = std::min({c.x00, c.x10, c.x11, c.x01}), xh = std::max({c.x00, c.x10, c.x11, c.x01});
    const double yl = std::min({c.y00, c.y10, c.y11, c.y01}), yh = std::max({c.y00, c.y10, c.y11, c.y01});
    return xl <= x && x <= xh && yl <= y && y <= yh;
}

CellPosition cell_position(OutUnit& log, const Corners& c, double x, double y) {
    if (!in_bounds(c, x, y))
        return {false, 0.0, 0.0};
    double s = 0.5, t = 0.5;
    for (int k = 0; k < CELL_NEWTON_STEPS; ++k) {
        const double fx =
            (1 - s) * (1 - t) * c.x00 + s * (1 - t) * c.x10 + s * t * c.x11 + (1 - s) * t * c.x01 - x;
        const double fy =
            (1 - s) * (1 - t) * c.y00 + s * (1 - t) * c.y10 + s * t * c.y11 + (1 - s) * t * c.y01 - y;
        const double xs = (1 - t) * (c.x10 - c.x00) + t * (c.x11 - c.x01);
        const double xt = (1 - s) * (c.x01 - c.x00) + s * (c.x11 - c.x10);
        const double ys = (1 - t) * (c.y10 - c.y00) + t * (c.y11 - c.y01);
        const double yt = (1 - s) * (c.y01 - c.y00) + s * (c.y11 - c.y10);
        const double det = xs * yt - xt * ys;
        // A cell whose mapping cannot be inverted (its corners on one line) stops the run, naming the
        // coordinate that does not vary across it.
        if (det == 0.0) {
            if (c.y00 == c.y10 && c.y10 == c.y11 && c.y11 == c.y01) {
                stop(log, {StopLine::cause({"Inconsistance in latitude. Cannot be resolved"}),
                           StopLine::cause({"by INTnrg subroutine.                --- STOP"})});
            }
            stop(log, {StopLine::cause({"Inconsistance in longitude. Cannot be resolved"}),
                       StopLine::cause({"INTnrg subroutine.                    --- STOP"})});
        }
        const double ds = (fx * yt - fy * xt) / det;
        const double dt = (fy * xs - fx * ys) / det;
        s -= ds;
        t -= dt;
        if (std::fabs(ds) + std::fabs(dt) < 1e-12)
            break;
    }
    const bool inside =
        s >= -CELL_TOLERANCE && s <= 1 + CELL_TOLERANCE && t >= -CELL_TOLERANCE && t <= 1 + CELL_TOLERANCE;
    return {inside, std::clamp(s, 0.0, 1.0), std::clamp(t, 0.0, 1.0)};
}

} // namespace

float dist(float lon1, float lat1, float lon2, float lat2) {
    const float p1 = radians(lat1);
    const float p2 = radians(lat2);
    const float sp = std::sin((p1 - p2) / 2.0f);
    const float sl = std::sin((radians(lon1) - radians(lon2)) / 2.0f);
    const float a = sp * sp + std::cos(p1) * std::cos(p2) * sl * sl;
    // Rounding can lift a just above 1 for antipodal points; the root of a negative would be NaN.
    return 2.0f * EARTH_RADIUS_KM * std::atan2(std::sqrt(a), std::sqrt(std::max(0.0f, 1.0f - a)));
}

void nrg_index_build(NrgIndex& ix, int ni, int nj, const Array2<float>& x, const Array2<float>& y) {
    ix.ni = ni;
    ix.nj = nj;
    double xmin = std::numeric_limits<double>::infinity(), xmax = -xmin;
    double ymin = xmin, ymax = -xmin;
    int nfinite = 0;
    for (int j = 1; j <= nj; ++j) {
        for (int i = 1; i <= ni; ++i) {
            if (!std::isfinite(x(i, j)) || !std::isfinite(y(i, j)))
                continue;
            ++nfinite;
            xmin = std::min<double>(xmin, x(i, j));
            xmax = std::max<double>(xmax, x(i, j));
            ymin = std::min<double>(ymin, y(i, j));
            ymax = std::max<double>(ymax, y(i, j));
        }
    }
    if (nfinite == 0)
        xmin = xmax = ymin = ymax = 0.0;
    ix.x0 = xmin;
    ix.y0 = ymin;
    grid_shape(ix, nfinite, xmax - xmin, ymax - ymin);

    const int nb = ix.nbx * ix.nby;
    const auto bucket = [&](int i, int j) {
        if (!std::isfinite(x(i, j)) || !std::isfinite(y(i, j)))
            return nb;
        return bucket_of(x(i, j), ix.x0, ix.bw, ix.nbx) + bucket_of(y(i, j), ix.y0, ix.bh, ix.nby) * ix.nbx;
    };
    ix.start.assign(nb + 2, 0);
    for (int j = 1; j <= nj; ++j) {
        for (int i = 1; i <= ni; ++i)
            ++ix.start[bucket(i, j) + 1];
    }
    for (int b = 0; b <= nb; ++b)
        ix.start[b + 1] += ix.start[b];
    const std::size_t n = static_cast<std::size_t>(ni) * nj;
    ix.point.resize(n);
    ix.px.resize(n);
    ix.py.resize(n);
    std::vector<std::int32_t> next(ix.start.begin(), ix.start.end() - 1);
    for (int j = 1; j <= nj; ++j) {
        for (int i = 1; i <= ni; ++i) {
            const int k = next[bucket(i, j)]++;
            ix.point[k] = (i - 1) + (j - 1) * ni;
            ix.px[k] = x(i, j);
            ix.py[k] = y(i, j);
        }
    }
    ix.start.resize(nb + 1);
}

float nrg_start_width(const Array2<float>& yo, int i, int j, int mxo, int myo) {
    const float y0 = yo(i, j);
    const float dw = std::fabs(yo(std::max(1, i - 1), j) - y0);
    const float de = std::fabs(yo(std::min(mxo, i + 1), j) - y0);
    const float ds = std::fabs(yo(i, std::max(1, j - 1)) - y0);
    const float dn = std::fabs(yo(i, std::min(myo, j + 1)) - y0);
    return std::max(std::max(dw, de), std::max(ds, dn));
}

NrgBox nrg_point_window(OutUnit& log, const NrgIndex& ix, float xo, float yo, float d) {
    return grow_window(log, ix.ni, ix.nj, d, [&](NrgBox& b, int& count) {
        for_points_in_window(ix, xo, yo, b.dx, b.dy, [&](int p, float, float) {
            ++count;
            const auto ij = point_ij(ix, p);
            widen(b, ij[0], ij[1]);
        });
    });
}

std::array<int, 2> nrg_nearest(const NrgIndex& ix, float xo, float yo) {
    int best = -1;
    float best_c = std::numeric_limits<float>::infinity();
    const auto consider = [&](int p, float px, float py) {
        const float c = std::max(std::fabs(lon_difference(xo, px)), std::fabs(yo - py));
        if (c < best_c || (c == best_c && p < best)) {
            best = p;
            best_c = c;
        }
    };
    if (!std::isfinite(xo) || !std::isfinite(yo))
        return {0, 0};
    // Widen a square window until it holds a point: no point outside it can be nearer. An infinite
    // window scans everything.
    for (float w = static_cast<float>(std::max(ix.bw, ix.bh));; w *= 2.0f) {
        for_points_in_window(ix, xo, yo, w, w, consider);
        if (best >= 0 || !std::isfinite(w))
            break;
    }
    if (best < 0)
        return {0, 0};
    return point_ij(ix, best);
}

float nrg_weighted_mean(OutUnit& log, const Array2<float>& x, const Array2<float>& y, const Array2<float>& v,
                        const NrgBox& b, float xo, float yo, int i, int j) {
    float s = 0.0f;
    float w = 0.0f;
    for (int ip = b.imn; ip <= b.imx; ++ip) {
        for (int jp = b.jmn; jp <= b.jmx; ++jp) {
            if (in_window(xo, yo, x(ip, jp), y(ip, jp), b.dx, b.dy)) {
                const float d = dist(xo, yo, x(ip, jp), y(ip, jp));
                const float wk = 1.0f / (d > MIN_DIST_KM ? d : MIN_DIST_KM);
                w = w + wk;
                s = s + v(ip, jp) * wk;
            }
        }
    }
    // Boxes kept from another forcing grid may hold no point of this one; S/W would be NaN.
    if (!(w > 0.0f)) {
        stop(log, {{"No input grid point in the search window of output grid point", i, j},
                   {"--- STOP in INTnrg2 ---"}});
    }
    return s / w;
}

void nrg_apply(OutUnit& log, const intnrg2_i& boxes, const PointGrid& src, const TargetPoints& dst,
               const Array2<float>& v, Array2<float>& vo) {
    for (int i = 1; i <= dst.mx; ++i) {
        for (int j = 1; j <= dst.my; ++j) {
            vo(i, j) = nrg_weighted_mean(log, *src.x2d, *src.y2d, v, load_box(boxes, i, j), dst.x(i, j),
                                         dst.y(i, j), i, j);
        }
    }
}

void nrg_build_boxes(OutUnit& log, NrgIndex& ix, intnrg2_i& boxes, const PointGrid& src,
                     const TargetPoints& dst) {
    nrg_index_build(ix, src.ni, src.nj, *src.x2d, *src.y2d);
    for (int i = 1; i <= dst.mx; ++i) {
        for (int j = 1; j <= dst.my; ++j) {
            const float d = nrg_start_width(*dst.yo, i, j, dst.mx, dst.my);
            store_box(boxes, i, j, nrg_point_window(log, ix, dst.x(i, j), dst.y(i, j), d));
        }
    }
}

NrgBox nrg_point_window_plain(OutUnit& log, int ni, int nj, const Array2<float>& x2, const Array2<float>& y2,
                              float xo, float yo, float d) {
    return grow_window(log, ni, nj, d, [&](NrgBox& b, int& count) {
        for (int jp = 1; jp <= nj; ++jp) {
            const float* xr = &x2(1, jp);
            const float* yr = &y2(1, jp);
            for (int ip = 1; ip <= ni; ++ip) {
                if (in_window(xo, yo, xr[ip - 1], yr[ip - 1], b.dx, b.dy)) {
                    ++count;
                    widen(b, ip, jp);
                }
            }
        }
    });
}

void nrg_build_boxes_plain(OutUnit& log, intnrg2_i& boxes, const PointGrid& src, const TargetPoints& dst) {
    for (int i = 1; i <= dst.mx; ++i) {
        for (int j = 1; j <= dst.my; ++j) {
            const float d = nrg_start_width(*dst.yo, i, j, dst.mx, dst.my);
            store_box(
                boxes, i, j,
                nrg_point_window_plain(log, src.ni, src.nj, *src.x2d, *src.y2d, dst.x(i, j), dst.y(i, j), d));
        }
    }
}

void INTnrg2(OutUnit& log, NrgKept& kept, NrgScratch& scratch, intnrg2_i& boxes, std::int32_t record,
             const PointGrid& src, const TargetPoints& dst, const Array2<float>& v, Array2<float>& vo,
             Array2<std::int32_t>& posx) {
    // Boxes that were never built hold no index range at all, so the first call builds whatever the
    // work array says.
    if (!kept.boxes_built || (posx(dst.mx, dst.my) == 0 && record <= 1)) {
        nrg_build_boxes(log, scratch.index, boxes, src, dst);
        for (int j = 1; j <= dst.my; ++j) {
            for (int i = 1; i <= dst.mx; ++i)
                posx(i, j) = boxes.NRGjmn(i, j);
        }
        kept.boxes_built = true;
    }
    nrg_apply(log, boxes, src, dst, v, vo);
}

void INTnrg2(State& st, int ni, int nj, const Array2<float>& x2, const Array2<float>& y2,
             const Array2<float>& v, int mxo, int myo, const Array2<float>& xo, const Array2<float>& yo,
             Array2<float>& vo, Array2<std::int32_t>& posx, Array2<std::int32_t>& /*posy*/) {
    INTnrg2(st.out, st.saved.get<NrgKept>(), st.saved.get<NrgScratch>(), st, st.LSCtim, {ni, nj, &x2, &y2},
            target_points(mxo, myo, xo, yo), v, vo, posx);
}

void INTnrg(OutUnit& log, int ni, int nj, const Array2<float>& x2, const Array2<float>& y2,
            const Array2<float>& v, int mxo, int myo, const Array2<float>& xo, const Array2<float>& yo,
            Array2<float>& vo, Array2<std::int32_t>& posx, Array2<std::int32_t>& posy) {
    for (int i = 1; i <= mxo; ++i) {
        for (int j = 1; j <= myo; ++j) {
            const double x = xo(i, j), y = yo(i, j);
            int p = posx(i, j), q = posy(i, j);
            CellPosition at{false, 0.0, 0.0};
            if (1 <= p && p < ni && 1 <= q && q < nj)
                at = cell_position(log, cell_corners(x2, y2, p, q), x, y);
            // The remembered cell does not hold the point: search the whole grid, row by row.
            for (int qq = 1; !at.inside && qq < nj; ++qq) {
                for (int pp = 1; !at.inside && pp < ni; ++pp) {
                    at = cell_position(log, cell_corners(x2, y2, pp, qq), x, y);
                    if (at.inside) {
                        p = pp;
                        q = qq;
                    }
                }
            }
            if (!at.inside)
                stop(log, {StopLine::cause({NO_CELL_1}), StopLine::cause({NO_CELL_2})});
            posx(i, j) = p;
            posy(i, j) = q;
            const double s = at.s, t = at.t;
            vo(i, j) = static_cast<float>((1 - s) * (1 - t) * v(p, q) + s * (1 - t) * v(p + 1, q) +
                                          s * t * v(p + 1, q + 1) + (1 - s) * t * v(p, q + 1));
        }
    }
}

void INTnrg(State& st, int ni, int nj, const Array2<float>& x2, const Array2<float>& y2,
            const Array2<float>& v, int mxo, int myo, const Array2<float>& xo, const Array2<float>& yo,
            Array2<float>& vo, Array2<std::int32_t>& posx, Array2<std::int32_t>& posy) {
    INTnrg(st.out, ni, nj, x2, y2, v, mxo, myo, xo, yo, vo, posx, posy);
}

} // namespace velkar
