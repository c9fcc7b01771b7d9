#pragma once
// Map projections of the nested grid and of the surface data sets. Angles inside are radians and all
// arithmetic is single precision, so the grid coordinates come out to the bit as the nested model's own
// tools compute them.

#include <cstdint>

#include "core/array.hpp"
#include "core/constants.hpp"
#include "fortio/fortio.hpp"

namespace velkar {

struct State;

constexpr float PI = 3.14159265f;
constexpr float HOURRAD = 0.2617994f; // radians per hour of longitude (15 degrees)

// The oblique stereographic and Lambert conformal grids are on the sphere of EARTH_RADIUS_M.

// WGS84 ellipsoid of the polar stereographic plane (km). True scale at 70 N in the north, 71 S in the south.
constexpr float WGS84_A_KM = 12756.274f / 2.0f;
constexpr float WGS84_E = 0.08181919f;
constexpr float WGS84_E2 = 0.00669438f;
constexpr float STEREO_TRUE_LAT_NORTH = 70.0f;
constexpr float STEREO_TRUE_LAT_SOUTH = -71.0f;

// Longitude and latitude of every point of the grid held by lon and lat (96 x 165 for the nested grid).
// code 0 polar stereographic (WGS84), 1 oblique stereographic, 2 Lambert conformal with two standard
// parallels (sphere). Point (i, j) lies at x = (i - imez) dx, y = (j - jmez) dy, metres. lon0, lat0: grid
// centre, degrees; rcl: relative colatitude of true scale, degrees (oblique only); orient: domain
// orientation, degrees. Outputs: lon in hours (degrees / 15), lat in radians. Any other code leaves the
// outputs untouched. A Lambert grid whose cone cannot be built (centre on or south of the equator, or the
// northern standard parallel at the pole) stops the run with its report on log. The projections keep
// nothing from one call to the next.
void grdgeo(OutUnit& log, std::int32_t code, std::int32_t imez, std::int32_t jmez, float dx, float dy,
            float lon0, float lat0, float rcl, float orient, Array2<float>& lon, Array2<float>& lat);
// The same with the run's log.
void grdgeo(State& st, std::int32_t code, std::int32_t imez, std::int32_t jmez, float dx, float dy,
            float lon0, float lat0, float rcl, float orient, Array2<float>& lon, Array2<float>& lat);

// Lambert conformal grid of grdgeo code 2, on its own.
void grdlam(OutUnit& log, std::int32_t imez, std::int32_t jmez, float dx, float dy, float lon0, float lat0,
            Array2<float>& lon, Array2<float>& lat);
void grdlam(State& st, std::int32_t imez, std::int32_t jmez, float dx, float dy, float lon0, float lat0,
            Array2<float>& lon, Array2<float>& lat);
// Oblique stereographic grid of grdgeo code 1 without the rotation of the domain.
void grdstr(std::int32_t imez, std::int32_t jmez, float dx, float dy, float lon0, float lat0, float rcl,
            Array2<float>& lon, Array2<float>& lat);

// WGS84 polar stereographic plane, longitude and latitude (degrees) to x, y (km). The hemisphere is that
// of lat (north for lat >= 0); the central meridian is orient - 90 degrees.
void stereosouth_inverse(float lon, float lat, float orient, float& x, float& y);
// The inverse: x, y (km) to longitude and latitude (degrees); north when hemisphere >= 0. Longitudes in
// [-180, 180].
void stereosouth(float x, float y, float orient, float& lon, float& lat, float hemisphere);

// Area of the polar stereographic cell [x1, x2] x [y1, y2] (km, southern plane) on the Lambert azimuthal
// equal-area map of the unit sphere centred at the south pole.
float arealambertazimuthal(float x1, float x2, float y1, float y2, float orient);
// That equal-area map: longitude and latitude in degrees to the unit sphere's plane.
void lambertazimuthalequalarea_inv(float lon, float lat, float& x, float& y);

// Spherical Lambert azimuthal equal-area projection centred at (lon0, lat0); angles in radians, x and y in
// the unit of R.
void lamphi2laea(float& x, float& y, float lon, float lat, float lon0, float lat0, float R);
// Its inverse. The centre itself (within 1e-10 of it) gives (lon0, lat0).
void laea2lamphi(float x, float y, float& lon, float& lat, float lon0, float lat0, float R);

// Belgian Lambert 72 (Hayford ellipsoid): plane metres to longitude and latitude in degrees, and back.
void lambel2geo(float x, float y, float& lon, float& lat);
void geo2lambel(float lon, float lat, float& x, float& y);

} // namespace velkar
