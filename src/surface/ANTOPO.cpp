/*
 * Fills the nested grid's surface south of 60 S from RAMP heights, either by reading the cache or
 * by building the fields and writing the cache. The build projects each such point onto the RAMP
 * plane and spreads a square of sub-points over its cell. The point's height is the mean of the
 * sub-point heights. antopo_sub_point_height finds each sub-point's height as an inverse-distance
 * mean of the nearest RAMP points in the 1-km cells around it.
 */
#include "surface/ANTOPO.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "fortio/fortio.hpp"
#include "surface/A_TOPO.hpp"

namespace velkar {

namespace {

constexpr int ANTOPO_SEARCH =
    2; // cells of 1 km around a sub-point's cell that can hold a point within 1500 m
constexpr float ANTOPO_SOUTH_OF = -60.0f;

struct AntopoNeighbour {
    double d2 = 0.0; // squared distance, m2
    float h = 0.0f;
};

// Inverse-distance mean of the heights of the nearest RAMP points within the radius of plane point
// (x, y) m; 0 when there is none.
float antopo_sub_point_height(const State& st, double x, double y) {
    // Holds up to ANTOPO_NEAREST points, of which only the first n are filled; max_element runs
    // only once all of them are.
    std::array<AntopoNeighbour, ANTOPO_NEAREST> best{};
    int n = 0;
    const int cx = ramp_cell_x(x), cy = ramp_cell_y(y);
    for (int b = cy - ANTOPO_SEARCH; b <= cy + ANTOPO_SEARCH; ++b) {
        for (int a = cx - ANTOPO_SEARCH; a <= cx + ANTOPO_SEARCH; ++a) {
            if (a < 1 || a > st.ANT1km.extent(1) || b < 1 || b > st.ANT1km.extent(2))
                continue;
            // A zero or NaN latitude also fails this test, so such cells are skipped as empty.
            if (!(st.ANTlat(a, b) < 0.0f)) // a cell without a point (points lie in the south)
                continue;
            double px = 0.0, py = 0.0;
            ramp_plane(st.ANTlat(a, b), st.ANTlon(a, b), px, py);
            const double d2 = (px - x) * (px - x) + (py - y) * (py - y);
            if (d2 > ANTOPO_RADIUS_M * ANTOPO_RADIUS_M)
                continue;
            const AntopoNeighbour c{d2, st.ANT1km(a, b)};
            // Until four are kept, every point within the radius is added. After that, a point
            // replaces the farthest kept one only when it is strictly nearer, so a tie keeps the
            // point met first.
            if (n < ANTOPO_NEAREST) {
                best[static_cast<std::size_t>(n++)] = c;
            } else {
                auto far = std::max_element(
                    best.begin(), best.end(),
                    [](const AntopoNeighbour& l, const AntopoNeighbour& r) { return l.d2 < r.d2; });
                if (c.d2 < far->d2)
                    *far = c;
            }
        }
    }
    double wsum = 0.0, hsum = 0.0;
    for (int k = 0; k < n; ++k) {
        const AntopoNeighbour& c = best[static_cast<std::size_t>(k)];
        // An exact hit returns its height at once, which also keeps 1/sqrt(0) out of the weights.
        if (c.d2 == 0.0)
            return c.h;
        // Weights are 1/d: points 500 m and 1000 m away with heights 100 and 400 m give (0.2 +
        // 0.4) / (0.002 + 0.001) = 200 m.
        const double w = 1.0 / std::sqrt(c.d2);
        wsum += w;
        hsum += w * c.h;
    }
    return n == 0 ? 0.0f : static_cast<float>(hsum / wsum);
}

void antopo_build(State& st) {
    st.out.list({"ANTOPO: INPUT File ramp1kmdem_wgsosu_v2.bin OPENING"});
    long outside = 0;
    const long n = ramp_read_points(st, outside);
    st.out.list({"ANTOPO: INPUT File ramp1kmdem_wgsosu_v2.bin IN"});
    st.out.list({"        Nb DATA: ", static_cast<int>(n)});
    if (outside > 0)
        st.out.list({"Note : ANTOPO:", static_cast<int>(outside),
                     "points of " + std::string(RAMP_POINT_FILE) + " outside the 1-km grid left out"});

    // A VKR_dx of 5000 m gives ns = 5; anything below 2000 m gives 1, a single sub-point at the
    // cell centre.
    const int ns = std::max(1, static_cast<int>(st.VKR_dx / 1000.0f)); // sub-points per side
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            // NaN latitudes fail this test too and keep their values.
            if (!(st.VKRlat(i, j) < ANTOPO_SOUTH_OF))
                continue;
            double x = 0.0, y = 0.0;
            ramp_plane(st.VKRlat(i, j), st.VKRlon(i, j), x, y);
            double sum = 0.0;
            for (int b = 1; b <= ns; ++b) {
                for (int a = 1; a <= ns; ++a) {
                    // The offsets centre the ns x ns sub-points in the cell: with VKR_dx 5000 and
                    // ns 5, a runs to -2000, -1000, 0, 1000 and 2000 m.
                    const double ox = ((a - 0.5) / ns - 0.5) * st.VKR_dx;
                    const double oy = ((b - 0.5) / ns - 0.5) * st.VKR_dx;
                    sum += antopo_sub_point_height(st, x + ox, y + oy);
                }
            }
            // Sub-points without a RAMP point add 0 to the sum, which lowers means near the data's
            // edge; a negative mean is raised to 0.
            st.VKR_sh(i, j) = std::max(0.0f, static_cast<float>(sum / (ns * ns)));
            st.VKRsol(i, j) = st.VKR_sh(i, j) >= 0.01f ? 3 : 1;
            st.VKRzor(i, j) = 0.0f;
        }
    }
    st.out.list({"ANTOPO: OUTPUT File rampxkmdem_wgsosu_v2.dat OPENING"});
    ramp_write_cache(st);
    st.out.list({"ANTOPO: OUTPUT File rampxkmdem_wgsosu_v2.dat OUT"});
}

} // namespace

void ANTOPO(State& st) {
    if (st.TOPsrc == "nsid")
        ramp_read_cache(st, "ANTOPO");
    else
        antopo_build(st);
}

} // namespace velkar
