#include "forcing/VKRzz6.hpp"

#include <atomic>
#include <cmath>

#include "core/parallel.hpp"
#include "forcing/LSCvar.hpp"

namespace velkar {

namespace {

constexpr float LN_P600 = 4.0943446f; // ln 60

void start_columns(const Array2<float>& theta, const Array2<float>& q, const Array2<float>& zs,
                   const Array2<float>& ps, const std::vector<PointRun>& columns, Array2<float>& PX,
                   Array2<float>& PK, Array2<float>& LP, Array2<bool>& IZP, Array2<float>& Z6) {
    for (const PointRun& r : columns) {
        const int j = r.j;
        for (int i = r.i0; i <= r.i1; ++i) {
            PX(i, j) = virtual_term(theta(i, j), q(i, j)); // the lowest level stands for the surface
            Z6(i, j) = zs(i, j);
            LP(i, j) = std::log(ps(i, j));
            PK(i, j) = exner_term(ps(i, j));
            IZP(i, j) = false;
        }
    }
}

// The term at 60 kPa, linear in ln p between the last level (LP, PX) and this one (L, X). When both lie
// at the same pressure (a lowest level at the surface pressure of a column already above 60 kPa) the
// bracket has no width and this level's value is the value there.
float at_p600(float X, float L, float PX, float LP) {
    if (L == LP)
        return X;
    return X * (LN_P600 - LP) / (L - LP) + PX * (L - LN_P600) / (L - LP);
}

} // namespace

void VKRzz6(const Array2<float>& theta, const Array2<float>& q, const Array2<float>& zs,
            const Array2<float>& ps, const Array2<float>& p, int k, int ni, int nj, int nlev,
            Array2<float>& PX, Array2<float>& PK, Array2<float>& LP, Array2<bool>& IZP, bool& Z6done,
            Array2<float>& Z6) {
    VKRzz6(theta, q, zs, ps, p, k, every_point(ni, nj), nlev, PX, PK, LP, IZP, Z6done, Z6);
}

void VKRzz6(const Array2<float>& theta, const Array2<float>& q, const Array2<float>& zs,
            const Array2<float>& ps, const Array2<float>& p, int k, const std::vector<PointRun>& columns,
            int nlev, Array2<float>& PX, Array2<float>& PK, Array2<float>& LP, Array2<bool>& IZP,
            bool& Z6done, Array2<float>& Z6) {
    if (k == nlev) {
        start_columns(theta, q, zs, ps, columns, PX, PK, LP, IZP, Z6);
        Z6done = false;
    }
    if (Z6done)
        return;
    // Some column is still below 60 kPa at this level. Columns are independent: runs in parallel.
    std::atomic<bool> below{false};
    parallel_ranges(0, static_cast<int>(columns.size()) - 1, [&](int r0, int r1) {
        bool part_below = false;
        for (int r = r0; r <= r1; ++r) {
            const PointRun& run = columns[static_cast<std::size_t>(r)];
            const int j = run.j;
            for (int i = run.i0; i <= run.i1; ++i) {
                if (IZP(i, j))
                    continue;
                float X = virtual_term(theta(i, j), q(i, j));
                const float L = std::log(p(i, j));
                float P = p(i, j);
                if (P > P600) {
                    part_below = true;
                } else {
                    X = at_p600(X, L, PX(i, j), LP(i, j));
                    P = P600;
                    IZP(i, j) = true;
                }
                const float E = exner_term(P);
                Z6(i, j) = hydrostatic_step(Z6(i, j), PX(i, j), X, PK(i, j), E);
                PX(i, j) = X;
                PK(i, j) = E;
                LP(i, j) = L;
            }
        }
        if (part_below)
            below = true;
    });
    Z6done = !below;
}

} // namespace velkar
