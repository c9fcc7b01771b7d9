#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "interp/INTnrg2.hpp"
#include "test_interp_support.hpp"

namespace velkar {
namespace {

using test::CapturedLog;
using test::fatal_stop;
using test::fresh_state;
using test::run_expecting_stop;

// Nested coordinates, field and work arrays of one INTnrg2 call; the forcing lives in the state.
struct NrgCall {
    Array2<float> xo{{mx, my}}, yo{{mx, my}}, vo{{mx, my}};
    Array2<std::int32_t> posx{{mx, my}}, posy{{mx, my}};
    void run(State& st, const Array2<float>& v) {
        INTnrg2(st, st.LSCni, st.LSCnj, st.LSC__x, st.LSC__y, v, mx, my, xo, yo, vo, posx, posy);
    }
};

using Boxes = intnrg2_i; // a copy of the search boxes

void expect_same_boxes(const Boxes& a, const Boxes& b) {
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            ASSERT_EQ(a.NRGimn(i, j), b.NRGimn(i, j)) << i << "," << j;
            ASSERT_EQ(a.NRGimx(i, j), b.NRGimx(i, j)) << i << "," << j;
            ASSERT_EQ(a.NRGjmn(i, j), b.NRGjmn(i, j)) << i << "," << j;
            ASSERT_EQ(a.NRGjmx(i, j), b.NRGjmx(i, j)) << i << "," << j;
            ASSERT_EQ(a.NRG_dx(i, j), b.NRG_dx(i, j)) << i << "," << j;
            ASSERT_EQ(a.NRG_dy(i, j), b.NRG_dy(i, j)) << i << "," << j;
        }
    }
}

struct BuildCase {
    const char* name;
    bool irregular;
    bool holes; // a few forcing points without coordinates
    int ni, nj;
    float lon0, dlon, lat0, dlat;     // forcing grid
    float nlon0, ndlon, nlat0, ndlat; // nested grid, reaching beyond the forcing edges
    friend void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.name; }
};

class FastBuild : public ::testing::TestWithParam<BuildCase> {};

TEST_P(FastBuild, EqualsThePlainBuild) {
    const BuildCase& c = GetParam();
    auto st = fresh_state(c.ni, c.nj);
    if (c.irregular) {
        test::irregular_coordinates(st->LSC__x, st->LSC__y, c.ni, c.nj, c.lon0, c.dlon, c.lat0, c.dlat, 0.4f);
    } else {
        test::regular_coordinates(st->LSC__x, st->LSC__y, c.ni, c.nj, c.lon0, c.dlon, c.lat0, c.dlat);
    }
    if (c.holes) {
        st->LSC__x(3, 4) = NAN;
        st->LSC__y(c.ni, 2) = NAN;
        st->LSC__x(5, c.nj) = INFINITY;
    }
    NrgCall call;
    test::regular_coordinates(call.xo, call.yo, mx, my, c.nlon0, c.ndlon, c.nlat0, c.ndlat);
    nrg_build_boxes_plain(st->out, *st, {c.ni, c.nj, &st->LSC__x, &st->LSC__y},
                          target_points(mx, my, call.xo, call.yo));
    const Boxes plain(*st);
    NrgIndex ix;
    nrg_build_boxes(st->out, ix, *st, {c.ni, c.nj, &st->LSC__x, &st->LSC__y},
                    target_points(mx, my, call.xo, call.yo));
    expect_same_boxes(*st, plain);
}

INSTANTIATE_TEST_SUITE_P(
    INTnrg2, FastBuild,
    ::testing::Values(
        // Nested points on the forcing points themselves, so that many comparisons are exact ties.
        BuildCase{"regular_coincident", false, false, 12, 10, 0.0f, 1.0f, 40.0f, 1.0f, -1.0f, 0.125f, 39.0f,
                  0.0625f},
        BuildCase{"irregular", true, false, 16, 12, -10.0f, 0.9f, 40.0f, 0.6f, -11.0f, 0.16f, 39.0f, 0.05f},
        BuildCase{"irregular_with_holes", true, true, 16, 12, -10.0f, 0.9f, 40.0f, 0.6f, -11.0f, 0.16f, 39.0f,
                  0.05f},
        BuildCase{"irregular_far_outside", true, false, 12, 9, 100.0f, 2.0f, -30.0f, 2.0f, -40.0f, 1.5f,
                  -80.0f, 1.0f}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(INTnrg2, FullForcingGridWindowsMatchTheWholeGridScan) {
    auto st = fresh_state();
    test::irregular_coordinates(st->LSC__x, st->LSC__y, LSCmx, LSCmy, -60.0f, 0.1f, 30.0f, 0.1f, 0.2f);
    NrgCall call;
    test::regular_coordinates(call.xo, call.yo, mx, my, -58.0f, 1.3f, 28.0f, 0.2f);
    NrgIndex ix;
    nrg_index_build(ix, LSCmx, LSCmy, st->LSC__x, st->LSC__y);
    for (int i = 1; i <= mx; i += 19) {
        for (int j = 1; j <= my; j += 41) {
            const float d = nrg_start_width(call.yo, i, j, mx, my);
            const NrgBox fast = nrg_point_window(st->out, ix, call.xo(i, j), call.yo(i, j), d);
            const NrgBox plain = nrg_point_window_plain(st->out, LSCmx, LSCmy, st->LSC__x, st->LSC__y,
                                                        call.xo(i, j), call.yo(i, j), d);
            EXPECT_EQ(fast.imn, plain.imn);
            EXPECT_EQ(fast.imx, plain.imx);
            EXPECT_EQ(fast.jmn, plain.jmn);
            EXPECT_EQ(fast.jmx, plain.jmx);
            EXPECT_EQ(fast.dx, plain.dx);
        }
    }
}

// A coarse 1-degree forcing grid under a nested grid of 0.1-degree latitude spacing, so that a nested
// point on a forcing point sees only that point for a few passes.
void coarse_forcing(State& st) {
    st.LSCni = 20;
    st.LSCnj = 25;
    test::regular_coordinates(st.LSC__x, st.LSC__y, 20, 25, 0.0f, 1.0f, 0.0f, 1.0f);
}

TEST(INTnrg2, SinglePointInsideStopsGrowingAfterFourPasses) {
    auto st = fresh_state();
    coarse_forcing(*st);
    NrgCall call;
    test::regular_coordinates(call.xo, call.yo, mx, my, 0.0f, 0.1f, 0.0f, 0.1f);
    Array2<float> v({LSCmx, LSCmy});
    test::fill_field(v, st->LSC__x, st->LSC__y, 20, 25, [](float x, float y) { return x + 100.0f * y; });
    call.run(*st, v);
    // Nested (31, 51) sits on forcing (4, 6): counted once in each of four passes.
    float w = nrg_start_width(call.yo, 31, 51, mx, my);
    float f = 0.05f;
    for (int pass = 0; pass < 4; ++pass, f += 0.05f)
        w = w * (1.0f + f);
    EXPECT_EQ(st->NRG_dx(31, 51), w);
    EXPECT_EQ(st->NRGimn(31, 51), 4);
    EXPECT_EQ(st->NRGimx(31, 51), 4);
    EXPECT_EQ(st->NRGjmn(31, 51), 6);
    EXPECT_EQ(st->NRGjmx(31, 51), 6);
    EXPECT_EQ(call.vo(31, 51), v(4, 6)); // a coincident point weighs 1 and is alone
}

TEST(INTnrg2, FourPointsInsideTheFirstWindowStopAfterOnePass) {
    auto st = fresh_state();
    st->LSCni = 400;
    st->LSCnj = LSCmy;
    test::regular_coordinates(st->LSC__x, st->LSC__y, 400, LSCmy, 0.0f, 0.05f, 0.0f, 0.05f);
    NrgCall call;
    test::regular_coordinates(call.xo, call.yo, mx, my, 0.5f, 0.2f, 0.5f, 0.05f);
    Array2<float> v({LSCmx, LSCmy});
    test::fill_field(v, st->LSC__x, st->LSC__y, 400, LSCmy,
                     [](float x, float y) { return 2.0f * x + 3.0f * y; });
    call.run(*st, v);
    const float d = nrg_start_width(call.yo, 10, 10, mx, my);
    EXPECT_EQ(st->NRG_dx(10, 10), d * 1.05f);
    EXPECT_EQ(st->NRG_dy(10, 10), d * 1.05f);
    // On the forcing points the windows hold the 3 x 3 block around them, whose nearly symmetric
    // weights give back a linear field (the nested rows beyond 155 leave the forcing grid).
    for (int j = 2; j <= 155; j += 9) {
        for (int i = 2; i < mx; i += 7) {
            EXPECT_NEAR(call.vo(i, j), 2.0f * call.xo(i, j) + 3.0f * call.yo(i, j), 2e-3f) << i << "," << j;
        }
    }
}

TEST(INTnrg2, WeightsAreInverseDistancesFlooredAtOneKilometre) {
    EXPECT_EQ(dist(10.0f, 45.0f, 10.0f, 45.0f), 0.0f);
    EXPECT_NEAR(dist(0.0f, 0.0f, 0.0f, 0.0899322f), 10.0f, 1e-3f);
    EXPECT_NEAR(dist(0.0f, 60.0f, 1.0f, 60.0f), 55.6f, 0.1f);

    auto st = fresh_state(3, LSCmy);
    // Three forcing columns 1 degree apart, rows 0.09 degree (10 km) apart.
    test::regular_coordinates(st->LSC__x, st->LSC__y, 3, LSCmy, 0.0f, 1.0f, 0.0f, 0.0899322f);
    Array2<float> v({LSCmx, LSCmy});
    test::fill_field(v, st->LSC__x, st->LSC__y, 3, LSCmy, [](float, float y) { return 100.0f * y; });
    NrgCall call;
    test::regular_coordinates(call.xo, call.yo, mx, my, 0.0f, 0.02f, 0.0f, 0.0899322f);
    call.xo(2, 30) = st->LSC__x(2, 30); // nested (2, 30) on forcing (2, 30)
    call.run(*st, v);
    // In its window: the coincident point (weight 1) and its neighbours in the column, 10 km away.
    ASSERT_EQ(st->NRGimn(2, 30), 2);
    ASSERT_EQ(st->NRGimx(2, 30), 2);
    ASSERT_EQ(st->NRGjmn(2, 30), 29);
    ASSERT_EQ(st->NRGjmx(2, 30), 31);
    const float x0 = call.xo(2, 30), y0 = call.yo(2, 30);
    float s = 0.0f, w = 0.0f;
    for (int jp = 29; jp <= 31; ++jp) {
        const float wk = 1.0f / std::max(1.0f, dist(x0, y0, st->LSC__x(2, jp), st->LSC__y(2, jp)));
        w += wk;
        s += v(2, jp) * wk;
    }
    EXPECT_NEAR(1.0f / std::max(1.0f, dist(x0, y0, st->LSC__x(2, 31), st->LSC__y(2, 31))), 0.1f, 1e-4f);
    EXPECT_EQ(call.vo(2, 30), s / w);
}

// A global 1-degree forcing (-179.5 .. 179.5) and two nested points 0.2 degrees apart across the date
// line: each shares its window with the forcing points on both sides (179.5 and -179.5, 0.4 degrees
// away), and the two get mirrored values. The field is the longitude counted on from 180 (179.5, then
// 180.5), so a window that sees one side only ends half a degree or more off.
TEST(INTnrg2, WindowsTakeLongitudesTheShortWayAtTheDateLine) {
    auto st = fresh_state(360, 20);
    test::regular_coordinates(st->LSC__x, st->LSC__y, 360, 20, -179.5f, 1.0f, 0.0f, 1.0f);
    Array2<float> v({LSCmx, LSCmy});
    test::fill_field(v, st->LSC__x, st->LSC__y, 360, 20,
                     [](float x, float) { return x < 0.0f ? x + 360.0f : x; });
    NrgCall call;
    test::regular_coordinates(call.xo, call.yo, mx, my, 0.0f, 1.0f, 2.0f, 0.1f);
    call.xo(1, 50) = -179.9f;
    call.xo(2, 50) = 179.9f;
    call.run(*st, v);
    for (int i : {1, 2}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(st->NRGimn(i, 50), 1);
        EXPECT_EQ(st->NRGimx(i, 50), 360);
    }
    EXPECT_NEAR(call.vo(1, 50), 180.1f, 0.1f);
    EXPECT_NEAR(call.vo(2, 50), 179.9f, 0.1f);
    EXPECT_NEAR(call.vo(1, 50) + call.vo(2, 50), 360.0f, 1e-3f);
}

// Coordinates exact in float (multiples of 1/64 below 512 in magnitude), so that a grid moved by whole
// degrees has the same longitude differences to the bit.
float on_64ths(float x) {
    return std::round(x * 64.0f) / 64.0f;
}

// A curvilinear forcing of 30 x 20 points near 20 E, 50 N and a nested grid of 12 x 10 degrees inside
// it, as given, and both moved by 160 degrees east (folded into -180 .. 180, so that the date line runs
// through both grids): the moved grids get the same windows and boxes, by the bucket index and by the
// whole-grid scan, and the same field within the rounding of the distances.
TEST(INTnrg2, GridsAcrossTheDateLineGetWhatTheyGetAwayFrom180) {
    constexpr int NI = 30, NJ = 20;
    const auto fill = [&](State& st, NrgCall& call, float shift) {
        const auto fold = [&](float x) { return x + shift >= 180.0f ? x + shift - 360.0f : x + shift; };
        test::irregular_coordinates(st.LSC__x, st.LSC__y, NI, NJ, 5.0f, 1.0f, 40.0f, 1.0f, 0.2f);
        for (int j = 1; j <= NJ; ++j) {
            for (int i = 1; i <= NI; ++i) {
                st.LSC__x(i, j) = fold(on_64ths(st.LSC__x(i, j)));
                st.LSC__y(i, j) = on_64ths(st.LSC__y(i, j));
            }
        }
        test::irregular_coordinates(call.xo, call.yo, mx, my, 14.0f, 0.125f, 44.0f, 0.0625f, 0.05f);
        for (int j = 1; j <= my; ++j) {
            for (int i = 1; i <= mx; ++i) {
                call.xo(i, j) = fold(on_64ths(call.xo(i, j)));
                call.yo(i, j) = on_64ths(call.yo(i, j));
            }
        }
    };
    Array2<float> v({LSCmx, LSCmy});
    for (int j = 1; j <= NJ; ++j)
        for (int i = 1; i <= NI; ++i)
            v(i, j) = 280.0f + std::sin(0.4f * static_cast<float>(i)) * 10.0f + static_cast<float>(j);

    auto away = fresh_state(NI, NJ), across = fresh_state(NI, NJ);
    NrgCall a, b;
    fill(*away, a, 0.0f);
    fill(*across, b, 160.0f);
    ASSERT_GT(b.xo(1, 1), 170.0f) << "the moved nested grid must cross the date line";
    ASSERT_LT(b.xo(mx, 1), -170.0f);
    a.run(*away, v);
    b.run(*across, v);
    expect_same_boxes(*across, *away);
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            ASSERT_NEAR(b.vo(i, j), a.vo(i, j), 1e-3f) << i << "," << j;
    nrg_build_boxes_plain(across->out, *across, {NI, NJ, &across->LSC__x, &across->LSC__y},
                          target_points(mx, my, b.xo, b.yo));
    expect_same_boxes(*across, *away);
}

// The nearest point in the window measure takes longitudes the short way round: from 179.9, the point
// at -179.8 (0.3 degrees) is nearer than the one at 179.0 (0.9).
TEST(INTnrg2, NearestPointAcrossTheDateLine) {
    Array2<float> x({3, 1}), y({3, 1});
    x(1, 1) = 179.0f;
    x(2, 1) = -179.8f;
    x(3, 1) = 0.0f;
    y.fill(10.0f);
    NrgIndex ix;
    nrg_index_build(ix, 3, 1, x, y);
    EXPECT_EQ(nrg_nearest(ix, 179.9f, 10.0f), (std::array<int, 2>{2, 1}));
    EXPECT_EQ(nrg_nearest(ix, -179.9f, 10.0f), (std::array<int, 2>{2, 1}));
    EXPECT_EQ(nrg_nearest(ix, 178.0f, 10.0f), (std::array<int, 2>{1, 1}));
}

TEST(INTnrg2, BoxesAreBuiltAtTheFirstCallAndAtRecordOneAndReusedOtherwise) {
    auto st = fresh_state();
    coarse_forcing(*st);
    Array2<float> v({LSCmx, LSCmy});
    test::fill_field(v, st->LSC__x, st->LSC__y, 20, 25, [](float x, float y) { return x * y; });
    NrgCall call;
    test::regular_coordinates(call.xo, call.yo, mx, my, 0.3f, 0.1f, 0.2f, 0.1f);

    st->LSCtim = 5; // the first call of a run builds whatever the record
    call.run(*st, v);
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i)
            ASSERT_EQ(call.posx(i, j), st->NRGjmn(i, j));
    }
    const Boxes first(*st);
    const Array2<float> result = call.vo;

    // A mark on one window survives the calls that reuse the boxes: a marked work array at record 1,
    // and a cleared one at a later record.
    const float marked = 2.0f * first.NRG_dx(7, 7);
    st->NRG_dx(7, 7) = marked;
    st->LSCtim = 1;
    call.run(*st, v);
    EXPECT_EQ(st->NRG_dx(7, 7), marked);
    call.posx.fill(0);
    st->LSCtim = 2;
    call.run(*st, v);
    EXPECT_EQ(st->NRG_dx(7, 7), marked);

    // Record 1 with a cleared work array builds them again, and the same field gives the same result.
    call.posx.fill(0);
    st->LSCtim = 1;
    call.run(*st, v);
    expect_same_boxes(*st, first);
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i)
            ASSERT_EQ(call.vo(i, j), result(i, j));
    }
}

TEST(INTnrg2, KeptBoxesWithoutPointsStopInsteadOfWritingNaN) {
    auto st = fresh_state();
    coarse_forcing(*st);
    Array2<float> v({LSCmx, LSCmy});
    NrgCall call;
    test::regular_coordinates(call.xo, call.yo, mx, my, 0.3f, 0.1f, 0.2f, 0.1f);
    call.run(*st, v);
    // Another forcing grid at a later record: the kept windows hold none of its points.
    test::regular_coordinates(st->LSC__x, st->LSC__y, 20, 25, 50.0f, 1.0f, 0.0f, 1.0f);
    st->LSCtim = 2;
    EXPECT_EQ(run_expecting_stop(st->out, [&] { call.run(*st, v); }),
              fatal_stop({{"No input grid point in the search window of output grid point", 1, 1},
                          {"--- STOP in INTnrg2 ---"}}));
}

TEST(INTnrg2, GrowthGivesUpAfter99Passes) {
    // All nested latitudes equal: the window starts and stays at zero width, so only coincident
    // forcing points could ever be counted.
    for (const bool plain : {false, true}) {
        auto st = fresh_state();
        coarse_forcing(*st);
        NrgCall call;
        test::regular_coordinates(call.xo, call.yo, mx, my, 0.3f, 0.01f, 0.5f, 0.0f);
        const auto build = [&] {
            if (plain) {
                nrg_build_boxes_plain(st->out, *st, {20, 25, &st->LSC__x, &st->LSC__y},
                                      target_points(mx, my, call.xo, call.yo));
            } else {
                Array2<float> v({LSCmx, LSCmy});
                call.run(*st, v);
            }
        };
        EXPECT_EQ(run_expecting_stop(st->out, build),
                  fatal_stop({{"No cell of input grid includes an output grid"},
                              {"point.                     --- STOP in INTnrg."}},
                             "No cell of input grid includes an output grid point. --- STOP in INTnrg."));
    }
}

TEST(INTnrg, InterpolatesInsideTheCellHoldingThePoint) {
    CapturedLog log;
    auto st = fresh_state(30, 20);
    test::irregular_coordinates(st->LSC__x, st->LSC__y, 30, 20, 0.0f, 0.5f, 40.0f, 0.5f, 0.3f);
    Array2<float> v({LSCmx, LSCmy});
    test::fill_field(v, st->LSC__x, st->LSC__y, 30, 20, [](float x, float y) { return 3.0f * x - 2.0f * y; });
    NrgCall call;
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            // Points on the segment between two neighbouring forcing points of a column.
            const int ip = 3 + i % 20, jp = 2 + j % 15;
            call.xo(i, j) = 0.5f * (st->LSC__x(ip, jp) + st->LSC__x(ip, jp + 1));
            call.yo(i, j) = 0.5f * (st->LSC__y(ip, jp) + st->LSC__y(ip, jp + 1));
        }
    }
    constexpr int nx = 12, ny = 10; // the first output points only
    INTnrg(log, 30, 20, st->LSC__x, st->LSC__y, v, nx, ny, call.xo, call.yo, call.vo, call.posx, call.posy);
    for (int j = 1; j <= ny; ++j) {
        for (int i = 1; i <= nx; ++i) {
            EXPECT_NEAR(call.vo(i, j), 3.0f * call.xo(i, j) - 2.0f * call.yo(i, j), 1e-3f) << i << "," << j;
            EXPECT_GE(call.posx(i, j), 1);
        }
    }
    call.xo(1, 1) = 150.0f;
    const auto outside =
        fatal_stop({{"No cell of input grid includes an output grid"},
                    {"point.                     --- STOP in INTnrg."}},
                   "No cell of input grid includes an output grid point. --- STOP in INTnrg.");
    EXPECT_EQ(run_expecting_stop(log,
                                 [&] {
                                     INTnrg(log, 30, 20, st->LSC__x, st->LSC__y, v, nx, ny, call.xo, call.yo,
                                            call.vo, call.posx, call.posy);
                                 }),
              outside);
    // The form taking State first stops on the run's log.
    EXPECT_EQ(run_expecting_stop(st->out,
                                 [&] {
                                     INTnrg(*st, 30, 20, st->LSC__x, st->LSC__y, v, nx, ny, call.xo, call.yo,
                                            call.vo, call.posx, call.posy);
                                 }),
              outside);
}

TEST(INTnrg, CellWithItsCornersOnOneLineStops) {
    CapturedLog log;
    // A 3 x 3 grid whose first two rows both lie at latitude 10: the four corners of cell (1, 1) are
    // on that line, so its mapping cannot be inverted at a point on it.
    Array2<float> x({3, 3}), y({3, 3}), v({3, 3});
    test::regular_coordinates(x, y, 3, 3, 0.0f, 1.0f, 10.0f, 1.0f);
    for (int i = 1; i <= 3; ++i) {
        y(i, 1) = 10.0f;
        y(i, 2) = 10.0f;
    }
    Array2<float> xo({1, 1}), yo({1, 1}), vo({1, 1});
    Array2<std::int32_t> posx({1, 1}), posy({1, 1});
    xo(1, 1) = 0.5f;
    yo(1, 1) = 10.0f;
    EXPECT_EQ(run_expecting_stop(log, [&] { INTnrg(log, 3, 3, x, y, v, 1, 1, xo, yo, vo, posx, posy); }),
              fatal_stop({{"Inconsistance in latitude. Cannot be resolved"},
                          {"by INTnrg subroutine.                --- STOP"}},
                         "Inconsistance in latitude. Cannot be resolved by INTnrg subroutine. --- STOP"));
}

// INTnrg2 as a kernel: the forcing in arrays of its own size, the boxes, the build switch and the
// index all the caller's, no run state.
TEST(INTnrg2, KernelWorksWithoutARunState) {
    CapturedLog log;
    NrgKept kept;
    NrgScratch scratch;
    intnrg2_i boxes;
    Array2<float> x({20, 25}), y({20, 25}), v({20, 25});
    test::regular_coordinates(x, y, 20, 25, 0.0f, 1.0f, 0.0f, 1.0f);
    const auto f = [](float lon, float lat) { return lon + 100.0f * lat; };
    test::fill_field(v, x, y, 20, 25, f);
    NrgCall call;
    test::regular_coordinates(call.xo, call.yo, mx, my, 0.0f, 0.1f, 0.0f, 0.1f);
    const auto run = [&](NrgKept& k, std::int32_t record) {
        INTnrg2(log, k, scratch, boxes, record, {20, 25, &x, &y}, target_points(mx, my, call.xo, call.yo), v,
                call.vo, call.posx);
    };
    run(kept, 5); // the first call builds whatever the record
    EXPECT_TRUE(kept.boxes_built);
    EXPECT_EQ(scratch.index.ni, 20);
    EXPECT_EQ(call.vo(31, 51), v(4, 6));
    EXPECT_EQ(call.posx(31, 51), boxes.NRGjmn(31, 51));

    // The same as the form taking State first on the same forcing in the run's arrays.
    auto st = fresh_state();
    coarse_forcing(*st);
    Array2<float> vs({LSCmx, LSCmy});
    test::fill_field(vs, st->LSC__x, st->LSC__y, 20, 25, f);
    NrgCall via_state;
    test::regular_coordinates(via_state.xo, via_state.yo, mx, my, 0.0f, 0.1f, 0.0f, 0.1f);
    via_state.run(*st, vs);
    expect_same_boxes(boxes, *st);
    EXPECT_TRUE(std::equal(call.vo.begin(), call.vo.end(), via_state.vo.begin()));

    // The kept switch: a cleared work array at a later record reuses the boxes; a fresh switch builds.
    const float marked = 2.0f * boxes.NRG_dx(7, 7);
    boxes.NRG_dx(7, 7) = marked;
    call.posx.fill(0);
    run(kept, 2);
    EXPECT_EQ(boxes.NRG_dx(7, 7), marked);
    NrgKept fresh;
    run(fresh, 2);
    EXPECT_EQ(boxes.NRG_dx(7, 7), st->NRG_dx(7, 7));
    EXPECT_EQ(log.captured(), "");
}

} // namespace
} // namespace velkar
