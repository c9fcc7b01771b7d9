#pragma once
// Interpolation from a non-regular grid (2-D longitude and latitude fields) to the nested grid: inverse
// great-circle distance weighting over the input points inside a longitude/latitude window per output
// point (INTnrg2), whose search boxes are built once per forcing file; the great-circle distance
// (dist); and the older bilinear method in the input cell holding each point (INTnrg).

#include <array>
#include <cstdint>

#include "blocks/state.hpp"
#include "interp/save_interp.hpp"

namespace velkar {

// Great-circle distance in km between two points given in degrees (haversine, earth radius 6371 km).
float dist(float lon1, float lat1, float lon2, float lat2);

// Interpolates v (input points 1..ni x 1..nj, coordinates x2, y2) to the mx x my nested points (xo, yo)
// into vo. The search boxes in st (intnrg2_i) are built at the first call of the run and at a call with
// a cleared posx at record 1 of a forcing file (st.LSCtim <= 1); the build leaves NRGjmn in posx.
// posy is not used.
void INTnrg2(State& st, int ni, int nj, const Array2<float>& x2, const Array2<float>& y2,
             const Array2<float>& v, int mx, int my, const Array2<float>& xo, const Array2<float>& yo,
             Array2<float>& vo, Array2<std::int32_t>& posx, Array2<std::int32_t>& posy);

// Bilinear interpolation inside the input cell (four neighbouring input points) that holds each output
// point; posx, posy hold each point's cell, tried first at the next call.
void INTnrg(State& st, int ni, int nj, const Array2<float>& x2, const Array2<float>& y2,
            const Array2<float>& v, int mx, int my, const Array2<float>& xo, const Array2<float>& yo,
            Array2<float>& vo, Array2<std::int32_t>& posx, Array2<std::int32_t>& posy);

// The search boxes and windows of every nested point, written to st's intnrg2_i members: found through
// a bucket index of the input points (nrg_build_boxes) or by scanning the whole input grid in every
// growth pass (nrg_build_boxes_plain). Both give the same boxes, windows and stops.
void nrg_build_boxes(State& st, int ni, int nj, const Array2<float>& x2, const Array2<float>& y2, int mx,
                     int my, const Array2<float>& xo, const Array2<float>& yo);
void nrg_build_boxes_plain(State& st, int ni, int nj, const Array2<float>& x2, const Array2<float>& y2,
                           int mx, int my, const Array2<float>& xo, const Array2<float>& yo);

// The bucket index of the points 1..ni x 1..nj with coordinates (x, y).
void nrg_index_build(NrgIndex& ix, int ni, int nj, const Array2<float>& x, const Array2<float>& y);

// Search box and window of one output point.
struct NrgBox {
    int imn, imx, jmn, jmx; // index range of the input points inside the window
    float dx, dy;           // window half-widths, degrees of longitude and latitude
};

// Largest latitude difference between output point (i, j) and its four neighbours (clamped at the
// border): the first window half-width.
float nrg_start_width(const Array2<float>& yo, int i, int j, int mx, int my);

// The window around (xo, yo) grown from the half-width d until more than 3 points have been counted,
// over the indexed input points; the run stops when the growth gives up.
NrgBox nrg_point_window(State& st, const NrgIndex& ix, float xo, float yo, float d);

// The same window found by scanning the whole input grid 1..ni x 1..nj in every pass.
NrgBox nrg_point_window_plain(State& st, int ni, int nj, const Array2<float>& x2, const Array2<float>& y2,
                              float xo, float yo, float d);

// The input point nearest to (xo, yo) in the window measure (largest of the longitude and latitude
// differences, degrees), lowest point number on a tie, as {i, j}; {0, 0} when no point has finite
// coordinates.
std::array<int, 2> nrg_nearest(const NrgIndex& ix, float xo, float yo);

// Inverse-distance mean of v over the points of box b inside its window around (xo, yo); the run stops
// when no point of the box lies in the window.
float nrg_weighted_mean(State& st, const Array2<float>& x, const Array2<float>& y, const Array2<float>& v,
                        const NrgBox& b, float xo, float yo, int i, int j);

} // namespace velkar
