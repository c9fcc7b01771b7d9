#pragma once
// The grids an interpolation works between, as values: a regular source grid (two axes and the
// spherical switch) and a target point set (two coordinate fields). They hold no data of their own:
// they name the caller's arrays, which must outlive them.

#include "core/array.hpp"

namespace velkar {

// A regular longitude/latitude grid of ni x nj points: longitudes x(1..ni), latitudes y(1..nj), in
// degrees, each axis increasing or decreasing. SPH: longitudes wrap and the poles bound the latitudes.
struct SourceGrid {
    int ni = 0, nj = 0;
    const float* xs = nullptr; // ni longitudes, knot 1 first
    const float* ys = nullptr; // nj latitudes
    bool SPH = false;

    float x(int i) const { return xs[i - 1]; }
    float y(int j) const { return ys[j - 1]; }
};

inline SourceGrid source_grid(int ni, int nj, const Array1<float>& xi, const Array1<float>& yi, bool SPH) {
    return {ni, nj, ni > 0 ? &xi(1) : nullptr, nj > 0 ? &yi(1) : nullptr, SPH};
}

// A non-regular grid of ni x nj points given by its coordinate fields x2d(i, j), y2d(i, j), degrees
// (a curvilinear forcing grid); the fields may be larger than ni x nj.
struct PointGrid {
    int ni = 0, nj = 0;
    const Array2<float>* x2d = nullptr;
    const Array2<float>* y2d = nullptr;

    float x(int i, int j) const { return (*x2d)(i, j); }
    float y(int i, int j) const { return (*y2d)(i, j); }
};

// The mx x my points (x(i, j), y(i, j)) of two coordinate fields, degrees; the fields may be larger
// than mx x my (only their first mx columns and my rows are points).
struct TargetPoints {
    int mx = 0, my = 0;
    const Array2<float>* xo = nullptr;
    const Array2<float>* yo = nullptr;

    float x(int i, int j) const { return (*xo)(i, j); }
    float y(int i, int j) const { return (*yo)(i, j); }
};

inline TargetPoints target_points(int nx, int ny, const Array2<float>& xo, const Array2<float>& yo) {
    return {nx, ny, &xo, &yo};
}

} // namespace velkar
