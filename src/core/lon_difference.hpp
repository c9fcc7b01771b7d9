#pragma once
// Differences of longitudes across the date line. Grids near 180 degrees hold longitudes of both signs
// (179.6 beside -180.0): the plain difference of two neighbours is then close to a whole turn, and every
// spacing, distance or centre taken from it is wrong by the circumference of the Earth.

#include <cmath>

namespace velkar {

// a - b in degrees, reduced by whole turns into [-180, 180). Differences already in that range come
// back bit for bit as a - b; a non-finite difference comes back as it is.
inline float lon_difference(float a, float b) {
    float d = a - b;
    if (!std::isfinite(d))
        return d;
    while (d >= 180.0f)
        d -= 360.0f;
    while (d < -180.0f)
        d += 360.0f;
    return d;
}

// lon moved by whole turns to within [ref - 180, ref + 180) (exactly lon when it already lies there), so
// that a mean of longitudes near ref does not fall on the far side of the globe.
inline float lon_near(float lon, float ref) {
    if (!std::isfinite(lon - ref))
        return lon;
    while (lon - ref >= 180.0f)
        lon -= 360.0f;
    while (lon - ref < -180.0f)
        lon += 360.0f;
    return lon;
}

} // namespace velkar
