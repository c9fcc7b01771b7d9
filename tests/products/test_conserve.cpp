#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "products/PRCdes_conserve.hpp"
#include "products/save_products.hpp"
#include "support/expect_stop.hpp"

namespace velkar {
namespace {

using Field = std::function<float(int, int)>;

// A grid 5 km apart around 10 E, 45 N, the large-scale precipitation pr0 and the disaggregated field lpr
// of one date (m), on 25-km forcing cells: blocks of 20 x 20 points.
std::unique_ptr<State> make_state(const Field& pr0, const Field& lpr) {
    auto st = std::make_unique<State>();
    st->out.capture();
    st->VKR_dx = 5000.0f;
    SaveProducts& s = st->saved.get<SaveProducts>();
    s.dxL = s.dyL = 25000.0f;
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            st->VKRlat(i, j) = 45.0f + (j - 82) * 0.045f;
            st->VKRlon(i, j) = 10.0f + (i - 48) * 0.0636f;
            st->VKRpr0(i, j) = pr0(i, j);
            s.VKRLPR(i, j) = lpr(i, j);
        }
    }
    return st;
}

float sum_of(const Array2<float>& f) {
    double s = 0.0;
    for (float v : f)
        s += v;
    return static_cast<float>(s);
}

float block_sum(const Array2<float>& f, int i1, int i2, int j1, int j2) {
    double s = 0.0;
    for (int j = j1; j <= j2; ++j)
        for (int i = i1; i <= i2; ++i)
            s += f(i, j);
    return static_cast<float>(s);
}

const Field PR0 = [](int i, int j) { return 1.0e-3f * (1.0f + 0.1f * (i % 7) + 0.05f * (j % 5)); };

TEST(Conservation, BlockSizesAreFourForcingCells) {
    struct Case {
        float dxL, dyL, dx;
        int Bx, By;
    };
    const Case cases[] = {
        {25000.0f, 25000.0f, 5000.0f, 20, 20},
        {25000.0f, 12500.0f, 5000.0f, 20, 10},
        {25000.0f, -25000.0f, 5000.0f, 20, 20}, // an axis running south has the same blocks
        {25000.0f, 100.0f, 5000.0f, 20, 1},     // at least one point
        {3000.0f, 3000.0f, 1000.0f, 12, 12},
        {3125.0f, 3125.0f, 1000.0f, 13, 13}, // 12.5 rounds away from zero
    };
    for (const Case& c : cases) {
        State st;
        const auto b = des_block_sizes(st, c.dxL, c.dyL, c.dx);
        EXPECT_EQ(b[0], c.Bx) << c.dxL << " " << c.dyL;
        EXPECT_EQ(b[1], c.By) << c.dxL << " " << c.dyL;
    }
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        State st;
        st.out.capture();
        const test::StopSeen s =
            test::run_expecting_stop(st.out, [&] { des_block_sizes(st, 25000.0f, bad, 5000.0f); });
        EXPECT_EQ(s.status, 1);
        EXPECT_NE(s.log.find("STOP in PRCdes"), std::string::npos) << s.log;
    }
}

// Three blocks of the first partition (8 x 8 points): no disaggregated water, twice the large-scale amount,
// and a deficit.
TEST(Conservation, BlockDecisions) {
    const Field lpr = [](int i, int j) {
        if (i <= 8)
            return 0.0f;
        if (i <= 16)
            return 2.0f * PR0(i, j);
        if (i <= 24)
            return 0.4e-3f * (1.0f + 0.2f * (j % 3));
        return PR0(i, j);
    };
    auto st = make_state(PR0, lpr);
    const Array2<float>& L = st->saved.get<SaveProducts>().VKRLPR;
    Array2<float> TMP({mx, my}), DST({mx, my});
    des_local_partition(*st, 1, 8, 8, L, TMP, DST);
    for (int j = 1; j <= 8; ++j) {
        for (int i = 1; i <= 8; ++i)
            EXPECT_EQ(TMP(i, j), st->VKRpr0(i, j)); // S1 <= 1e-5: the large-scale field
        for (int i = 9; i <= 16; ++i)
            EXPECT_NEAR(TMP(i, j), 0.5f * L(i, j), 1e-6f * L(i, j)); // S0 / S1 = 0.5: halved
    }
    // A deficit is made up in proportion to the large-scale field: the block holds S0.
    const float S0 = block_sum(st->VKRpr0, 17, 24, 1, 8), S1 = block_sum(L, 17, 24, 1, 8);
    ASSERT_LT(S1, 0.5f * S0);
    EXPECT_NEAR(block_sum(TMP, 17, 24, 1, 8), S0, 1e-5f * S0);
    EXPECT_NEAR(TMP(20, 3), L(20, 3) + st->VKRpr0(20, 3) * (S0 - S1) / S0, 1e-9f);

    // Distances from the block's centre, the mean of its corners, in km.
    const float lonc = 0.5f * (st->VKRlon(1, 1) + st->VKRlon(8, 1)),
                latc = 0.5f * (st->VKRlat(1, 1) + st->VKRlat(1, 8));
    const float dx = (st->VKRlon(1, 1) - lonc) * std::cos(st->VKRlat(1, 1) * 0.017453292f) * 111.111f;
    const float dy = (st->VKRlat(1, 1) - latc) * 111.111f;
    EXPECT_NEAR(DST(1, 1), std::sqrt(dx * dx + dy * dy), 1e-3f);
    EXPECT_LT(DST(4, 4), 0.2f * DST(1, 1));
}

// A grid across the date line (its longitudes from 176.95 to 180 and on from -180) has the distances of
// the same grid ten degrees west: block centres and distances are taken the short way round.
TEST(Conservation, BlockDistancesAcrossTheDateLine) {
    auto across = make_state(PR0, PR0);
    auto west = make_state(PR0, PR0);
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            const float lon = 180.0f + static_cast<float>(i - 48) * 0.0636f;
            across->VKRlon(i, j) = lon >= 180.0f ? lon - 360.0f : lon;
            west->VKRlon(i, j) = lon - 10.0f;
        }
    }
    const Array2<float>& L = across->saved.get<SaveProducts>().VKRLPR;
    Array2<float> TMP({mx, my}), DA({mx, my}), DW({mx, my});
    for (int w = 1; w <= 2; ++w) {
        des_local_partition(*across, w, 20, 20, L, TMP, DA);
        des_local_partition(*west, w, 20, 20, L, TMP, DW);
        for (int j = 1; j <= my; ++j)
            for (int i = 1; i <= mx; ++i)
                ASSERT_NEAR(DA(i, j), DW(i, j), 2e-3f) << "partition " << w << ", " << i << "," << j;
    }
}

// Blocks reaching the last column or row are clamped into the grid: 96 / 8 + 1 block columns leave one
// beyond the grid, clamped onto column 96, which takes the large-scale field and keeps the distances of
// the block before it.
TEST(Conservation, EdgeBlocksClampedOntoTheLastColumn) {
    auto st = make_state(PR0, [](int i, int j) { return 3.0f * PR0(i, j); });
    const Array2<float>& L = st->saved.get<SaveProducts>().VKRLPR;
    Array2<float> TMP({mx, my}), DST({mx, my});
    des_local_partition(*st, 1, 8, 8, L, TMP, DST);
    EXPECT_EQ(TMP(96, 40), st->VKRpr0(96, 40));
    EXPECT_NEAR(TMP(95, 40), L(95, 40) / 3.0f, 1e-9f);
    EXPECT_GT(DST(96, 40), 0.0f);
    // The shifted partition starts with blocks of half a block, here 4 x 4 points; its row of blocks beyond
    // row 165 falls onto that row.
    des_local_partition(*st, 2, 8, 8, L, TMP, DST);
    EXPECT_NEAR(block_sum(TMP, 1, 4, 1, 4), block_sum(st->VKRpr0, 1, 4, 1, 4), 1e-7f);
    EXPECT_NEAR(TMP(5, 5), L(5, 5) / 3.0f, 1e-9f);
    EXPECT_EQ(TMP(40, 165), st->VKRpr0(40, 165));
}

TEST(Conservation, BlendWeighsTheNearerCentre) {
    Array2<float> P1({mx, my}), D1({mx, my}), P2({mx, my}), D2({mx, my}), out({mx, my});
    P1.fill(1.0f);
    P2.fill(3.0f);
    D1(1, 1) = 0.0f, D2(1, 1) = 5.0f;   // on the first partition's centre
    D1(2, 1) = 3.0f, D2(2, 1) = 3.0f;   // halfway
    D1(3, 1) = 1.0f, D2(3, 1) = 2.0f;   // nearer the first
    D1(4, 1) = 0.005f, D2(4, 1) = 0.0f; // both within 0.01 km: the plain mean
    des_local_blend(P1, D1, P2, D2, out);
    EXPECT_FLOAT_EQ(out(1, 1), 1.0f);
    EXPECT_FLOAT_EQ(out(2, 1), 2.0f);
    EXPECT_FLOAT_EQ(out(3, 1), (4.0f * 1.0f + 1.0f * 3.0f) / 5.0f);
    EXPECT_FLOAT_EQ(out(4, 1), 2.0f);
    EXPECT_FLOAT_EQ(out(50, 50), 2.0f); // no distances at all
}

TEST(Conservation, GlobalCorrection) {
    struct Case {
        const char* what;
        Field pr0, F;
        float c;
    };
    const Field zero = [](int, int) { return 0.0f; };
    const Case cases[] = {
        {"no large-scale water, some disaggregated", zero, PR0, 0.0f},
        {"no water at all", zero, zero, 1.0f},
        {"nothing disaggregated", PR0, zero, 1.0f},
        {"twice the large-scale water", PR0, [](int i, int j) { return 2.0f * PR0(i, j); }, 0.5f},
        {"less than the large-scale water", PR0, [](int i, int j) { return 0.5f * PR0(i, j) * (i % 2); },
         1.0f},
        // Accumulations that start again give a negative interval: no factor from a zero mean.
        {"a negative large-scale amount", [](int i, int j) { return -PR0(i, j); }, zero, 1.0f},
        // Both means negative, the disaggregated one the larger: the factor of the two means.
        {"both amounts negative", [](int i, int j) { return -2.0f * PR0(i, j); },
         [](int i, int j) { return -PR0(i, j); }, 2.0f},
        {"a negative large-scale amount against a positive one", [](int i, int j) { return -PR0(i, j); }, PR0,
         -1.0f},
    };
    for (const Case& c : cases) {
        auto st = make_state(c.pr0, c.F);
        Array2<float> F({mx, my}), wrk({mx, my}), out({mx, my});
        for (int j = 1; j <= my; ++j)
            for (int i = 1; i <= mx; ++i)
                F(i, j) = c.F(i, j);
        const float factor = des_global_conservation(st->VKRpr0, F, wrk, out);
        EXPECT_NEAR(factor, c.c, 1e-6f) << c.what;
        const float total = sum_of(st->VKRpr0);
        for (float v : out)
            ASSERT_TRUE(std::isfinite(v)) << c.what;
        // The large-scale total, also where nothing is left to rescale and the large-scale field is copied.
        EXPECT_NEAR(sum_of(out), total, 1e-5f * std::abs(total)) << c.what;
        for (int j = 1; j <= my; ++j)
            for (int i = 1; i <= mx; ++i)
                ASSERT_EQ(wrk(i, j), out(i, j));
    }
}

// With neither scheme selected nothing is disaggregated: VKRpr1 = 0, VKRpr2 = VKRpr0, and VKRpr3 the
// anomaly of the locally conserved field (VKRpr0 itself) added to VKRpr0, clipped and rescaled.
TEST(Conservation, NeitherSchemeSelected) {
    auto st = make_state(PR0, [](int, int) { return 0.0f; });
    conserve_water(*st);
    EXPECT_EQ(st->out.captured(), " Correction for global conservation :    1.00000000    \n\n");
    const float total = sum_of(st->VKRpr0);
    const float m0 = total / (mx * my);
    Array2<float> expected({mx, my});
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            expected(i, j) = std::max(0.0f, 2.0f * st->VKRpr0(i, j) - m0);
    const float scale = total / sum_of(expected);
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            ASSERT_EQ(st->VKRpr1(i, j), 0.0f);
            ASSERT_NEAR(st->VKRpr2(i, j), st->VKRpr0(i, j), 1e-6f * st->VKRpr0(i, j));
            ASSERT_NEAR(st->saved.get<SaveProducts>().VKRLPR(i, j), st->VKRpr0(i, j), 1e-9f);
            ASSERT_NEAR(st->VKRpr3(i, j), expected(i, j) * scale, 1e-5f * st->VKRpr0(i, j));
        }
    }
}

// A disaggregated field with negative values and more water than the forcing: every variant is floored
// at zero and holds the large-scale total; the no-conservation variant is the field as it came.
TEST(Conservation, DomainTotalsOfTheConservedFieldsAreTheLargeScaleTotal) {
    const Field lpr = [](int i, int j) {
        return 4.0e-3f * std::sin(0.2f * i) * std::cos(0.05f * j) + 1.0e-3f;
    };
    auto st = make_state(PR0, lpr);
    conserve_water(*st);
    const float total = sum_of(st->VKRpr0);
    EXPECT_NEAR(sum_of(st->VKRpr2), total, 1e-5f * total);
    EXPECT_NEAR(sum_of(st->VKRpr3), total, 1e-5f * total);
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            ASSERT_EQ(st->VKRpr1(i, j), lpr(i, j));
            ASSERT_GE(st->VKRpr2(i, j), 0.0f);
            ASSERT_GE(st->VKRpr3(i, j), 0.0f);
        }
    }
}

// A date without large-scale precipitation: the conserved fields are zero whatever the scheme made, and
// the factor printed is 0 when the disaggregated mean is positive.
TEST(Conservation, DateWithoutLargeScalePrecipitation) {
    for (float level : {2.0e-3f, -2.0e-3f}) {
        auto st =
            make_state([](int, int) { return 0.0f; }, [&](int i, int) { return level * (1.0f + 0.01f * i); });
        conserve_water(*st);
        EXPECT_EQ(st->out.captured(), level > 0.0f
                                          ? " Correction for global conservation :    0.00000000    \n\n"
                                          : " Correction for global conservation :    1.00000000    \n\n");
        for (int j = 1; j <= my; ++j) {
            for (int i = 1; i <= mx; ++i) {
                ASSERT_EQ(st->VKRpr2(i, j), 0.0f);
                ASSERT_EQ(st->VKRpr3(i, j), 0.0f);
            }
        }
    }
}

} // namespace
} // namespace velkar
