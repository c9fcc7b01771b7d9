/*
 * Sets the surface parameters of each grid point in one pass over the grid, after an optional
 * Antarctic ice-shelf pass that can turn points into land ice and raise their height. The shelf
 * pass runs first so that the points it changes then take the ice parameters. Each point branches
 * on VKRsol. Sea ice and land ice share one set of values. Land and type 5 use land_surface of
 * latitude and height, plus a ground coefficient chosen by texture. Every other type takes the
 * open-water values. The polar switch, read once from REGcod, changes the water and land ground
 * coefficients and albedos and the sea-ice albedo.
 */
#include "surface/SOLdom.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/lon_difference.hpp"
#include "surface/surface_types.hpp"

namespace velkar {

namespace {

constexpr int SOLDOM_SOL_BELGIAN_LAND = 5;

constexpr float SOLDOM_EMISSIVITY = 0.97f;
constexpr float SOLDOM_Z0_LEAST_M = 1.0e-4f; // a momentum roughness below this gets the type's floor
constexpr float SOLDOM_SHELF_HEIGHT_M = 10.0f;
constexpr float SOLDOM_LAND_ICE_SOUTH_OF = -60.0f;

// Open water.
constexpr float SOLDOM_WATER_Z0_M = 0.001f, SOLDOM_WATER_R0_M = 1.0e-4f, SOLDOM_WATER_CHQ = 0.00132f;
constexpr float SOLDOM_WATER_GRC_POLAR = 2.09e8f;
constexpr float SOLDOM_WATER_ALB = 0.15f, SOLDOM_WATER_ALB_POLAR = 0.1f;
// Sea ice and land ice.
constexpr float SOLDOM_ICE_Z0_M = 1.0e-4f, SOLDOM_ICE_R0_M = 1.0e-5f, SOLDOM_ICE_CHQ = 0.0021f,
                SOLDOM_ICE_GRC = 105000.0f;
constexpr float SOLDOM_ICE_ALB = 0.85f, SOLDOM_SEA_ICE_ALB_POLAR = 0.1f;
// Land.
constexpr float SOLDOM_LAND_CHQ = 0.0025f, SOLDOM_LAND_GRC_POLAR = 174000.0f, SOLDOM_LAND_ALB_POLAR = 0.2f;
constexpr float SOLDOM_LAND_GRC_SAND = 165000.0f, SOLDOM_LAND_GRC_SANDY_LOAM = 755000.0f,
                SOLDOM_LAND_GRC_OTHER = 288000.0f;
constexpr int SOLDOM_TEXTURE_SAND = 1, SOLDOM_TEXTURE_SANDY_LOAM = 3;
constexpr float SOLDOM_LAND_Z0_PER_R0 = 10.0f;
constexpr float SOLDOM_SEASON_PER_DEG = 0.0628f;                         // sin(0.0628 lat) peaks at 25 N
constexpr float SOLDOM_RES_LEAST = 200.0f, SOLDOM_RES_MOUNTAIN = 900.0f; // s/m
constexpr float SOLDOM_RES_LOW_M = 1500.0f, SOLDOM_RES_HIGH_M = 2000.0f; // heights of the mountain rise, m

constexpr int SOLDOM_TITLE_TILDES = 40;

bool soldom_skips_shelves(const State& st) {
    return st.TOPsrc == "a" || st.TOPsrc == "A" || st.TOPet1;
}

void soldom_ice_shelves(State& st) {
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            const float lon = st.VKRlon(i, j), lat = st.VKRlat(i, j);
            // Types 3, 4 and 5 south of 60 S all become land ice; open water and sea ice are left
            // as they are.
            if (lat < SOLDOM_LAND_ICE_SOUTH_OF && st.VKRsol(i, j) >= SOL_LAND_ICE)
                st.VKRsol(i, j) = SOL_LAND_ICE;
            // This runs after the latitude rule and whatever the type, so open water and sea ice
            // inside a shelf area also become land ice. The height is only raised, never lowered.
            if (in_ice_shelf(lon, lat)) {
                st.VKRsol(i, j) = SOL_LAND_ICE;
                st.VKR_sh(i, j) = std::max(st.VKR_sh(i, j), SOLDOM_SHELF_HEIGHT_M);
            }
        }
    }
}

void soldom_raise_z0(State& st, int i, int j, float floor_m) {
    // A roughness of 1e-4 m or more from earlier steps is kept as it is.
    if (st.VKR_z0(i, j) < SOLDOM_Z0_LEAST_M)
        st.VKR_z0(i, j) = floor_m;
}

float soldom_land_grc(bool polar, int texture) {
    // The polar value comes first, so texture decides the coefficient only outside polar runs.
    if (polar)
        return SOLDOM_LAND_GRC_POLAR;
    if (texture == SOLDOM_TEXTURE_SAND)
        return SOLDOM_LAND_GRC_SAND;
    if (texture == SOLDOM_TEXTURE_SANDY_LOAM)
        return SOLDOM_LAND_GRC_SANDY_LOAM;
    return SOLDOM_LAND_GRC_OTHER;
}

void soldom_point_parameters(State& st, int i, int j, bool polar) {
    st.VKReps(i, j) = SOLDOM_EMISSIVITY;
    const int sol = st.VKRsol(i, j);
    if (sol == SOL_SEA_ICE || sol == SOL_LAND_ICE) {
        soldom_raise_z0(st, i, j, SOLDOM_ICE_Z0_M);
        st.VKR_r0(i, j) = SOLDOM_ICE_R0_M;
        st.VKRchq(i, j) = SOLDOM_ICE_CHQ;
        st.VKRres(i, j) = 0.0f;
        st.VKRgrc(i, j) = SOLDOM_ICE_GRC;
        st.VKRalb(i, j) = (sol == SOL_SEA_ICE && polar) ? SOLDOM_SEA_ICE_ALB_POLAR : SOLDOM_ICE_ALB;
    } else if (sol == SOL_LAND || sol == SOLDOM_SOL_BELGIAN_LAND) {
        // The momentum floor is tied to r0: at 25 N, r0 = 0.001 m gives a floor of 0.01 m.
        const LandSurface l = land_surface(st.VKRlat(i, j), st.VKR_sh(i, j));
        soldom_raise_z0(st, i, j, SOLDOM_LAND_Z0_PER_R0 * l.r0);
        st.VKR_r0(i, j) = l.r0;
        st.VKRchq(i, j) = SOLDOM_LAND_CHQ;
        st.VKRres(i, j) = l.res;
        st.VKRgrc(i, j) = soldom_land_grc(polar, st.VKRtex(i, j));
        st.VKRalb(i, j) = polar ? SOLDOM_LAND_ALB_POLAR : l.alb;
    } else {
        soldom_raise_z0(st, i, j, SOLDOM_WATER_Z0_M);
        st.VKR_r0(i, j) = SOLDOM_WATER_R0_M;
        st.VKRchq(i, j) = SOLDOM_WATER_CHQ;
        st.VKRres(i, j) = 0.0f;
        st.VKRgrc(i, j) = polar ? SOLDOM_WATER_GRC_POLAR : 0.0f;
        st.VKRalb(i, j) = polar ? SOLDOM_WATER_ALB_POLAR : SOLDOM_WATER_ALB;
    }
}

} // namespace

bool in_ice_shelf(float lon_any, float lat) {
    // The longitude is brought near 0, so 200 and -160 give the same test. For example, at lon -40
    // the east Weddell area is lat < -77.5.
    const float lon = lon_near(lon_any, 0.0f);
    const bool weddell_east = lon > -45.0f && lon < -30.0f && lat < (lon + 30.0f) / 10.0f - 76.5f;
    const bool weddell_west = lon > -70.0f && lon < -45.0f && lat < -77.0f - 2.0f * (lon + 45.0f) / 15.0f;
    const bool bellingshausen = lon > -90.0f && lon < -70.0f && lat < -75.0f;
    const bool ross = std::fabs(lon) > 120.0f && lat < -77.0f;
    return weddell_east || weddell_west || bellingshausen || ross;
}

LandSurface land_surface(float lat, float sh) {
    // At lat 25, 0.0628 × 25 ≈ 1.57 rad, so s ≈ 1. That gives res = 3400 s/m and albedo 0.35.
    // South of the equator s = 0, which gives res = h and albedo 0.1.
    const float s = std::max(0.0f, std::sin(SOLDOM_SEASON_PER_DEG * lat));
    float h = SOLDOM_RES_LEAST;
    // Between 1500 and 2000 m, h rises linearly: sh = 1750 m gives 200 + 700 × 250 / 500 = 550
    // s/m.
    if (sh > SOLDOM_RES_HIGH_M)
        h = SOLDOM_RES_MOUNTAIN;
    else if (sh > SOLDOM_RES_LOW_M)
        h = SOLDOM_RES_LEAST + (SOLDOM_RES_MOUNTAIN - SOLDOM_RES_LEAST) * (sh - SOLDOM_RES_LOW_M) /
                                   (SOLDOM_RES_HIGH_M - SOLDOM_RES_LOW_M);
    LandSurface l;
    // Since s ≥ 0, the min always picks its second term, so r0 runs from 0.01 m at s = 0 down to
    // 0.001 m at s = 1.
    l.r0 = 0.1f * std::min(0.1f, 0.1f - 0.09f * s);
    l.res = std::max(h, std::max(SOLDOM_RES_LEAST, 5000.0f * s - 1600.0f));
    l.alb = std::max(0.1f, 0.3f * s + 0.05f);
    return l;
}

void SOLdom(State& st) {
    st.out.list({"Specification of surface characteristics"});
    st.out.list({std::string(SOLDOM_TITLE_TILDES, '~')});
    st.out.list({});
    if (!soldom_skips_shelves(st))
        soldom_ice_shelves(st);
    const bool polar = st.REGcod == "GRD";
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            soldom_point_parameters(st, i, j, polar);
}

} // namespace velkar
