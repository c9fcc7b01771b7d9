#pragma once
// Coefficients of the nested model's selective filter, horizontal diffusion and upper sponge, and an
// implicit low-pass filter of one nested-grid field.

#include <span>

#include "core/array.hpp"

namespace velkar {

// Filter coefficients for the nested grid of n rows, spacing dx (m) and time step dt (s): selectivities
// for temperature, wind and pressure, horizontal diffusion coefficient Kh (m2/s) that damps the 15-dx
// wave (21-dx when n = 1), the squared von Karman-type coefficient, and the upper-sponge coefficient
// (m2/s).
void ZEBfil(int n, float dx, float dt, float& epsT, float& epsU, float& epsP, float& Kh, float& vK2,
            float& sponge);

// The selectivity and the diffusion coefficient of the 15-dx wave (sdelta) or of the 21-dx wave
// (rdelta), written to both Kh and Kh2.
void sdelta(float dx, float dt, float& eps, float& Kh, float& Kh2);
void rdelta(float dx, float dt, float& eps, float& Kh, float& Kh2);

// Implicit 1-2-1 low-pass filter of a (96, 165) field with selectivity eps, in place: an x sweep then a
// y sweep of tridiagonal solves. The outer rows and columns keep their values.
void dynfil_2h(Array2<float>& field, float eps);

// Solves a(k) x(k-1) + b(k) x(k) + c(k) x(k+1) = d(k), k = 1..n (a(1) and c(n) unused), by elimination
// without pivoting; p and q are work arrays of n values.
void tlat(std::span<const float> a, std::span<const float> b, std::span<const float> c,
          std::span<const float> d, std::span<float> p, std::span<float> q, int n, std::span<float> x);

} // namespace velkar
