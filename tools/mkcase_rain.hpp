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

// Where the case's forcing lies and how it is stored: the longitude of its centre point (16, 24), whether
// its "lon" is stored folded into [-180, 180) (as a global model stores it) or runs on past 180, rounded
// to multiples of 2^-15 degrees, or in the 0 .. 360 form (lon + 360 where lon < 0, after the rounding
// when both are asked), and whether its rows are stored north to south.
struct RainPlacement {
    float centre_lon = 10.0f;
    bool folded = false;
    bool quantized = false;
    bool zero_to_360 = false;
    bool north_to_south = false;
};

// Forcing point (i, j), from 1; (16, 24) is the centre, 10 E (or centre_lon) 48 N. Its longitude as
// computed, not folded.
Point point(int i, int j, float centre_lon = RainPlacement{}.centre_lon);
// Precipitation rate at the point, m/h of water.
float rate(const Point& p);

// The rain case's LSCfil.dat and forcing file with the forcing placed as given (write_rain_case of
// mkcase.hpp places it at 10 E, continuous).
void write_rain_case(const CaseOptions& opt, const RainPlacement& where);

} // namespace velkar::mkcase
