/*
 * Tests the map projections: the polar stereographic pair, grdgeo with codes 0, 1 and 2 and its
 * single-grid forms, the equal-area maps and the Belgian Lambert 72 pair. Most checks are round
 * trips, a forward map followed by its inverse that must land on the starting point. Others
 * measure distances between neighbouring grid points on the sphere with the haversine formula and
 * compare them with the requested spacing. grdgeo returns longitude in units of 15 degrees and
 * latitude in radians, and Grid turns both into degrees before any distance is taken. Projections
 * that cannot be built are caught with run_expecting_stop, and their logs are compared line by
 * line.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "blocks/state.hpp"
#include "core/stop.hpp"
#include "fortio/fortio.hpp"
#include "grids/GEOpro.hpp"
#include "support/expect_stop.hpp"

namespace velkar {
namespace {

// Great-circle distance (m) on the sphere of the grids, from degrees.
double sphere_distance(double lon1, double lat1, double lon2, double lat2) {
    // h is the squared sine of half the central angle, so the distance is 2 R asin(sqrt h).
    const double d = M_PI / 180.0;
    const double s1 = std::sin((lat2 - lat1) * d / 2.0), s2 = std::sin((lon2 - lon1) * d / 2.0);
    const double h = s1 * s1 + std::cos(lat1 * d) * std::cos(lat2 * d) * s2 * s2;
    return 2.0 * EARTH_RADIUS_M * std::asin(std::sqrt(h));
}

struct Grid {
    Array2<float> lon{{mx, my}}, lat{{mx, my}};
    // Longitude comes from grdgeo in units of 15 degrees (hours) and latitude in radians; these
    // two helpers give both in degrees.
    double lon_deg(int i, int j) const { return lon(i, j) * 15.0; }
    double lat_deg(int i, int j) const { return lat(i, j) / DEGRAD; }
};

// The grid of grdgeo called as a kernel, on a log of its own.
Grid grid_of(std::int32_t code, float dx, float lon0, float lat0, float orient) {
    OutUnit log;
    log.capture();
    Grid g;
    // The point (48, 83) is the grid point that must land on (lon0, lat0), as
    // CentreReturnsTheCentre checks.
    grdgeo(log, code, 48, 83, dx, dx, lon0, lat0, 0.0f, orient, g.lon, g.lat);
    // A valid grid must leave the log empty.
    EXPECT_EQ(log.captured(), "");
    return g;
}

// ---- polar stereographic pair ----

TEST(PolarStereo, TrueScaleParallelKeepsItsLength) {
    float x = 1.0f, y = 1.0f;
    // With orient 90, the point at longitude 0 lies on the y axis, so x must come out as exactly
    // 0.
    stereosouth_inverse(0.0f, -71.0f, 90.0f, x, y);
    const double s = std::sin(-71.0 * M_PI / 180.0);
    // The expected y is the ellipsoid's parallel radius at 71 degrees, a cos(lat) / sqrt(1 - e^2
    // sin^2 lat), in km. On the true-scale parallel the distance from the pole in the plane equals
    // it.
    const double amc = 6378.137 * std::cos(71.0 * M_PI / 180.0) / std::sqrt(1.0 - 0.00669438 * s * s);
    EXPECT_EQ(x, 0.0f);
    EXPECT_NEAR(y, amc, 1e-3);
    float lon = 9.0f, lat = 9.0f;
    // lon and lat start at 9 so the check sees them overwritten; the last argument, -1, picks the
    // southern hemisphere.
    stereosouth(x, y, 90.0f, lon, lat, -1.0f);
    EXPECT_NEAR(lon, 0.0f, 1e-5);
    EXPECT_NEAR(lat, -71.0f, 1e-4);
}

struct GeoPoint {
    float lon, lat, orient;
};

class StereoRoundTrip : public ::testing::TestWithParam<GeoPoint> {};

TEST_P(StereoRoundTrip, InverseThenForwardGivesThePoint) {
    const GeoPoint g = GetParam();
    float x = 0.0f, y = 0.0f, lon = 0.0f, lat = 0.0f;
    stereosouth_inverse(g.lon, g.lat, g.orient, x, y);
    // The forward map gets the point's own latitude as its hemisphere argument, where other tests
    // pass plus or minus 1.
    stereosouth(x, y, g.orient, lon, lat, g.lat);
    EXPECT_NEAR(lat, g.lat, 2e-4);
    // The longitude tolerance widens by 1 / cos(lat), since near the pole a small position error
    // is a large change of longitude. At -89.5 degrees, for example, the 2e-4 grows to about
    // 0.023.
    EXPECT_NEAR(lon, g.lon, 2e-4 / std::cos(g.lat * DEGRAD));
}

// The points cover both hemispheres, the date line, the equator, the true-scale parallel and a
// point close to the south pole.
INSTANTIATE_TEST_SUITE_P(BothHemispheres, StereoRoundTrip,
                         ::testing::Values(GeoPoint{-40.0f, 72.0f, 50.0f}, GeoPoint{10.0f, 55.0f, 90.0f},
                                           GeoPoint{170.0f, 85.0f, 0.0f}, GeoPoint{-179.5f, 60.0f, 90.0f},
                                           GeoPoint{0.0f, 0.0f, 90.0f}, GeoPoint{0.0f, -71.0f, 90.0f},
                                           GeoPoint{120.0f, -80.0f, 0.0f}, GeoPoint{-60.0f, -65.0f, 135.0f},
                                           GeoPoint{45.0f, -89.5f, 90.0f}));

TEST(PolarStereo, PoleGivesTheOrientationAsLongitude) {
    for (float hemi : {1.0f, -1.0f}) {
        float lon = 0.0f, lat = 0.0f;
        // At the origin of the plane the latitude is the pole of the chosen hemisphere, and the
        // longitude is set to the orientation.
        stereosouth(0.0f, 0.0f, 30.0f, lon, lat, hemi);
        EXPECT_NEAR(lat, hemi * 90.0f, 1e-4);
        EXPECT_NEAR(lon, 30.0f, 1e-4);
    }
}

TEST(PolarStereo, PointsOnTheCentralMeridianLine) {
    // x = 0: the central meridian (orient - 90) on the side toward it, the opposite meridian beyond the pole.
    struct Case {
        float y, hemi, lon;
    };
    // With orient 100 the central meridian is 10 and the opposite one is -170. Negative y leads
    // toward the central meridian in the north, and positive y does so in the south.
    for (const Case c : {Case{-1000.0f, 1.0f, 10.0f}, Case{1000.0f, 1.0f, -170.0f},
                         Case{1000.0f, -1.0f, 10.0f}, Case{-1000.0f, -1.0f, -170.0f}}) {
        float lon = 0.0f, lat = 0.0f;
        stereosouth(0.0f, c.y, 100.0f, lon, lat, c.hemi);
        EXPECT_NEAR(lon, c.lon, 1e-4) << c.y << " " << c.hemi;
    }
}

// ---- grdgeo ----

TEST(Grdgeo, CentreReturnsTheCentre) {
    for (std::int32_t code : {0, 1, 2}) {
        // All three codes share one centre: the point (48, 83) must map back to (10, 48) whatever
        // the projection.
        const Grid g = grid_of(code, 25000.0f, 10.0f, 48.0f, 60.0f);
        EXPECT_NEAR(g.lon_deg(48, 83), 10.0, 2e-4) << code;
        EXPECT_NEAR(g.lat_deg(48, 83), 48.0, 2e-4) << code;
    }
}

struct Domain {
    std::int32_t code;
    float lon0, lat0, orient, dx;
};

class GrdgeoSpacing : public ::testing::TestWithParam<Domain> {};

// Neighbours lie dx apart up to the map scale, which stays within a few percent over these domains.
TEST_P(GrdgeoSpacing, NeighboursAreAboutDxApart) {
    const Domain d = GetParam();
    const Grid g = grid_of(d.code, d.dx, d.lon0, d.lat0, d.orient);
    // lo starts above any plausible ratio and hi below, so the first pair sets both.
    double lo = 10.0, hi = 0.0;
    // The loops stop one short of mx and my so that each point's neighbours at i + 1 and j + 1
    // exist.
    for (int j = 1; j < my; ++j) {
        for (int i = 1; i < mx; ++i) {
            for (auto [i2, j2] : {std::pair{i + 1, j}, std::pair{i, j + 1}}) {
                const double r =
                    sphere_distance(g.lon_deg(i, j), g.lat_deg(i, j), g.lon_deg(i2, j2), g.lat_deg(i2, j2)) /
                    d.dx;
                lo = std::min(lo, r);
                hi = std::max(hi, r);
            }
        }
    }
    EXPECT_GT(lo, 0.9);
    EXPECT_LT(hi, 1.1);
}

// Each code is tried on two domains. The Antarctic one puts the centre of a code 0 grid on the
// south pole itself.
INSTANTIATE_TEST_SUITE_P(EveryProjection, GrdgeoSpacing,
                         ::testing::Values(Domain{0, -40.0f, 72.0f, 50.0f, 25000.0f},    // Greenland
                                           Domain{0, 0.0f, -90.0f, 90.0f, 35000.0f},     // Antarctica
                                           Domain{1, 10.0f, 48.0f, 90.0f, 25000.0f},     // Europe, north up
                                           Domain{1, -150.0f, 60.0f, 20.0f, 30000.0f},   // rotated, date line
                                           Domain{2, 10.0f, 48.0f, 90.0f, 25000.0f},     // Europe
                                           Domain{2, -100.0f, 40.0f, 90.0f, 20000.0f})); // North America

TEST(Grdgeo, ObliqueScaleIsOneAtTheCentre) {
    const Grid g = grid_of(1, 25000.0f, 10.0f, 48.0f, 30.0f);
    // The distance from the centre to its neighbour in i must equal dx within 0.1 percent at the
    // centre of an oblique grid.
    const double r =
        sphere_distance(g.lon_deg(48, 83), g.lat_deg(48, 83), g.lon_deg(49, 83), g.lat_deg(49, 83));
    EXPECT_NEAR(r / 25000.0, 1.0, 1e-3);
}

TEST(Grdgeo, ObliqueOrientationTurnsTheAxes) {
    // orient 90 keeps the j axis north; orient 0 turns it to point west.
    const Grid up = grid_of(1, 25000.0f, 10.0f, 48.0f, 90.0f);
    // Index j 100 lies 17 rows past the centre row 83. With orient 90 that step keeps the
    // longitude at 10 and moves north.
    EXPECT_NEAR(up.lon_deg(48, 100), 10.0, 1e-4);
    EXPECT_GT(up.lat_deg(48, 100), 48.0);
    const Grid west = grid_of(1, 25000.0f, 10.0f, 48.0f, 0.0f);
    // With orient 0, the same step in j moves west, while a step in i (60 against 48) moves north.
    EXPECT_LT(west.lon_deg(48, 100), 10.0);
    EXPECT_GT(west.lat_deg(60, 83), 48.0);
}

TEST(Grdgeo, UnknownCodeLeavesTheOutputs) {
    OutUnit log;
    log.capture();
    Grid g;
    g.lon.fill(7.0f);
    g.lat.fill(8.0f);
    // Code 3 is outside 0 to 2. The call neither stops nor writes the arrays, as the fill values 7
    // and 8 show at opposite corners.
    grdgeo(log, 3, 48, 83, 25000.0f, 25000.0f, 10.0f, 48.0f, 0.0f, 90.0f, g.lon, g.lat);
    EXPECT_EQ(g.lon(1, 1), 7.0f);
    EXPECT_EQ(g.lat(mx, my), 8.0f);
}

TEST(Grdgeo, LambertWithoutARealConeStops) {
    struct Case {
        float lat0;
        const char* why;
    };
    const char* south = "the centre must lie north of the equator.";
    // A centre on or south of the equator, or at the pole, leaves Lambert without a cone, and each
    // cause gets its own second log line.
    for (const Case c : {Case{0.0f, south}, Case{-30.0f, south},
                         Case{90.0f, "the northern standard parallel reaches the pole."}}) {
        OutUnit log;
        log.capture();
        Grid g;
        const test::StopSeen seen = test::run_expecting_stop(log, [&] {
            grdgeo(log, 2, 48, 83, 25000.0f, 25000.0f, 10.0f, c.lat0, 0.0f, 90.0f, g.lon, g.lat);
        });
        EXPECT_EQ(seen.status, STOP_FATAL);
        // The log gives each message in list-directed form, followed by the centre latitude with
        // its control-file line and then STOP. Standard error gets only the first message and its
        // cause, on one line.
        EXPECT_EQ(seen.log, list_directed({"ERROR in grdgeo: Lambert Conformal projection impossible:"}) +
                                list_directed({c.why}) +
                                list_directed({"Centre latitude lat0 (ZEBgrd.ctr line 9) =", c.lat0}) +
                                list_directed({"STOP in grdgeo"}));
        EXPECT_EQ(seen.err,
                  "ERROR in grdgeo: Lambert Conformal projection impossible: " + std::string(c.why) + "\n");
    }
    // The form taking State first stops on the run's log.
    auto st = std::make_unique<State>();
    st->out.capture();
    Grid g;
    // grdlam writes its stop to st->out. Only the start of the log is compared: rfind at offset 0
    // returns 0 only when the log begins with that line.
    const test::StopSeen seen = test::run_expecting_stop(
        st->out, [&] { grdlam(*st, 48, 83, 25000.0f, 25000.0f, 10.0f, -30.0f, g.lon, g.lat); });
    EXPECT_EQ(seen.log.rfind(list_directed({"ERROR in grdgeo: Lambert Conformal projection impossible:"}), 0),
              0u)
        << seen.log;
}

// A valid centre latitude with a grid too tall for it (its standard parallels a third of the domain's
// height either side): the spacing and the domain size are named as the cause, not the centre.
TEST(Grdgeo, LambertDomainTooLargeNamesTheSpacing) {
    for (const float lat0 : {48.0f, 85.0f}) {
        OutUnit log;
        log.capture();
        Grid g;
        // The domain height is my * dx. At 48 degrees a 200 km spacing is needed to make it too
        // tall, while at 85 degrees 25 km already is.
        const float dx = lat0 < 60.0f ? 2.0e5f : 25000.0f; // 33000 km or 4125 km tall
        const test::StopSeen seen = test::run_expecting_stop(
            log, [&] { grdgeo(log, 2, 48, 83, dx, dx, 10.0f, lat0, 0.0f, 90.0f, g.lon, g.lat); });
        EXPECT_EQ(seen.status, STOP_FATAL);
        EXPECT_EQ(seen.log,
                  list_directed({"ERROR in grdgeo: Lambert Conformal projection impossible:"}) +
                      list_directed({"the northern standard parallel reaches the pole."}) +
                      list_directed({"The domain is too large for its centre latitude", lat0}) +
                      list_directed({"Grid spacing dx (ZEBgrd.ctr line 12) in km =", dx / 1000.0f}) +
                      list_directed({"Domain height in km =", static_cast<float>(my) * dx / 1000.0f}) +
                      list_directed({"STOP in grdgeo"}));
        // The centre-latitude line appears only when the centre itself is bad, so it must be
        // absent here.
        EXPECT_EQ(seen.log.find("Centre latitude lat0"), std::string::npos);
    }
}

TEST(Grdgeo, SingleGridCopiesMatchTheirCodes) {
    State st;
    // grdlam must reproduce the code 2 grid exactly, and grdstr the code 1 grid, compared at two
    // corners.
    const Grid lam = grid_of(2, 25000.0f, 10.0f, 48.0f, 90.0f);
    Grid g;
    grdlam(st, 48, 83, 25000.0f, 25000.0f, 10.0f, 48.0f, g.lon, g.lat);
    EXPECT_EQ(g.lon(1, 1), lam.lon(1, 1));
    EXPECT_EQ(g.lat(mx, my), lam.lat(mx, my));
    const Grid obl = grid_of(1, 25000.0f, 10.0f, 48.0f, 90.0f);
    grdstr(48, 83, 25000.0f, 25000.0f, 10.0f, 48.0f, 0.0f, g.lon, g.lat);
    EXPECT_EQ(g.lon(1, 1), obl.lon(1, 1));
    EXPECT_EQ(g.lat(mx, my), obl.lat(mx, my));
}

// ---- equal-area maps ----

TEST(EqualArea, PolarCellAreaDoesNotDependOnOrientation) {
    const float ref = arealambertazimuthal(100.0f, 101.0f, 200.0f, 201.0f, 90.0f);
    // A 1 km cell on a unit sphere is about (1 / 6371)^2, changed by the plane's scale near the pole.
    EXPECT_NEAR(ref, 1.0 / (6371.0 * 6371.0), 0.1 / (6371.0 * 6371.0));
    // Turning the plane about the pole must not change a cell's area by more than 0.1 percent.
    for (float orient : {0.0f, 45.0f, 200.0f}) {
        EXPECT_NEAR(arealambertazimuthal(100.0f, 101.0f, 200.0f, 201.0f, orient), ref, 1e-3 * ref) << orient;
    }
}

TEST(EqualArea, SouthPoleIsTheOrigin) {
    float x = 1.0f, y = 1.0f;
    // x and y start at 1, so zeros in the result show that they were written.
    lambertazimuthalequalarea_inv(0.0f, -90.0f, x, y);
    EXPECT_NEAR(x, 0.0f, 1e-6);
    EXPECT_NEAR(y, 0.0f, 1e-6);
}

TEST(EqualArea, LaeaCentreAndRoundTrip) {
    const float lon0 = 10.0f * DEGRAD, lat0 = 52.0f * DEGRAD, R = 6378137.0f;
    float x = 1.0f, y = 1.0f;
    // Angles are in radians and R is in metres; the centre must map to the origin.
    lamphi2laea(x, y, lon0, lat0, lon0, lat0, R);
    EXPECT_EQ(x, 0.0f);
    EXPECT_NEAR(y, 0.0f, 1e-3);
    float lon = 0.0f, lat = 0.0f;
    laea2lamphi(0.0f, 0.0f, lon, lat, lon0, lat0, R);
    // Exact equality: the inverse at the origin must return the centre unchanged.
    EXPECT_EQ(lon, lon0);
    EXPECT_EQ(lat, lat0);
    // A point 15 degrees east and 12 degrees south of the centre must come back within 1e-4
    // degree.
    lamphi2laea(x, y, 25.0f * DEGRAD, 40.0f * DEGRAD, lon0, lat0, R);
    laea2lamphi(x, y, lon, lat, lon0, lat0, R);
    EXPECT_NEAR(lon / DEGRAD, 25.0f, 1e-4);
    EXPECT_NEAR(lat / DEGRAD, 40.0f, 1e-4);
}

// ---- Belgian Lambert 72 ----

TEST(BelgianLambert, CentralMeridianAndRoundTrip) {
    float x = 0.0f, y = 0.0f, lon = 0.0f, lat = 0.0f;
    geo2lambel(4.368f, 50.5f, x, y);
    // On the central meridian x equals the false easting, 150000 m, at any latitude.
    EXPECT_NEAR(x, 150000.0f, 0.05f);
    // Three points spread over the map's area must round-trip within 2e-5 degree.
    for (auto [lo, la] : {std::pair{2.6f, 51.1f}, std::pair{6.3f, 49.6f}, std::pair{4.35f, 50.85f}}) {
        geo2lambel(lo, la, x, y);
        lambel2geo(x, y, lon, lat);
        EXPECT_NEAR(lon, lo, 2e-5);
        EXPECT_NEAR(lat, la, 2e-5);
    }
}

TEST(BelgianLambert, ScaleIsOneOnAStandardParallel) {
    // 0.1 degree of longitude along 49 deg 50' N: the ellipsoid's parallel arc.
    const float lat = 49.0f + 50.0f / 60.0f;
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    geo2lambel(4.3f, lat, x1, y1);
    geo2lambel(4.4f, lat, x2, y2);
    // e is the first eccentricity of the ellipsoid with a semi-major axis of 6378388 m. arc is the
    // parallel radius a cos(lat) / sqrt(1 - e^2 sin^2 lat) times 0.1 degree in radians.
    const double s = std::sin(lat * M_PI / 180.0), e2 = 0.08199189 * 0.08199189;
    const double arc =
        6378388.0 * std::cos(lat * M_PI / 180.0) / std::sqrt(1.0 - e2 * s * s) * 0.1 * M_PI / 180.0;
    // A scale of one means the distance in the plane equals that arc, within half a metre over
    // about 7 km.
    EXPECT_NEAR(std::hypot(x2 - x1, y2 - y1), arc, 0.5);
}

} // namespace
} // namespace velkar
