// Local and global conservation of the precipitated water, the last step of PRCdes.

#include "products/PRCdes_conserve.hpp"

#include <algorithm>
#include <cmath>

#include "core/constants.hpp"
#include "core/lon_difference.hpp"
#include "fortio/fortio.hpp"
#include "fortio/stop.hpp"
#include "products/save_products.hpp"

namespace velkar {

namespace {

constexpr float CELLS_PER_BLOCK = 4.0f; // forcing cells per block side
constexpr float EMPTY_SUM = 1.0e-5f;    // m: a sum at most this holds no water
constexpr float NEAR_CENTRES = 1.0e-4f; // km2: a point this near both centres takes the plain mean
constexpr float KM_PER_DEG = 111.111f;
constexpr float MAX_BLOCK = 1.0e7f; // points: beyond any grid, and within an int
constexpr float GRID_POINTS = static_cast<float>(mx * my);

struct Block {
    int i1, i2, j1, j2;
};

int clamp_index(long long v, int n) {
    return static_cast<int>(std::clamp<long long>(v, 1, n));
}

float sum_over(const Array2<float>& F) {
    float s = 0.0f;
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            s += F(i, j);
    return s;
}

template <typename F> void over_block(const Block& b, F&& f) {
    for (int j = b.j1; j <= b.j2; ++j)
        for (int i = b.i1; i <= b.i2; ++i)
            f(i, j);
}

// Distances from the block's centre, the mean of its corners' longitudes and latitudes. A block across
// the date line takes its corners' longitudes on the side of its first corner, and the distances the
// short way round, so that its centre does not fall on the far side of the globe.
void block_distances(const State& st, const Block& b, Array2<float>& DST) {
    const float lon1 = st.VKRlon(b.i1, b.j1);
    const float lonc = (lon1 + lon_near(st.VKRlon(b.i2, b.j1), lon1) + lon_near(st.VKRlon(b.i1, b.j2), lon1) +
                        lon_near(st.VKRlon(b.i2, b.j2), lon1)) /
                       4.0f;
    const float latc =
        (st.VKRlat(b.i1, b.j1) + st.VKRlat(b.i2, b.j1) + st.VKRlat(b.i1, b.j2) + st.VKRlat(b.i2, b.j2)) /
        4.0f;
    over_block(b, [&](int i, int j) {
        const float lon = st.VKRlon(i, j), lat = st.VKRlat(i, j);
        const float dx = lon_difference(lon, lonc) * std::abs(std::cos(lat * DEGRAD)) * KM_PER_DEG;
        const float dy = (lat - latc) * KM_PER_DEG;
        DST(i, j) = std::sqrt(dx * dx + dy * dy);
    });
}

// The block's disaggregated water brought to its large-scale total S0.
void conserve_block(const State& st, const Block& b, const Array2<float>& LPR, Array2<float>& TMP) {
    float S1 = 0.0f, S0 = 0.0f;
    over_block(b, [&](int i, int j) {
        S1 += LPR(i, j);
        S0 += st.VKRpr0(i, j);
    });
    if (S1 <= EMPTY_SUM) {
        over_block(b, [&](int i, int j) { TMP(i, j) = st.VKRpr0(i, j); });
    } else if (S0 / S1 <= 1.0f) {
        over_block(b, [&](int i, int j) { TMP(i, j) = LPR(i, j) * S0 / S1; });
    } else {
        // A deficit: the missing water where the large-scale field has it.
        over_block(b, [&](int i, int j) { TMP(i, j) = LPR(i, j) + st.VKRpr0(i, j) * (S0 - S1) / S0; });
    }
}

} // namespace

std::array<int, 2> des_block_sizes(State& st, float dxL, float dyL, float dx) {
    const float bx = CELLS_PER_BLOCK * std::abs(dxL) / dx;
    const float by = CELLS_PER_BLOCK * std::abs(dyL) / dx;
    if (!(bx < MAX_BLOCK && by < MAX_BLOCK))
        stop(st.out,
             {StopLine::cause({"The blocks of the local conservation have no size: dxL, dyL, VKR_dx (m) =",
                               dxL, dyL, dx}),
              StopLine::cause({"Please check the coordinates of"}),
              StopLine::cause({st.LSCfil.trimmed()}),
              {"STOP in PRCdes"}});
    return {std::max(1, static_cast<int>(std::lround(bx))), std::max(1, static_cast<int>(std::lround(by)))};
}

void des_local_partition(const State& st, int w, int Bx, int By, const Array2<float>& LPR, Array2<float>& TMP,
                         Array2<float>& DST) {
    TMP.fill(0.0f);
    DST.fill(0.0f);
    const long long oi = w == 2 ? Bx / 2 : 0;
    const long long oj = w == 2 ? By / 2 : 0;
    const int rows = my / By + w;
    const int cols = mx / Bx + w;
    for (long long q = 0; q < rows; ++q) {
        for (long long p = 0; p < cols; ++p) {
            // Bounds clamped into the grid: a block beyond the last row or column falls onto it.
            const Block b{clamp_index(p * Bx + 1 - oi, mx), clamp_index((p + 1) * Bx - oi, mx),
                          clamp_index(q * By + 1 - oj, my), clamp_index((q + 1) * By - oj, my)};
            if (b.j1 > b.j2 || b.i1 > b.i2)
                continue;
            if (b.i1 == b.i2 || b.j1 == b.j2) {
                over_block(b, [&](int i, int j) { TMP(i, j) = st.VKRpr0(i, j); });
                continue;
            }
            block_distances(st, b, DST);
            conserve_block(st, b, LPR, TMP);
        }
    }
}

void des_local_blend(const Array2<float>& P1, const Array2<float>& D1, const Array2<float>& P2,
                     const Array2<float>& D2, Array2<float>& out) {
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            const float d1 = D1(i, j) * D1(i, j), d2 = D2(i, j) * D2(i, j);
            if (d1 + d2 > NEAR_CENTRES)
                out(i, j) = (d2 * P1(i, j) + d1 * P2(i, j)) / (d1 + d2);
            else
                out(i, j) = (P1(i, j) + P2(i, j)) / 2.0f;
        }
    }
}

float des_global_conservation(const Array2<float>& pr0, const Array2<float>& F, Array2<float>& wrk,
                              Array2<float>& out) {
    const float s0 = sum_over(pr0);
    const float m0 = s0 / GRID_POINTS;
    const float m1 = sum_over(F) / GRID_POINTS;
    // Damped when the disaggregated mean exceeds the forcing's, also when both are negative (accumulations
    // that decrease between records); a zero disaggregated mean would give an infinite factor.
    const float c = m0 < m1 && m1 != 0.0f ? m0 / m1 : 1.0f;
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            wrk(i, j) = std::max(0.0f, (F(i, j) - m1) * c + pr0(i, j));
    const float sw = sum_over(wrk);
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            if (sw <= EMPTY_SUM)
                wrk(i, j) = pr0(i, j);
            else
                wrk(i, j) = wrk(i, j) * s0 / sw;
            out(i, j) = wrk(i, j);
        }
    }
    return c;
}

void conserve_water(State& st) {
    SaveProducts& s = st.saved.get<SaveProducts>();
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            st.VKRpr1(i, j) = s.VKRLPR(i, j);

    const auto [Bx, By] = des_block_sizes(st, s.dxL, s.dyL, st.VKR_dx);
    Array2<float> P1({mx, my}), D1({mx, my}), P2({mx, my}), D2({mx, my});
    des_local_partition(st, 1, Bx, By, s.VKRLPR, P1, D1);
    des_local_partition(st, 2, Bx, By, s.VKRLPR, P2, D2);
    des_local_blend(P1, D1, P2, D2, s.VKRLPR);

    const float c = des_global_conservation(st.VKRpr0, st.VKRpr1, st.VKRwrk, st.VKRpr2);
    st.out.list({"Correction for global conservation : ", c});
    st.out.list({});
    des_global_conservation(st.VKRpr0, s.VKRLPR, st.VKRwrk, st.VKRpr3);
}

} // namespace velkar
