#include "surface/SOLdom.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "surface/surface_types.hpp"

namespace velkar {

namespace {

constexpr int SOL_BELGIAN_LAND = 5;

constexpr float SOLDOM_EMISSIVITY = 0.97f;
constexpr float SOLDOM_Z0_LEAST_M = 1.0e-4f; // a momentum roughness below this gets the type's floor
constexpr float SOLDOM_SHELF_HEIGHT_M = 10.0f;
constexpr float SOLDOM_LAND_ICE_SOUTH_OF = -60.0f;

// Open water.
constexpr float WATER_Z0_M = 0.001f, WATER_R0_M = 1.0e-4f, WATER_CHQ = 0.00132f;
constexpr float WATER_GRC_POLAR = 2.09e8f;
constexpr float WATER_ALB = 0.15f, WATER_ALB_POLAR = 0.1f;
// Sea ice and land ice.
constexpr float ICE_Z0_M = 1.0e-4f, ICE_R0_M = 1.0e-5f, ICE_CHQ = 0.0021f, ICE_GRC = 105000.0f;
constexpr float ICE_ALB = 0.85f, SEA_ICE_ALB_POLAR = 0.1f;
// Land.
constexpr float LAND_CHQ = 0.0025f, LAND_GRC_POLAR = 174000.0f, LAND_ALB_POLAR = 0.2f;
constexpr float LAND_GRC_SAND = 165000.0f, LAND_GRC_SANDY_LOAM = 755000.0f, LAND_GRC_OTHER = 288000.0f;
constexpr int TEXTURE_SAND = 1, TEXTURE_SANDY_LOAM = 3;
constexpr float LAND_Z0_PER_R0 = 10.0f;
constexpr float SEASON_PER_DEG = 0.0628f;                  // sin(0.0628 lat) peaks at 25 N
constexpr float RES_LEAST = 200.0f, RES_MOUNTAIN = 900.0f; // s/m
constexpr float RES_LOW_M = 1500.0f, RES_HIGH_M = 2000.0f; // heights of the mountain rise, m

constexpr int SOLDOM_TITLE_TILDES = 40;

bool skips_shelves(const State& st) {
    return st.TOPsrc == "a" || st.TOPsrc == "A" || st.TOPet1;
}

void ice_shelves(State& st) {
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            const float lon = st.VKRlon(i, j), lat = st.VKRlat(i, j);
            if (lat < SOLDOM_LAND_ICE_SOUTH_OF && st.VKRsol(i, j) >= SOL_LAND_ICE)
                st.VKRsol(i, j) = SOL_LAND_ICE;
            if (in_ice_shelf(lon, lat)) {
                st.VKRsol(i, j) = SOL_LAND_ICE;
                st.VKR_sh(i, j) = std::max(st.VKR_sh(i, j), SOLDOM_SHELF_HEIGHT_M);
            }
        }
    }
}

void raise_z0(State& st, int i, int j, float floor_m) {
    if (st.VKR_z0(i, j) < SOLDOM_Z0_LEAST_M)
        st.VKR_z0(i, j) = floor_m;
}

float land_grc(bool polar, int texture) {
    if (polar)
        return LAND_GRC_POLAR;
    if (texture == TEXTURE_SAND)
        return LAND_GRC_SAND;
    if (texture == TEXTURE_SANDY_LOAM)
        return LAND_GRC_SANDY_LOAM;
    return LAND_GRC_OTHER;
}

void point_parameters(State& st, int i, int j, bool polar) {
    st.VKReps(i, j) = SOLDOM_EMISSIVITY;
    const int sol = st.VKRsol(i, j);
    if (sol == SOL_SEA_ICE || sol == SOL_LAND_ICE) {
        raise_z0(st, i, j, ICE_Z0_M);
        st.VKR_r0(i, j) = ICE_R0_M;
        st.VKRchq(i, j) = ICE_CHQ;
        st.VKRres(i, j) = 0.0f;
        st.VKRgrc(i, j) = ICE_GRC;
        st.VKRalb(i, j) = (sol == SOL_SEA_ICE && polar) ? SEA_ICE_ALB_POLAR : ICE_ALB;
    } else if (sol == SOL_LAND || sol == SOL_BELGIAN_LAND) {
        const LandSurface l = land_surface(st.VKRlat(i, j), st.VKR_sh(i, j));
        raise_z0(st, i, j, LAND_Z0_PER_R0 * l.r0);
        st.VKR_r0(i, j) = l.r0;
        st.VKRchq(i, j) = LAND_CHQ;
        st.VKRres(i, j) = l.res;
        st.VKRgrc(i, j) = land_grc(polar, st.VKRtex(i, j));
        st.VKRalb(i, j) = polar ? LAND_ALB_POLAR : l.alb;
    } else {
        raise_z0(st, i, j, WATER_Z0_M);
        st.VKR_r0(i, j) = WATER_R0_M;
        st.VKRchq(i, j) = WATER_CHQ;
        st.VKRres(i, j) = 0.0f;
        st.VKRgrc(i, j) = polar ? WATER_GRC_POLAR : 0.0f;
        st.VKRalb(i, j) = polar ? WATER_ALB_POLAR : WATER_ALB;
    }
}

} // namespace

bool in_ice_shelf(float lon, float lat) {
    const bool weddell_east = lon > -45.0f && lon < -30.0f && lat < (lon + 30.0f) / 10.0f - 76.5f;
    const bool weddell_west = lon > -70.0f && lon < -45.0f && lat < -77.0f - 2.0f * (lon + 45.0f) / 15.0f;
    const bool bellingshausen = lon > -90.0f && lon < -70.0f && lat < -75.0f;
    const bool ross = std::fabs(lon) > 120.0f && lat < -77.0f;
    return weddell_east || weddell_west || bellingshausen || ross;
}

LandSurface land_surface(float lat, float sh) {
    const float s = std::max(0.0f, std::sin(SEASON_PER_DEG * lat));
    float h = RES_LEAST;
    if (sh > RES_HIGH_M)
        h = RES_MOUNTAIN;
    else if (sh > RES_LOW_M)
        h = RES_LEAST + (RES_MOUNTAIN - RES_LEAST) * (sh - RES_LOW_M) / (RES_HIGH_M - RES_LOW_M);
    LandSurface l;
    l.r0 = 0.1f * std::min(0.1f, 0.1f - 0.09f * s);
    l.res = std::max(h, std::max(RES_LEAST, 5000.0f * s - 1600.0f));
    l.alb = std::max(0.1f, 0.3f * s + 0.05f);
    return l;
}

void SOLdom(State& st) {
    st.out.list({"Specification of surface characteristics"});
    st.out.list({std::string(SOLDOM_TITLE_TILDES, '~')});
    st.out.list({});
    if (!skips_shelves(st))
        ice_shelves(st);
    const bool polar = st.REGcod == "GRD";
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            point_parameters(st, i, j, polar);
}

} // namespace velkar
