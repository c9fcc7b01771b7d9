#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "interp/INTERp.hpp"
#include "interp/INTbil.hpp"
#include "interp/plan_cache.hpp"
#include "test_interp_support.hpp"

namespace velkar {
namespace {

using test::run_expecting_stop;

// Bit patterns equal (NaN included), over the first mx x my points.
bool same_bits(const Array2<float>& a, const Array2<float>& b, int mx_, int my_) {
    for (int j = 1; j <= my_; ++j) {
        for (int i = 1; i <= mx_; ++i) {
            if (std::memcmp(&a(i, j), &b(i, j), sizeof(float)) != 0)
                return false;
        }
    }
    return true;
}

// A forcing grid, its nested points and a field, run through INTbil as it stands (the reference, tables
// and work field fresh at each call) and through the plan kept from call to call.
struct PlanCase {
    std::string name;
    int ni, nj;
    float lon0, dlon, lat0, dlat; // forcing axes
    int mxo, myo;
    float olon0, odlon, olat0, odlat; // nested points, turned by angle about their first point
    float angle;
    bool SPH;
};

void fill(test::RegularGrid& g, int seed) {
    g.field([seed](float x, float y) {
        return 280.0f + 20.0f * std::sin(0.05f * x + 0.3f * seed) * std::cos(0.11f * y) + 0.001f * x * y;
    });
}

test::Points nested(const PlanCase& c) {
    test::Points p(c.mxo, c.myo);
    if (c.angle == 0.0f)
        p.regular(c.olon0, c.odlon, c.olat0, c.odlat);
    else
        test::irregular_coordinates(p.xo, p.yo, c.mxo, c.myo, c.olon0, c.odlon, c.olat0, c.odlat, c.angle);
    return p;
}

// The plan of the cache for grid applied to the field of g at the points of p.
void planned(test::CapturedLog& log, InterpPlans& plans, PlanGrid grid, test::RegularGrid& g, test::Points& p,
             bool SPH) {
    bil_apply(plans.bilinear(log, grid, source_grid(g.ni, g.nj, g.xi, g.yi, SPH),
                             target_points(p.mx, p.my, p.xo, p.yo)),
              g.vi, p.vo);
}

// The field after a reference call and after a planned call, compared. Each call starts a new
// generation, so that the plan compares the points as at the first field of a date.
void expect_same_as_reference(test::RegularGrid& g, InterpPlans& plans, test::Points& p, bool SPH,
                              const std::string& what, PlanGrid grid = PlanGrid::other) {
    test::CapturedLog log_ref, log_plan;
    test::RegularGrid ref = g; // the reference reduces its longitudes in place; the plan reads them
    test::Points pr = p;
    BilScratch fresh;
    INTbil(log_ref, fresh, ref.ni, ref.nj, ref.xi, ref.yi, ref.vi, SPH, pr.mx, pr.my, pr.xo, pr.yo, pr.vo,
           ref.tmp);
    const test::RegularGrid given = g;
    plans.new_generation();
    planned(log_plan, plans, grid, g, p, SPH);
    EXPECT_TRUE(same_bits(p.vo, pr.vo, p.mx, p.my)) << what;
    for (int i = 1; i <= g.ni; ++i)
        ASSERT_EQ(g.xi(i), given.xi(i)) << what << " xi(" << i << ")";
    EXPECT_EQ(log_plan.captured(), log_ref.captured()) << what;
}

class BilPlanTable : public ::testing::TestWithParam<PlanCase> {};

// Each case: three fields through one plan (built at the first, reused for the others), each the same
// to the bit as INTbil's own result.
TEST_P(BilPlanTable, EveryFieldIsTheReferenceToTheBit) {
    const PlanCase& c = GetParam();
    InterpPlans plans;
    test::Points p = nested(c); // one set of target arrays, kept as the nested grid is
    for (int seed = 0; seed < 3; ++seed) {
        test::RegularGrid g(c.ni, c.nj, c.lon0, c.dlon, c.lat0, c.dlat);
        fill(g, seed);
        expect_same_as_reference(g, plans, p, c.SPH, c.name + " field " + std::to_string(seed));
    }
    ASSERT_EQ(plans.builds(), 1u);
    test::RegularGrid g(c.ni, c.nj, c.lon0, c.dlon, c.lat0, c.dlat);
    const BilPlan* plan = plans.find_bilinear(PlanGrid::other, source_grid(g.ni, g.nj, g.xi, g.yi, c.SPH),
                                              target_points(p.mx, p.my, p.xo, p.yo));
    ASSERT_NE(plan, nullptr);
    if (c.name == "full_window_five_samples") {
        EXPECT_EQ(plan->n, 5);
    }
    if (c.name == "one_sample") {
        EXPECT_EQ(plan->n, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Grids, BilPlanTable,
    ::testing::Values(
        // The full forcing window onto the nested grid, coarser than the forcing: five samples.
        PlanCase{"full_window_five_samples", LSCmx, LSCmy, -150.0f, 0.25f, 20.0f, 0.25f, mx, my, -40.0f, 0.4f,
                 30.0f, 0.1f, 0.3f, true},
        // Finer than the forcing: one sample.
        PlanCase{"one_sample", 200, 120, -20.0f, 0.25f, 30.0f, 0.25f, mx, my, -10.0f, 0.05f, 35.0f, 0.05f,
                 0.2f, false},
        // Both axes stored decreasing: taken reversed.
        PlanCase{"reversed", 300, 90, 60.0f, -0.5f, 80.0f, -0.5f, 40, 30, -70.0f, 0.9f, 50.0f, 0.5f, 0.1f,
                 true},
        // Longitudes above 180 on an increasing axis stay as given in the tables.
        PlanCase{"above_180", 200, 80, 190.0f, 0.5f, 20.0f, 0.5f, 40, 30, 200.0f, 1.0f, 30.0f, 0.5f, 0.0f,
                 false},
        // A whole circle of longitudes with a regional switch: periodic ghost columns.
        PlanCase{"whole_circle_regional", 360, 60, -180.0f, 1.0f, 10.0f, 1.0f, 30, 20, -179.5f, 12.0f, 20.0f,
                 1.5f, 0.0f, false},
        // A one-point output grid.
        PlanCase{"single_point", 60, 40, 0.0f, 0.5f, 40.0f, 0.5f, 1, 1, 7.3f, 0.0f, 45.1f, 0.0f, 0.0f, true}),
    [](const ::testing::TestParamInfo<PlanCase>& i) { return i.param.name; });

// The points plan_points names are all the plan reads: a field that holds NaN everywhere else
// interpolates to the same bits as the whole field, and find_bilinear finds the plan of these grids
// only.
TEST_P(BilPlanTable, OnlyThePlanPointsAreRead) {
    const PlanCase& c = GetParam();
    InterpPlans plans;
    test::RegularGrid g(c.ni, c.nj, c.lon0, c.dlon, c.lat0, c.dlat);
    fill(g, 1);
    const test::RegularGrid given = g;
    test::Points p = nested(c);
    test::CapturedLog log;
    planned(log, plans, PlanGrid::other, g, p, c.SPH);
    ASSERT_EQ(plans.builds(), 1u);
    const auto find = [&](const test::RegularGrid& src, const test::Points& at) {
        return plans.find_bilinear(PlanGrid::other, source_grid(src.ni, src.nj, src.xi, src.yi, c.SPH),
                                   target_points(at.mx, at.my, at.xo, at.yo));
    };
    const BilPlan* plan = find(given, p);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plans.find_bilinear(PlanGrid::mass, source_grid(given.ni, given.nj, given.xi, given.yi, c.SPH),
                                  target_points(p.mx, p.my, p.xo, p.yo)),
              nullptr); // another grid's key
    test::Points moved = p;
    moved.xo(1, 1) += 0.01f;
    EXPECT_EQ(find(given, moved), nullptr); // other arrays
    test::RegularGrid shifted = given;
    shifted.yi(1) += 0.01f;
    EXPECT_EQ(find(shifted, p), nullptr); // another source window
    p.xo(1, 1) += 0.01f;
    plans.new_generation();
    EXPECT_EQ(find(given, p), nullptr); // the same arrays rewritten, as the new generation says
    p.xo(1, 1) = moved.xo(1, 1) - 0.01f;
    EXPECT_EQ(find(given, p), plan); // and given back

    const std::vector<PointRun> runs = plan_points(g.ni, g.nj, std::span<const BilPlan* const>(&plan, 1));
    test::RegularGrid partial = given;
    partial.vi.fill(std::numeric_limits<float>::quiet_NaN());
    long count = 0;
    int last_j = 0, last_i = 0;
    for (const PointRun& r : runs) {
        ASSERT_TRUE(r.j >= 1 && r.j <= g.nj && 1 <= r.i0 && r.i0 <= r.i1 && r.i1 <= g.ni) << c.name;
        ASSERT_TRUE(r.j > last_j || r.i0 > last_i + 1) << c.name << ": runs out of order or touching";
        last_j = r.j;
        last_i = r.i1;
        for (int i = r.i0; i <= r.i1; ++i)
            partial.vi(i, r.j) = given.vi(i, r.j);
        count += r.i1 - r.i0 + 1;
    }
    const Array2<float> whole = p.vo;
    planned(log, plans, PlanGrid::other, partial, p, c.SPH);
    EXPECT_EQ(plans.builds(), 1u);
    EXPECT_TRUE(same_bits(whole, p.vo, p.mx, p.my)) << c.name;
    EXPECT_GT(count, 0) << c.name;
    if (c.name == "full_window_five_samples" || c.name == "single_point") {
        EXPECT_LT(count, static_cast<long>(g.ni) * g.nj / 4) << c.name; // a small part of the window
    }
    const std::vector<PointRun> all = every_point(g.ni, g.nj);
    ASSERT_EQ(all.size(), static_cast<std::size_t>(g.nj));
    EXPECT_EQ(all.back().j, g.nj);
    EXPECT_EQ(all.back().i1, g.ni);
}

// Three pairs of grids met in turn, as the mass, u and v points of a level are: each keeps its plan, and a
// grid changed in one point is a new grid.
TEST(InterpPlans, AlternatingGridsKeepTheirPlans) {
    InterpPlans plans;
    const PlanCase mass{"m", 300,    167,  -30.0f, 0.25f, 20.0f, 0.25f, mx,
                        my,  -10.0f, 0.2f, 30.0f,  0.1f,  0.2f,  true};
    PlanCase u = mass;
    u.lon0 += 0.125f;
    PlanCase v = mass;
    v.lat0 += 0.125f;
    struct Grid {
        const PlanCase* c;
        PlanGrid grid;
        test::Points p;
    } grids[] = {
        {&mass, PlanGrid::mass, nested(mass)}, {&u, PlanGrid::u, nested(u)}, {&v, PlanGrid::v, nested(v)}};
    for (int round = 0; round < 2; ++round) {
        for (Grid& t : grids) {
            test::RegularGrid g(t.c->ni, t.c->nj, t.c->lon0, t.c->dlon, t.c->lat0, t.c->dlat);
            fill(g, round);
            expect_same_as_reference(g, plans, t.p, t.c->SPH, "round " + std::to_string(round), t.grid);
        }
    }
    EXPECT_EQ(plans.builds(), 3u);

    test::RegularGrid g(mass.ni, mass.nj, mass.lon0, mass.dlon, mass.lat0, mass.dlat);
    fill(g, 5);
    test::Points p = nested(mass);
    p.xo(40, 70) += 0.05f;
    expect_same_as_reference(g, plans, p, mass.SPH, "moved point", PlanGrid::mass);
    EXPECT_EQ(plans.builds(), 4u);
}

// NaN and infinities in a field go through the same operations as in INTbil.
TEST(InterpPlans, NonFiniteValuesFollowTheReference) {
    InterpPlans plans;
    const PlanCase c{"nan", 100, 80, 0.0f, 0.5f, 30.0f, 0.5f, 30, 30, 5.0f, 1.1f, 35.0f, 1.0f, 0.1f, true};
    for (int round = 0; round < 2; ++round) {
        test::RegularGrid g(c.ni, c.nj, c.lon0, c.dlon, c.lat0, c.dlat);
        fill(g, round);
        g.vi(30, 20) = std::numeric_limits<float>::quiet_NaN();
        g.vi(50, 40) = std::numeric_limits<float>::infinity();
        test::Points p = nested(c);
        expect_same_as_reference(g, plans, p, c.SPH, "round " + std::to_string(round));
    }
}

// A grid INTbil refuses stops with INTbil's lines, at the first field and again at a later one (no plan is
// kept of it).
TEST(InterpPlans, RefusedGridsStopAsTheReferenceDoes) {
    struct StopCase {
        std::string name;
        std::function<void(test::RegularGrid&, test::Points&)> spoil;
        bool SPH;
    };
    const StopCase cases[] = {
        {"outside", [](test::RegularGrid&, test::Points& p) { p.xo(3, 4) = -60.0f; }, false},
        {"equal_longitudes", [](test::RegularGrid& g, test::Points&) { g.xi(7) = g.xi(6); }, false},
        {"equal_latitudes", [](test::RegularGrid& g, test::Points&) { g.yi(9) = g.yi(10); }, true},
        {"too_few", [](test::RegularGrid& g, test::Points&) { g.ni = 2; }, false},
        {"beyond_180", [](test::RegularGrid& g, test::Points&) { g.xi(1) = -181.0f; }, true},
    };
    for (const StopCase& sc : cases) {
        InterpPlans plans;
        for (int round = 0; round < 2; ++round) {
            test::RegularGrid g(60, 40, 0.0f, 0.5f, 40.0f, 0.5f);
            fill(g, round);
            test::Points p(10, 12);
            p.regular(3.1f, 2.3f, 41.2f, 1.4f);
            sc.spoil(g, p);
            test::RegularGrid ref = g;
            test::Points pr = p;
            test::CapturedLog log_ref, log_plan;
            BilScratch fresh;
            const test::StopSeen want = run_expecting_stop(log_ref, [&] {
                INTbil(log_ref, fresh, ref.ni, ref.nj, ref.xi, ref.yi, ref.vi, sc.SPH, pr.mx, pr.my, pr.xo,
                       pr.yo, pr.vo, ref.tmp);
            });
            const test::StopSeen got = run_expecting_stop(
                log_plan, [&] { planned(log_plan, plans, PlanGrid::other, g, p, sc.SPH); });
            EXPECT_TRUE(want.stopped) << sc.name;
            EXPECT_EQ(got, want) << sc.name;
            EXPECT_EQ(plans.builds(), 0u) << sc.name;
            EXPECT_EQ(plans.find_bilinear(PlanGrid::other, source_grid(g.ni, g.nj, g.xi, g.yi, sc.SPH),
                                          target_points(p.mx, p.my, p.xo, p.yo)),
                      nullptr)
                << sc.name;
        }
    }
}

} // namespace
} // namespace velkar
