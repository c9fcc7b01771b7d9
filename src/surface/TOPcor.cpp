#include "surface/TOPcor.hpp"
#include "surface/save_surface.hpp"

#include <algorithm>
#include <string>
#include <string_view>

namespace velkar {

namespace {

constexpr int RELAX_RINGS = 5; // rings 1 and 2 imposed, 3 to 5 blended (modes 2 and 4)
constexpr int INNER_RING = 6;  // the unchanged ring the blend leans on
constexpr float RING_WEIGHT[RELAX_RINGS + 1] = {0.0f, 1.0f, 1.0f, 0.75f, 0.5f, 0.25f}; // on ring 2

constexpr float BLEND_ABOVE_M = 10.0f;  // only heights above this are blended (mode 5)
constexpr float FINE_GRID_M = 10000.0f; // spacing up to which the zone is wide
constexpr int ZONE_FINE = 15;
constexpr int ZONE_COARSE = 10;
constexpr float SMOOTH_CENTRE = 72.0f; // interior smoothing: 72, 2, 1 over 84
constexpr float SMOOTH_SUM = 84.0f;
constexpr float STRIP_CENTRE = 4.0f; // boundary strips: 4, 2, 1 over 16
constexpr float STRIP_SUM = 16.0f;
constexpr float SIDE_WEIGHT = 2.0f;

int ring(int i, int j) {
    return std::min({i, mx + 1 - i, j, my + 1 - j});
}

void print_title(State& st, std::string_view title, bool blank) {
    st.out.list({title});
    st.out.list({std::string(title.size(), '~')});
    if (blank)
        st.out.list({});
}

void border_of_constant_height(State& st) {
    Array2<float>& h = st.VKR_sh;
    for (int j = 1; j <= my; ++j) {
        h(1, j) = h(2, j);
        h(mx, j) = h(mx - 1, j);
    }
    for (int i = 1; i <= mx; ++i) {
        h(i, 1) = h(i, 2);
        h(i, my) = h(i, my - 1);
    }
}

// Rings 1 and 2: the forcing height of the nearest ring-2 point (mode 2) or 0 (mode 4).
void impose_outer_rings(State& st, bool forcing) {
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            if (ring(i, j) > 2)
                continue;
            st.VKR_sh(i, j) = forcing ? st.INT_sh(std::clamp(i, 2, mx - 1), std::clamp(j, 2, my - 1)) : 0.0f;
        }
    }
}

// Rings 3 to 5 between the ring-2 value and the ring-6 value of their row or column. A point of a
// corner square takes the blend of the side it is nearest to (the south or north side on the
// diagonal), with the ring-2 value at its own index and the ring-6 value at the index clamped into
// the inner square, so that e.g. VKR_sh(6, 6) serves the whole south-west square.
void blend_relaxation_rings(State& st) {
    Array2<float>& h = st.VKR_sh;
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            const int r = ring(i, j);
            if (r < 3 || r > RELAX_RINGS)
                continue;
            const float w = RING_WEIGHT[r];
            const int dj = std::min(j, my + 1 - j);
            const int di = std::min(i, mx + 1 - i);
            float outer = 0.0f, inner = 0.0f;
            if (dj <= di) {
                const int j2 = j < INNER_RING ? 2 : my - 1;
                const int j6 = j < INNER_RING ? INNER_RING : my + 1 - INNER_RING;
                outer = h(i, j2);
                inner = h(std::clamp(i, INNER_RING, mx + 1 - INNER_RING), j6);
            } else {
                const int i2 = i < INNER_RING ? 2 : mx - 1;
                const int i6 = i < INNER_RING ? INNER_RING : mx + 1 - INNER_RING;
                outer = h(i2, j);
                inner = h(i6, std::clamp(j, INNER_RING, my + 1 - INNER_RING));
            }
            h(i, j) = w * outer + (1.0f - w) * inner;
        }
    }
}

void relaxation_zone(State& st, bool forcing) {
    impose_outer_rings(st, forcing);
    blend_relaxation_rings(st);
}

// The 3 x 3 stencil with weights centre, 2 on the sides and 1 on the diagonals over `sum`,
// neighbour indices clamped to the grid.
float stencil(const Array2<float>& h, int i, int j, float centre, float sum) {
    const int im = std::max(1, i - 1), ip = std::min(mx, i + 1);
    const int jm = std::max(1, j - 1), jp = std::min(my, j + 1);
    const float sides = h(im, j) + h(ip, j) + h(i, jm) + h(i, jp);
    const float diagonals = h(im, jm) + h(ip, jm) + h(im, jp) + h(ip, jp);
    return (centre * h(i, j) + SIDE_WEIGHT * sides + diagonals) / sum;
}

// One pass of the stencil over the points of a set, all new values from the field before the pass.
template <typename InSet> void filter_pass(State& st, InSet in_set, float centre, float sum) {
    Array2<float>& tmp = st.saved.get<SaveSurface>().TMP_SH;
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            if (in_set(i, j))
                tmp(i, j) = stencil(st.VKR_sh, i, j, centre, sum);
        }
    }
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            if (in_set(i, j))
                st.VKR_sh(i, j) = tmp(i, j);
        }
    }
}

bool interior(int i, int j) {
    return ring(i, j) > 1;
}

void filtering(State& st) {
    st.out.list({"Topography filtering with a weight of", SMOOTH_CENTRE});
    st.out.list({"Large scale topography at the boundaries in TOPcor"});
    st.out.list({});
    st.out.list({"WARNING: must be commented if you use ERA-40"});
    st.out.list({"         and after ERA5 for example"});
    st.out.list({});
    const int n = filter_zone_width(st.VKR_dx);
    blend_to_forcing(st, n);
    smooth_interior(st);
    st.out.list({"Topography filtering with a weight of", STRIP_CENTRE, "at bound"});
    st.out.list({"Topography filtering with a boundary of", n});
    st.out.list({std::string(42, '~')});
    filter_boundary_strips(st, n);
}

} // namespace

int filter_zone_width(float dx_m) {
    return dx_m <= FINE_GRID_M ? ZONE_FINE : ZONE_COARSE;
}

void blend_to_forcing(State& st, int n) {
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            const int d = ring(i, j) - 1; // 0 on the outermost ring
            // In real arithmetic: an integer quotient would jump from the forcing height to the
            // nested one at the inner edge of the zone.
            const float c = std::min(1.0f, static_cast<float>(d) / static_cast<float>(n));
            float& h = st.VKR_sh(i, j);
            if (h > BLEND_ABOVE_M)
                h = c * c * h + std::max(0.0f, (1.0f - c * c) * st.INT_sh(i, j));
        }
    }
}

void smooth_interior(State& st) {
    filter_pass(st, interior, SMOOTH_CENTRE, SMOOTH_SUM);
}

void filter_boundary_strips(State& st, int n) {
    const auto west_east = [n](int i, int /*j*/) { return i <= n || i >= mx + 1 - n; };
    const auto south_north = [n](int /*i*/, int j) { return j <= n || j >= my + 1 - n; };
    filter_pass(st, west_east, STRIP_CENTRE, STRIP_SUM);
    filter_pass(st, south_north, STRIP_CENTRE, STRIP_SUM);
}

void TOPcor(State& st, int mode) {
    switch (mode) {
    case 1:
        print_title(st, "Border of constant VKR topography", true);
        border_of_constant_height(st);
        break;
    case 2:
        print_title(st, "Imposed LSC topography in the relax. zone", true);
        relaxation_zone(st, true);
        break;
    case 3:
        print_title(st, "Imposed LSC topography in the whole domain", true);
        st.VKR_sh = st.INT_sh;
        break;
    case 4:
        print_title(st, "Zero topography in the relaxation zone", true);
        relaxation_zone(st, false);
        break;
    case 5:
        filtering(st);
        break;
    default:
        break;
    }
}

void boundary_filtering(State& st) {
    TOPcor(st, 5);
}

} // namespace velkar
