#pragma once
// Cell-list check beside the rain-disaggregation grid: the points of a second grid that lie inside the
// cell around one point of a first grid. No step of the run calls it.

#include <cstdint>
#include <span>

#include "blocks/state.hpp"

namespace velkar {

// The cell around point (i, j) of the first grid (longitudes lon1, latitudes lat1 in degrees, leading
// dimension N1, first index fastest; the second extent N2 is not used) has its corners halfway between
// the point and its four diagonal neighbours. A grid whose latitude runs along i and longitude along j
// has its corners relabelled; corners in reversed order along both sides are swapped, along one side
// only they stop the run. icell and jcell (MXlist entries) are cleared and receive the indices of the
// points of the second grid (Nx2 x Ny2, lon2, lat2), rows outer, that lie inside the cell's four edges or
// on them; Ncell their number. More than MXlist points stop the run, and so does a point (i, j) on the
// edge of the first grid, which has no cell.
void CHKcel(State& st, int N1, int N2, std::span<const float> lon1, std::span<const float> lat1, int Nx2,
            int Ny2, std::span<const float> lon2, std::span<const float> lat2, int i, int j, int MXlist,
            std::span<std::int32_t> icell, std::span<std::int32_t> jcell, int& Ncell);

} // namespace velkar
