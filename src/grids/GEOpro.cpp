/*
 * Turns grid indices into geographic coordinates under three projections and offers standalone
 * conversions between plane and geographic points. grdgeo picks by code: 0 is polar stereographic
 * on the ellipsoid, 1 is a rotated oblique stereographic on a sphere, and 2 is Lambert conformal
 * with parallels set from the domain height. Each grid routine writes longitude in hours and
 * latitude in radians for every (i, j) of lon's extents, with offsets measured from the centre
 * indices imez and jmez. The other routines convert single points: polar stereographic both ways
 * in km, Lambert azimuthal equal-area, a cell area from two triangles, and Belgian Lambert 72.
 */
#include "grids/GEOpro.hpp"

#include <cmath>

#include "blocks/state.hpp"
#include "core/lon_difference.hpp"
#include "fortio/stop.hpp"

namespace velkar {

namespace {

constexpr float HALF_PI = PI / 2.0f;
constexpr float QUARTER_PI = PI / 4.0f;

// Series coefficients of the conformal-latitude inverse for the WGS84 eccentricity.
constexpr float CONF_C2 = 0.0033565515f;
constexpr float CONF_C4 = 6.571873e-6f;
constexpr float CONF_C6 = 1.7645643e-8f;
constexpr float CONF_C8 = 5.328479e-11f;

// Grid offset of point (i, j) from the centre, metres.
float grid_offset(int i, std::int32_t imez, float d) {
    // i is 1-based and imez is the centre index. i = imez + 2 with d = 20000 gives 40000 m, and
    // the centre gives 0.
    return static_cast<float>(i - imez) * d;
}

// ((1 + e sin phi) / (1 - e sin phi))^(e/2) of the ellipsoidal polar stereographic.
float ellipsoid_factor(float phi) {
    const float es = WGS84_E * std::sin(phi);
    return std::pow((1.0f + es) / (1.0f - es), WGS84_E / 2.0f);
}

// t(phi) of the polar stereographic, by hemisphere.
float stereo_t(float phi, bool north) {
    // The south branch equals the north one taken at -phi, because ellipsoid_factor(-phi) is 1 /
    // ellipsoid_factor(phi). The two hemispheres are mirror images.
    if (north)
        return std::tan(QUARTER_PI - phi / 2.0f) * ellipsoid_factor(phi);
    return std::tan(QUARTER_PI + phi / 2.0f) / ellipsoid_factor(phi);
}

struct StereoPlane {
    float tc;  // t of the true-scale latitude
    float amc; // a * mc, km
};

StereoPlane stereo_plane(bool north) {
    const float phic = (north ? STEREO_TRUE_LAT_NORTH : STEREO_TRUE_LAT_SOUTH) * DEGRAD;
    const float sc = std::sin(phic);
    // mc is the ellipsoid's m at the true-scale latitude. Because amc is in km, the plane
    // coordinates of stereosouth and its inverse are km.
    const float mc = std::cos(phic) / std::sqrt(1.0f - WGS84_E2 * sc * sc);
    return {stereo_t(phic, north), WGS84_A_KM * mc};
}

// orient 90 puts the central meridian at longitude 0, and orient 180 puts it at 90 degrees east.
float central_meridian(float orient) {
    return (orient - 90.0f) * DEGRAD;
}

// Longitude (radians) of a plane point on the polar stereographic, before folding.
float stereo_longitude(float x, float y, float lam0, bool north) {
    // On the axis x = 0, the half turn is set to lam0 - PI directly rather than through atan2,
    // whose result there depends on the sign of a zero. The pole itself gets lam0 + HALF_PI.
    if (x == 0.0f) {
        if (y == 0.0f)
            return lam0 + HALF_PI;
        const bool toward_lam0 = north ? y < 0.0f : y > 0.0f;
        return toward_lam0 ? lam0 : lam0 - PI;
    }
    // The north branch negates y because the forward projection puts northern points at y = -rho
    // cos(dl) and southern ones at +rho cos(dl).
    return lam0 + (north ? std::atan2(x, -y) : std::atan2(x, y));
}

// Oblique stereographic on the sphere: grid offsets (m) rotated by theta to plane X (east), Y (north).
struct ObliqueStereo {
    float phi0, lam0, sinphi0, cosphi0, twoR;

    // twoR is R (1 + cos rcl). rcl = 0 gives the stereographic's 2R, and a larger rcl shrinks
    // twoR, which widens the angle c found for a given distance.
    ObliqueStereo(float lon0, float lat0, float rcl)
        : phi0(lat0 * DEGRAD), lam0(lon0 * DEGRAD), sinphi0(std::sin(phi0)), cosphi0(std::cos(phi0)),
          twoR(EARTH_RADIUS_M * (1.0f + std::cos(rcl * DEGRAD))) {}

    // Azimuth from the centre, clockwise from +Y.
    static float azimuth(float X, float Y) {
        // X = 1, Y = 0 gives HALF_PI (east), and X = -1, Y = 0 gives 3 HALF_PI. On X = 0 the
        // result is PI below the centre and 0 above it or at it.
        if (X > 0.0f)
            return HALF_PI - std::atan(Y / X);
        if (X < 0.0f)
            return 3.0f * HALF_PI - std::atan(Y / X);
        return Y < 0.0f ? PI : 0.0f;
    }

    float longitude_offset(float az, float c) const {
        const float due_north_lo = 1e-6f, due_north_hi = 6.2831845f;
        const float due_south_lo = 3.1415918f, due_south_hi = 3.1415937f;
        // Azimuths inside the due-north or due-south window skip the general formula. The offset
        // is then 0 unless the arc c reaches beyond the pole on that side, which gives PI.
        if (az <= due_north_lo || az >= due_north_hi)
            return c <= HALF_PI - phi0 ? 0.0f : PI;
        if (az >= due_south_lo && az <= due_south_hi)
            return c <= HALF_PI + phi0 ? 0.0f : PI;
        const float q =
            std::atan(std::sin(az) / (cosphi0 * std::cos(c) / std::sin(c) - sinphi0 * std::cos(az)));
        // atan stays within a quarter turn of zero. Eastern azimuths are folded into 0 to PI and
        // western ones into -PI to 0.
        if (az < due_south_lo)
            return q < 0.0f ? q + PI : q;
        return q > 0.0f ? q - PI : q;
    }

    // Longitude in hours and latitude in radians of plane point (X, Y), m.
    void point(float X, float Y, float& lon_h, float& lat_r) const {
        const float rho = std::sqrt(X * X + Y * Y);
        // c is the angular distance from the centre. The latitude follows from the spherical
        // cosine rule, and the longitude is left unfolded.
        const float c = 2.0f * std::atan(rho / twoR);
        const float az = azimuth(X, Y);
        lat_r = std::asin(sinphi0 * std::cos(c) + cosphi0 * std::sin(c) * std::cos(az));
        lon_h = (lam0 + longitude_offset(az, c)) / HOURRAD;
    }
};

// When rotate is set, the grid axes turn by theta. grdgeo passes theta = orient - 90 degrees, so
// orient 90 leaves the axes unturned.
void oblique_grid(std::int32_t imez, std::int32_t jmez, float dx, float dy, float lon0, float lat0, float rcl,
                  float theta, bool rotate, Array2<float>& lon, Array2<float>& lat) {
    const ObliqueStereo proj(lon0, lat0, rcl);
    const float ct = std::cos(theta), sn = std::sin(theta);
    for (int j = 1; j <= lon.extent(2); ++j) {
        for (int i = 1; i <= lon.extent(1); ++i) {
            const float x = grid_offset(i, imez, dx), y = grid_offset(j, jmez, dy);
            const float X = rotate ? x * ct + y * sn : x;
            const float Y = rotate ? y * ct - x * sn : y;
            proj.point(X, Y, lon(i, j), lat(i, j));
        }
    }
}

float lambert_t(float phi) {
    return std::tan(QUARTER_PI - phi / 2.0f);
}

void lambert_grid(OutUnit& log, std::int32_t imez, std::int32_t jmez, float dx, float dy, float lon0,
                  float lat0, Array2<float>& lon, Array2<float>& lat) {
    // Standard parallels a third of the domain's height either side of the centre.
    const float phi0 = lat0 * DEGRAD;
    // eps is a third of the domain height taken as an angle. For example, 165 rows of 20000 m give
    // 1 100 000 m divided by the Earth radius.
    const float eps = static_cast<float>(lat.extent(2)) * dy / EARTH_RADIUS_M / 3.0f;
    const float phi1 = phi0 - eps, phi2 = phi0 + eps;
    // On the equator the cone degenerates (n = 0); south of it, or with a parallel at the pole, the
    // logarithms and powers below have no real value.
    const char* impossible = !(lat0 > 0.0f)      ? "the centre must lie north of the equator."
                             : !(phi2 < HALF_PI) ? "the northern standard parallel reaches the pole."
                                                 : nullptr;
    // When lat0 lies strictly between 0 and 90, only the pole test can fail, so this message
    // blames the domain's size.
    if (impossible != nullptr && lat0 > 0.0f && lat0 < 90.0f) {
        // A centre north of the equator and south of the pole is valid: the domain is too tall for it.
        stop(log, {StopLine::cause({"ERROR in grdgeo: Lambert Conformal projection impossible:"}),
                   StopLine::cause({impossible}),
                   {"The domain is too large for its centre latitude", lat0},
                   {"Grid spacing dx (ZEBgrd.ctr line 12) in km =", dy / 1000.0f},
                   {"Domain height in km =", static_cast<float>(lat.extent(2)) * dy / 1000.0f},
                   {"STOP in grdgeo"}});
    }
    if (impossible != nullptr) {
        stop(log, {StopLine::cause({"ERROR in grdgeo: Lambert Conformal projection impossible:"}),
                   StopLine::cause({impossible}),
                   {"Centre latitude lat0 (ZEBgrd.ctr line 9) =", lat0},
                   {"STOP in grdgeo"}});
    }
    // n is the cone constant through both standard parallels, and G makes the phi1 parallel true
    // to scale. rho0 is the radius of the centre's parallel, so Y below is measured from the
    // cone's apex.
    const float n = std::log(std::cos(phi1) / std::cos(phi2)) / std::log(lambert_t(phi1) / lambert_t(phi2));
    const float G = EARTH_RADIUS_M * std::cos(phi1) / (n * std::pow(lambert_t(phi1), n));
    const float rho0 = G * std::pow(lambert_t(phi0), n);
    for (int j = 1; j <= lon.extent(2); ++j) {
        for (int i = 1; i <= lon.extent(1); ++i) {
            const float X = grid_offset(i, imez, dx);
            const float Y = rho0 - grid_offset(j, jmez, dy);
            // atan(X / Y) is the angle about the apex. Dividing it by n DEGRAD gives degrees east
            // of lon0, and dividing by 15 turns degrees into hours.
            lon(i, j) = (lon0 + std::atan(X / Y) / (n * DEGRAD)) / 15.0f;
            // This inverts rho = G t^n: t = (rho / G)^(1/n), then phi = HALF_PI - 2 atan(t).
            lat(i, j) = HALF_PI - 2.0f * std::atan(std::pow(std::sqrt(X * X + Y * Y) / G, 1.0f / n));
        }
    }
}

void polar_stereo_grid(std::int32_t imez, std::int32_t jmez, float dx, float dy, float lon0, float lat0,
                       float orient, Array2<float>& lon, Array2<float>& lat) {
    float xc = 0.0f, yc = 0.0f;
    // The centre's plane point, in km, is found first. Grid offsets, turned from m to km, are
    // added to it, and each point is projected back. lat0's sign picks the hemisphere in both
    // directions.
    stereosouth_inverse(lon0, lat0, orient, xc, yc);
    for (int j = 1; j <= lon.extent(2); ++j) {
        for (int i = 1; i <= lon.extent(1); ++i) {
            const float X = grid_offset(i, imez, dx) / 1000.0f + xc;
            const float Y = grid_offset(j, jmez, dy) / 1000.0f + yc;
            float lon_d = 0.0f, lat_d = 0.0f;
            stereosouth(X, Y, orient, lon_d, lat_d, lat0);
            lon(i, j) = lon_d / 15.0f;
            lat(i, j) = lat_d * DEGRAD;
        }
    }
}

} // namespace

void grdgeo(OutUnit& log, std::int32_t code, std::int32_t imez, std::int32_t jmez, float dx, float dy,
            float lon0, float lat0, float rcl, float orient, Array2<float>& lon, Array2<float>& lat) {
    switch (code) {
    case 0:
        polar_stereo_grid(imez, jmez, dx, dy, lon0, lat0, orient, lon, lat);
        break;
    case 1:
        oblique_grid(imez, jmez, dx, dy, lon0, lat0, rcl, (orient - 90.0f) * DEGRAD, true, lon, lat);
        break;
    case 2:
        lambert_grid(log, imez, jmez, dx, dy, lon0, lat0, lon, lat);
        break;
    // Any other code leaves lon and lat unchanged.
    default:
        break;
    }
}

void grdgeo(State& st, std::int32_t code, std::int32_t imez, std::int32_t jmez, float dx, float dy,
            float lon0, float lat0, float rcl, float orient, Array2<float>& lon, Array2<float>& lat) {
    grdgeo(st.out, code, imez, jmez, dx, dy, lon0, lat0, rcl, orient, lon, lat);
}

void grdlam(OutUnit& log, std::int32_t imez, std::int32_t jmez, float dx, float dy, float lon0, float lat0,
            Array2<float>& lon, Array2<float>& lat) {
    lambert_grid(log, imez, jmez, dx, dy, lon0, lat0, lon, lat);
}

void grdlam(State& st, std::int32_t imez, std::int32_t jmez, float dx, float dy, float lon0, float lat0,
            Array2<float>& lon, Array2<float>& lat) {
    grdlam(st.out, imez, jmez, dx, dy, lon0, lat0, lon, lat);
}

void grdstr(std::int32_t imez, std::int32_t jmez, float dx, float dy, float lon0, float lat0, float rcl,
            Array2<float>& lon, Array2<float>& lat) {
    oblique_grid(imez, jmez, dx, dy, lon0, lat0, rcl, 0.0f, false, lon, lat);
}

void stereosouth_inverse(float lon, float lat, float orient, float& x, float& y) {
    // Latitude 0 counts as northern. rho is in km. On the central meridian dl = 0, so x = 0 and y
    // = -rho in the north or +rho in the south.
    const bool north = lat >= 0.0f;
    const StereoPlane pl = stereo_plane(north);
    const float rho = pl.amc * stereo_t(lat * DEGRAD, north) / pl.tc;
    const float dl = lon * DEGRAD - central_meridian(orient);
    x = rho * std::sin(dl);
    y = north ? -rho * std::cos(dl) : rho * std::cos(dl);
}

void stereosouth(float x, float y, float orient, float& lon, float& lat, float hemisphere) {
    const bool north = hemisphere >= 0.0f;
    const StereoPlane pl = stereo_plane(north);
    const float rho = std::sqrt(x * x + y * y);
    // This inverts rho = amc t / tc. chi is the conformal latitude of t, and the series in sin
    // 2chi to sin 8chi turns it into the geodetic latitude.
    const float t = rho * pl.tc / pl.amc;
    const float chi = north ? HALF_PI - 2.0f * std::atan(t) : 2.0f * std::atan(t) - HALF_PI;
    const float phi = chi + CONF_C2 * std::sin(2.0f * chi) + CONF_C4 * std::sin(4.0f * chi) +
                      CONF_C6 * std::sin(6.0f * chi) + CONF_C8 * std::sin(8.0f * chi);
    lat = phi / DEGRAD;
    lon = lon_within_180(stereo_longitude(x, y, central_meridian(orient), north) / DEGRAD);
}

void lambertazimuthalequalarea_inv(float lon, float lat, float& x, float& y) {
    // The centre is the south pole and the sphere's radius is 1, so x and y are in radii. lon and
    // lat are taken in degrees.
    const float phi0 = -HALF_PI;
    const float phi = lat * DEGRAD, lam = lon * DEGRAD;
    const float k = std::sqrt(
        2.0f / (1.0f + std::sin(phi0) * std::sin(phi) + std::cos(phi0) * std::cos(phi) * std::cos(lam)));
    x = k * std::cos(phi) * std::sin(lam);
    y = k * (std::cos(phi0) * std::sin(phi) - std::sin(phi0) * std::cos(phi) * std::cos(lam));
}

namespace {

struct PlanePoint {
    float x, y;
};

PlanePoint equal_area_corner(float xs, float ys, float orient) {
    float lon = 0.0f, lat = 0.0f;
    // The corner is a km point of the southern polar stereographic. It goes to degrees, then onto
    // the equal-area plane, where areas are preserved.
    stereosouth(xs, ys, orient, lon, lat, -1.0f);
    PlanePoint p{};
    lambertazimuthalequalarea_inv(lon, lat, p.x, p.y);
    return p;
}

float distance(PlanePoint a, PlanePoint b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

float heron(PlanePoint p, PlanePoint q, PlanePoint r) {
    const float a = distance(p, q), b = distance(q, r), c = distance(r, p);
    const float s = (a + b + c) / 2.0f;
    // Heron's formula gives the triangle's area from its three side lengths.
    return std::sqrt(s * (s - a) * (s - b) * (s - c));
}

} // namespace

float arealambertazimuthal(float x1, float x2, float y1, float y2, float orient) {
    const PlanePoint p1 = equal_area_corner(x1, y1, orient);
    const PlanePoint p2 = equal_area_corner(x1, y2, orient);
    const PlanePoint p3 = equal_area_corner(x2, y1, orient);
    const PlanePoint p4 = equal_area_corner(x2, y2, orient);
    // The cell is split along the diagonal from (x1, y2) to (x2, y1). The sum is in squared radii
    // of the unit sphere.
    return heron(p1, p2, p3) + heron(p4, p2, p3);
}

// Unlike lambertazimuthalequalarea_inv, this takes radians, any centre and a radius R, and returns
// x and y in R's unit.
void lamphi2laea(float& x, float& y, float lon, float lat, float lon0, float lat0, float R) {
    const float dl = lon - lon0;
    const float k = R * std::sqrt(2.0f / (1.0f + std::sin(lat0) * std::sin(lat) +
                                          std::cos(lat0) * std::cos(lat) * std::cos(dl)));
    x = k * std::cos(lat) * std::sin(dl);
    y = k * (std::cos(lat0) * std::sin(lat) - std::sin(lat0) * std::cos(lat) * std::cos(dl));
}

void laea2lamphi(float x, float y, float& lon, float& lat, float lon0, float lat0, float R) {
    const float rho = std::sqrt(x * x + y * y);
    // rho divides y below, so at the centre the centre itself is returned.
    if (rho < 1e-10f) {
        lon = lon0;
        lat = lat0;
        return;
    }
    const float c = 2.0f * std::asin(rho / (2.0f * R));
    lat = std::asin(std::cos(c) * std::sin(lat0) + y * std::sin(c) * std::cos(lat0) / rho);
    lon = lon0 +
          std::atan2(x * std::sin(c), rho * std::cos(lat0) * std::cos(c) - y * std::sin(lat0) * std::sin(c));
}

namespace {

// Belgian Lambert 72 on the Hayford (International 1924) ellipsoid, origin at the pole.
constexpr float BEL_A = 6378388.0f;
constexpr float BEL_E = 0.08199189f;
constexpr float BEL_LAT1 = 49.0f + 50.0f / 60.0f;
constexpr float BEL_LAT2 = 51.0f + 10.0f / 60.0f;
constexpr float BEL_LON0 = 4.368f;
// False easting and northing in metres. geo2lambel adds them and lambel2geo removes them.
constexpr float BEL_FE = 150000.0f;
constexpr float BEL_FN = 5400000.0f;
// A fixed number of latitude refinements in lambel2geo, with no convergence test.
constexpr int BEL_LAT_ITERATIONS = 3;

float bel_m(float phi) {
    const float es = BEL_E * std::sin(phi);
    return std::cos(phi) / std::sqrt(1.0f - es * es);
}

// ((1 - e sin phi) / (1 + e sin phi))^(e/2)
float bel_ratio(float phi) {
    const float es = BEL_E * std::sin(phi);
    return std::pow((1.0f - es) / (1.0f + es), BEL_E / 2.0f);
}

float bel_t(float phi) {
    return std::tan(QUARTER_PI - phi / 2.0f) / bel_ratio(phi);
}

struct BelCone {
    float n, aF;
};

BelCone bel_cone() {
    const float p1 = BEL_LAT1 * DEGRAD, p2 = BEL_LAT2 * DEGRAD;
    // n and F come from the two standard parallels through the ellipsoid's m and t. Both
    // conversions recompute them on every call.
    const float n = (std::log(bel_m(p1)) - std::log(bel_m(p2))) / (std::log(bel_t(p1)) - std::log(bel_t(p2)));
    const float F = bel_m(p1) / (n * std::pow(bel_t(p1), n));
    return {n, BEL_A * F};
}

} // namespace

void geo2lambel(float lon, float lat, float& x, float& y) {
    const BelCone cone = bel_cone();
    // rho is measured from the cone's apex, with no origin radius subtracted, so the apex lands at
    // (FE, FN).
    const float rho = cone.aF * std::pow(bel_t(lat * DEGRAD), cone.n);
    const float theta = cone.n * (lon - BEL_LON0) * DEGRAD;
    x = BEL_FE + rho * std::sin(theta);
    y = BEL_FN - rho * std::cos(theta);
}

void lambel2geo(float x, float y, float& lon, float& lat) {
    const BelCone cone = bel_cone();
    const float dx = x - BEL_FE, dy = BEL_FN - y;
    const float rho = std::sqrt(dx * dx + dy * dy);
    const float t = std::pow(rho / cone.aF, 1.0f / cone.n);
    float phi = HALF_PI - 2.0f * std::atan(t);
    for (int it = 0; it < BEL_LAT_ITERATIONS; ++it)
        phi = HALF_PI - 2.0f * std::atan(t * bel_ratio(phi));
    lat = phi / DEGRAD;
    // atan(dx / dy) is theta, so dividing by n and converting to degrees undoes theta = n (lon -
    // BEL_LON0).
    lon = std::atan(dx / dy) / cone.n / DEGRAD + BEL_LON0;
}

} // namespace velkar
