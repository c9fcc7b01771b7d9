#pragma once
// Leaf area index and green-leaf fraction at each date from the daily MERRA2 climatology
// "input/VEGE/MERRA2-lai-glf.nc" (variables "LAI" and "GLF", 576 longitudes x 361 latitudes x 365 days
// of the year, x fastest; column k at k 0.625 - 180 degrees, row r at r 0.5 - 90): the day's cells
// near each land point by inverse squared distance, then adapted to the maximum leaf area of each
// class slot. Used in place of the NDVI green-leaf fraction.

#include <array>
#include <vector>

#include "blocks/state.hpp"

namespace velkar {

constexpr int MERRA2_NLON = 576;
constexpr int MERRA2_NLAT = 361;
constexpr int MERRA2_NDAY = 365;
constexpr int MERRA2_MAX_CELLS = 25; // cells kept for a point

// Great-circle distance in km between two points (degrees) on a sphere of 6371 km, at least 1 km.
float distance_merlai(float lon1, float lat1, float lon2, float lat2);

// Day of the year (1 .. 365) of a month and day, February always of 28 days (29 February is 1 March).
int merra2_day(int month, int day);

// The day's two fields, column fastest (index (r - 1) 576 + k - 1).
struct Merra2Day {
    std::vector<float> LAI, GLF;
    bool valid(int k, int r) const; // 0 <= GLF <= 1 and 0 <= LAI <= 20
};

// The cells found for a point: column, row and squared distance (km2) of each, up to 25; beyond 25
// each further cell replaces the 25th.
struct Merra2Cells {
    int NN = 0;
    std::array<int, MERRA2_MAX_CELLS> II{}, JJ{};
    std::array<float, MERRA2_MAX_CELLS> DD{};
};

// The search around the cell nearest to (lon, lat): 3 x 3 cells, widened by one each way after every
// invalid candidate while none is found, pass after pass; rows beyond the file's first and last stand
// for those rows, while columns wrap around the globe, so that a window across 180 degrees takes its
// columns the short way round. lon may be given in any form (370 or -350 for 10 E). Widening stops
// once the search covers the whole file, and a pass over the whole file that finds nothing ends the
// search with NN = 0.
Merra2Cells merra2_search(const Merra2Day& day, float lon, float lat);

// Sets VKRlai, VKRglf (both slots) at every point and VKRlmx at land points for the date DAT_H (its
// own date conversion: the shared date words are left alone). Points that are not land (VKRsol < 3)
// or at or south of 60 S get 0; a land point without any valid cell in the file gets 0 too, and a
// note counts such points.
void MERlai(State& st);

} // namespace velkar
