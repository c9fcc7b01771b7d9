#pragma once
// The analytic fields of the rain-disaggregation case's forcing (formulas at the top of mkcase_rain.cpp),
// for tests that compare what the program makes of the file with the fields it was made from.

#include "mkcase.hpp"

namespace velkar::mkcase {

// One point of the forcing grid.
struct Point {
    float lon, lat, h, dhdx; // degrees, m, m/m along x
    float T0, ps, tsurf;     // K, kPa, K
};

// Forcing point (i, j), from 1; (16, 24) is the centre, 10 E 48 N.
Point point(int i, int j);
// Precipitation rate at the point, m/h of water.
float rate(const Point& p);

} // namespace velkar::mkcase
