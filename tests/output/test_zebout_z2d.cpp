// Column profiles of the 2-D model version "Z2D" and the records that carry them.

#include <gtest/gtest.h>

#include <vector>

#include "output/ZEBout.hpp"
#include "output/save_output.hpp"
#include "output_fixture.hpp"

namespace velkar {
namespace {

using test::lengths;
using test::read_records;

// A "Z2D" state of one date: column i has land (type 4) in its rows 1..land_rows(i).
std::unique_ptr<State> z2d_state() {
    auto st = test::nesting_state(1);
    st->VKRmod = "Z2D";
    st->TOPfil = false;
    return st;
}

void set_land_rows(State& st, int i, int rows_from_2) {
    for (int j = 1; j <= my; ++j)
        st.VKRsol(i, j) = (j >= 2 && j < 2 + rows_from_2) ? 4 : 1;
}

ZebDate first_date() {
    ZebDate z;
    z.first = true;
    return z;
}

TEST(Z2DProfiles, AColumnIsLandWithLandInHalfItsInnerRows) {
    auto st = z2d_state();
    set_land_rows(*st, 10, 82);
    set_land_rows(*st, 11, 81);
    for (int j = 1; j <= my; ++j)
        st->VKRsol(12, j) = j <= 81 ? 3 : 2; // land ice counts; rows 1 and 165 do not
    z2d_profiles(*st, first_date());
    EXPECT_EQ(st->saved.get<SaveOutput>().isol1D(10), 4);
    EXPECT_EQ(st->saved.get<SaveOutput>().isol1D(11), 1);
    EXPECT_EQ(st->saved.get<SaveOutput>().isol1D(12), 1); // rows 2..81: 80 inner rows
    EXPECT_EQ(st->saved.get<SaveOutput>().sh_1D(11), 0.0f);
    EXPECT_NEAR(st->saved.get<SaveOutput>().sh_1D(10), (163 * 100.0f + (2 + 164) * 163 / 2.0f) / 163.0f,
                1e-3f);
}

TEST(Z2DProfiles, RawColumnMeansWithoutTopographyFilterAndCopiedEnds) {
    auto st = z2d_state();
    z2d_profiles(*st, first_date());
    const SaveOutput& o = st->saved.get<SaveOutput>();
    // VKR_sh = 10 i + j over rows 2..164: mean 10 i + 83; water columns (i < 30) hold 0.
    EXPECT_EQ(o.sh_1D(29), 0.0f);
    EXPECT_NEAR(o.sh_1D(50), 583.0f, 1e-3f);
    EXPECT_EQ(o.sh_1D(96), o.sh_1D(95));
    EXPECT_EQ(o.sh_1D(1), o.sh_1D(2));
}

TEST(Z2DProfiles, TopographyFilterSmoothsLandColumnsOnly) {
    auto st = z2d_state();
    st->TOPfil = true;
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            st->VKR_sh(i, j) = i == 60 ? 1200.0f : 200.0f;
    z2d_profiles(*st, first_date());
    const SaveOutput& o = st->saved.get<SaveOutput>();
    EXPECT_LT(o.sh_1D(60), 700.0f);
    EXPECT_GT(o.sh_1D(60), 200.0f);
    EXPECT_GT(o.sh_1D(58), 200.0f);
    EXPECT_NEAR(o.sh_1D(45), 200.0f, 1.0f);
    EXPECT_EQ(o.sh_1D(20), 0.0f);
    // The smoothing takes the zero heights of the water columns next to the coast into account.
    EXPECT_LT(o.sh_1D(31), 200.0f);
}

TEST(Z2DProfiles, SeaSurfaceTemperatureOfTheWaterPoints) {
    auto st = z2d_state();
    for (int j = 1; j <= my; ++j) {
        st->VKRsol(5, j) = 1;
        st->VKRsst(5, j) = j <= 100 ? 290.0f : 0.5f; // below 1 K: never set, the surface temperature
        st->VKR_st(5, j) = 280.0f;
        st->VKRsol(6, j) = j == 1 ? 1 : 4;
    }
    z2d_profiles(*st, first_date());
    EXPECT_NEAR(st->saved.get<SaveOutput>().sst1D(5), (100 * 290.0f + 65 * 280.0f) / 165.0f, 1e-3f);
    EXPECT_EQ(st->saved.get<SaveOutput>().sst1D(6), 0.0f); // a land column
}

TEST(Z2DProfiles, SoilAndVegetationOfTheLandRows) {
    auto st = z2d_state();
    for (int i = 40; i <= 43; ++i)
        for (int j = 1; j <= my; ++j)
            st->VKRsrf(i, j, 1) = 70.6f;
    const std::vector<std::pair<int, int>> texture_to_veg = {{1, 2}, {2, 5}, {3, 11}, {6, 0}};
    for (std::size_t n = 0; n < texture_to_veg.size(); ++n)
        for (int j = 1; j <= my; ++j)
            st->VKRtex(40 + static_cast<int>(n), j) = texture_to_veg[n].first;
    z2d_profiles(*st, first_date());
    const SaveOutput& o = st->saved.get<SaveOutput>();
    for (std::size_t n = 0; n < texture_to_veg.size(); ++n)
        EXPECT_EQ(o.veg_1D(40 + static_cast<int>(n)), texture_to_veg[n].second) << texture_to_veg[n].first;
    EXPECT_EQ(o.sfr_1D(40, 1), 70); // each point truncates the running sum
    EXPECT_EQ(o.sfr_1D(50, 2), 30);
    EXPECT_EQ(o.svt_1D(50, 2), 4);
    EXPECT_EQ(o.iwf_1D(50), 1);
    EXPECT_NEAR(o.dsa_1D(50), 0.3f, 1e-5f);
    EXPECT_FLOAT_EQ(o.ts__1D(50, 2, 7), 287.0f);
    EXPECT_NEAR(o.lai_1D(50, 1), 0.5f + 0.5f, 1e-5f);
    // Green-leaf fraction of the mean leaf area of the land rows: VKRglf varies along j only.
    float g = 0.0f;
    for (int j = 1; j <= my; ++j)
        g += 0.5f + 0.001f * static_cast<float>(j);
    EXPECT_NEAR(o.glf_1D(50, 1), g / 165.0f, 1e-5f);
    // A column without land.
    EXPECT_EQ(o.sfr_1D(10, 1), 0);
    EXPECT_EQ(o.glf_1D(10, 1), 0.0f);
    EXPECT_EQ(o.lai_1D(10, 1), 0.0f);
    // Surface parameters: plain means over all rows.
    EXPECT_NEAR(o.z0__1D(50, 2), 0.05f, 1e-6f);
    EXPECT_NEAR(o.alb01D(10), 0.21f, 1e-5f);
    EXPECT_NEAR(o.d1__1D(10), 1083.0f, 1e-2f);
}

// The surface and soil profiles are made for the whole set with boundary files only: without boundary
// files, and for the domain file alone of the rain disaggregation, they stay zero; the heights are made
// always.
TEST(Z2DProfiles, SurfaceParametersNeedTheWholeSetWithBoundaryFiles) {
    struct Case {
        const char* name;
        bool bndfil;
        NestedFiles files;
    };
    for (const Case& c : {Case{"no boundary files", false, NestedFiles::nesting},
                          Case{"domain file alone", true, NestedFiles::domain_only}}) {
        auto st = z2d_state();
        st->BNDfil = c.bndfil;
        ZebDate z = first_date();
        z.files = c.files;
        z2d_profiles(*st, z);
        EXPECT_EQ(st->saved.get<SaveOutput>().z0__1D(50, 1), 0.0f) << c.name;
        EXPECT_EQ(st->saved.get<SaveOutput>().svt_1D(50, 1), 0) << c.name;
        EXPECT_NEAR(st->saved.get<SaveOutput>().sh_1D(50), 583.0f, 1e-3f) << c.name;
    }
}

TEST(Z2DProfiles, SoilVegetationFilesCarryTheProfiles) {
    test::InRunDir dir;
    test::write_lines("ZEBgrd.ctr", test::case_zebgrd_lines());
    auto st = z2d_state();
    test::zebout_date(*st);
    const auto svt = read_records("ZEBsvt.DAT");
    const std::vector<std::size_t> want = {8, 16, 20, 20, 384, 384, 384, 768, 768, 768, 768, 5376, 5376};
    EXPECT_EQ(lengths(svt), want);
    EXPECT_EQ(test::words<std::int32_t>(svt[2]), (std::vector<std::int32_t>{16, 32, 48, 64, 80}));
    EXPECT_EQ(test::words<std::int32_t>(svt[3]), (std::vector<std::int32_t>{1, 1, 1, 1, 1}));
    EXPECT_EQ(test::words<std::int32_t>(svt[8]), test::values(st->saved.get<SaveOutput>().sfr_1D));
    st.reset();
    EXPECT_EQ(lengths(read_records("ZEBglf.DAT")), (std::vector<std::size_t>{20, 768, 768}));
}

} // namespace
} // namespace velkar
