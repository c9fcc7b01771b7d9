// Boundary treatment of the nested topography in its five modes.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "surface/TOPcor.hpp"
#include "topo_test.hpp"

namespace velkar {
namespace {

using test::log_lines;
using test::topo_state;

// Distinct heights everywhere: i + 1000 j.
void distinct_heights(Array2<float>& h) {
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i)
            h(i, j) = static_cast<float>(i + 1000 * j);
    }
}

std::unique_ptr<State> mode_state() {
    auto st = topo_state();
    distinct_heights(st->VKR_sh);
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i)
            st->INT_sh(i, j) = static_cast<float>(-7 * i + 3 * j);
    }
    return st;
}

std::string title(const std::string& t) {
    return log_lines({{t}, {std::string(t.size(), '~')}, {}});
}

TEST(TopoCorrection, Mode1CopiesTheNeighbourRowAndColumn) {
    auto st = mode_state();
    const Array2<float> h0 = st->VKR_sh;
    TOPcor(*st, 1);
    EXPECT_EQ(st->out.captured(), title("Border of constant VKR topography"));
    const Array2<float>& h = st->VKR_sh;
    EXPECT_EQ(h(1, 1), h0(2, 2));
    EXPECT_EQ(h(96, 1), h0(95, 2));
    EXPECT_EQ(h(1, 165), h0(2, 164));
    EXPECT_EQ(h(96, 165), h0(95, 164));
    EXPECT_EQ(h(1, 80), h0(2, 80));
    EXPECT_EQ(h(50, 165), h0(50, 164));
    EXPECT_EQ(h(2, 2), h0(2, 2));
}

TEST(TopoCorrection, Mode2ImposesTheForcingHeightInTheRelaxationZone) {
    auto st = mode_state();
    const Array2<float> h0 = st->VKR_sh;
    TOPcor(*st, 2);
    EXPECT_EQ(st->out.captured(), title("Imposed LSC topography in the relax. zone"));
    const Array2<float>& h = st->VKR_sh;
    const Array2<float>& f = st->INT_sh;
    EXPECT_EQ(h(1, 80), f(2, 80));
    EXPECT_EQ(h(2, 80), f(2, 80));
    EXPECT_EQ(h(1, 1), f(2, 2));
    EXPECT_EQ(h(96, 165), f(95, 164));
    EXPECT_FLOAT_EQ(h(50, 3), 0.75f * f(50, 2) + 0.25f * h0(50, 6));
    EXPECT_FLOAT_EQ(h(50, 5), 0.25f * f(50, 2) + 0.75f * h0(50, 6));
    EXPECT_FLOAT_EQ(h(94, 80), 0.75f * f(95, 80) + 0.25f * h0(91, 80));
    EXPECT_FLOAT_EQ(h(50, 161), 0.25f * f(50, 164) + 0.75f * h0(50, 160));
    EXPECT_EQ(h(50, 6), h0(50, 6));
    EXPECT_EQ(h(6, 80), h0(6, 80));
}

// Every point of the corner squares (rings 3 to 5 within five points of two sides) lies between its
// ring-2 neighbour on the side it is blended towards and the corner value of ring 6.
TEST(TopoCorrection, Mode2CornerSquaresStayBetweenRing2AndRing6) {
    auto st = mode_state();
    const Array2<float> h0 = st->VKR_sh;
    TOPcor(*st, 2);
    const Array2<float>& h = st->VKR_sh;
    const int corner_i[] = {3, 4, 5, 92, 93, 94};
    const int corner_j[] = {3, 4, 5, 161, 162, 163};
    for (int j : corner_j) {
        for (int i : corner_i) {
            const float inner = h0(i < 48 ? 6 : 91, j < 83 ? 6 : 160);
            const auto between = [&](float outer) {
                return h(i, j) >= std::min(inner, outer) && h(i, j) <= std::max(inner, outer);
            };
            EXPECT_TRUE(between(h(i, j < 83 ? 2 : 164)) || between(h(i < 48 ? 2 : 95, j)))
                << i << "," << j << ": " << h(i, j);
        }
    }
    EXPECT_FLOAT_EQ(h(4, 3), 0.75f * h(4, 2) + 0.25f * h0(6, 6)); // ring 3, nearer the south side
    EXPECT_FLOAT_EQ(h(3, 4), 0.75f * h(2, 4) + 0.25f * h0(6, 6)); // ring 3, nearer the west side
}

TEST(TopoCorrection, Mode3TakesTheForcingHeightEverywhere) {
    auto st = mode_state();
    TOPcor(*st, 3);
    EXPECT_EQ(st->out.captured(), title("Imposed LSC topography in the whole domain"));
    EXPECT_EQ(st->VKR_sh(60, 3), st->INT_sh(60, 3)); // -414 m: negative heights too
    EXPECT_EQ(st->VKR_sh(48, 83), st->INT_sh(48, 83));
}

TEST(TopoCorrection, Mode4ZeroesTheOuterRingsAndScalesTheBlend) {
    auto st = mode_state();
    const Array2<float> h0 = st->VKR_sh;
    TOPcor(*st, 4);
    EXPECT_EQ(st->out.captured(), title("Zero topography in the relaxation zone"));
    const Array2<float>& h = st->VKR_sh;
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            if (std::min({i, 97 - i, j, 166 - j}) <= 2) {
                ASSERT_EQ(h(i, j), 0.0f) << i << "," << j;
            }
        }
    }
    EXPECT_FLOAT_EQ(h(50, 5), 0.75f * h0(50, 6));
    EXPECT_FLOAT_EQ(h(50, 3), 0.25f * h0(50, 6));
    EXPECT_FLOAT_EQ(h(4, 80), 0.5f * h0(6, 80));
}

TEST(TopoCorrection, OtherModesDoNothing) {
    for (int mode : {0, 6, -1}) {
        auto st = mode_state();
        const Array2<float> h0 = st->VKR_sh;
        TOPcor(*st, mode);
        EXPECT_EQ(st->out.captured(), "") << mode;
        EXPECT_TRUE(std::equal(st->VKR_sh.begin(), st->VKR_sh.end(), h0.begin())) << mode;
    }
}

// ---------------------------------------------------------------------------------------------------
// Mode 5

std::string mode5_log(int n) {
    return log_lines({{"Topography filtering with a weight of", 72.0f},
                      {"Large scale topography at the boundaries in TOPcor"},
                      {},
                      {"WARNING: must be commented if you use ERA-40"},
                      {"         and after ERA5 for example"},
                      {},
                      {"Topography filtering with a weight of", 4.0f, "at bound"},
                      {"Topography filtering with a boundary of", n},
                      {std::string(42, '~')}});
}

// An impulse of 840 m away from the boundary zone: it is kept by the blend, spread with the weights
// 72, 2 (sides) and 1 (diagonals) over 84, and never reached by the boundary filter.
TEST(TopoFiltering, Mode5SmoothsAnInteriorImpulse) {
    auto st = topo_state();
    st->VKR_dx = 25000.0f;
    st->VKR_sh(50, 80) = 840.0f;
    TOPcor(*st, 5);
    EXPECT_EQ(st->out.captured(), mode5_log(10));
    const Array2<float>& h = st->VKR_sh;
    EXPECT_FLOAT_EQ(h(50, 80), 720.0f);
    EXPECT_FLOAT_EQ(h(49, 80), 20.0f);
    EXPECT_FLOAT_EQ(h(50, 81), 20.0f);
    EXPECT_FLOAT_EQ(h(51, 79), 10.0f);
    EXPECT_EQ(h(52, 80), 0.0f);
}

struct StripCase {
    int i, j;     // the impulse of 256 m
    float centre; // its value after the two passes
};

// 4 on the centre, 2 on the sides and 1 on the diagonals over 16; an edge point counts itself as
// its missing neighbour; the corner squares are filtered twice.
TEST(TopoFiltering, BoundaryStripsFilterOnceOrTwice) {
    const StripCase cases[] = {
        {5, 80, 64.0f},   // west strip: 4/16
        {50, 3, 64.0f},   // south strip: 4/16
        {1, 80, 96.0f},   // west edge: (4 + 2)/16
        {5, 5, 36.0f},    // corner square: (4 x 4 + 4 x 2 x 2 + 4 x 1 x 1)/256
        {50, 80, 256.0f}, // outside the strips
    };
    for (const StripCase& c : cases) {
        auto st = topo_state();
        st->VKR_sh(c.i, c.j) = 256.0f;
        filter_boundary_strips(*st, 15);
        EXPECT_FLOAT_EQ(st->VKR_sh(c.i, c.j), c.centre) << c.i << "," << c.j;
    }
    auto st = topo_state();
    st->VKR_sh(5, 80) = 256.0f;
    filter_boundary_strips(*st, 15);
    EXPECT_FLOAT_EQ(st->VKR_sh(4, 80), 32.0f);
    EXPECT_FLOAT_EQ(st->VKR_sh(6, 81), 16.0f);
}

struct BlendCase {
    int i, j;
    float nested, forcing;
    float blended;
};

// C = min(1, D / 15) in real arithmetic, D the distance to the nearest side in points.
TEST(TopoFiltering, BlendTowardsTheForcingHeightNearTheSides) {
    const BlendCase cases[] = {
        {1, 80, 1000.0f, 400.0f, 400.0f},                                        // D = 0: the forcing height
        {6, 80, 1000.0f, 400.0f, 1000.0f / 9.0f + 400.0f * 8.0f / 9.0f},         // D = 5: C = 1/3
        {50, 11, 1000.0f, 400.0f, 1000.0f * 4.0f / 9.0f + 400.0f * 5.0f / 9.0f}, // D = 10: C = 2/3
        {16, 80, 1000.0f, 400.0f, 1000.0f},                                      // D = 15: unchanged
        {1, 80, 1000.0f, -40.0f, 0.0f}, // a forcing depth enters as 0
        {1, 80, 8.0f, 400.0f, 8.0f},    // 10 m and below: left alone
        {1, 80, 10.0f, 400.0f, 10.0f},
    };
    for (const BlendCase& c : cases) {
        auto st = topo_state();
        st->VKR_sh(c.i, c.j) = c.nested;
        st->INT_sh(c.i, c.j) = c.forcing;
        blend_to_forcing(*st, 15);
        EXPECT_NEAR(st->VKR_sh(c.i, c.j), c.blended, 1e-3f) << c.i << "," << c.j << " " << c.nested;
    }
}

TEST(TopoFiltering, ZoneWidthFollowsTheSpacing) {
    EXPECT_EQ(filter_zone_width(10000.0f), 15);
    EXPECT_EQ(filter_zone_width(10001.0f), 10);
    auto st = topo_state();
    st->VKR_dx = 10000.0f;
    TOPcor(*st, 5);
    EXPECT_EQ(st->out.captured(), mode5_log(15));
}

// The compulsory filtering of run mode 1 is mode 5.
TEST(TopoFiltering, CompulsoryFilteringRunsInMode5) {
    auto st = topo_state();
    st->VKR_dx = 25000.0f;
    st->VKR_sh(50, 80) = 840.0f;
    boundary_filtering(*st);
    EXPECT_EQ(st->out.captured(), mode5_log(10));
    EXPECT_FLOAT_EQ(st->VKR_sh(50, 80), 720.0f);
}

} // namespace
} // namespace velkar
