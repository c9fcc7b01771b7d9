#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "interp/INTERp.hpp"
#include "interp/INTbil.hpp"
#include "interp/INTnrg2.hpp"
#include "interp/intbic.hpp"
#include "test_interp_support.hpp"

namespace velkar {
namespace {

using test::CapturedLog;
using test::fatal_stop;
using test::fresh_state;
using test::run_expecting_stop;

struct Fold {
    bool SPH;
    float lon, lat, lon_out, lat_out;
};

class Spherc : public ::testing::TestWithParam<Fold> {};

TEST_P(Spherc, FoldsLongitudeThenLatitude) {
    const Fold& f = GetParam();
    float lon = f.lon, lat = f.lat;
    spherc(f.SPH, lon, lat);
    EXPECT_EQ(lon, f.lon_out);
    EXPECT_EQ(lat, f.lat_out);
}

INSTANTIATE_TEST_SUITE_P(INTERp, Spherc,
                         ::testing::Values(Fold{true, 539.0f, 0.0f, 179.0f, 0.0f},
                                           Fold{true, 540.0f, 0.0f, 180.0f, 0.0f}, // 360 taken off once
                                           Fold{true, -190.0f, 95.0f, 170.0f, -85.0f},
                                           Fold{true, 10.0f, -90.05f, 10.0f, -90.05f},
                                           Fold{true, 180.0f, 91.0f, -180.0f, -89.0f},
                                           Fold{true, -540.0f, -91.0f, -180.0f, 89.0f},
                                           Fold{false, 539.0f, 95.0f, 539.0f, 95.0f}));

// A regular forcing over a window of the state's forcing arrays, with a smooth field, and a nested
// grid inside it.
struct Dispatch {
    std::unique_ptr<State> st;
    Array2<float> v{{LSCmx, LSCmy}};
    Array2<float> vo{{mx, my}};
    Array2<std::int32_t> posx{{mx, my}}, posy{{mx, my}};
    Dispatch(int ni, int nj) : st(fresh_state(ni, nj)) {
        test::regular_coordinates(st->LSC__x, st->LSC__y, ni, nj, -20.0f, 0.5f, 30.0f, 0.5f);
        test::fill_field(v, st->LSC__x, st->LSC__y, ni, nj,
                         [](float x, float y) { return std::sin(0.1f * x) * 20.0f + 0.3f * y * y; });
        test::irregular_coordinates(st->VKRlon, st->VKRlat, mx, my, -15.0f, 0.12f, 33.0f, 0.07f, 0.2f);
    }
    void run(int order, bool REG) {
        inthor(*st, order, st->LSC__x, st->LSC__y, v, true, st->VKRlon, st->VKRlat, vo, REG, posx, posy);
    }
};

// The axes the dispatch hands to the methods, built the same way here.
void axes(const State& st, Array1<float>& xa, Array1<float>& ya) {
    xa.reshape({st.LSCni});
    ya.reshape({st.LSCnj});
    for (int i = 1; i <= st.LSCni; ++i)
        xa(i) = st.LSC__x(i, 1) > 180.0f ? st.LSC__x(i, 1) - 360.0f : st.LSC__x(i, 1);
    for (int j = 1; j <= st.LSCnj; ++j)
        ya(j) = st.LSC__y(1, j);
}

bool same(const Array2<float>& a, const Array2<float>& b) {
    return std::equal(a.begin(), a.end(), b.begin());
}

TEST(inthor, RegularGridGoesToTheMethodOfTheOrder) {
    Dispatch d(90, 70);
    Array1<float> xa, ya;
    axes(*d.st, xa, ya);
    Array2<float> expect({mx, my}), tmp, w1, w2;

    d.run(1, true);
    INTbil(*d.st, 90, 70, xa, ya, d.v, true, mx, my, d.st->VKRlon, d.st->VKRlat, expect, tmp);
    EXPECT_TRUE(same(d.vo, expect));

    d.run(3, true);
    intbic(*d.st, w1, w2, 90, 70, xa, ya, d.v, mx, my, d.st->VKRlon, d.st->VKRlat, expect);
    EXPECT_TRUE(same(d.vo, expect));
}

TEST(inthor, OtherOrderOnARegularGridLeavesTheOutputAlone) {
    Dispatch d(90, 70);
    d.vo.fill(-7.0f);
    d.run(2, true);
    for (float x : d.vo)
        ASSERT_EQ(x, -7.0f);
}

TEST(inthor, NonRegularGridGoesToInverseDistanceWhateverTheOrder) {
    for (int order : {3, 7}) {
        Dispatch d(90, 70);
        d.run(order, false);
        Dispatch ref(90, 70);
        INTnrg2(*ref.st, 90, 70, ref.st->LSC__x, ref.st->LSC__y, ref.v, mx, my, ref.st->VKRlon,
                ref.st->VKRlat, ref.vo, ref.posx, ref.posy);
        EXPECT_TRUE(same(d.vo, ref.vo)) << order;
        EXPECT_NE(d.posx(mx, my), 0);
    }
}

TEST(inthor, LongitudeAxisShiftsValuesAbove180) {
    Dispatch d(90, 70);
    d.st->LSC__x(1, 1) = 180.0f;
    d.st->LSC__x(2, 1) = 180.01f;
    d.run(2, true);
    const InterpWork& w = d.st->saved.get<HorScratch>().hor;
    EXPECT_EQ(w.xa(1), 180.0f);
    EXPECT_EQ(w.xa(2), 180.01f - 360.0f);
    EXPECT_EQ(w.xa(3), d.st->LSC__x(3, 1));
}

// The regular-grid core on its own: the caller's log, work and plan cache, no run state; the same
// result as inthor, whose window is that of the run.
TEST(inthor_regular, KernelGivesWhatInthorGives) {
    Dispatch d(90, 70);
    CapturedLog log;
    InterpWork work;
    InterpPlans plans;
    const GridFields forcing{90, 70, &d.st->LSC__x, &d.st->LSC__y, true};
    for (int order : {1, 3}) {
        d.run(order, true);
        Array2<float> vo({mx, my});
        inthor_regular(log, work, plans, PlanGrid::mass, order, forcing,
                       target_points(mx, my, d.st->VKRlon, d.st->VKRlat), d.v, vo);
        EXPECT_TRUE(same(vo, d.vo)) << order;
    }
    EXPECT_EQ(work.xa.size(), static_cast<std::size_t>(LSCmx)); // sized for the whole coordinate arrays
    EXPECT_EQ(log.captured(), "");

    // A method's stop goes to the kernel's log: the nested points west of the forcing.
    Array2<float> xo({mx, my}), yo({mx, my}), vo({mx, my});
    test::regular_coordinates(xo, yo, mx, my, -40.0f, 0.1f, 35.0f, 0.1f);
    const test::StopSeen seen = run_expecting_stop(log, [&] {
        inthor_regular(log, work, plans, PlanGrid::mass, 1, forcing, target_points(mx, my, xo, yo), d.v, vo);
    });
    EXPECT_EQ(seen.log.rfind(test::lines({{"Output domain is not (fully) included in"}}), 0), 0u) << seen.log;
    EXPECT_EQ(d.st->out.captured(), "");
}

// The bicubic method takes INTbil's domain check before it starts: points beyond the forcing and its
// frame of one spacing (here the first one 0.6 spacings west of the first column, or the whole grid one
// turn east on a forcing that is not cyclic) stop with INTbil's report, naming intbic, where they were
// extrapolated; both methods stop alike.
TEST(inthor, BothOrdersStopWithTheDomainReportForPointsBeyondTheForcing) {
    const struct Case {
        const char* what;
        float lon_shift;     // added to every nested longitude
        float west_of_first; // the first nested point this far west of the forcing's first column, degrees
        bool SPH;
    } cases[] = {{"a point 0.3 degrees beyond the frame", 0.0f, 0.8f, true},
                 {"a grid one turn east, not cyclic", 360.0f, 0.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string report[2];
        for (const int order : {1, 3}) {
            Dispatch d(90, 70);
            if (c.west_of_first > 0.0f)
                d.st->VKRlon(1, 1) = -20.0f - c.west_of_first;
            for (float& lon : d.st->VKRlon)
                lon += c.lon_shift;
            const test::StopSeen seen = run_expecting_stop(d.st->out, [&] {
                inthor(*d.st, order, d.st->LSC__x, d.st->LSC__y, d.v, c.SPH, d.st->VKRlon, d.st->VKRlat, d.vo,
                       true, d.posx, d.posy);
            });
            EXPECT_EQ(seen.status, 1) << order;
            report[order == 1 ? 0 : 1] = seen.log;
        }
        EXPECT_EQ(report[0].rfind(
                      test::lines({{"Output domain is not (fully) included in"}, {"the input domain."}}), 0),
                  0u)
            << report[0];
        const std::string bil_end = "--- STOP in INTbil ---\n", bic_end = "--- STOP in intbic ---\n";
        ASSERT_GT(report[0].size(), bil_end.size());
        ASSERT_EQ(report[0].substr(report[0].size() - bil_end.size()), bil_end);
        EXPECT_EQ(report[1], report[0].substr(0, report[0].size() - bil_end.size()) + bic_end);
    }
}

// Points the frame holds are interpolated as before, extrapolated by the spline's end cubic, and a grid
// one turn east on a cyclic forcing (SPH) gets the values of its place, its points folded first.
TEST(inthor, BicubicOnPointsInsideTheFrameAndOnAGridOneTurnEast) {
    Dispatch d(90, 70);
    d.st->VKRlon(1, 1) = -20.4f; // 0.8 spacings west of the first column
    Array1<float> xa, ya;
    axes(*d.st, xa, ya);
    Array2<float> expect({mx, my}), w1, w2;
    d.run(3, true);
    intbic(*d.st, w1, w2, 90, 70, xa, ya, d.v, mx, my, d.st->VKRlon, d.st->VKRlat, expect);
    EXPECT_TRUE(same(d.vo, expect));

    const Array2<float> lon = d.st->VKRlon;
    for (float& x : d.st->VKRlon)
        x += 360.0f;
    interp_grids_changed(*d.st); // the nested points rewritten in place
    d.run(3, true);
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            ASSERT_NEAR(d.vo(i, j), expect(i, j), 2e-3f) << i << ", " << j;
    // The caller's points are left as they were.
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            ASSERT_EQ(d.st->VKRlon(i, j), lon(i, j) + 360.0f);
}

// Points that need two folds (a longitude beyond 540 degrees) get both, and a NaN first point, which
// makes the fold test say "moves" however often it is folded, ends the folding: the other points get
// the values of their place and the NaN point the NaN INTbil gives it.
TEST(bicubic_step, FoldsUntilThePointsStayAndStopsFoldingANaNPoint) {
    test::RegularGrid g(60, 40, -30.0f, 0.5f, 20.0f, 0.5f);
    g.field([](float x, float y) { return std::sin(0.1f * x) * 20.0f + 0.3f * y * y; });
    test::Points ref(12, 10);
    ref.regular(-20.0f, 1.1f, 25.0f, 1.2f);
    BilScratch bil;
    BicScratch bic;
    CapturedLog log;
    bicubic_step(log, bil, bic, source_grid(g.ni, g.nj, g.xi, g.yi, true),
                 target_points(ref.mx, ref.my, ref.xo, ref.yo), g.vi, g.w1, g.w2, ref.vo);
    const struct Case {
        const char* what;
        float lon_shift; // added to every longitude
        bool nan_first;
    } cases[] = {{"two turns east", 720.0f, false}, {"a NaN first point", 0.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::Points p = ref;
        for (float& x : p.xo)
            x += c.lon_shift;
        if (c.nan_first)
            p.xo(1, 1) = std::nanf("");
        bicubic_step(log, bil, bic, source_grid(g.ni, g.nj, g.xi, g.yi, true),
                     target_points(p.mx, p.my, p.xo, p.yo), g.vi, g.w1, g.w2, p.vo);
        for (int j = 1; j <= p.my; ++j) {
            for (int i = 1; i <= p.mx; ++i) {
                if (c.nan_first && i == 1 && j == 1)
                    EXPECT_TRUE(std::isnan(p.vo(i, j)));
                else if (c.nan_first)
                    ASSERT_EQ(p.vo(i, j), ref.vo(i, j)) << i << ", " << j;
                else
                    ASSERT_NEAR(p.vo(i, j), ref.vo(i, j), 2e-3f) << i << ", " << j;
            }
        }
    }
    EXPECT_EQ(log.captured(), "");
}

// Each method's plan of the forcing grid is set up once and serves the fields that follow, on later
// dates too while the grids stay; a new forcing window, or nested points rewritten in place and a new
// generation said, give a new plan and the result a fresh run gives.
TEST(inthor, PlansAreKeptWhileTheGridsStay) {
    for (const int order : {1, 3}) {
        SCOPED_TRACE(order);
        Dispatch d(90, 70);
        const InterpPlans& plans = d.st->saved.get<InterpPlans>();
        d.run(order, true);
        d.run(order, true);
        interp_grids_changed(*d.st); // a new date on the same grids
        d.run(order, true);
        EXPECT_EQ(plans.builds(), 1u);

        const auto fresh_result = [&](Dispatch& changed) {
            Dispatch ref(changed.st->LSCni, changed.st->LSCnj);
            ref.st->VKRlon = changed.st->VKRlon;
            ref.st->VKRlat = changed.st->VKRlat;
            ref.run(order, true);
            return ref.vo;
        };
        for (float& y : d.st->VKRlat)
            y += 0.05f;
        interp_grids_changed(*d.st);
        d.run(order, true);
        EXPECT_EQ(plans.builds(), 2u);
        EXPECT_TRUE(same(d.vo, fresh_result(d)));

        d.st->LSCnj = 60; // a smaller window of the same forcing arrays, no generation said
        d.run(order, true);
        EXPECT_EQ(plans.builds(), 3u);
        EXPECT_TRUE(same(d.vo, fresh_result(d)));
    }
}

TEST(inthorv, NonRegularGridStopsWhateverTheOrder) {
    for (int order : {1, 3}) {
        Dispatch d(90, 70);
        EXPECT_EQ(run_expecting_stop(d.st->out,
                                     [&] {
                                         inthorv(*d.st, order, d.st->LSC__x, d.st->LSC__y, d.v, true,
                                                 d.st->VKRlon, d.st->VKRlat, d.vo, false, d.posx, d.posy);
                                     }),
                  fatal_stop({{"Non-regular grid  "},
                              {"  + staggered :   "},
                              {"This is not possible with current VELKAR"}},
                             "Non-regular grid + staggered : This is not possible with current VELKAR"));
    }
}

TEST(inthorv, RegularGridInterpolatesLikeInthor) {
    Dispatch d(90, 70);
    d.run(1, true);
    Array2<float> vv({mx, my});
    inthorv(*d.st, 1, d.st->LSC__x, d.st->LSC__y, d.v, true, d.st->VKRlon, d.st->VKRlat, vv, true, d.posx,
            d.posy);
    EXPECT_TRUE(same(vv, d.vo));
}

TEST(inthor, ForcingWindowOutsideTheArraysStops) {
    Dispatch d(90, 70);
    d.st->LSCni = 1201;
    EXPECT_EQ(run_expecting_stop(d.st->out, [&] { d.run(1, true); }),
              fatal_stop({{"Forcing window of", 1201, "x", 70, "points is not within", 1200, "x", 167},
                          {"--- STOP in inthor ---"}}));
}

// A nested field on an irregular nested grid for inthor1.
struct OnePoint {
    std::unique_ptr<State> st = fresh_state();
    Array2<float> f{{mx, my}};
    std::int32_t posx = 11, posy = 12;
    explicit OnePoint(float angle) {
        test::irregular_coordinates(st->VKRlon, st->VKRlat, mx, my, 5.0f, 0.15f, 45.0f, 0.1f, angle);
        test::fill_field(f, st->VKRlon, st->VKRlat, mx, my,
                         [](float x, float y) { return x * x - 3.0f * y; });
    }
    float at(int order, bool REG, float x, float y) {
        float v = -1.0f;
        inthor1(*st, order, st->VKRlon, st->VKRlat, f, true, x, y, v, REG, posx, posy);
        return v;
    }
};

// The non-regular value at a lone point, found by scanning the whole nested grid.
float scanned_value(State& st, const Array2<float>& f, float x, float y) {
    int bi = 0, bj = 0;
    float best = INFINITY;
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            const float c = std::max(std::fabs(x - st.VKRlon(i, j)), std::fabs(y - st.VKRlat(i, j)));
            if (c < best) {
                best = c;
                bi = i;
                bj = j;
            }
        }
    }
    const float d = nrg_start_width(st.VKRlat, bi, bj, mx, my);
    const NrgBox b = nrg_point_window_plain(st.out, mx, my, st.VKRlon, st.VKRlat, x, y, d);
    return nrg_weighted_mean(st.out, st.VKRlon, st.VKRlat, f, b, x, y, 1, 1);
}

TEST(inthor1, NonRegularPathWeighsTheNestedPointsAroundThePoint) {
    OnePoint p(0.3f);
    for (const auto& xy :
         {std::array<float, 2>{9.37f, 52.11f}, {p.st->VKRlon(40, 60), p.st->VKRlat(40, 60)}, {2.0f, 44.0f}}) {
        EXPECT_EQ(p.at(1, false, xy[0], xy[1]), scanned_value(*p.st, p.f, xy[0], xy[1]));
    }
    EXPECT_EQ(p.posx, 11); // passed through untouched
    EXPECT_EQ(p.posy, 12);
    // Other coordinates in the same arrays: the kept index of the nested points must not serve them.
    test::irregular_coordinates(p.st->VKRlon, p.st->VKRlat, mx, my, 6.0f, 0.11f, 44.0f, 0.09f, -0.2f);
    EXPECT_EQ(p.at(3, false, 9.37f, 52.11f), scanned_value(*p.st, p.f, 9.37f, 52.11f));
    // The non-regular value stays near the field around a grid point.
    const float v = p.at(1, false, p.st->VKRlon(40, 60), p.st->VKRlat(40, 60));
    EXPECT_NEAR(v, p.f(40, 60), 0.5f);
}

TEST(inthor1, RegularPathUsesTheNestedAxesAndKeepsTheLastResult) {
    OnePoint p(0.0f);
    EXPECT_EQ(p.at(2, true, 8.0f, 50.0f), 0.0f); // no method, nothing computed yet

    Array1<float> xa({mx}), ya({my});
    for (int i = 1; i <= mx; ++i)
        xa(i) = p.st->VKRlon(i, 1);
    for (int j = 1; j <= my; ++j)
        ya(j) = p.st->VKRlat(1, j);
    Array2<float> xo({1, 1}), yo({1, 1}), vo({1, 1}), tmp, w1, w2;
    xo(1, 1) = 8.0f;
    yo(1, 1) = 50.0f;

    const float bil = p.at(1, true, 8.0f, 50.0f);
    INTbil(*p.st, mx, my, xa, ya, p.f, true, 1, 1, xo, yo, vo, tmp);
    EXPECT_EQ(bil, vo(1, 1));

    const float bic = p.at(3, true, 8.0f, 50.0f);
    intbic(*p.st, w1, w2, mx, my, xa, ya, p.f, 1, 1, xo, yo, vo);
    EXPECT_EQ(bic, vo(1, 1));

    EXPECT_EQ(p.at(2, true, 9.0f, 51.0f), bic); // the previous result
}

// inthor1 as a kernel: what it keeps (the last result, the index of the nested points) and its scratch
// are the caller's, so two sets of them answer independently.
TEST(inthor1, KernelKeepsItsLastResultInTheCallersState) {
    OnePoint p(0.0f);
    CapturedLog log;
    OnePointKept kept, other;
    OnePointScratch scratch;
    BilScratch bil;
    BicScratch bic;
    std::int32_t px = 3, py = 4;
    const auto at = [&](OnePointKept& k, int order, bool REG, float x, float y) {
        float v = -1.0f;
        inthor1(log, k, scratch, bil, bic, order, p.st->VKRlon, p.st->VKRlat, p.f, true, x, y, v, REG, px,
                py);
        return v;
    };
    const float bil_value = at(kept, 1, true, 8.0f, 50.0f);
    EXPECT_EQ(bil_value, p.at(1, true, 8.0f, 50.0f)); // the form taking State first
    EXPECT_EQ(kept.vo(1, 1), bil_value);
    EXPECT_EQ(at(kept, 2, true, 9.0f, 51.0f), bil_value); // no method: the kept result
    EXPECT_EQ(at(other, 2, true, 9.0f, 51.0f), 0.0f);     // another caller's state has none yet

    const float far = at(kept, 1, false, 9.37f, 52.11f);
    EXPECT_EQ(far, scanned_value(*p.st, p.f, 9.37f, 52.11f));
    EXPECT_EQ(kept.index.ni, mx); // built over the nested points
    EXPECT_EQ(kept.gx.size(), p.st->VKRlon.size());
    EXPECT_EQ(px, 3); // passed through untouched
    EXPECT_EQ(py, 4);
    EXPECT_EQ(log.captured(), "");
}

} // namespace
} // namespace velkar
