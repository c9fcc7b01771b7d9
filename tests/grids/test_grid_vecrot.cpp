/*
 * Tests VecRot, which turns wind components on a grid given by longitude and latitude arrays in
 * degrees, with the spacing in metres. It is checked against cases with known answers: a regular
 * grid near the equator, a grid whose longitudes wrap at the date line, the polar stereographic
 * formula vecrot_stereosouth, and points at the pole. Field holds the four arrays of one grid.
 * regular_grid fills a latitude-longitude grid, and wind sets a uniform wind before each call.
 * Arrays are indexed from 1, as in the grid code.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "blocks/state.hpp"
#include "core/sizes.hpp"
#include "grids/GEOpro.hpp"
#include "grids/VecRot.hpp"

namespace velkar {
namespace {

// 0.05 * M_PER_DEG, for example, is the spacing in metres of a 0.05 degree grid.
constexpr float M_PER_DEG = 111198.92f;

struct Field {
    Array2<float> lon, lat, u, v;
    Field(int ni, int nj) : lon({ni, nj}), lat({ni, nj}), u({ni, nj}), v({ni, nj}) {}
    void wind(float u0, float v0) {
        u.fill(u0);
        v.fill(v0);
    }
};

Field regular_grid(float lon0, float lat0, float step, bool fold) {
    Field f(mx, my);
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            float lon = lon0 + static_cast<float>(i - 1) * step;
            // fold maps longitudes of 180 and above to -180 onward, which puts a jump of 360
            // between two neighbours.
            if (fold && lon >= 180.0f)
                lon -= 360.0f;
            f.lon(i, j) = lon;
            f.lat(i, j) = lat0 + static_cast<float>(j - 1) * step;
        }
    }
    return f;
}

TEST(VecRot, RegularGridNearTheEquatorKeepsTheWind) {
    // A latitude-longitude grid near the equator already has axes along east and north, so u must
    // come back unchanged.
    Field f = regular_grid(-20.0f, -4.1f, 0.05f, false);
    f.wind(10.0f, -5.0f);
    VecRot(f.lon, f.lat, 0.05f * M_PER_DEG, f.u, f.v);
    // Strides of 41 and 19 sample the grid instead of checking every point.
    for (int j = 1; j <= my; j += 41) {
        for (int i = 1; i <= mx; i += 19) {
            EXPECT_NEAR(f.u(i, j), 10.0f, 1e-3f);
            EXPECT_NEAR(f.v(i, j), -5.0f, 0.015f); // scaled by cos(latitude) >= 0.997
        }
    }
}

TEST(VecRot, LongitudesWrappedAtTheDateLineRotateAsUnwrapped) {
    // The same grid is built twice, once with wrapped longitudes; VecRot must treat the 360 jump
    // as a step of one spacing.
    Field wrapped = regular_grid(170.0f, 40.0f, 0.25f, true);
    Field plain = regular_grid(170.0f, 40.0f, 0.25f, false);
    wrapped.wind(3.0f, 7.0f);
    plain.wind(3.0f, 7.0f);
    const float dx = 0.25f * M_PER_DEG;
    VecRot(wrapped.lon, wrapped.lat, dx, wrapped.u, wrapped.v);
    VecRot(plain.lon, plain.lat, dx, plain.u, plain.v);
    for (int j = 1; j <= my; j += 8) {
        for (int i = 1; i <= mx; ++i) {
            EXPECT_NEAR(wrapped.u(i, j), plain.u(i, j), 1e-3f) << i << " " << j;
            EXPECT_NEAR(wrapped.v(i, j), plain.v(i, j), 1e-3f) << i << " " << j;
        }
    }
}

// A polar stereographic grid: both rules give the same axis directions inside the grid (border points
// take their inner neighbour's axes, and centred differences lose accuracy close to the pole).
TEST(VecRot, AgreesWithThePolarStereographicFormula) {
    State st;
    Field f(mx, my), g(mx, my);
    const float orient = 50.0f;
    // This is a code 0 grid centred at (-40, 72) with orient 50. The hours and radians from grdgeo
    // are turned into degrees for VecRot.
    grdgeo(st, 0, 48, 83, 25000.0f, 25000.0f, -40.0f, 72.0f, 0.0f, orient, f.lon, f.lat);
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            f.lon(i, j) *= 15.0f;
            f.lat(i, j) /= DEGRAD;
            g.lon(i, j) = f.lon(i, j);
            g.lat(i, j) = f.lat(i, j);
        }
    }
    // An eastward, a northward and a mixed wind check both axes and their combination.
    for (auto [u0, v0] : {std::pair{1.0f, 0.0f}, std::pair{0.0f, 1.0f}, std::pair{-3.0f, 4.0f}}) {
        f.wind(u0, v0);
        g.wind(u0, v0);
        VecRot(f.lon, f.lat, 25000.0f, f.u, f.v);
        vecrot_stereosouth(orient, g.lon, g.lat, g.u, g.v);
        for (int j = 2; j < my; j += 6) {
            for (int i = 2; i < mx; i += 3) {
                if (f.lat(i, j) > 85.0f)
                    continue;
                // The directions of the two rotated winds are compared after remainder wraps the
                // difference into one turn, within 0.1 degree.
                const float da = std::atan2(f.v(i, j), f.u(i, j)) - std::atan2(g.v(i, j), g.u(i, j));
                EXPECT_NEAR(std::remainder(da, 2.0f * PI), 0.0f, 0.1f * DEGRAD) << i << " " << j;
            }
        }
    }
}

TEST(VecRot, PolePointTakesTheMeanRotatedWindOfItsNeighbours) {
    // 5 x 5 points 50 km apart on the northern polar stereographic plane, the middle one at the pole.
    Field f(5, 5);
    for (int j = 1; j <= 5; ++j) {
        for (int i = 1; i <= 5; ++i) {
            // x and y run from -100 to 100 km around the pole. The wind differs at every point, so
            // the mean is a real check.
            stereosouth(static_cast<float>(i - 3) * 50.0f, static_cast<float>(j - 3) * 50.0f, 90.0f,
                        f.lon(i, j), f.lat(i, j), 1.0f);
            f.u(i, j) = 5.0f + static_cast<float>(i);
            f.v(i, j) = 2.0f - static_cast<float>(j * j);
        }
    }
    // The centre point (3, 3) sits on the pole, where no direction is defined; its result must
    // equal the plain mean of the eight rotated neighbours.
    VecRot(f.lon, f.lat, 50000.0f, f.u, f.v);
    float su = 0.0f, sv = 0.0f;
    for (int j = 2; j <= 4; ++j) {
        for (int i = 2; i <= 4; ++i) {
            if (i == 3 && j == 3)
                continue;
            su += f.u(i, j);
            sv += f.v(i, j);
        }
    }
    EXPECT_NEAR(f.u(3, 3), su / 8.0f, 1e-5f);
    EXPECT_NEAR(f.v(3, 3), sv / 8.0f, 1e-5f);
}

TEST(VecRot, PolePointWithOnlyPolarNeighboursKeepsItsRotatedWind) {
    // Points 1 km apart at the pole with a 50 km spacing: all of them count as polar, so no mean is taken
    // and every point keeps the rotation of the one geometry point (2, 2), linear in its own wind.
    Field f(3, 3);
    for (int j = 1; j <= 3; ++j) {
        for (int i = 1; i <= 3; ++i) {
            stereosouth(static_cast<float>(i - 2), static_cast<float>(j - 2), 90.0f, f.lon(i, j), f.lat(i, j),
                        1.0f);
            f.u(i, j) = static_cast<float>(i);
            f.v(i, j) = static_cast<float>(j);
        }
    }
    VecRot(f.lon, f.lat, 50000.0f, f.u, f.v);
    // The point on the pole must still get finite values.
    EXPECT_TRUE(std::isfinite(f.u(2, 2)) && std::isfinite(f.v(2, 2)));
    // The corners must differ, which shows that the winds were not all set to one value.
    EXPECT_NE(f.u(1, 1), f.u(3, 3));
    // Every point turns by the same angle, so the change in u between i = 3 and i = 1 is the same
    // in rows 1 and 3, and likewise for v along j.
    EXPECT_NEAR(f.u(3, 3) - f.u(1, 3), f.u(3, 1) - f.u(1, 1), 1e-3f * std::abs(f.u(3, 3)));
    EXPECT_NEAR(f.v(3, 3) - f.v(3, 1), f.v(1, 3) - f.v(1, 1), 1e-3f * std::abs(f.v(3, 3)));
}

TEST(VecrotStereosouth, AngleByHemisphere) {
    struct Case {
        float lon, lat, u, v;
    };
    const float orient = 120.0f;
    // lon = orient - 90: no turn in either hemisphere; lon = orient: a quarter turn, opposite by hemisphere.
    for (const Case c :
         {Case{30.0f, 60.0f, 3.0f, 4.0f}, Case{30.0f, -60.0f, 3.0f, 4.0f}, Case{120.0f, 60.0f, -4.0f, 3.0f},
          Case{120.0f, -60.0f, 4.0f, -3.0f}, Case{120.0f, 0.0f, 4.0f, -3.0f}}) {
        // Arrays of 1 by 1 make each case a single point.
        Array2<float> lon({1, 1}), lat({1, 1}), u({1, 1}), v({1, 1});
        lon(1, 1) = c.lon;
        lat(1, 1) = c.lat;
        u(1, 1) = 3.0f;
        v(1, 1) = 4.0f;
        vecrot_stereosouth(orient, lon, lat, u, v);
        EXPECT_NEAR(u(1, 1), c.u, 1e-5f) << c.lon << " " << c.lat;
        EXPECT_NEAR(v(1, 1), c.v, 1e-5f) << c.lon << " " << c.lat;
    }
}

} // namespace
} // namespace velkar
