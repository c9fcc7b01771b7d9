// Filter coefficients of the nested model, the tridiagonal solver and the implicit 2-D filter.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/sizes.hpp"
#include "output/ZEBfil.hpp"

namespace velkar {
namespace {

struct Coefficients {
    float epsT, epsU, epsP, Kh, vK2, sponge;
};

// The time step passed to ZEBfil is 0.004·dx, so 20 km gives 80 s and 25 km gives 100 s. The
// value-initialized struct receives all six outputs through ZEBfil's reference parameters.
Coefficients zebfil(int n, float dx) {
    Coefficients c{};
    ZEBfil(n, dx, 0.004f * dx, c.epsT, c.epsU, c.epsP, c.Kh, c.vK2, c.sponge);
    return c;
}

// Kh of the L-dx wave with selectivity 0.05 and the explicit scheme, worked in double.
double kh_reference(double L, double dx, double dt, bool h_term) {
    // th is π/L, so the 15-dx wave gives th = 12 degrees; s2 and c2 are sin² and cos² of it.
    const double th = M_PI / L, s2 = std::sin(th) * std::sin(th), c2 = std::cos(th) * std::cos(th);
    // With h_term, h is 1 + 0.05·tan²(th), since s2/c2 = tan²; for L = 15 that is about 1.00226.
    // Without it, h is 1.
    const double h = h_term ? 1.0 + 0.05 * s2 / c2 : 1.0;
    // Worked for L = 15, dx = 20000, dt = 80: the numerator is 0.05·4e8/80·1.00226 ≈ 250565 and
    // the denominator is 4·(0.95677 + 0.00217) ≈ 3.83575, so Kh ≈ 65323.6, which is the value the
    // 20 km test expects.
    return 0.05 * dx * dx / dt * h / (4.0 * (c2 + 0.05 * h * s2));
}

TEST(ZEBfil, CoefficientsOfA20KmGrid) {
    const Coefficients c = zebfil(165, 20000.0f);
    EXPECT_EQ(c.epsT, 0.05f);
    EXPECT_EQ(c.epsU, 0.05f);
    EXPECT_EQ(c.epsP, 0.05f);
    EXPECT_EQ(c.vK2, 0.16f);
    EXPECT_NEAR(c.Kh, 65323.0f, 1.0f); // dt = 80 s, theta = 12 degrees
    // Checks the float result against the double reference, with a tighter bound than the line
    // above.
    EXPECT_NEAR(c.Kh, kh_reference(15, 20000, 80, true), 0.05);
    // 500000 is 25·dx, a tenth of dx²/dt = 4e8/80 = 5e6.
    EXPECT_FLOAT_EQ(c.sponge, 500000.0f);
}

// Row counts 165 and 2 give the same Kh and sponge. One row matches the 21-dx reference without
// the h factor, at dt = 100 s.
TEST(ZEBfil, EveryRowCountAboveOneDampsThe15DxWaveAndOneRowThe21DxWave) {
    const Coefficients a = zebfil(165, 25000.0f), b = zebfil(2, 25000.0f), one = zebfil(1, 25000.0f);
    EXPECT_EQ(a.Kh, b.Kh);
    EXPECT_EQ(a.sponge, b.sponge);
    EXPECT_NEAR(one.Kh, kh_reference(21, 25000, 100, false), 0.05);
    EXPECT_EQ(one.epsT, 0.05f);
}

TEST(ZEBfil, OnlyKhAndTheSpongeScaleWithTheGrid) {
    // dt scales with dx, so dx²/dt and Kh grow linearly with dx. Kh/dx then stays at 65323/20000 ≈
    // 3.266 on every grid.
    for (float dx : {5000.0f, 20000.0f, 50000.0f}) {
        const Coefficients c = zebfil(165, dx);
        EXPECT_EQ(c.epsT, 0.05f);
        EXPECT_EQ(c.vK2, 0.16f);
        // dx2 / dt = 250 dx with dt = 0.004 dx.
        EXPECT_NEAR(c.sponge / (25.0f * dx), 1.0f, 1e-6f) << dx;
        EXPECT_NEAR(c.Kh / dx, 65323.0f / 20000.0f, 1e-4f) << dx;
    }
}

// sdelta gives the same Kh as 165 rows and rdelta the same as one row. Each call writes the one
// value to both kh and kh2.
TEST(ZEBfil, SingleWaveVariantsWriteKhTwice) {
    float eps = 0, kh = 0, kh2 = 0;
    sdelta(20000.0f, 80.0f, eps, kh, kh2);
    EXPECT_EQ(eps, 0.05f);
    EXPECT_EQ(kh, zebfil(165, 20000.0f).Kh);
    EXPECT_EQ(kh2, kh);
    rdelta(20000.0f, 80.0f, eps, kh, kh2);
    EXPECT_EQ(kh, zebfil(1, 20000.0f).Kh);
    EXPECT_EQ(kh2, kh);
}

TEST(tlat, SolvesATridiagonalSystem) {
    // x = (1, 2, 3, 4) in a system with distinct sub- and super-diagonals.
    const std::vector<float> a = {0, 1, 2, -1}, b = {4, 5, 6, 7}, c = {1, -2, 1, 0};
    const std::vector<float> x_true = {1, 2, 3, 4};
    std::vector<float> d(4);
    // Builds d = A·x_true: row 0 has no a term and row 3 no c term, so d = (6, 5, 26, 25).
    for (int k = 0; k < 4; ++k)
        d[k] = (k > 0 ? a[k] * x_true[k - 1] : 0) + b[k] * x_true[k] + (k < 3 ? c[k] * x_true[k + 1] : 0);
    // p and q are the solver's work arrays, sized to the four unknowns.
    std::vector<float> p(4), q(4), x(4);
    tlat(a, b, c, d, p, q, 4, x);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(x[k], x_true[k], 1e-5f) << k;
}

TEST(tlat, OneUnknown) {
    const std::vector<float> a = {0}, b = {4}, c = {9}, d = {2};
    std::vector<float> p(1), q(1), x(1);
    tlat(a, b, c, d, p, q, 1, x);
    // With one unknown, x = d/b = 2/4. c[0] = 9 has no neighbour to multiply, so it leaves the
    // result unchanged.
    EXPECT_EQ(x[0], 0.5f);
}

// Fills the 1-based mx × my array with f(i, j). A plain function pointer accepts only captureless
// lambdas.
Array2<float> field_of(float (*f)(int, int)) {
    Array2<float> a({mx, my});
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            a(i, j) = f(i, j);
    return a;
}

TEST(dynfil_2h, KeepsAConstantFieldAndTheOuterRowsAndColumns) {
    Array2<float> a = field_of([](int, int) { return 287.5f; });
    dynfil_2h(a, 0.05f);
    for (float v : a)
        ASSERT_NEAR(v, 287.5f, 1e-3f);

    // (7i + 13j) mod 17 gives an uneven pattern from 0 to 16, so an unchanged border is not an
    // accident of a constant field.
    Array2<float> b = field_of([](int i, int j) { return static_cast<float>((i * 7 + j * 13) % 17); });
    const Array2<float> before = b;
    dynfil_2h(b, 0.05f);
    for (int i = 1; i <= mx; ++i) {
        EXPECT_EQ(b(i, 1), before(i, 1));
        EXPECT_EQ(b(i, my), before(i, my));
    }
    for (int j = 1; j <= my; ++j) {
        EXPECT_EQ(b(1, j), before(1, j));
        EXPECT_EQ(b(mx, j), before(mx, j));
    }
}

TEST(dynfil_2h, DampsTheTwoGridWaveAndKeepsASmoothSlope) {
    // The checkerboard of ±1 is the two-grid wave; at the interior point (48, 82) it must fall
    // below 0.05.
    Array2<float> wave = field_of([](int i, int j) { return ((i + j) % 2 == 0) ? 1.0f : -1.0f; });
    dynfil_2h(wave, 0.05f);
    EXPECT_LT(std::fabs(wave(48, 82)), 0.05f);
    // A plane is reproduced away from the outer rows and columns.
    Array2<float> plane = field_of([](int i, int j) { return 0.5f * i + 0.25f * j; });
    dynfil_2h(plane, 0.05f);
    EXPECT_NEAR(plane(48, 82), 0.5f * 48 + 0.25f * 82, 1e-3f);
}

} // namespace
} // namespace velkar
