#pragma once
// Interpolation from a non-regular grid (2-D longitude and latitude fields) to the nested grid: inverse
// great-circle distance weighting over the input points inside a longitude/latitude window per output
// point (INTnrg2), whose search boxes are built once per forcing file; the great-circle distance
// (dist); and the older bilinear method in the input cell holding each point (INTnrg). Windows take
// longitude differences the short way round (core/lon_difference.hpp): a grid across 180 degrees, with
// longitudes of both signs, gets the windows it would get away from 180.

#include <array>
#include <cstdint>
#include <vector>

#include "blocks/state.hpp"
#include "fortio/fortio.hpp"
#include "interp/interp_grids.hpp"

namespace velkar {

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

// What INTnrg2 keeps from call to call. The search boxes themselves are the block intnrg2_i.
struct NrgKept {
    bool boxes_built = false; // the boxes have been built in this run
};

// Scratch of the box build: the index of the forcing points, rebuilt at every build.
struct NrgScratch {
    NrgIndex index;
};

// Great-circle distance in km between two points given in degrees (haversine, earth radius 6371 km).
float dist(float lon1, float lat1, float lon2, float lat2);

// Interpolates v (the points of src) to the nested points of dst into vo. The search boxes in boxes,
// the plan of this method, are built at the first call of the run (as kept tells) and at a call with a
// cleared posx at record 1 of a forcing file (record <= 1); the build leaves NRGjmn in posx. The State
// form passes posy through unused. A window that grows without end, or a kept box without input points in its
// window, stops the run on log.
void INTnrg2(OutUnit& log, NrgKept& kept, NrgScratch& scratch, intnrg2_i& boxes, std::int32_t record,
             const PointGrid& src, const TargetPoints& dst, const Array2<float>& v, Array2<float>& vo,
             Array2<std::int32_t>& posx);

// The same with the run's log, INTnrg2's saved state and boxes in st, at forcing record st.LSCtim.
void INTnrg2(State& st, int ni, int nj, const Array2<float>& x2, const Array2<float>& y2,
             const Array2<float>& v, int mx, int my, const Array2<float>& xo, const Array2<float>& yo,
             Array2<float>& vo, Array2<std::int32_t>& posx, Array2<std::int32_t>& posy);

// Bilinear interpolation inside the input cell (four neighbouring input points) that holds each output
// point; posx, posy hold each point's cell, tried first at the next call. A point in no cell, or a cell
// whose corners lie on one line, stops the run on log.
void INTnrg(OutUnit& log, int ni, int nj, const Array2<float>& x2, const Array2<float>& y2,
            const Array2<float>& v, int mx, int my, const Array2<float>& xo, const Array2<float>& yo,
            Array2<float>& vo, Array2<std::int32_t>& posx, Array2<std::int32_t>& posy);
void INTnrg(State& st, int ni, int nj, const Array2<float>& x2, const Array2<float>& y2,
            const Array2<float>& v, int mx, int my, const Array2<float>& xo, const Array2<float>& yo,
            Array2<float>& vo, Array2<std::int32_t>& posx, Array2<std::int32_t>& posy);

// The search boxes and windows of every nested point, written to boxes: found through a bucket index
// of the input points built in ix (nrg_build_boxes) or by scanning the whole input grid in every growth
// pass (nrg_build_boxes_plain). Both give the same boxes, windows and stops.
void nrg_build_boxes(OutUnit& log, NrgIndex& ix, intnrg2_i& boxes, const PointGrid& src,
                     const TargetPoints& dst);
void nrg_build_boxes_plain(OutUnit& log, intnrg2_i& boxes, const PointGrid& src, const TargetPoints& dst);

// The boxes applied to a field v of src at the points of dst into vo: the inverse-distance mean of
// each point's window. A window without input points stops the run on log.
void nrg_apply(OutUnit& log, const intnrg2_i& boxes, const PointGrid& src, const TargetPoints& dst,
               const Array2<float>& v, Array2<float>& vo);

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
NrgBox nrg_point_window(OutUnit& log, const NrgIndex& ix, float xo, float yo, float d);

// The same window found by scanning the whole input grid 1..ni x 1..nj in every pass.
NrgBox nrg_point_window_plain(OutUnit& log, int ni, int nj, const Array2<float>& x2, const Array2<float>& y2,
                              float xo, float yo, float d);

// The input point nearest to (xo, yo) in the window measure (largest of the longitude difference, the
// short way round, and the latitude difference, degrees), lowest point number on a tie, as {i, j};
// {0, 0} when no point has finite coordinates.
std::array<int, 2> nrg_nearest(const NrgIndex& ix, float xo, float yo);

// Inverse-distance mean of v over the points of box b inside its window around (xo, yo); the run stops
// when no point of the box lies in the window, naming output point (i, j).
float nrg_weighted_mean(OutUnit& log, const Array2<float>& x, const Array2<float>& y, const Array2<float>& v,
                        const NrgBox& b, float xo, float yo, int i, int j);

} // namespace velkar
