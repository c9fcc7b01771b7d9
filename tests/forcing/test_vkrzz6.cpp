// Height of the 60 kPa surface, integrated level by level from the surface.

#include <cmath>
#include <vector>

#include "forcing/LSCvar.hpp"
#include "forcing/VKRzz6.hpp"
#include "forcing_test.hpp"

namespace velkar::test {
namespace {

// Columns of one field: nc columns of nl levels, pressures per column, level 1 at the top.
struct Columns {
    Columns(int columns, int levels) : nc(columns), nl(levels) {}
    int nc, nl;
    Array2<float> zs{{nc, 1}}, ps{{nc, 1}};
    std::vector<std::vector<float>> p; // p[c][k - 1]
    float theta = 300.0f, q = 0.0f;

    Array2<float> PX{{nc, 1}}, PK{{nc, 1}}, LP{{nc, 1}}, Z6{{nc, 1}};
    Array2<bool> IZP{{nc, 1}};
    bool done = false;
    std::vector<bool> done_after; // Z6done after the call of each level, lowest first
    std::vector<PointRun> runs;   // when not empty, the columns worked on

    void integrate(int stop_level = 1) {
        Array2<float> th{{nc, 1}}, qq{{nc, 1}}, pk{{nc, 1}};
        th.fill(theta);
        qq.fill(q);
        for (int k = nl; k >= stop_level; --k) {
            for (int c = 1; c <= nc; ++c)
                pk(c, 1) = p[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(k - 1)];
            if (runs.empty())
                VKRzz6(th, qq, zs, ps, pk, k, nc, 1, nl, PX, PK, LP, IZP, done, Z6);
            else
                VKRzz6(th, qq, zs, ps, pk, k, runs, nl, PX, PK, LP, IZP, done, Z6);
            done_after.push_back(done);
        }
    }
};

double isentropic_height(double theta, double ps, double p) {
    return theta * 0.2680896 * 1004.0 * (std::pow(ps, 0.28586) - std::pow(p, 0.28586)) / 9.81;
}

TEST(VKRzz6, DryIsentropicColumnWhateverTheLevels) {
    Columns c{2, 5};
    c.zs(1, 1) = 0.0f;
    c.ps(1, 1) = 100.0f;
    c.zs(2, 1) = 500.0f;
    c.ps(2, 1) = 95.0f;
    c.p = {{20.0f, 40.0f, 55.0f, 80.0f, 99.0f}, {30.0f, 50.0f, 70.0f, 75.0f, 94.0f}};
    c.integrate();
    EXPECT_NEAR(c.Z6(1, 1), isentropic_height(300.0, 100.0, 60.0), 0.05);
    EXPECT_NEAR(c.Z6(2, 1) - 500.0f, isentropic_height(300.0, 95.0, 60.0), 0.05);
    EXPECT_TRUE(c.IZP(1, 1) && c.IZP(2, 1));
    // At the virtual-temperature term of 60 kPa: constant theta, so the same term.
    EXPECT_FLOAT_EQ(c.PX(1, 1), 300.0f * THETA_TO_T);
    // The second column passes 60 kPa at level 2; level 1 is skipped.
    EXPECT_EQ(c.done_after, (std::vector<bool>{false, false, false, true, true}));
}

TEST(VKRzz6, UpperLevelsChangeNothingOnceDone) {
    Columns a{1, 4}, b{1, 4};
    for (Columns* c : {&a, &b}) {
        c->ps(1, 1) = 100.0f;
        c->p = {{10.0f, 50.0f, 70.0f, 90.0f}};
    }
    b.p[0][0] = 1.0f; // a level above the one that reached 60 kPa
    a.integrate();
    b.integrate();
    EXPECT_EQ(a.Z6(1, 1), b.Z6(1, 1));
}

TEST(VKRzz6, ColumnNeverReachingSixtyEndsAtItsTop) {
    Columns c{1, 3};
    c.ps(1, 1) = 100.0f;
    c.p = {{70.0f, 80.0f, 90.0f}};
    c.integrate();
    EXPECT_FALSE(c.IZP(1, 1));
    EXPECT_FALSE(c.done);
    EXPECT_NEAR(c.Z6(1, 1), isentropic_height(300.0, 100.0, 70.0), 0.05);
}

TEST(VKRzz6, HighMountainColumnsStayFinite) {
    // Column 1: surface above 60 kPa, lowest level higher still: 60 kPa extrapolated below the surface.
    // Column 2: the lowest level at the surface pressure itself (surface-bound pressure levels), so the
    // bracket between the surface and that level has no width.
    Columns c{2, 3};
    c.zs(1, 1) = 4500.0f;
    c.ps(1, 1) = 58.0f;
    c.zs(2, 1) = 4600.0f;
    c.ps(2, 1) = 57.0f;
    c.p = {{30.0f, 45.0f, 56.0f}, {30.0f, 45.0f, 57.0f}};
    c.integrate();
    for (int i = 1; i <= 2; ++i) {
        EXPECT_TRUE(std::isfinite(c.Z6(i, 1))) << i;
        EXPECT_TRUE(std::isfinite(c.PX(i, 1))) << i;
        EXPECT_TRUE(c.IZP(i, 1));
    }
    EXPECT_NEAR(c.Z6(1, 1) - 4500.0f, isentropic_height(300.0, 58.0, 60.0), 0.05);
    EXPECT_LT(c.Z6(1, 1), 4500.0f);
    EXPECT_NEAR(c.Z6(2, 1) - 4600.0f, isentropic_height(300.0, 57.0, 60.0), 0.05);
}

// Over some columns only: those give what the whole field gives, the others are left as they were,
// and the integration is done once the columns worked on are, whatever the others would need.
TEST(VKRzz6, ColumnsOfTheRunsOnly) {
    Columns whole{4, 3}, some{4, 3};
    for (Columns* c : {&whole, &some}) {
        for (int i = 1; i <= 4; ++i)
            c->ps(i, 1) = 100.0f - static_cast<float>(i);
        c->zs(3, 1) = 300.0f;
        c->p = {{30.0f, 70.0f, 90.0f}, {50.0f, 58.0f, 95.0f}, {40.0f, 55.0f, 96.0f}, {62.0f, 70.0f, 90.0f}};
    }
    some.runs = {{1, 2, 3}};
    some.Z6(1, 1) = some.Z6(4, 1) = -7.0f;
    whole.integrate();
    some.integrate();
    for (int i = 2; i <= 3; ++i) {
        EXPECT_EQ(some.Z6(i, 1), whole.Z6(i, 1)) << i;
        EXPECT_EQ(some.PX(i, 1), whole.PX(i, 1)) << i;
    }
    EXPECT_EQ(some.Z6(1, 1), -7.0f);
    EXPECT_EQ(some.Z6(4, 1), -7.0f);
    EXPECT_FALSE(whole.done); // column 4 never reaches 60 kPa
    EXPECT_EQ(some.done_after, (std::vector<bool>{false, true, true}));
}

} // namespace
} // namespace velkar::test
