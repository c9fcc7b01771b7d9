#pragma once
// Bilinear interpolation from a regular longitude/latitude grid to arbitrary points, with five-sample
// averaging where the input is finer than the output and a one-point ghost frame around the input.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "blocks/state.hpp"
#include "fortio/fortio.hpp"

namespace velkar {

// INTbil's axis tables with their ghost values in entries 0 and n + 1. Scratch: rewritten at every
// call, kept only so that a call allocates nothing once the longest axes have been seen. INTbil keeps
// nothing from one call to the next.
struct BilScratch {
    std::vector<float> X, Y;
};

// What INTbil works out from the grids alone, for one pair of grids: the sample count, and for every
// sample of every output point its bracket (as columns and rows of the field given) and its weights.
// Applying it to a field evaluates INTbil's expressions on the same values in the same order, so the
// result is the same to the bit. Kept from call to call with the grids it was built from.
struct BilCorner {
    std::int32_t i0, i1, j0, j1; // columns and rows of vi at the corners of the sample's cell
    float wy1, wy0, wx1, wx0;    // distances to the cell's far sides (wy1, wx1) and near sides (wy0, wx0)
    float den;                   // the cell's area in degrees squared
};
struct BilPlan {
    int ni = 0, nj = 0, mx = 0, my = 0;
    bool SPH = false;
    std::vector<float> xi, yi, xo, yo; // the grids as given (longitudes not yet reduced)
    int n = 1;                         // samples averaged per point (1 or 5)
    std::vector<BilCorner> samples;    // row by row (j outer, i inner), the point then its samples
    std::vector<std::int32_t> first;   // per point (j outer, i inner), its first entry in samples
};

// The plans of the grids a caller interpolates between, the most recent first; a few pairs of grids
// (mass points and the staggered u and v points) alternate field by field.
struct BilPlans {
    std::vector<BilPlan> plans;
};

// Interpolates vi (ni x nj, axes xi, yi in degrees, each increasing or decreasing) to the mx x my points
// (xo, yo) into vo. SPH: longitudes wrap and the poles bound the latitudes. Longitudes above 180 in xi
// are reduced by 360 in place. tmp is the caller's work field, given the shape (0:ni+1, 0:nj+1) here
// when it lacks it. At most 21601 and at least 3 points per axis, no two neighbours equal; a grid that
// breaks this, or output points outside the framed input, stop the run with their report on log.
void INTbil(OutUnit& log, BilScratch& tables, int ni, int nj, Array1<float>& xi, const Array1<float>& yi,
            const Array2<float>& vi, bool SPH, int mx, int my, const Array2<float>& xo,
            const Array2<float>& yo, Array2<float>& vo, Array2<float>& tmp);

// INTbil through the plan of these grids, which is worked out (with INTbil's checks and stops, in
// its order, on log) when the grids are new to plans and applied to the field otherwise. The result in
// vo and the change to xi are those of INTbil, bit for bit; tmp is not used.
void INTbil(OutUnit& log, BilScratch& tables, BilPlans& plans, int ni, int nj, Array1<float>& xi,
            const Array1<float>& yi, const Array2<float>& vi, bool SPH, int mx, int my,
            const Array2<float>& xo, const Array2<float>& yo, Array2<float>& vo);

// The plan in plans for these grids (as INTbil takes them, before it reduces xi), or nullptr when
// INTbil has met none.
const BilPlan* find_plan(const BilPlans& plans, int ni, int nj, const Array1<float>& xi,
                         const Array1<float>& yi, bool SPH, int mx, int my, const Array2<float>& xo,
                         const Array2<float>& yo);

// Columns i0..i1 of row j of a grid.
struct PointRun {
    std::int32_t j, i0, i1;
};

// Every point of an ni x nj grid, one run per row.
std::vector<PointRun> every_point(int ni, int nj);

// The points of the ni x nj input grid that applying the plans reads (the four corners of the cell of
// every sample, a corner of weight 0 too), in runs row by row, columns increasing. Work on a field
// that only these plans read may be confined to them: the interpolated values are those of the field
// worked out everywhere, to the bit.
std::vector<PointRun> plan_points(int ni, int nj, std::span<const BilPlan* const> plans);

// The extent of the mxo x myo points (xo, yo), folded by spherc when SPH: the output domain the checks
// report. A NaN point counts only as the first point, which then gives NaN bounds. It runs before every
// bicubic field while the other threads wait: a vector loop of a few microseconds for the nested grid.
struct PointsExtent {
    float xmin, xmax, ymin, ymax;
};
PointsExtent points_extent(bool SPH, int mxo, int myo, const Array2<float>& xo, const Array2<float>& yo);

// Stops the run on log unless every output point (xo, yo) of mxo x myo, folded by spherc when SPH, lies
// within x0 .. x1 and y0 .. y1 (the input grid with its frame): the domain check of INTbil and INTsimple,
// whose report ends with the line `last`.
void check_output_domain(OutUnit& log, bool SPH, float x0, float x1, float y0, float y1, int mxo, int myo,
                         const Array2<float>& xo, const Array2<float>& yo, std::string_view last);

// INTbil's domain check on its own, for another method on the same grids: stops the run on log, with
// the report of check_output_domain ending with `last`, unless every output point lies within the input
// grid xi, yi (ni x nj, as INTbil takes them) with the frame INTbil puts around it (one spacing beyond
// the outermost points, latitudes bounded at the poles when SPH). xi is left as it is; grids of fewer
// than 3 points on an axis are left to the method, which refuses them.
void check_bil_domain(OutUnit& log, BilScratch& tables, int ni, int nj, const Array1<float>& xi,
                      const Array1<float>& yi, bool SPH, int mxo, int myo, const Array2<float>& xo,
                      const Array2<float>& yo, std::string_view last);

// The same on the run's log and INTbil's tables in st.
void INTbil(State& st, int ni, int nj, Array1<float>& xi, const Array1<float>& yi, const Array2<float>& vi,
            bool SPH, int mx, int my, const Array2<float>& xo, const Array2<float>& yo, Array2<float>& vo,
            Array2<float>& tmp);

} // namespace velkar
