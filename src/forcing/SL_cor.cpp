/*
 * Corrects each column in turn. It turns potential temperature into temperature, finds the
 * pressure 40 m above the surface, picks the reference level and rewrites wind, and where unstable
 * potential temperature, on the levels below 40 m. Columns skipped and levels underground are
 * counted across all columns and logged once at the end.
 */
#include "forcing/SL_cor.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/constants.hpp"

namespace velkar {

namespace {

constexpr float KAPPA_SL = 0.28585657f; // R/cp of this correction
constexpr float SL_LAYER_M = 40.0f;     // surface-layer height, m
constexpr float SL_FIRST_DISTANCE_KPA = 100.0f;

struct SlCounts {
    int columns_skipped = 0; // roughness length outside (0, 40) m
    int levels_underground = 0;
};

// The reference level: nearest in pressure to the 40 m height, the first of two equally near, clamped to
// 1..mz-1 so that at least the lowest level lies below it.
int sl_reference_level(const State& st, int i, int j, float p40) {
    // A level more than 100 kPa from p40 is never chosen, and kr then stays 1.
    float best = SL_FIRST_DISTANCE_KPA;
    int kr = 1;
    for (int k = 1; k <= mz; ++k) {
        const float d = std::fabs(st.VKR_pp(i, j, k) - p40);
        if (d < best) {
            best = d;
            kr = k;
        }
    }
    return std::min(std::max(kr, 1), mz - 1);
}

void sl_correct_column(State& st, int i, int j, SlCounts& n) {
    const float z0 = st.VKR_z0(i, j);
    // The negated test also skips a NaN z0.
    if (!(z0 > 0.0f && z0 < SL_LAYER_M)) {
        ++n.columns_skipped;
        return;
    }
    // Temperatures are taken before any level changes, so a rewritten potential temperature does
    // not shift later heights.
    std::array<float, mz + 1> T{}; // K, from the values before any change
    for (int k = 1; k <= mz; ++k)
        T[k] = st.VKR_pt(i, j, k) * std::pow(st.VKR_pp(i, j, k) / 100.0f, KAPPA_SL);
    const float sp = st.VKR_sp(i, j);
    const float p40 = sp * std::exp(-G_EARTH * SL_LAYER_M / (R_AIR * T[mz]));
    const int kr = sl_reference_level(st, i, j, p40);
    const float L = std::log(SL_LAYER_M / z0);
    const float ur = st.VKR_uu(i, j, kr), vr = st.VKR_vv(i, j, kr), ptr = st.VKR_pt(i, j, kr);
    const bool unstable = st.VKR_st(i, j) > ptr;
    // Levels are numbered downwards, so levels below the reference level have larger k.
    for (int k = kr + 1; k <= mz; ++k) {
        const float z = (R_AIR * T[k] / G_EARTH) * std::log(sp / st.VKR_pp(i, j, k));
        if (!(z < SL_LAYER_M))
            continue;
        if (z > 0.0f) {
            // With z0 = 0.1 m and z = 10 m, f = ln 100 / ln 400, about 0.77 of the reference wind.
            const float f = std::log(z / z0) / L;
            st.VKR_uu(i, j, k) = ur * f;
            st.VKR_vv(i, j, k) = vr * f;
        } else {
            ++n.levels_underground;
            st.VKR_uu(i, j, k) = 0.0f;
            st.VKR_vv(i, j, k) = 0.0f;
        }
        if (unstable)
            st.VKR_pt(i, j, k) = ptr;
    }
}

} // namespace

void SL_cor(State& st) {
    SlCounts n;
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            sl_correct_column(st, i, j, n);
    if (n.columns_skipped > 0)
        st.out.list({"Note : SL_cor: " + std::to_string(n.columns_skipped) +
                     " points with a roughness length outside (0, 40) m left uncorrected"});
    if (n.levels_underground > 0)
        st.out.list({"Note : SL_cor: " + std::to_string(n.levels_underground) +
                     " levels at or below the ground given zero wind"});
}

} // namespace velkar
