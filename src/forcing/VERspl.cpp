#include "forcing/VERspl.hpp"

#include <algorithm>
#include <cmath>

namespace velkar {

int choose_spline_knots(std::span<const float> z, std::span<const float> p, int n, bool surface_from_below,
                        std::span<std::int32_t> idx, std::span<float> zk) {
    const float zs = z[static_cast<std::size_t>(n - 1)];
    int m = 0;
    const auto keep = [&](int k) {
        idx[static_cast<std::size_t>(m)] = k;
        zk[static_cast<std::size_t>(m)] = z[static_cast<std::size_t>(k)];
        ++m;
    };
    // A level below the ground means the lowest level, whose values the surface point repeats (or
    // which a surface-bound family moved to the surface), lies below it too.
    bool underground = surface_from_below;
    for (int k = 0; k < n - 1; ++k)
        underground = underground || z[static_cast<std::size_t>(k)] > zs;
    for (int k = 0; k < n - 1; ++k) {
        const float zz = z[static_cast<std::size_t>(k)];
        if ((underground ? zz < zs : zz <= zs) && (m == 0 || zz > zk[static_cast<std::size_t>(m - 1)]))
            keep(k);
    }
    if (m == 0 || (!underground && zs > zk[static_cast<std::size_t>(m - 1)]))
        keep(n - 1);
    // Upward from the lowest knot, which always stays: a knot within 1 hPa of the kept one below it goes.
    int top = m - 1; // the lowest kept knot, moving up
    for (int c = m - 2; c >= 0; --c) {
        const float below = p[static_cast<std::size_t>(idx[static_cast<std::size_t>(top)])];
        const float here = p[static_cast<std::size_t>(idx[static_cast<std::size_t>(c)])];
        if (below - here >= SPLINE_KNOT_MIN_DP) {
            --top;
            idx[static_cast<std::size_t>(top)] = idx[static_cast<std::size_t>(c)];
            zk[static_cast<std::size_t>(top)] = zk[static_cast<std::size_t>(c)];
        }
    }
    if (top > 0) {
        std::copy(idx.begin() + top, idx.begin() + m, idx.begin());
        std::copy(zk.begin() + top, zk.begin() + m, zk.begin());
    }
    return m - top;
}

bool spline_may_stop(std::span<const float> zk, int m) {
    if (m < 2)
        return true; // splint has no interval to evaluate
    for (int k = 1; k < m; ++k) {
        const float lo = zk[static_cast<std::size_t>(k - 1)], hi = zk[static_cast<std::size_t>(k)];
        // Equal knots stop spline; a width that comes out 0 (flushed to zero) stops splint.
        if (hi == lo || hi - lo == 0.0f)
            return true;
    }
    return false;
}

float spline_or_linear(float s, std::span<const float> zk, std::span<const float> fk, int m, float x,
                       float linear) {
    // The first knot above x (the knots increase); x below the lowest knot has no bracketing pair.
    const auto above = std::upper_bound(zk.begin(), zk.begin() + m, x);
    if (above == zk.begin())
        return linear;
    const auto hi = static_cast<std::size_t>(above - zk.begin());
    const bool at_top = hi == static_cast<std::size_t>(m);
    if (at_top && x != zk[hi - 1])
        return linear;
    // x at the highest knot itself takes that knot and the one below it.
    const std::size_t upper = at_top ? hi - 1 : hi;
    if (upper == 0)
        return linear;
    const float a = fk[upper - 1], b = fk[upper];
    if (std::isfinite(s) && s >= std::fmin(a, b) && s <= std::fmax(a, b))
        return s;
    return linear;
}

} // namespace velkar
