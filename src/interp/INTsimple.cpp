#include "interp/INTsimple.hpp"

#include <algorithm>
#include <cmath>

#include "core/constants.hpp"
#include "core/lon_difference.hpp"
#include "fortio/stop.hpp"
#include "interp/INTERp.hpp"
#include "interp/INTbil.hpp"
#include "interp/interp_limits.hpp"

namespace velkar {

namespace {

constexpr float EPSI = 1.0e-4f;   // degrees
constexpr float MIN_RATIO = 2.0f; // floor of the output to input spacing ratio

void check_simple_sizes(State& st, int NI, int NJ) {
    if (NI > LocDim || NJ > LocDim) {
        stop(st.out, {{"INTsimple - fatal error: dimension", LocDim}, {"Please change LocDim   -   STOP"}});
    }
    // The spacing is taken from an interval at the middle of each axis: one point has none.
    if (NI < 2 || NJ < 2) {
        stop(st.out, {{"INTsimple - fatal error: too few points on an axis:", NI, NJ},
                      {"--- STOP in INTsimple ---"}});
    }
}

// Larger of the two spacings (m) at the middle of the input grid. Magnitudes, so that a decreasing
// axis gives the window of the same data with the axis reversed.
float input_spacing(int NI, int NJ, const Array1<float>& XI, const Array1<float>& YI) {
    const int im = std::max(2, NI / 2);
    const int jm = std::max(2, NJ / 2);
    const float dxi = std::abs(XI(im) - XI(im - 1)) * M_PER_DEG * std::cos(DEGRAD * YI(NJ / 2));
    const float dyi = std::abs(YI(jm) - YI(jm - 1)) * M_PER_DEG;
    return std::max(dxi, dyi);
}

// Larger of the signed spacings (m) between two diagonal neighbours near the middle of the output
// grid: indices running against longitude and latitude give a negative value.
float output_spacing(bool SPH, int MX, int MY, const Array2<float>& XO, const Array2<float>& YO) {
    const int i0 = MX == 2 ? 2 : std::max(1, MX / 2);
    const int j0 = MY == 2 ? 2 : std::max(1, MY / 2);
    const int i1 = std::max(1, MX / 2 - 1);
    const int j1 = std::max(1, MY / 2 - 1);
    const LonLat a = folded(SPH, XO(i0, j0), YO(i0, j0));
    const LonLat b = folded(SPH, XO(i1, j1), YO(i1, j1));
    // The short way round when the two points lie on either side of the date line.
    const float dxo =
        MX < 2 ? NO_SPACING_M : lon_difference(a.lon, b.lon) * M_PER_DEG * std::cos(DEGRAD * a.lat);
    const float dyo = MY < 2 ? NO_SPACING_M : (a.lat - b.lat) * M_PER_DEG;
    return std::max(dxo, dyo);
}

// Half-width N of the (2N + 1) x (2N + 1) window.
int window_half_width(State& st, float disto, float disti) {
    float r = MIN_RATIO;
    if (disto < disti) {
        st.out.list({"WARNING: in INTsimple dist_O< dist_I!!"});
    } else {
        r = std::max(MIN_RATIO, disto / disti);
    }
    // Equal neighbouring input coordinates give no spacing; a window wider than twice the largest
    // axis would only repeat the edge cells.
    if (!(r / 2.0f < static_cast<float>(LocDim))) {
        stop(st.out,
             {{"INTsimple - fatal error: spacing ratio output/input of", r}, {"--- STOP in INTsimple ---"}});
    }
    return static_cast<int>(std::lround(r / 2.0f));
}

void reorder_field(int NI, int NJ, bool rev_x, bool rev_y, const Array2<float>& VI, Array2<float>& WORK) {
    if (WORK.extent(1) != NI + 2 || WORK.extent(2) != NJ + 2 || WORK.lower(1) != 0 || WORK.lower(2) != 0) {
        WORK.reshape({NI + 2, NJ + 2}, {0, 0});
    }
    for (int j = 1; j <= NJ; ++j) {
        const float* src = &VI(1, rev_y ? NJ + 1 - j : j);
        float* dst = &WORK(1, j);
        if (rev_x) {
            for (int i = 0; i < NI; ++i)
                dst[i] = src[NI - 1 - i];
        } else {
            std::copy(src, src + NI, dst);
        }
    }
}

// Working axis a(1..n) increasing, extended by one value at each end.
void working_axis(int n, bool rev, const Array1<float>& in, Array1<float>& a) {
    for (int k = 1; k <= n; ++k)
        a(k) = in(rev ? n + 1 - k : k);
    a(0) = 2.0f * a(1) - a(2);
    a(n + 1) = 2.0f * a(n) - a(n - 1);
}

void check_longitudes(State& st, int NI, const Array1<float>& ax) {
    if (ax(1) < -180.0f || ax(NI) > 180.0f) {
        stop(st.out, {StopLine::cause({"Longitudes of data fields are not between"}),
                      StopLine::cause({"-180 and +180 deg. (as required by INTsimple)"}),
                      StopLine::cause({"but rather between : "}),
                      StopLine::cause({ax(1), ax(NI)}),
                      {"--- STOP in INTsimple ---"}});
    }
}

// On the sphere the extension ends just past the date line and the poles.
void bound_extension(int NI, int NJ, Array1<float>& ax, Array1<float>& ay) {
    if (std::abs(ax(NI + 1) - 180.0f) <= EPSI)
        ax(NI + 1) = 180.0f + EPSI;
    if (ay(0) < -90.0f)
        ay(0) = std::min(-90.0f, ay(1) - EPSI);
    if (ay(NJ + 1) > 90.0f)
        ay(NJ + 1) = std::max(90.0f, ay(NJ) + EPSI);
}

// Walks the bracket p from its previous value until a(p) <= v <= a(p + 1), never past the extended
// axis a(0..n+1).
int walk_bracket(const Array1<float>& a, int n, float v, int p) {
    while (p >= 0 && v < a(p))
        --p;
    while (p <= n && v > a(p + 1))
        ++p;
    return p;
}

float box_mean(const Array2<float>& field, int NI, int NJ, int p, int q, int n) {
    float sum = 0.0f;
    for (int dj = -n; dj <= n; ++dj) {
        const int j = std::clamp(q + dj, 1, NJ);
        for (int di = -n; di <= n; ++di)
            sum += field(std::clamp(p + di, 1, NI), j);
    }
    const int cells = (2 * n + 1) * (2 * n + 1);
    return sum / static_cast<float>(cells);
}

} // namespace

void INTsimple(State& st, int NI, int NJ, const Array1<float>& XI, const Array1<float>& YI,
               const Array2<float>& VI, bool SPH, int MX, int MY, const Array2<float>& XO,
               const Array2<float>& YO, Array2<float>& VO, Array2<float>& WORK) {
    check_simple_sizes(st, NI, NJ);
    const int n = window_half_width(st, output_spacing(SPH, MX, MY, XO, YO), input_spacing(NI, NJ, XI, YI));

    // The means are taken on increasing axes; data already in that order are used where they are,
    // which spares a copy of the whole field.
    const bool rev_x = XI(NI) < XI(1);
    const bool rev_y = YI(NJ) < YI(1);
    if (rev_x || rev_y)
        reorder_field(NI, NJ, rev_x, rev_y, VI, WORK);
    const Array2<float>& field = rev_x || rev_y ? WORK : VI;

    Array1<float>& ax = st.saved.get<SimpleAxes>().x;
    Array1<float>& ay = st.saved.get<SimpleAxes>().y;
    if (ax.empty())
        ax.reshape({LocDim + 2}, {0});
    if (ay.empty())
        ay.reshape({LocDim + 2}, {0});
    working_axis(NI, rev_x, XI, ax);
    working_axis(NJ, rev_y, YI, ay);
    if (SPH) {
        check_longitudes(st, NI, ax);
        bound_extension(NI, NJ, ax, ay);
    }
    check_output_domain(st.out, SPH, {ax(0), ax(NI + 1), ay(0), ay(NJ + 1)}, target_points(MX, MY, XO, YO),
                        "--- STOP in INTsimple ---");

    int p = 0;
    int q = 0;
    for (int i = 1; i <= MX; ++i) {
        for (int j = 1; j <= MY; ++j) {
            const LonLat pt = folded(SPH, XO(i, j), YO(i, j));
            p = walk_bracket(ax, NI, pt.lon, p);
            q = walk_bracket(ay, NJ, pt.lat, q);
            if (p < 0 || q < 0 || p > NI + 1 || q > NJ + 1) {
                stop(st.out, {StopLine::cause({"Inconsistency between input and output"}),
                              StopLine::cause({"domains."}),
                              {"p and q = ", p, q},
                              {"--- STOP in INTsimple ---"}});
            }
            VO(i, j) = box_mean(field, NI, NJ, p, q, n);
        }
    }
}

} // namespace velkar
