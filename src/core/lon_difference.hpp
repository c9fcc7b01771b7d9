#pragma once
// Differences of longitudes across the date line. Grids near 180 degrees hold longitudes of both signs
// (179.6 beside -180.0): the plain difference of two neighbours is then close to a whole turn, and every
// spacing, distance or centre taken from it is wrong by the circumference of the Earth.
//
// The reductions take no loop of whole turns: from about 1e10 degrees on, d - 360 rounds back to d in
// float, and a grid of absurd spacing (a typing error in a grid control file) would never get through.

#include <cmath>

namespace velkar {

// a - b in degrees, reduced by whole turns into [-180, 180). Differences already in that range come
// back bit for bit as a - b; a non-finite difference comes back as it is.
inline float lon_difference(float a, float b) {
    const float d = a - b;
    if (!std::isfinite(d) || (d >= -180.0f && d < 180.0f))
        return d;
    // The remainder is exact, in [-180, 180]; half a turn either way ends at -180.
    const float r = std::remainder(d, 360.0f);
    return r >= 180.0f ? r - 360.0f : r;
}

// lon moved by whole turns to within [ref - 180, ref + 180) (exactly lon when it already lies there), so
// that a mean of longitudes near ref does not fall on the far side of the globe.
inline float lon_near(float lon, float ref) {
    const float d = lon - ref;
    if (!std::isfinite(d) || (d >= -180.0f && d < 180.0f))
        return lon;
    // One turn off, the case of every real grid, is one step of 360 as a step-by-step reduction takes
    // it, bit for bit; farther off, ref plus the reduced difference.
    const float moved = d > 0.0f ? lon - 360.0f : lon + 360.0f;
    const float dm = moved - ref;
    return dm >= -180.0f && dm < 180.0f ? moved : ref + lon_difference(lon, ref);
}

// A longitude of the 0 .. 360 form in the -180 .. 180 form: above 180 one turn less, 180 itself and
// everything below as it is. The 2-D longitudes of the curvilinear forcings are taken so by every reader
// that shares their search boxes.
inline float lon_west_of_180(float lon) {
    return lon > 180.0f ? lon - 360.0f : lon;
}

// A longitude at most one turn outside the -180 .. 180 form moved into it, both ends kept: above 180
// one turn less (lon_west_of_180), below -180 one turn more. The inverse projections take their
// longitudes so.
inline float lon_within_180(float lon) {
    return lon < -180.0f ? lon + 360.0f : lon_west_of_180(lon);
}

// The fold of the horizontal interpolation (spherc), of a float or lane by lane of a vector of floats
// (GCC's vector extension, whose ?: is taken lane by lane): a longitude within one turn of [-180, 180)
// moved into it, so that 180 itself becomes -180.
//
// The forms differ at 180 alone, the meridian that -180 names too, and each is right where it is used.
// lon_west_of_180 and lon_within_180 change only values outside the -180 .. 180 form, so the values a
// data set or a projection gives in that form stay as they are, axes and search boxes built from them
// included. The fold gives every meridian a single image, which the interpolations look up in input
// axes that run from -180 (a global axis ends at 180 on the same seam point, beyond which its frame
// wraps round): a point of 180 there is found between the same neighbours as one of -180.
template <typename F> inline F lon_folded(F lon) {
    lon = lon >= 180.0f ? lon - 360.0f : lon;
    return lon < -180.0f ? lon + 360.0f : lon;
}

} // namespace velkar
