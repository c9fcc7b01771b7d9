#include "output/ZEBfil.hpp"

#include <cmath>
#include <vector>

#include "core/sizes.hpp"

namespace velkar {

namespace {

constexpr float PI = 3.1415927f;
// Scheme of the nested model's filter: 'E' explicit, 'I' implicit (which would weigh the sine term by
// a quarter).
constexpr char SCHEMA = 'E';
constexpr float SELECTIVITY = 0.05f;
constexpr float VK2 = 0.16f;
constexpr float SPONGE_FACTOR = 0.1f; // sponge coefficient per dx2/dt
constexpr int WAVE_DEFAULT = 15;      // wave length damped by Kh, grid spacings
constexpr int WAVE_ONE_ROW = 21;

// Diffusion coefficient (m2/s) that damps the wave of `wave` grid spacings with selectivity eps.
float diffusion(int wave, float dx, float dt, float eps) {
    const float L = static_cast<float>(wave);
    const float theta = 0.5f * (2.0f * dx * PI) / (L * dx);
    const float s2 = std::sin(theta) * std::sin(theta);
    const float c2 = std::cos(theta) * std::cos(theta);
    const float f = SCHEMA == 'I' ? 0.25f : 1.0f;
    const float scale = eps * dx * dx / dt;
    if (wave == WAVE_DEFAULT) {
        const float h = 1.0f + eps * s2 / c2;
        return scale * h / (4.0f * (c2 + eps * h * f * s2));
    }
    return scale / (4.0f * (c2 + eps * f * s2));
}

} // namespace

void ZEBfil(int n, float dx, float dt, float& epsT, float& epsU, float& epsP, float& Kh, float& vK2,
            float& sponge) {
    epsT = SELECTIVITY;
    Kh = diffusion(n == 1 ? WAVE_ONE_ROW : WAVE_DEFAULT, dx, dt, epsT);
    epsU = SELECTIVITY;
    epsP = SELECTIVITY;
    vK2 = VK2;
    sponge = SPONGE_FACTOR * dx * dx / dt;
}

void sdelta(float dx, float dt, float& eps, float& Kh, float& Kh2) {
    eps = SELECTIVITY;
    Kh = diffusion(WAVE_DEFAULT, dx, dt, eps);
    Kh2 = Kh;
}

void rdelta(float dx, float dt, float& eps, float& Kh, float& Kh2) {
    eps = SELECTIVITY;
    Kh = diffusion(WAVE_ONE_ROW, dx, dt, eps);
    Kh2 = Kh;
}

void tlat(std::span<const float> a, std::span<const float> b, std::span<const float> c,
          std::span<const float> d, std::span<float> p, std::span<float> q, int n, std::span<float> x) {
    if (n < 2) {
        x[0] = d[0] / b[0];
        return;
    }
    p[0] = b[0];
    q[0] = -c[0] / b[0];
    for (int k = 1; k < n; ++k) {
        p[k] = a[k] * q[k - 1] + b[k];
        q[k] = -c[k] / p[k];
    }
    x[0] = d[0] / p[0];
    for (int k = 1; k < n; ++k)
        x[k] = (d[k] - a[k] * x[k - 1]) / p[k];
    for (int k = n - 2; k >= 0; --k)
        x[k] = x[k] + q[k] * x[k + 1];
}

namespace {

// Coefficients of the symmetric system along one line of n points: identity rows at both ends.
void filter_coefficients(int n, float eps, std::vector<float>& a, std::vector<float>& b) {
    a.assign(n, 1.0f - eps);
    b.assign(n, 2.0f * (1.0f + eps));
    a.front() = a.back() = 0.0f;
    b.front() = b.back() = 1.0f;
}

// Tridiagonal solve of one line whose sub- and super-diagonals are both a.
void solve_line(const std::vector<float>& a, const std::vector<float>& b, const std::vector<float>& d,
                std::vector<float>& x) {
    const int n = static_cast<int>(a.size());
    std::vector<float> p(n), q(n);
    x.resize(n);
    tlat(a, b, a, d, p, q, n, x);
}

} // namespace

void dynfil_2h(Array2<float>& f, float eps) {
    std::vector<float> ax, bx, ay, by, d, x;
    filter_coefficients(mx, eps, ax, bx);
    filter_coefficients(my, eps, ay, by);

    Array2<float> work({mx, my});
    d.resize(mx);
    for (int j = 2; j <= my - 1; ++j) {
        for (int i = 2; i <= mx - 1; ++i)
            d[i - 1] = f(i - 1, j - 1) + 2.0f * f(i, j - 1) + f(i + 1, j - 1) +
                       2.0f * (f(i - 1, j) + 2.0f * f(i, j) + f(i + 1, j)) + f(i - 1, j + 1) +
                       2.0f * f(i, j + 1) + f(i + 1, j + 1);
        d[0] = f(1, j - 1) + 2.0f * f(1, j) + f(1, j + 1);
        d[mx - 1] = f(mx, j - 1) + 2.0f * f(mx, j) + f(mx, j + 1);
        solve_line(ax, bx, d, x);
        for (int i = 1; i <= mx; ++i)
            work(i, j) = x[i - 1];
    }

    d.resize(my);
    for (int i = 2; i <= mx - 1; ++i) {
        d[0] = f(i, 1);
        d[my - 1] = f(i, my);
        for (int j = 2; j <= my - 1; ++j)
            d[j - 1] = work(i, j);
        solve_line(ay, by, d, x);
        for (int j = 2; j <= my - 1; ++j)
            f(i, j) = x[j - 1];
    }
}

} // namespace velkar
