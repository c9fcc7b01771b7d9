#pragma once
// Saved local state of the horizontal interpolation toolkit: work fields of the dispatch routines,
// axis tables and scratch of the bilinear and spline methods, the point index of the non-regular
// method, and the lists of the missing-value fill. Nothing here carries a result from one call to
// the next, except where a member says so.

#include <cstdint>
#include <vector>

#include "core/array.hpp"

namespace velkar {

// Work storage of one dispatch routine (inthor, inthorv or inthor1), sized at its first use.
struct InterpWork {
    Array1<float> xa, ya; // 1-D longitude and latitude axes taken from the 2-D coordinates
    Array2<float> tmp;    // INTbil's field with its ghost frame, (0:ni+1, 0:nj+1)
    Array2<float> w1, w2; // intbic's second derivatives and (possibly reversed) field
};

// INTbil's axis tables with their ghost values in entries 0 and n + 1.
struct BilTables {
    std::vector<float> X, Y;
};

// Scratch of the spline routines, sized to the axes in use and kept, so that a call allocates nothing
// once the largest axis has been seen.
struct BicScratch {
    std::vector<float> xt, yt;     // axis tables, increasing
    std::vector<float> s, p, c;    // x-only terms of the tridiagonal sweep: sigma, pivot, y2 factor
    std::vector<float> dx, dx2;    // x(i+1) - x(i), x(i+1) - x(i-1)
    std::vector<float> row, t, u;  // per-block rows of values, slope terms, sweep values
    std::vector<std::int32_t> klo; // per-block brackets in the second axis
};

// Bucket index of the points of a grid by longitude and latitude, for window searches that give the
// same points as a scan of the whole grid.
struct NrgIndex {
    int ni = 0, nj = 0;              // grid the points come from
    double x0 = 0, y0 = 0;           // lower-left corner of the bucket grid, degrees
    double bw = 1, bh = 1;           // bucket width and height, degrees
    int nbx = 0, nby = 0;            // buckets along longitude and latitude
    std::vector<std::int32_t> start; // first entry of each bucket in the lists below, plus an end
    std::vector<std::int32_t> point; // point numbers (i - 1) + (j - 1) * ni, bucket by bucket; the
                                     // points with a non-finite coordinate follow the last bucket
    std::vector<float> px, py;       // their longitudes and latitudes, same order
};

// inthor1: one-value copies of the point and its result, and the index of the nested points used by
// its non-regular path, kept with a copy of the coordinates it was built from.
struct OnePointWork {
    Array2<float> xo{{1, 1}}, yo{{1, 1}}, vo{{1, 1}}; // vo keeps the last result (0 at the start)
    std::int32_t posx = 0, posy = 0;
    NrgIndex index;
    std::vector<float> gx, gy; // the nested coordinates the index was built from
};

struct SaveInterp {
    InterpWork hor, horv, hor1; // inthor, inthorv, inthor1
    BilTables bil;
    BicScratch bic;
    OnePointWork one;

    bool nrg_built = false; // INTnrg2 has built its search boxes in this run
    NrgIndex nrg_index;     // forcing points, rebuilt at each box build

    std::vector<std::int32_t> msk_points; // INTmsk: interior points still missing
    std::vector<float> msk_values;        // their values from the current pass
};

} // namespace velkar
