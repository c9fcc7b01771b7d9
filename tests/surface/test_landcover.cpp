// The vegetation class system and the IGBP land cover: the class table and its fold, the dominant
// classes of hand-made pixel windows, and GLOveg on small maps written into a scratch directory
// (coverage masks, titles, map edges, the Africa window replacing the Europe one, failures).

#include <gtest/gtest.h>
#include <netcdf.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "landcover_test.hpp"
#include "support/tmpdir.hpp"
#include "surface/GLOveg.hpp"
#include "surface/veg_classes.hpp"
#include "topo_test.hpp"

namespace velkar {
namespace {

using test::log_lines;
using test::run_to_stop;
using test::topo_state;

// ---------------------------------------------------------------------------------------------------
// Class system

TEST(VegClasses, MaximumLeafAreaKeepsItsValueOutsideTheClasses) {
    float lmx = 9.5f;
    set_max_lai(lmx, 8);
    EXPECT_EQ(lmx, 4.5f);
    set_max_lai(lmx, 0);
    EXPECT_EQ(lmx, 0.0f);
    for (const int c : {-1, 13, 14}) {
        lmx = 9.5f;
        set_max_lai(lmx, c);
        EXPECT_EQ(lmx, 9.5f) << c;
    }
}

TEST(VegClasses, EveryRowSumsTo100BeforeAndAfterTheFold) {
    ConvertTable t = igbp_convert_table();
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 1; k <= IGBP_CLASSES; ++k) {
            float sum = 0.0f;
            for (int c = 0; c < SVT_CLASSES; ++c)
                sum += t(k, c);
            EXPECT_EQ(sum, k == IGBP_SNOW_ICE || k == IGBP_WATER ? 0.0f : 100.0f)
                << "row " << k << " pass " << pass;
        }
        fold_height_groups(t);
    }
}

TEST(VegClasses, FoldGivesEachHeightGroupToItsDominantMember) {
    ConvertTable t = igbp_convert_table();
    fold_height_groups(t);
    // Folded rows, class: percent (every other entry 0).
    const std::map<int, std::map<int, float>> rows{
        {1, {{12, 100.0f}}},                        // 30 / 70: the third member
        {3, {{11, 100.0f}}},                        // 70 / 30: the middle one, by a tie of a and c
        {5, {{8, 50.0f}, {11, 50.0f}}},             // 10 / 20 / 20: the middle one
        {7, {{5, 30.0f}, {7, 70.0f}}},              // 40 / 30 / 0: the first
        {10, {{4, 100.0f}}},                        // 70 / 30 / 0: the first
        {12, {{0, 30.0f}, {2, 70.0f}}},             // 20 / 30 / 20, class 0 not folded
        {14, {{2, 60.0f}, {5, 20.0f}, {7, 20.0f}}}, // three equal shares: the middle one
        {16, {{0, 75.0f}, {4, 20.0f}, {7, 5.0f}}},
    };
    for (const auto& [k, shares] : rows) {
        for (int c = 0; c < SVT_CLASSES; ++c) {
            const auto it = shares.find(c);
            EXPECT_EQ(t(k, c), it == shares.end() ? 0.0f : it->second) << "IGBP " << k << " class " << c;
        }
    }
}

TEST(VegClasses, TwoLargestSharesTakeTheLowestClassOnTies) {
    SvtShares s{};
    s[4] = 30.0f;
    s[9] = 30.0f;
    s[2] = 10.0f;
    TwoClasses two = two_largest_shares(s);
    EXPECT_EQ(two.cls, (std::array<int, 2>{4, 9}));
    EXPECT_EQ(two.share, (std::array<float, 2>{30.0f, 30.0f}));
    two = two_largest_shares(SvtShares{});
    EXPECT_EQ(two.cls, (std::array<int, 2>{0, 0}));
    EXPECT_EQ(two.share, (std::array<float, 2>{0.0f, 0.0f}));
}

// ---------------------------------------------------------------------------------------------------
// Hand-made pixel windows

constexpr int FILL = -32767; // what a map holds where nothing was written

std::vector<std::int32_t> pixels(std::initializer_list<std::pair<int, int>> class_count) {
    std::vector<std::int32_t> v;
    for (const auto& [cls, n] : class_count)
        v.insert(v.end(), static_cast<std::size_t>(n), cls);
    return v;
}

// A point whose members hold markers, so that what a step leaves alone shows.
class IgbpPoint : public testing::Test {
protected:
    IgbpPoint() {
        convert_ = igbp_convert_table();
        fold_height_groups(convert_);
        st_->Z0_veg = true;
        st_->VKRsol(I, J) = 4;
        st_->VKR_sh(I, J) = 100.0f;
        for (int k = 1; k <= nvx; ++k) {
            st_->VKRveg(I, J, k) = 5;
            st_->VKRvfr(I, J, k) = -7.0f;
            st_->VKRsvt(I, J, k) = 11;
            st_->VKRsrf(I, J, k) = -7.0f;
            st_->VKRlai(I, J, k) = -7.0f;
            st_->VKRglf(I, J, k) = -7.0f;
            st_->VKRlmx(I, J, k) = -7.0f;
        }
        st_->VKR_z0(I, J) = -7.0f;
    }
    void classify(std::initializer_list<std::vector<std::int32_t>> windows) {
        IgbpCounts c;
        for (const auto& w : windows)
            add_igbp_window(c, w);
        igbp_point(*st_, I, J, c, convert_);
    }
    struct Slots {
        std::array<int, 2> veg;
        std::array<float, 2> vfr;
        std::array<int, 2> svt;
        std::array<float, 2> srf, lai;
    };
    void expect_slots(const Slots& e) const {
        for (int k = 1; k <= nvx; ++k) {
            const auto s = static_cast<std::size_t>(k - 1);
            EXPECT_EQ(st_->VKRveg(I, J, k), e.veg[s]) << "VKRveg " << k;
            EXPECT_EQ(st_->VKRvfr(I, J, k), e.vfr[s]) << "VKRvfr " << k;
            EXPECT_EQ(st_->VKRsvt(I, J, k), e.svt[s]) << "VKRsvt " << k;
            EXPECT_EQ(st_->VKRsrf(I, J, k), e.srf[s]) << "VKRsrf " << k;
            EXPECT_FLOAT_EQ(st_->VKRlai(I, J, k), e.lai[s]) << "VKRlai " << k;
        }
    }
    static constexpr int I = 7, J = 9;
    std::unique_ptr<State> st_ = topo_state();
    ConvertTable convert_;
};

TEST_F(IgbpPoint, CroplandOnlyFoldsIntoClassTwoWithBareSoil) {
    classify({pixels({{12, 35}})});
    expect_slots({{12, 5}, {100, 0}, {2, 0}, {70, 30}, {0.9f, 0.0f}});
    EXPECT_EQ(st_->VKRsol(I, J), 4);
    EXPECT_EQ(st_->VKRlmx(I, J, 1), 0.9f);
    EXPECT_EQ(st_->VKRglf(I, J, 2), 1.0f);
    EXPECT_NEAR(st_->VKR_z0(I, J), 0.047f, 1e-6f);
    EXPECT_EQ(st_->out.captured(), "");
}

TEST_F(IgbpPoint, TwoClassesShareTheCellByTheirCounts) {
    // Grasslands fold into class 4, croplands into 0 and 2: shares 4: 57.1, 2: 30, 0: 12.9.
    classify({pixels({{12, 30}, {10, 40}})});
    expect_slots({{10, 12}, {57, 43}, {4, 2}, {66, 34}, {0.7f, 0.9f}});
    EXPECT_NEAR(st_->VKR_z0(I, J), (40 * 0.016f + 30 * 0.047f) / 70.0f, 1e-6f);
}

TEST_F(IgbpPoint, EqualCountsGoToTheLowerClassNumber) {
    classify({pixels({{4, 20}, {1, 20}})});
    // Class 4 gives surface-scheme class 8, class 1 gives 12: equal shares, the lower class first.
    expect_slots({{1, 4}, {50, 50}, {8, 12}, {50, 50}, {4.5f, 6.0f}});
}

TEST_F(IgbpPoint, WaterPixelsCountInTheTotalButGiveNoVegetation) {
    // 3 urban pixels (class 9 only) among 4 valid ones: the water pixel dilutes the share, and its
    // roughness enters the sum but not the divisor.
    classify({pixels({{13, 3}, {17, 1}, {0, 5}, {FILL, 2}, {18, 1}})});
    expect_slots({{13, 17}, {75, 25}, {9, 0}, {100, 0}, {6.0f, 0.0f}});
    EXPECT_NEAR(st_->VKR_z0(I, J), (3 * 1.0f + 0.001f) / 3.0f, 1e-6f);
}

TEST_F(IgbpPoint, WaterMajorityAtLowHeightMakesOpenWater) {
    st_->VKR_sh(I, J) = 300.0f;
    classify({pixels({{17, 8}, {10, 2}})});
    EXPECT_EQ(st_->VKRsol(I, J), 1);
    // Non-land values: slot 2 the whole cell without a class, no leaves; slot 1 as it was.
    expect_slots({{5, -1}, {-7.0f, 100}, {11, 0}, {-7.0f, 100}, {0.0f, 0.0f}});
    EXPECT_EQ(st_->VKRglf(I, J, 1), 0.0f);
    EXPECT_EQ(st_->VKRlmx(I, J, 1), -7.0f);
    EXPECT_EQ(st_->VKR_z0(I, J), -7.0f);
    EXPECT_EQ(st_->out.captured(), "");
}

TEST_F(IgbpPoint, AnySnowPixelOfAPointMadeWaterPrintsTheSnowWarning) {
    st_->VKR_sh(I, J) = 200.0f;
    classify({pixels({{17, 8}, {15, 1}, {10, 1}})});
    EXPECT_EQ(st_->VKRsol(I, J), 1);
    EXPECT_EQ(st_->out.captured(),
              log_lines({{},
                         {"WARNING (GLOveg): snow/ice imposed for grid point ", I, J},
                         {"                    You must initialise DUNSAR snow model !!"}}));
}

TEST_F(IgbpPoint, WaterAndSnowAboveThreeHundredMetresIsBareSoil) {
    st_->VKR_sh(I, J) = 400.0f;
    classify({pixels({{17, 8}, {15, 2}})});
    EXPECT_EQ(st_->VKRsol(I, J), 4);
    expect_slots({{0, -1}, {0, 100}, {0, 0}, {0, 100}, {0.0f, 0.0f}});
    EXPECT_EQ(st_->out.captured(), log_lines({{"Warning : bare soil imposed for grid point ", I, J, 0}}));
}

TEST_F(IgbpPoint, SnowMajorityWarnsAndGivesBareSoil) {
    classify({pixels({{15, 6}, {10, 4}})});
    // Only the grassland pixels give a share: class 4 with 40 % of the pixels, alone.
    expect_slots({{15, 10}, {60, 40}, {4, 0}, {100, 0}, {0.7f, 0.0f}});
    EXPECT_EQ(st_->out.captured(),
              log_lines({{},
                         {"WARNING (GLOveg): snow/ice imposed for grid point ", I, J},
                         {"                    You must initialise DUNSAR snow model !!"}}));
}

TEST_F(IgbpPoint, LandWithoutValidPixelsTakesTheDefaults) {
    classify({pixels({{FILL, 20}, {17, 3}})});
    // IGBP savannas over the whole cell, class 6 over slot 1; slot 2 of the surface scheme as it was.
    expect_slots({{9, 5}, {100, 0}, {6, 11}, {100, -7.0f}, {2.0f, 4.5f}});
    EXPECT_EQ(st_->VKRglf(I, J, 2), 1.0f);
    EXPECT_EQ(st_->VKR_z0(I, J), 0.0f);
}

TEST_F(IgbpPoint, SeaByTopographyBecomesLandWhereTheMapHasLand) {
    st_->VKRsol(I, J) = 1;
    st_->VKR_sh(I, J) = 0.0f;
    classify({pixels({{10, 6}, {17, 4}})});
    EXPECT_EQ(st_->VKRsol(I, J), 4);
    expect_slots({{10, 17}, {60, 40}, {4, 0}, {100, 0}, {0.7f, 0.0f}});
}

TEST_F(IgbpPoint, WaterAndLandIceWithoutLandPixelsTakeTheNonLandValues) {
    for (const int sol : {1, 2, 3}) {
        SCOPED_TRACE(sol);
        st_->VKRsol(I, J) = sol;
        classify({sol == 3 ? pixels({{4, 9}}) : pixels({{FILL, 9}})});
        EXPECT_EQ(st_->VKRsol(I, J), sol);
        expect_slots({{5, -1}, {-7.0f, 100}, {11, 0}, {-7.0f, 100}, {0.0f, 0.0f}});
    }
}

TEST_F(IgbpPoint, LaterWindowReplacesTheCountsOnlyWithLandPixels) {
    // Europe grassland, then an Africa window of water and no data: the counts and the roughness are
    // Europe's (not the Africa window's plain sum).
    classify({pixels({{10, 9}}), pixels({{17, 4}, {FILL, 5}})});
    expect_slots({{10, 5}, {100, 0}, {4, 0}, {100, 0}, {0.7f, 0.0f}});
    EXPECT_NEAR(st_->VKR_z0(I, J), 0.016f, 1e-6f);
    // An Africa window with a land pixel replaces them all (above 300 m, so that its water majority
    // leaves the point land).
    st_->VKR_sh(I, J) = 400.0f;
    classify({pixels({{10, 9}}), pixels({{16, 1}, {17, 3}})});
    EXPECT_EQ(st_->VKRveg(I, J, 1), 17);
    EXPECT_EQ(st_->VKRveg(I, J, 2), 16);
    EXPECT_NEAR(st_->VKR_z0(I, J), 0.022f + 3 * 0.001f, 1e-6f);
}

TEST(IgbpCounting, OnlyWindowsWithLandPixelsCount) {
    IgbpCounts c;
    add_igbp_window(c, pixels({{17, 5}, {FILL, 3}}));
    EXPECT_EQ(c.N, 0);
    EXPECT_EQ(c.W, 0);
    EXPECT_EQ(c.z0, 0.0f);
    add_igbp_window(c, pixels({{17, 5}, {16, 1}, {0, 2}}));
    EXPECT_EQ(c.N, 6);
    EXPECT_EQ(c.W, 5);
    EXPECT_EQ(c.IGBP[15], 1);
    EXPECT_EQ(c.IGBP[16], 5);
}

// ---------------------------------------------------------------------------------------------------
// GLOveg on small maps

// A case directory with ./input/VEGE/, the directory table set, and the nested grid at 0.1 degree
// from lon0, lat0. Points GLOveg leaves alone keep the marker class 11 in VKRsvt.
class GloVeg : public testing::Test {
protected:
    GloVeg() : cwd_(dir_.path()) {
        st_->EUVdir = "./input/VEGE/";
        st_->AFVdir = "./input/VEGE/";
        st_->REGcod = "EUR";
        st_->VKRsol.fill(4);
        st_->VKR_sh.fill(500.0f);
        st_->VKRsvt.fill(11);
    }
    void grid(float lon0, float lat0) { test::regular_nested_grid(*st_, lon0, 0.1f, lat0, 0.1f); }
    void point(int i, int j, float lon, float lat) {
        st_->VKRlon(i, j) = lon;
        st_->VKRlat(i, j) = lat;
    }
    static std::string europe_title() {
        return log_lines({{"Global land cover (IGBP) over Europe"}, {std::string(36, '~')}});
    }

    test::ScratchDir dir_;
    test::ScopedCwd cwd_;
    std::unique_ptr<State> st_ = topo_state();
};

TEST_F(GloVeg, MasksAtEveryPointWithStrictBoundsAndNothingElseInGreenland) {
    grid(0.0f, 45.0f);
    const struct {
        int i;
        float lon, lat;
        bool eur, afr;
    } cases[] = {
        {1, -20.0f, 30.0f, false, false},
        {2, -19.99f, 30.0f, false, true},
        {3, -11.0f, 37.99f, false, true},
        {4, -10.99f, 37.99f, true, true},
        {5, 0.0f, 38.0f, true, false},
        {6, 59.99f, -34.99f, false, true},
        {7, 60.0f, 0.0f, false, false},
        {8, 73.99f, 71.99f, true, false},
        {9, 74.0f, 50.0f, false, false},
        {10, 20.0f, 72.0f, false, false},
        {11, 350.0f, 45.0f, true, false} /* folded to 10 W */,
        {12, 20.0f, 12.0f, false, true},
    };
    for (const auto& c : cases)
        point(c.i, 1, c.lon, c.lat);
    st_->REGcod = "GRD";
    st_->REGpol = "GRD";
    GLOveg(*st_);
    EXPECT_EQ(st_->out.captured(), log_lines({{}}));
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<bool>(st_->VKRdsm(c.i, 1, 1)), c.eur) << c.lon << " " << c.lat;
        EXPECT_EQ(static_cast<bool>(st_->VKRdsm(c.i, 1, 2)), c.afr) << c.lon << " " << c.lat;
    }
    EXPECT_TRUE(st_->VKRdsm(96, 165, 1)); // 9.5 E, 61.4 N: the corners get masks too
    EXPECT_EQ(st_->VKRsvt(50, 50, 1), 11);
}

TEST_F(GloVeg, DomainOutsideBothMapsPrintsTheCautionAndReadsNothing) {
    grid(100.0f, 20.0f);
    GLOveg(*st_);
    EXPECT_EQ(st_->out.captured(), log_lines({{"***************"},
                                              {"*** CAUTION ***"},
                                              {"***************"},
                                              {},
                                              {"No Global land cover available for this domain !!!"},
                                              {std::string(46, '~')},
                                              {},
                                              {}}));
    EXPECT_EQ(st_->VKRsvt(50, 50, 1), 11);
}

TEST_F(GloVeg, PointsNearAMapEdgeKeepTheirValues) {
    // A map smaller than the data set, up to 52 N: grasslands but croplands in the first two columns.
    test::write_igbp_map("EURveg_IGBP.nc", 100, 4000, 1, 1, 100, 4000,
                         [](int x, int) { return x <= 2 ? 12 : 10; });
    grid(-11.18f, 40.0f);
    point(3, 50, -10.98f, 44.9f);    // pixel 3: a window cut at the map's edge, columns 1 to 7 of -1 to 7
    point(4, 50, -10.99f, 44.9f);    // pixel 2
    point(10, 120, -10.28f, 51.97f); // row 3998, the last inside the edge
    point(11, 121, -10.18f, 51.98f); // row 3999
    GLOveg(*st_);
    EXPECT_EQ(st_->out.captured(), europe_title() + log_lines({{}}));
    EXPECT_EQ(st_->VKRveg(2, 50, 1), 9); // 11.08 W: outside both masks, the defaults of a land point
    EXPECT_EQ(st_->VKRsvt(2, 50, 1), 6);
    EXPECT_EQ(st_->VKRsvt(4, 50, 1), 11);
    EXPECT_EQ(st_->VKRsvt(11, 121, 1), 11);
    EXPECT_EQ(st_->VKRsvt(10, 125, 1), 11); // 52.4 N: beyond the map, inside the mask
    EXPECT_EQ(st_->VKRveg(3, 50, 1), 10);   // 5 columns of grasslands
    EXPECT_EQ(st_->VKRveg(3, 50, 2), 12);   // and 2 of croplands
    EXPECT_EQ(st_->VKRvfr(3, 50, 1), 71.0f);
    EXPECT_EQ(st_->VKRvfr(3, 50, 2), 29.0f);
    EXPECT_EQ(st_->VKRveg(10, 120, 1), 10);
    EXPECT_EQ(st_->VKRsvt(10, 50, 1), 4); // a whole window of grasslands
    EXPECT_EQ(st_->VKRsrf(10, 50, 1), 100.0f);
}

TEST_F(GloVeg, AfricaReplacesEuropeWhereBothCoverAPoint) {
    // Deciduous broadleaf forest in Europe and barren land in Africa, each written around
    // 10.6 W .. 0.4 W and 34.9 N .. 40 N (Africa to 38.2 N) of the data sets' full size.
    test::write_igbp_map("EURveg_IGBP.nc", 8500, 6000, 40, 2290, 1021, 521, [](int, int) { return 4; });
    test::write_igbp_map("AFRveg_IGBP.nc", 8000, 7500, 941, 6991, 1021, 331, [](int, int) { return 16; });
    grid(-10.5f, 35.0f);
    point(30, 20, -10.99f, 36.9f); // Europe's edge: left alone, although Africa covers it
    GLOveg(*st_);
    EXPECT_EQ(st_->out.captured(), log_lines({{"Global land cover (IGBP) over Africa"},
                                              {"Global land cover (IGBP) over Europe"},
                                              {std::string(36, '~')},
                                              {}}));
    EXPECT_EQ(st_->VKRveg(20, 20, 1), 16); // 8.6 W, 36.9 N: barren from Africa
    EXPECT_EQ(st_->VKRsvt(20, 20, 1), 0);
    EXPECT_EQ(st_->VKRsvt(20, 20, 2), 4);
    EXPECT_EQ(st_->VKRsrf(20, 20, 1), 79.0f); // 75 / 95
    EXPECT_EQ(st_->VKRsrf(20, 20, 2), 21.0f);
    EXPECT_EQ(st_->VKRveg(20, 40, 1), 4); // 38.9 N: Europe alone
    EXPECT_EQ(st_->VKRsvt(20, 40, 1), 8);
    EXPECT_EQ(st_->VKRsvt(30, 20, 1), 11);
    EXPECT_EQ(st_->VKRsvt(1, 20, 1), 11); // border points are not classified
    EXPECT_EQ(st_->VKRsvt(20, 1, 1), 11);
}

TEST_F(GloVeg, FullSizeMapNearItsNorthEastCorner) {
    // Grasslands in the corner's chunks (72 E to 73.99 E, 70 N to 71.99 N), nothing written elsewhere.
    test::write_igbp_map("EURveg_IGBP.nc", 8500, 6000, 8301, 5801, 200, 200, [](int, int) { return 10; });
    grid(71.0f, 69.5f);
    point(10, 20, 73.97f, 71.4f);  // column 8498, the last inside the edge
    point(11, 20, 73.98f, 71.4f);  // column 8499
    point(12, 21, 72.5f, 71.985f); // row 6000
    GLOveg(*st_);
    EXPECT_EQ(st_->VKRveg(10, 20, 1), 10);
    EXPECT_EQ(st_->VKRsvt(11, 20, 1), 11);
    EXPECT_EQ(st_->VKRsvt(12, 21, 1), 11);
    EXPECT_EQ(st_->VKRveg(15, 15, 1), 10); // 72.4 E, 70.9 N
    // Pixels of unwritten chunks are no data: the defaults of a land point.
    EXPECT_EQ(st_->VKRveg(2, 2, 1), 9);
    EXPECT_EQ(st_->VKRsvt(2, 2, 1), 6);
    EXPECT_EQ(st_->VKRveg(30, 20, 1), 10); // 73.9 E; from 74 E on outside the mask
    EXPECT_EQ(st_->VKRsvt(40, 20, 1), 6);
}

TEST_F(GloVeg, MapFailuresPrintOneLineAndStopWithStatus3) {
    grid(0.0f, 45.0f);
    auto seen = run_to_stop(*st_, [&] { GLOveg(*st_); });
    EXPECT_EQ(seen.status, STOP_NETCDF_READER);
    EXPECT_EQ(seen.err, "ncopen: ./input/VEGE/EURveg_IGBP.nc: No such file or directory\n");
    EXPECT_EQ(seen.log, europe_title());

    test::write_igbp_map("EURveg_IGBP.nc", 8501, 3, 1, 1, 0, 0, [](int, int) { return 1; });
    seen = run_to_stop(*st_, [&] { GLOveg(*st_); });
    EXPECT_EQ(seen.status, STOP_NETCDF_READER);
    EXPECT_EQ(seen.err, "ncvarinq: ./input/VEGE/EURveg_IGBP.nc: variable \"IGBP\": not dimensioned (x, y) "
                        "with at most 8500 x 6000 pixels\n");
}

} // namespace
} // namespace velkar
