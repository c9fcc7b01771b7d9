// Surface parameters by surface type: each type's values, in and out of polar runs, the land formulas
// of latitude and height, the roughness floor, and the Antarctic ice-shelf pass with its switches.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "surface/SOLdom.hpp"
#include "topo_test.hpp"

namespace velkar {
namespace {

using test::log_lines;
using test::topo_state;

struct Params {
    float z0, r0, chq, res, grc, alb;
};

struct SolCase {
    const char* label;
    const char* region;
    int sol, tex;
    float lat, sh, z0_before;
    Params want;
};

// Land values at latitude 10 S (s = 0): r0 0.01, floor 0.1, resistance 200, albedo 0.1.
const SolCase SOL_CASES[] = {
    {"open water", "EUR", 1, 0, 45.0f, 0.0f, 0.0f, {0.001f, 1e-4f, 0.00132f, 0.0f, 0.0f, 0.15f}},
    {"open water keeps 2e-4", "EUR", 1, 0, 45.0f, 0.0f, 2e-4f, {2e-4f, 1e-4f, 0.00132f, 0.0f, 0.0f, 0.15f}},
    {"open water, polar", "GRD", 1, 0, 70.0f, 0.0f, 0.0f, {0.001f, 1e-4f, 0.00132f, 0.0f, 2.09e8f, 0.1f}},
    {"type 0 as open water", "EUR", 0, 0, 45.0f, 0.0f, 0.0f, {0.001f, 1e-4f, 0.00132f, 0.0f, 0.0f, 0.15f}},
    {"type 6 as open water", "EUR", 6, 0, 45.0f, 0.0f, 0.0f, {0.001f, 1e-4f, 0.00132f, 0.0f, 0.0f, 0.15f}},
    {"sea ice", "EUR", 2, 0, 70.0f, 0.0f, 0.0f, {1e-4f, 1e-5f, 0.0021f, 0.0f, 105000.0f, 0.85f}},
    {"sea ice, polar", "GRD", 2, 0, 70.0f, 0.0f, 0.0f, {1e-4f, 1e-5f, 0.0021f, 0.0f, 105000.0f, 0.1f}},
    {"land ice", "EUR", 3, 3, 46.0f, 3000.0f, 0.5f, {0.5f, 1e-5f, 0.0021f, 0.0f, 105000.0f, 0.85f}},
    {"land ice, polar", "GRD", 3, 3, 75.0f, 3000.0f, 0.0f, {1e-4f, 1e-5f, 0.0021f, 0.0f, 105000.0f, 0.85f}},
    {"sand at 10 S", "EUR", 4, 1, -10.0f, 100.0f, 0.0f, {0.1f, 0.01f, 0.0025f, 200.0f, 165000.0f, 0.1f}},
    {"sandy loam at 10 S",
     "EUR",
     4,
     3,
     -10.0f,
     100.0f,
     0.0f,
     {0.1f, 0.01f, 0.0025f, 200.0f, 755000.0f, 0.1f}},
    {"clay at 10 S", "EUR", 4, 11, -10.0f, 100.0f, 0.0f, {0.1f, 0.01f, 0.0025f, 200.0f, 288000.0f, 0.1f}},
    {"Belgian land", "EUR", 5, 5, -10.0f, 100.0f, 0.3f, {0.3f, 0.01f, 0.0025f, 200.0f, 288000.0f, 0.1f}},
    {"land, polar", "GRD", 4, 1, -10.0f, 100.0f, 0.0f, {0.1f, 0.01f, 0.0025f, 200.0f, 174000.0f, 0.2f}},
    // s = sin(0.0628 x 25) = 1 to 6 digits: r0 0.001, floor 0.01, resistance 3400, albedo 0.35.
    {"land at 25 N", "EUR", 4, 5, 25.0f, 100.0f, 0.0f, {0.01f, 0.001f, 0.0025f, 3400.0f, 288000.0f, 0.35f}},
    {"land at 25 N, 1750 m",
     "EUR",
     4,
     5,
     25.0f,
     1750.0f,
     0.0f,
     {0.01f, 0.001f, 0.0025f, 3400.0f, 288000.0f, 0.35f}},
    // North of 50 N s = 0 again: the mountain resistance shows.
    {"land at 55 N, 1500 m",
     "EUR",
     4,
     5,
     55.0f,
     1500.0f,
     0.0f,
     {0.1f, 0.01f, 0.0025f, 200.0f, 288000.0f, 0.1f}},
    {"land at 55 N, 1750 m",
     "EUR",
     4,
     5,
     55.0f,
     1750.0f,
     0.0f,
     {0.1f, 0.01f, 0.0025f, 550.0f, 288000.0f, 0.1f}},
    {"land at 55 N, 2000 m",
     "EUR",
     4,
     5,
     55.0f,
     2000.0f,
     0.0f,
     {0.1f, 0.01f, 0.0025f, 900.0f, 288000.0f, 0.1f}},
    {"land at 55 N, 3000 m",
     "EUR",
     4,
     5,
     55.0f,
     3000.0f,
     0.0f,
     {0.1f, 0.01f, 0.0025f, 900.0f, 288000.0f, 0.1f}},
};

class SolDom : public ::testing::TestWithParam<SolCase> {};

TEST_P(SolDom, ParametersOfTheSurfaceType) {
    const SolCase& c = GetParam();
    auto st = topo_state();
    st->TOPet1 = true; // no ice-shelf pass
    st->REGcod = c.region;
    st->VKRlat(7, 9) = c.lat;
    st->VKRsol(7, 9) = c.sol;
    st->VKRtex(7, 9) = c.tex;
    st->VKR_sh(7, 9) = c.sh;
    st->VKR_z0(7, 9) = c.z0_before;
    SOLdom(*st);
    EXPECT_NEAR(st->VKR_z0(7, 9), c.want.z0, 1e-5f * c.want.z0);
    EXPECT_NEAR(st->VKR_r0(7, 9), c.want.r0, 1e-5f * c.want.r0);
    EXPECT_EQ(st->VKRchq(7, 9), c.want.chq);
    EXPECT_NEAR(st->VKRres(7, 9), c.want.res, 1e-5f * c.want.res);
    EXPECT_EQ(st->VKRgrc(7, 9), c.want.grc);
    EXPECT_NEAR(st->VKRalb(7, 9), c.want.alb, 1e-6f);
    EXPECT_EQ(st->VKReps(7, 9), 0.97f);
    EXPECT_EQ(st->VKRsol(7, 9), c.sol);
    EXPECT_EQ(st->out.captured(),
              log_lines({{"Specification of surface characteristics"}, {std::string(40, '~')}}) + "\n");
}

std::string sol_case_name(const ::testing::TestParamInfo<SolCase>& param) {
    std::string name;
    for (const char* p = param.param.label; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(SurfaceTypes, SolDom, ::testing::ValuesIn(SOL_CASES), sol_case_name);

TEST(SolDomLand, FormulasBetweenTheTableValues) {
    for (const float lat : {-30.0f, 0.0f, 5.0f, 12.5f, 25.0f, 40.0f, 50.0f, 60.0f}) {
        const double s = std::max(0.0, std::sin(0.0628 * lat));
        const LandSurface l = land_surface(lat, 100.0f);
        EXPECT_NEAR(l.r0, 0.1 * (0.1 - 0.09 * s), 1e-7) << lat;
        EXPECT_NEAR(l.res, std::max(200.0, 5000.0 * s - 1600.0), 0.01) << lat;
        EXPECT_NEAR(l.alb, std::max(0.1, 0.3 * s + 0.05), 1e-6) << lat;
    }
    // The height term takes over where it is the larger.
    EXPECT_NEAR(land_surface(5.0f, 2500.0f).res, 900.0f, 1e-3f);
    EXPECT_NEAR(land_surface(25.0f, 2500.0f).res, 3400.0f, 0.01f);
}

TEST(SolDomShelves, AreasWithStrictBounds) {
    const struct {
        float lon, lat;
        bool in;
    } cases[] = {
        {-40.0f, -78.0f, true},  // area 1: below (lon + 30) / 10 - 76.5 = -77.5
        {-40.0f, -77.5f, false}, // on the bound
        {-30.0f, -80.0f, false}, // lon bound
        {-60.0f, -79.1f, true},  // area 2: below -77 - 2 (-15) / 15 = -75
        {-60.0f, -74.9f, false},
        {-80.0f, -75.1f, true}, // area 3
        {-80.0f, -75.0f, false},
        {-90.0f, -80.0f, false},
        {170.0f, -77.1f, true}, // area 4, both sides of the date line
        {-170.0f, -78.0f, true},
        {120.0f, -80.0f, false},
        {0.0f, -85.0f, false}, // elsewhere on the continent
        // Longitudes of a grid given one turn off: areas 1 and 4 by their place, not their form.
        {320.0f, -78.0f, true},
        {190.0f, -78.0f, true},
        {-240.0f, -80.0f, false},
        {360.0f, -85.0f, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(in_ice_shelf(c.lon, c.lat), c.in) << c.lon << " " << c.lat;
}

TEST(SolDomShelves, OceanInAShelfBecomesLandIceWithItsHeight) {
    struct Case {
        const char* TOPsrc;
        bool TOPet1;
        bool pass;
    };
    for (const Case& c : {Case{"E", false, true}, Case{"a", false, false}, Case{"A", false, false},
                          Case{"aa", false, true}, Case{"E", true, false}}) {
        SCOPED_TRACE(testing::Message() << c.TOPsrc << " " << c.TOPet1);
        auto st = topo_state();
        st->TOPsrc = c.TOPsrc;
        st->TOPet1 = c.TOPet1;
        st->REGcod = "GRD";
        // An ocean point in area 4, a low shelf point in area 3, land at 65 S, water at 65 S.
        st->VKRlon(1, 1) = 175.0f, st->VKRlat(1, 1) = -78.0f, st->VKRsol(1, 1) = 1;
        st->VKRlon(2, 1) = -80.0f, st->VKRlat(2, 1) = -76.0f, st->VKRsol(2, 1) = 4, st->VKR_sh(2, 1) = 40.0f;
        st->VKRlon(3, 1) = 60.0f, st->VKRlat(3, 1) = -65.0f, st->VKRsol(3, 1) = 4, st->VKR_sh(3, 1) = 2.0f;
        st->VKRlon(4, 1) = 60.0f, st->VKRlat(4, 1) = -65.0f, st->VKRsol(4, 1) = 1;
        SOLdom(*st);
        EXPECT_EQ(st->VKRsol(1, 1), c.pass ? 3 : 1);
        EXPECT_EQ(st->VKR_sh(1, 1), c.pass ? 10.0f : 0.0f);
        EXPECT_EQ(st->VKRsol(2, 1), c.pass ? 3 : 4);
        EXPECT_EQ(st->VKR_sh(2, 1), 40.0f);
        EXPECT_EQ(st->VKRsol(3, 1), c.pass ? 3 : 4);
        EXPECT_EQ(st->VKR_sh(3, 1), 2.0f); // land ice south of 60 S keeps its height
        EXPECT_EQ(st->VKRsol(4, 1), 1);
        // The parameters follow the type the pass leaves.
        EXPECT_EQ(st->VKRgrc(1, 1), c.pass ? 105000.0f : 2.09e8f);
        EXPECT_EQ(st->VKRalb(3, 1), c.pass ? 0.85f : 0.2f);
    }
}

} // namespace
} // namespace velkar
