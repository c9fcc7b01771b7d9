#include "grids/VecRot.hpp"

#include <algorithm>
#include <cmath>

#include "grids/GEOpro.hpp"

namespace velkar {

namespace {

constexpr float METRES_PER_DEGREE = 111198.92f;     // of the rotation factors
constexpr float METRES_PER_DEGREE_POLE = 111111.1f; // of the pole-point test

// a - b for angles that may wrap by 2 half: the wrap is taken off the value that crossed it.
float wrapped_difference(float a, float b, float half) {
    const float d = a - b;
    if (d > half)
        return a - (b + 2.0f * half);
    if (d < -half)
        return (a + 2.0f * half) - b;
    return d;
}

// Border points take the axis directions of their inner neighbour.
int geometry_index(int i, int n) {
    return std::clamp(i, 2, n - 1);
}

bool near_pole(float lat, float dx) {
    return std::abs(lat + 90.0f) * METRES_PER_DEGREE_POLE < dx ||
           std::abs(lat - 90.0f) * METRES_PER_DEGREE_POLE < dx;
}

} // namespace

void VecRot(const Array2<float>& lon, const Array2<float>& lat, float dx, Array2<float>& u,
            Array2<float>& v) {
    const int ni = lon.extent(1), nj = lon.extent(2);
    const float two_dx = 2.0f * dx;

    // Rotated winds of every point, kept apart so that the pole means below see only rotated values.
    Array2<float> ur({ni, nj}), vr({ni, nj});
    for (int j = 1; j <= nj; ++j) {
        const int jg = geometry_index(j, nj);
        for (int i = 1; i <= ni; ++i) {
            const int ig = geometry_index(i, ni);
            const float dlon_x = wrapped_difference(lon(ig + 1, jg), lon(ig - 1, jg), 180.0f);
            const float dlat_x = wrapped_difference(lat(ig + 1, jg), lat(ig - 1, jg), 90.0f);
            const float dlon_y = wrapped_difference(lon(ig, jg + 1), lon(ig, jg - 1), 180.0f);
            const float dlat_y = wrapped_difference(lat(ig, jg + 1), lat(ig, jg - 1), 90.0f);
            const float a = METRES_PER_DEGREE;
            const float c = std::cos(lat(ig, jg) * DEGRAD);
            ur(i, j) = a * (dlat_y / two_dx) * u(i, j) - a * c * (dlon_y / two_dx) * v(i, j);
            vr(i, j) = a * c * (dlon_x / two_dx) * v(i, j) - a * (dlat_x / two_dx) * u(i, j);
        }
    }

    // Near a pole the differences say nothing about the axes: take the mean of the non-polar neighbours.
    for (int j = 1; j <= nj; ++j) {
        const int jg = geometry_index(j, nj);
        for (int i = 1; i <= ni; ++i) {
            u(i, j) = ur(i, j);
            v(i, j) = vr(i, j);
            if (!near_pole(lat(i, j), dx))
                continue;
            const int ig = geometry_index(i, ni);
            float su = 0.0f, sv = 0.0f;
            int n = 0;
            for (int jj = jg - 1; jj <= jg + 1; ++jj) {
                for (int ii = ig - 1; ii <= ig + 1; ++ii) {
                    if (near_pole(lat(ii, jj), dx))
                        continue;
                    su += ur(ii, jj);
                    sv += vr(ii, jj);
                    ++n;
                }
            }
            if (n > 0) {
                u(i, j) = su / static_cast<float>(n);
                v(i, j) = sv / static_cast<float>(n);
            }
        }
    }
}

void vecrot_stereosouth(float orient, const Array2<float>& lon, const Array2<float>& lat, Array2<float>& u,
                        Array2<float>& v) {
    for (int j = 1; j <= lon.extent(2); ++j) {
        for (int i = 1; i <= lon.extent(1); ++i) {
            float A = (lon(i, j) + 90.0f - orient) * DEGRAD;
            if (lat(i, j) <= 0.0f)
                A = -A;
            const float uo = u(i, j), vo = v(i, j);
            u(i, j) = uo * std::cos(A) - vo * std::sin(A);
            v(i, j) = vo * std::cos(A) + uo * std::sin(A);
        }
    }
}

} // namespace velkar
