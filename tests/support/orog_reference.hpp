#pragma once
// The effective orographic roughness of a window of heights, computed in double precision from the
// data set's steps: heights floored at 0, detrended by the plane through the window's corners, their
// spread H (four standard deviations over the interior, squares of the points above 0 only) and the
// peaks more than 20 m above all eight neighbours. Shared by the GTOPO30 and RAMP tests.

#include <algorithm>
#include <cmath>
#include <vector>

namespace velkar::test {

struct OrogReference {
    double z0;      // roughness length, m
    double meansq;  // mean square of the detrended heights, m^2
    double spread2; // their variance, m^2
};

// Roughness length (m) of a window of ni columns by nj rows (column fastest), for the nested spacing
// dx (m) and the point's mean height shmean (m), with the two means whose difference gives the spread:
// a 4-byte computation loses some FLT_EPSILON sqrt(n) meansq of the variance.
inline OrogReference orog_reference(const std::vector<double>& hh, int ni, int nj, double dx, double shmean) {
    if (ni < 3 || nj < 3)
        return {0.0, 0.0, 0.0};
    auto H = [&](int k, int m) { return std::max(0.0, hh[static_cast<std::size_t>((m - 1) * ni + k - 1)]); };
    std::vector<double> g(static_cast<std::size_t>(ni * nj), shmean);
    auto G = [&](int k, int m) -> double& { return g[static_cast<std::size_t>((m - 1) * ni + k - 1)]; };
    for (int m = 2; m < nj; ++m) {
        const double L = H(1, 1) + (H(1, nj) - H(1, 1)) * (m - 1) / (nj - 1);
        const double R = H(ni, 1) + (H(ni, nj) - H(ni, 1)) * (m - 1) / (nj - 1);
        for (int k = 2; k < ni; ++k)
            G(k, m) = H(k, m) + shmean - L - (R - L) * (k - 1) / (ni - 1);
    }
    double n = 0, s1 = 0, s2 = 0;
    int peaks = 0;
    for (int m = 2; m < nj; ++m) {
        for (int k = 2; k < ni; ++k) {
            n += 1;
            s1 += G(k, m);
            if (H(k, m) > 0)
                s2 += G(k, m) * G(k, m);
            int higher = 0;
            for (int dm = -1; dm <= 1; ++dm)
                for (int dk = -1; dk <= 1; ++dk)
                    if ((dk || dm) && G(k, m) - G(k + dk, m + dm) > 20.0)
                        ++higher;
            peaks += higher == 8;
        }
    }
    const double spread2 = s2 / n - (s1 / n) * (s1 / n);
    const double h = 4.0 * std::sqrt(std::max(0.0, spread2));
    const double s = h * std::sqrt(std::max(0, peaks - 2)) / dx;
    if (h <= 20.0 || s <= 0.01)
        return {0.0, s2 / n, spread2};
    const double a = 0.4 / std::log(h / 0.002 + 1.0);
    return {std::min(h, 0.5 * h / (std::exp(0.4 / std::sqrt(0.2 * s + a * a)) - 1.0)), s2 / n, spread2};
}

// What a 4-byte computation over n window points may lose of the roughness (m): the roughness grows
// about as the square of the spread, which 4-byte sums of squares know to some FLT_EPSILON sqrt(n) of the
// mean square (some 10^6 m^2 on a high ridge, for a variance of 10^3 m^2).
inline double z0_tolerance(const OrogReference& r, int n) {
    const double lost = 4.0 * 1.1920929e-7 * std::sqrt(n) * r.meansq / std::max(r.spread2, 1.0);
    return (1e-3 + 2.0 * lost) * r.z0 + 1e-4;
}

inline double reference_z0(const std::vector<double>& hh, int ni, int nj, double dx, double shmean) {
    return orog_reference(hh, ni, nj, dx, shmean).z0;
}

} // namespace velkar::test
