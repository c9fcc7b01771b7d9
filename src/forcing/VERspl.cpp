#include "forcing/VERspl.hpp"

#include <algorithm>
#include <cmath>

namespace velkar {

int choose_spline_knots(std::span<const float> z, std::span<const float> p, int n,
                        std::span<std::int32_t> idx, std::span<float> zk) {
    const float zs = z[static_cast<std::size_t>(n - 1)];
    int m = 0;
    const auto keep = [&](int k) {
        idx[static_cast<std::size_t>(m)] = k;
        zk[static_cast<std::size_t>(m)] = z[static_cast<std::size_t>(k)];
        ++m;
    };
    for (int k = 0; k < n - 1; ++k) {
        const float zz = z[static_cast<std::size_t>(k)];
        if (zz <= zs && (m == 0 || zz > zk[static_cast<std::size_t>(m - 1)]))
            keep(k);
    }
    if (m == 0 || zs > zk[static_cast<std::size_t>(m - 1)])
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

float spline_or_linear(float s, std::span<const float> fk, int m, float linear) {
    const auto [lo, hi] = std::minmax_element(fk.begin(), fk.begin() + m);
    if (std::isfinite(s) && s >= *lo && s <= *hi)
        return s;
    return linear;
}

} // namespace velkar
