#pragma once
// Bilinear interpolation from a regular longitude/latitude grid to arbitrary points, with five-sample
// averaging where the input is finer than the output and a one-point ghost frame around the input.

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

// Interpolates vi (ni x nj, axes xi, yi in degrees, each increasing or decreasing) to the mx x my points
// (xo, yo) into vo. SPH: longitudes wrap and the poles bound the latitudes. Longitudes above 180 in xi
// are reduced by 360 in place. tmp is the caller's work field, given the shape (0:ni+1, 0:nj+1) here
// when it lacks it. At most 21601 and at least 3 points per axis, no two neighbours equal; a grid that
// breaks this, or output points outside the framed input, stop the run with their report on log.
void INTbil(OutUnit& log, BilScratch& tables, int ni, int nj, Array1<float>& xi, const Array1<float>& yi,
            const Array2<float>& vi, bool SPH, int mx, int my, const Array2<float>& xo,
            const Array2<float>& yo, Array2<float>& vo, Array2<float>& tmp);

// The same on the run's log and INTbil's tables in st.
void INTbil(State& st, int ni, int nj, Array1<float>& xi, const Array1<float>& yi, const Array2<float>& vi,
            bool SPH, int mx, int my, const Array2<float>& xo, const Array2<float>& yo, Array2<float>& vo,
            Array2<float>& tmp);

} // namespace velkar
