#include "interp/INTbil.hpp"

#include <algorithm>
#include <cmath>

#include "core/constants.hpp"
#include "fortio/stop.hpp"
#include "interp/INTERp.hpp"

namespace velkar {

namespace {

constexpr int LocDim = 21601;           // largest axis accepted
constexpr int MIN_AXIS = 3;             // fewer points leave no interval at the grid's middle
constexpr float EPS = 0.0001f;          // degrees: seam matching and pole bounds
constexpr float M_PER_DEG = 111111.0f;  // metres per degree
constexpr float NO_SPACING_M = 1000.0f; // output spacing of a grid one point wide
constexpr float DATELINE_DEG = 170.0f;  // samples of points this close to the date line keep their longitude
constexpr float BLEND_CENTRE = 0.6f;    // sample = 0.6 point + 0.4 diagonal neighbour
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

struct LonLat {
    float lon, lat;
};

LonLat folded(bool SPH, float lon, float lat) {
    spherc(SPH, lon, lat);
    return {lon, lat};
}

// 5 when the input spacing at the middle of the input grid is smaller than the output spacing
// between two diagonal neighbours at the middle of the output grid, else 1.
int sample_count(bool SPH, int ni, int nj, const Array1<float>& xi, const Array1<float>& yi, int mx, int my,
                 const Array2<float>& xo, const Array2<float>& yo) {
    // The interval just below the middle; a 3-point axis has none below index 1, so it takes (1, 2).
    const int ih = std::max(2, ni / 2);
    const int jh = std::max(2, nj / 2);
    const float dxi = (xi(ih) - xi(ih - 1)) * M_PER_DEG * std::cos(yi(nj / 2) * DEGRAD);
    const float dyi = (yi(jh) - yi(jh - 1)) * M_PER_DEG;

    const int i2 = mx == 2 ? 2 : std::max(1, mx / 2);
    const int j2 = my == 2 ? 2 : std::max(1, my / 2);
    const int i1 = std::max(1, mx / 2 - 1);
    const int j1 = std::max(1, my / 2 - 1);
    const LonLat a = folded(SPH, xo(i2, j2), yo(i2, j2));
    const LonLat b = folded(SPH, xo(i1, j1), yo(i1, j1));
    const float dxo = mx >= 2 ? std::cos(a.lat * DEGRAD) * M_PER_DEG * (a.lon - b.lon) : NO_SPACING_M;
    const float dyo = my >= 2 ? (a.lat - b.lat) * M_PER_DEG : NO_SPACING_M;
    return std::sqrt(dxi * dxi + dyi * dyi) < std::sqrt(dxo * dxo + dyo * dyo) ? NSAMPLE : 1;
}

// Axis tables X(1..ni), Y(1..nj) increasing and the field in tmp(1..ni, 1..nj) in the same order.
void fill_tables(BilScratch& tables, int ni, int nj, Array1<float>& xi, const Array1<float>& yi,
                 const Array2<float>& vi, Array2<float>& tmp) {
    auto& X = tables.X;
    auto& Y = tables.Y;
    X.resize(ni + 2);
    Y.resize(nj + 2);
    for (int i = 1; i <= ni; ++i)
        X[i] = xi(i);
    for (int i = 1; i <= ni; ++i) {
        if (xi(i) > 180.0f)
            xi(i) = xi(i) - 360.0f;
    }
    for (int j = 1; j <= nj; ++j)
        Y[j] = yi(j);
    // A decreasing axis is taken reversed; the reversed longitudes are the reduced ones.
    const bool rev_x = xi(1) > xi(ni);
    const bool rev_y = yi(1) > yi(nj);
    if (rev_x) {
        for (int i = 1; i <= ni; ++i)
            X[i] = xi(ni + 1 - i);
    }
    if (rev_y) {
        for (int j = 1; j <= nj; ++j)
            Y[j] = yi(nj + 1 - j);
    }
    for (int j = 1; j <= nj; ++j) {
        const int js = rev_y ? nj + 1 - j : j;
        for (int i = 1; i <= ni; ++i)
            tmp(i, j) = vi(rev_x ? ni + 1 - i : i, js);
    }
}

void check_longitude_range(OutUnit& log, const std::vector<float>& X, bool SPH, int ni) {
    if (SPH && (X[1] < -180.0f || X[ni] > 180.0f)) {
        stop(log, {{"Longitudes of data fields are not between"},
                   {"-180 and +180 deg. (as required by INTbil)"},
                   {"but rather between : "},
                   {X[1], X[ni]},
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
void fill_ghost_columns(std::vector<float>& X, bool SPH, int ni, int nj, Array2<float>& tmp) {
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
    for (int j = 1; j <= nj; ++j) {
        tmp(0, j) = tmp(a, j);
        tmp(ni + 1, j) = tmp(b, j);
    }
}

void fill_ghost_frame(BilScratch& tables, bool SPH, int ni, int nj, Array2<float>& tmp) {
    auto& X = tables.X;
    auto& Y = tables.Y;
    X[0] = 2.0f * X[1] - X[2];
    X[ni + 1] = 2.0f * X[ni] - X[ni - 1];
    Y[0] = 2.0f * Y[1] - Y[2];
    Y[nj + 1] = 2.0f * Y[nj] - Y[nj - 1];
    fill_ghost_columns(X, SPH, ni, nj, tmp);
    if (SPH) {
        if (Y[0] < -90.0f)
            Y[0] = std::min(-90.0f, Y[1] - EPS);
        if (Y[nj + 1] > 90.0f)
            Y[nj + 1] = std::max(90.0f, Y[nj] + EPS);
    }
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

void check_domain(OutUnit& log, const BilScratch& tables, bool SPH, int ni, int nj, int mx, int my,
                  const Array2<float>& xo, const Array2<float>& yo) {
    const auto& X = tables.X;
    const auto& Y = tables.Y;
    const LonLat first = folded(SPH, xo(1, 1), yo(1, 1));
    float xmin = first.lon, xmax = first.lon, ymin = first.lat, ymax = first.lat;
    for (int i = 1; i <= mx; ++i) {
        for (int j = 1; j <= my; ++j) {
            const LonLat p = folded(SPH, xo(i, j), yo(i, j));
            xmin = std::min(xmin, p.lon);
            xmax = std::max(xmax, p.lon);
            ymin = std::min(ymin, p.lat);
            ymax = std::max(ymax, p.lat);
        }
    }
    if (X[0] > xmin || xmax > X[ni + 1] || Y[0] > ymin || ymax > Y[nj + 1]) {
        stop(log, {{"Output domain is not (fully) included in"},
                   {"the input domain."},
                   {"Input  domain :"},
                   {X[0], X[ni + 1], Y[0], Y[nj + 1]},
                   {"Output domain :"},
                   {xmin, xmax, ymin, ymax},
                   {STOP_LINE}});
    }
}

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
        stop(log_,
             {{"Inconsistency between input and output"}, {"domains."}, {"p and q = ", p_, q_}, {STOP_LINE}});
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
LonLat sample(const Array2<float>& xo, const Array2<float>& yo, int i, int j, int k) {
    const float cx = xo(i, j), cy = yo(i, j);
    const float dx = xo(i + DI[k], j + DJ[k]), dy = yo(i + DI[k], j + DJ[k]);
    float lon = BLEND_CENTRE * cx + BLEND_NEIGHBOUR * dx;
    if (std::fabs(cx) >= DATELINE_DEG && ((cx < 0.0f) != (dx < 0.0f)))
        lon = cx;
    return {lon, BLEND_CENTRE * cy + BLEND_NEIGHBOUR * dy};
}

void interpolate(OutUnit& log, const BilScratch& tables, bool SPH, int ni, int nj, int n, int mx, int my,
                 const Array2<float>& xo, const Array2<float>& yo, Array2<float>& vo,
                 const Array2<float>& tmp) {
    FramedGrid grid(log, tables, ni, nj, tmp);
    for (int i = 1; i <= mx; ++i) {
        for (int j = 1; j <= my; ++j) {
            const LonLat c = folded(SPH, xo(i, j), yo(i, j));
            const float v1 = grid.value(c.lon, c.lat);
            float sum = v1;
            if (n == NSAMPLE) {
                const bool interior = 1 < i && i < mx && 1 < j && j < my;
                for (int k = 0; k < NSAMPLE - 1; ++k) {
                    if (interior) {
                        const LonLat s0 = sample(xo, yo, i, j, k);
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

void shape_work(int ni, int nj, Array2<float>& tmp) {
    if (tmp.lower(1) != 0 || tmp.lower(2) != 0 || tmp.extent(1) < ni + 2 || tmp.extent(2) < nj + 2) {
        tmp.reshape({ni + 2, nj + 2}, {0, 0});
    }
}

} // namespace

void INTbil(OutUnit& log, BilScratch& tables, int ni, int nj, Array1<float>& xi, const Array1<float>& yi,
            const Array2<float>& vi, bool SPH, int mxo, int myo, const Array2<float>& xo,
            const Array2<float>& yo, Array2<float>& vo, Array2<float>& tmp) {
    check_sizes(log, ni, nj);
    const int n = sample_count(SPH, ni, nj, xi, yi, mxo, myo, xo, yo);
    shape_work(ni, nj, tmp);
    fill_tables(tables, ni, nj, xi, yi, vi, tmp);
    check_longitude_range(log, tables.X, SPH, ni);
    fill_ghost_frame(tables, SPH, ni, nj, tmp);
    check_distinct(log, tables.X, ni, "INTbil - fatal error: two equal longitudes on the input axis:");
    check_distinct(log, tables.Y, nj, "INTbil - fatal error: two equal latitudes on the input axis:");
    check_domain(log, tables, SPH, ni, nj, mxo, myo, xo, yo);
    interpolate(log, tables, SPH, ni, nj, n, mxo, myo, xo, yo, vo, tmp);
}

void INTbil(State& st, int ni, int nj, Array1<float>& xi, const Array1<float>& yi, const Array2<float>& vi,
            bool SPH, int mxo, int myo, const Array2<float>& xo, const Array2<float>& yo, Array2<float>& vo,
            Array2<float>& tmp) {
    INTbil(st.out, st.saved.get<BilScratch>(), ni, nj, xi, yi, vi, SPH, mxo, myo, xo, yo, vo, tmp);
}

} // namespace velkar
