#pragma once
// Bilinear interpolation from a regular longitude/latitude grid to arbitrary points, with five-sample
// averaging where the input is finer than the output and a one-point ghost frame around the input.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "blocks/state.hpp"
#include "fortio/fortio.hpp"
#include "interp/interp_grids.hpp"

namespace velkar {

// INTbil's axis tables with their ghost values in entries 0 and n + 1. Scratch: rewritten at every
// call, kept only so that a call allocates nothing once the longest axes have been seen. INTbil keeps
// nothing from one call to the next.
struct BilScratch {
    std::vector<float> X, Y;
};

// What INTbil works out from the grids alone, for one source grid and one target point set: the
// sample count, and for every sample of every output point its bracket (as columns and rows of the
// field given) and its weights. Applying it to a field evaluates INTbil's expressions on the same
// values in the same order, so the result is the same to the bit. It holds nothing of the grids
// themselves: which grids a plan serves is the business of the plan cache (plan_cache.hpp).
struct BilCorner {
    std::int32_t i0, i1, j0, j1; // columns and rows of vi at the corners of the sample's cell
    float wy1, wy0, wx1, wx0;    // distances to the cell's far sides (wy1, wx1) and near sides (wy0, wx0)
    float den;                   // the cell's area in degrees squared
};
struct BilPlan {
    int mx = 0, my = 0;
    int n = 1;                       // samples averaged per point (1 or 5)
    std::vector<BilCorner> samples;  // row by row (j outer, i inner), the point then its samples
    std::vector<std::int32_t> first; // per point (j outer, i inner), its first entry in samples
};

// Interpolates vi (ni x nj, axes xi, yi in degrees, each increasing or decreasing) to the mx x my points
// (xo, yo) into vo. SPH: longitudes wrap and the poles bound the latitudes. Longitudes above 180 in xi
// are reduced by 360 in place. tmp is the caller's work field, given the shape (0:ni+1, 0:nj+1) here
// when it lacks it. At most 21601 and at least 3 points per axis, no two neighbours equal; a grid that
// breaks this, or output points outside the framed input, stop the run with their report on log.
void INTbil(OutUnit& log, BilScratch& tables, int ni, int nj, Array1<float>& xi, const Array1<float>& yi,
            const Array2<float>& vi, bool SPH, int mx, int my, const Array2<float>& xo,
            const Array2<float>& yo, Array2<float>& vo, Array2<float>& tmp);

// The plan of INTbil from src to dst, worked out with INTbil's checks and stops, in its order, on log.
// The source axes are read as given (longitudes above 180 are taken as INTbil takes them, and left).
BilPlan bil_plan(OutUnit& log, BilScratch& tables, const SourceGrid& src, const TargetPoints& dst);

// The plan applied to a field vi of its source grid, into the plan's mx x my points of vo: INTbil's
// result to the bit. Rows go in parts on the run's threads; nothing here can stop the run.
void bil_apply(const BilPlan& plan, const Array2<float>& vi, Array2<float>& vo);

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

// The input grid with its frame, degrees: longitudes x0 .. x1, latitudes y0 .. y1.
struct DomainFrame {
    float x0, x1, y0, y1;
};

// Stops the run on log unless every output point of dst, folded by spherc when SPH, lies within the
// frame: the domain check of INTbil and INTsimple, whose report ends with the line `last`.
void check_output_domain(OutUnit& log, bool SPH, const DomainFrame& frame, const TargetPoints& dst,
                         std::string_view last);

// INTbil's domain check on its own, for another method on the same grids: stops the run on log, with
// the report of check_output_domain ending with `last`, unless every point of dst lies within the
// source grid with the frame INTbil puts around it (one spacing beyond the outermost points, latitudes
// bounded at the poles when SPH). Grids of fewer than 3 points on an axis are left to the method,
// which refuses them.
void check_bil_domain(OutUnit& log, BilScratch& tables, const SourceGrid& src, const TargetPoints& dst,
                      std::string_view last);

// The same on the run's log and INTbil's tables in st.
void INTbil(State& st, int ni, int nj, Array1<float>& xi, const Array1<float>& yi, const Array2<float>& vi,
            bool SPH, int mx, int my, const Array2<float>& xo, const Array2<float>& yo, Array2<float>& vo,
            Array2<float>& tmp);

} // namespace velkar
