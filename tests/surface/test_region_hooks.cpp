// The region hooks: the Greenland surface file (USRgrd) written into a scratch directory, and the
// Europe hook's Iceland re-classification and all-ice points (USReur).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "landcover_test.hpp"
#include "support/tmpdir.hpp"
#include "surface/USRgrd.hpp"
#include "topo_test.hpp"

namespace velkar {
namespace {

using test::log_lines;
using test::run_to_stop;
using test::topo_state;

// Tests two region hooks on a State from topo_state. USRgrd, for the codes ETOPOg and GLOcov,
// reads a Greenland file of MSK, ICE and SRF, written by test helpers into a scratch directory,
// and overwrites soil type, height, ice, surface shares and class slots. It stops fatally on a
// missing file or field, a wrong shape or an out-of-range value. USReur, for GLOveg, reclassifies
// land in a box round Iceland by height, makes points from 5000 m all ice and turns land ice
// outside the box to land; for another code it only writes the all-ice values. Markers such as 7,
// −7 and 11 show which slots each hook leaves alone.
const std::string GREENLAND_TITLE = log_lines({{"Special topo for Greenland Simulation"}, {}});

// The scratch directory is made current for the file; dir_ comes before cwd_, so it exists first.
// VKRveg 7 and VKRvfr −7 mark IGBP slots that should stay untouched.
class GreenlandHook : public testing::Test {
protected:
    GreenlandHook() : cwd_(dir_.path()) {
        st_->VKRveg.fill(7);
        st_->VKRvfr.fill(-7.0f);
    }
    test::ScratchDir dir_;
    test::ScopedCwd cwd_;
    std::unique_ptr<State> st_ = topo_state();
};

TEST_F(GreenlandHook, FileReplacesTypeIceHeightAndClassSlots) {
    // Column i: MSK 1.0 on odd columns, 0.5 (sea) on even ones; ICE and SRF vary by point.
    test::GreenlandFields g;
    g.msk = [](int i, int) { return i % 2 == 1 ? 1.0f : 0.5f; };
    g.ice = [](int i, int j) { return i == 5 && j == 5 ? 1.0005f : 0.3f; };
    // SRF 10 i + j makes each height tell its place, so (7, 9) reads 79.
    g.srf = [](int i, int j) { return static_cast<float>(10 * i + j); };
    test::write_greenland_file(g);
    // Earlier slot-1 classes: 0, -1 and 9 at three points, 3 elsewhere.
    st_->VKRsvt.fill(3);
    st_->VKRsvt(2, 3, 1) = 0;
    st_->VKRsvt(3, 3, 1) = -1;
    st_->VKRsvt(4, 3, 1) = 9;
    st_->VKRsol.fill(4);

    USRgrd(*st_, "ETOPOg");
    EXPECT_EQ(st_->out.captured(), GREENLAND_TITLE);
    EXPECT_EQ(st_->VKRsol(1, 1), 4);
    // (2, 1) lies in an even column and becomes water (1), while (1, 1), in an odd column, stays
    // land at 4.
    EXPECT_EQ(st_->VKRsol(2, 1), 1);
    EXPECT_EQ(st_->VKR_sh(7, 9), 79.0f);
    // ICE 0.3 becomes 30 %, split into slot 1 (ice) and slot 2 (the remaining 70).
    EXPECT_FLOAT_EQ(st_->VKRice(7, 9), 30.0f);
    EXPECT_FLOAT_EQ(st_->VKRsrf(7, 9, 1), 30.0f);
    EXPECT_FLOAT_EQ(st_->VKRsrf(7, 9, 2), 70.0f);
    EXPECT_FLOAT_EQ(st_->VKRsrf(5, 5, 1), 100.05f); // ICE above 1, as packed files round it
    // 100 − 100.05 would be negative, and slot 2 is expected to stop at 0.
    EXPECT_EQ(st_->VKRsrf(5, 5, 2), 0.0f);
    // Every slot 1 becomes ice class −1. The table expects the earlier class in slot 2, except 0
    // and −1, which give 1, and 9, which gives 4.
    const struct { int i, earlier, slot2; } classes[] = {{2, 0, 1}, {3, -1, 1}, {4, 9, 4}, {5, 3, 3}};
    for (const auto& c : classes) {
        EXPECT_EQ(st_->VKRsvt(c.i, 3, 1), -1) << "earlier class " << c.earlier;
        EXPECT_EQ(st_->VKRsvt(c.i, 3, 2), c.slot2) << "earlier class " << c.earlier;
    }
    // The IGBP slot of point (1, 2) only.
    EXPECT_EQ(st_->VKRveg(1, 2, 1), -1);
    // (1, 2) takes ice class −1 with its 30 % share, while (1, 3) and the sea point (2, 2) keep
    // their markers.
    EXPECT_FLOAT_EQ(st_->VKRvfr(1, 2, 1), 30.0f);
    EXPECT_EQ(st_->VKRveg(1, 3, 1), 7);
    EXPECT_EQ(st_->VKRvfr(2, 2, 1), -7.0f);

    // A second reading (as ICEmsk's after ETOPO1's) sees ice in slot 1: slot 2 becomes class 1.
    USRgrd(*st_, "GLOcov");
    EXPECT_EQ(st_->VKRsvt(4, 3, 2), 1);
}

TEST_F(GreenlandHook, OtherCodesDoNothing) {
    st_->VKRsol.fill(4);
    // Codes match exactly, so lower-case etopog is another code.
    for (const char* code : {"GLOveg", "ETOPO1", "etopog"}) {
        USRgrd(*st_, code); // no file is needed
        EXPECT_EQ(st_->out.captured(), "") << code;
        EXPECT_EQ(st_->VKRsol(3, 3), 4) << code;
    }
}

TEST_F(GreenlandHook, FieldsOffTheNestedGridStopNamingTheFileAndShape) {
    const struct {
        int ni, nj;
        const char* shape;
    } cases[] = {{100, 165, "100 x 165 x 1"}, {96, 164, "96 x 164 x 1"}, {165, 96, "165 x 96 x 1"}};
    // Too many columns, one row short, and the axes swapped, each checked on its own.
    for (const auto& c : cases) {
        test::GreenlandFields g;
        g.ni = c.ni;
        g.nj = c.nj;
        test::write_greenland_file(g);
        const auto seen = run_to_stop(*st_, [&] { USRgrd(*st_, "ETOPOg"); });
        EXPECT_EQ(seen.status, STOP_FATAL);
        EXPECT_EQ(
            seen.log,
            GREENLAND_TITLE +
                log_lines(
                    {{"USRgrd - ERROR: the Greenland surface file input/TOPO/GRD-20km-96x165.cdf"},
                     {std::string("holds MSK on ") + c.shape + " points, not on the nested grid's 96 x 165"},
                     {"STOP in USRgrd"}}));
    }
}

TEST_F(GreenlandHook, TwoDimensionalFieldsOnTheGridAreRead) {
    std::filesystem::create_directories("input/TOPO");
    const std::vector<float> ones(static_cast<std::size_t>(mx * my), 1.0f);
    // A file whose fields have only x and y axes is read too; ICE 1 gives 100 % ice and SRF the
    // height.
    test::NcFixture("input/TOPO/GRD-20km-96x165.cdf")
        .axis("x", test::ramp(1, 1, mx))
        .axis("y", test::ramp(1, 1, my))
        .var("MSK", {"x", "y"}, ones)
        .var("ICE", {"x", "y"}, ones)
        .var("SRF", {"x", "y"}, std::vector<float>(ones.size(), 2500.0f))
        .write();
    USRgrd(*st_, "GLOcov");
    EXPECT_EQ(st_->VKR_sh(40, 40), 2500.0f);
    EXPECT_EQ(st_->VKRice(40, 40), 100.0f);
}

TEST_F(GreenlandHook, MissingFileOrFieldStops) {
    auto seen = run_to_stop(*st_, [&] { USRgrd(*st_, "ETOPOg"); });
    EXPECT_EQ(seen.status, STOP_FATAL);
    // rfind at position 0 checks that the log begins with the title and the open error.
    EXPECT_EQ(seen.log.rfind(GREENLAND_TITLE +
                                 log_lines({{"Error opening file: \"input/TOPO/GRD-20km-96x165.cdf\""}}),
                             0),
              0u)
        << seen.log;

    test::GreenlandFields g;
    // A file without SRF stops when that variable is read.
    g.leave_out = {"SRF"};
    test::write_greenland_file(g);
    seen = run_to_stop(*st_, [&] { USRgrd(*st_, "ETOPOg"); });
    EXPECT_EQ(seen.status, STOP_FATAL);
    EXPECT_NE(seen.log.find(log_lines({{"Error reading variable: ", "SRF"}})), std::string::npos) << seen.log;
}

TEST_F(GreenlandHook, ValuesNoSurfaceFileHoldsStopNamingThePointAndValue) {
    struct Case {
        const char* var;
        float bad;
        std::string fault; // empty: the value passes
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Limits are inclusive: ICE up to 1.001 and SRF from −1000 to 9000 pass, and MSK −9999 passes
    // as sea.
    for (const Case& c : std::vector<Case>{{"MSK", nan, "NaN is not a finite value"},
                                           {"MSK", -9999.0f, ""}, // sea
                                           {"ICE", 2.0f, "2 lies outside 0 to 1.001"},
                                           {"ICE", 1.2f, "1.2 lies outside 0 to 1.001"},
                                           {"ICE", -0.01f, "-0.01 lies outside 0 to 1.001"},
                                           {"ICE", INFINITY, "Infinity is not a finite value"},
                                           {"ICE", 1.001f, ""},
                                           {"SRF", -5000.0f, "-5000 lies outside -1000 to 9000"},
                                           {"SRF", 1e30f, "1e+30 lies outside -1000 to 9000"},
                                           {"SRF", nan, "NaN is not a finite value"},
                                           {"SRF", -1000.0f, ""},
                                           {"SRF", 9000.0f, ""}}) {
        SCOPED_TRACE(std::string(c.var) + " " + std::to_string(c.bad));
        test::GreenlandFields g;
        // Only the variable under test holds the bad value, at point (8, 11); every other value
        // stays valid.
        const auto at = [&c](const char* var, float good) {
            return [&c, var, good](int i, int j) {
                return var == std::string(c.var) && i == 8 && j == 11 ? c.bad : good;
            };
        };
        g.msk = at("MSK", 1.0f);
        g.ice = at("ICE", 0.5f);
        g.srf = at("SRF", 100.0f);
        test::write_greenland_file(g);
        st_->out.clear_captured();
        const auto seen = test::run_catching_stop(st_->out, [&] { USRgrd(*st_, "ETOPOg"); });
        EXPECT_EQ(seen.stopped, !c.fault.empty());
        if (c.fault.empty())
            continue;
        EXPECT_EQ(seen.status, STOP_FATAL);
        // The log holds only the title, and the reason goes to err with the file, variable and
        // point.
        EXPECT_EQ(seen.log, GREENLAND_TITLE);
        EXPECT_EQ(seen.err, "Error: file \"input/TOPO/GRD-20km-96x165.cdf\", variable \"" +
                                std::string(c.var) + "\", point (8, 11): " + c.fault + "\n");
    }
}

// ---------------------------------------------------------------------------------------------------
// Europe

class EuropeHook : public testing::Test {
protected:
    EuropeHook() {
        // Land at 1000 m in the middle of the Iceland box, markers in the class members.
        test::regular_nested_grid(*st_, -20.0f, 0.0f, 65.0f, 0.0f);
        st_->VKRsol.fill(4);
        st_->VKR_sh.fill(1000.0f);
        // Class 11 and −7 mark slots the hook should not change.
        st_->VKRveg.fill(7);
        st_->VKRvfr.fill(-7.0f);
        st_->VKRsvt.fill(11);
        st_->VKRsrf.fill(-7.0f);
        st_->VKRlai.fill(-7.0f);
        st_->VKRglf.fill(-7.0f);
        st_->VKRlmx.fill(-7.0f);
    }
    // Expected values of both slots for each field, with index 0 for slot 1.
    struct Slots {
        std::array<int, 2> veg;
        std::array<float, 2> vfr;
        std::array<int, 2> svt;
        std::array<float, 2> srf, lai, glf;
    };
    void expect_slots(int i, int j, const Slots& e) const {
        for (int k = 1; k <= nvx; ++k) {
            const auto s = static_cast<std::size_t>(k - 1);
            EXPECT_EQ(st_->VKRveg(i, j, k), e.veg[s]) << "VKRveg " << k;
            EXPECT_FLOAT_EQ(st_->VKRvfr(i, j, k), e.vfr[s]) << "VKRvfr " << k;
            EXPECT_EQ(st_->VKRsvt(i, j, k), e.svt[s]) << "VKRsvt " << k;
            EXPECT_EQ(st_->VKRsrf(i, j, k), e.srf[s]) << "VKRsrf " << k;
            EXPECT_EQ(st_->VKRlai(i, j, k), e.lai[s]) << "VKRlai " << k;
            EXPECT_EQ(st_->VKRglf(i, j, k), e.glf[s]) << "VKRglf " << k;
        }
    }
    std::unique_ptr<State> st_ = topo_state();
};

TEST_F(EuropeHook, IcelandPointsFromTheirHeight) {
    st_->VKR_sh(5, 5) = 0.0f;
    st_->VKRsol(6, 6) = 3; // land ice becomes land first
    USReur(*st_, "GLOveg");
    EXPECT_EQ(st_->out.captured(), "");
    // 1000 m: snow and ice 20 %, barren 80 %; class 0: 0.2 x 90 + 0.8 x 50 = 58, class 4: 42.
    expect_slots(10, 10, {{15, 16}, {20, 80}, {0, 4}, {58, 42}, {0.0f, 0.7f}, {1.0f, 1.0f}});
    // Class 4 in slot 2 gets leaf maximum and leaf area 0.7, while class 0 in slot 1 has none.
    EXPECT_EQ(st_->VKRlmx(10, 10, 2), 0.7f);
    EXPECT_EQ(st_->VKRsol(10, 10), 4);
    // Sea level: barren only, half bare soil and half class 4.
    expect_slots(5, 5, {{15, 16}, {0, 100}, {0, 4}, {50, 50}, {0.0f, 0.7f}, {1.0f, 1.0f}});
    EXPECT_EQ(st_->VKRsol(6, 6), 4);
    // (6, 6) is at 1000 m too, so once it is land its slot 1 share is 58.
    EXPECT_EQ(st_->VKRsrf(6, 6, 1), 58.0f);
    // Border points are left alone.
    EXPECT_EQ(st_->VKRsvt(1, 10, 1), 11);
    EXPECT_EQ(st_->VKRsvt(96, 10, 1), 11);
    // Columns 1 and 96 and row 165 lie on the border of the 96 × 165 grid.
    EXPECT_EQ(st_->VKRsvt(10, 165, 1), 11);
}

TEST_F(EuropeHook, BoxBoundsAreInside) {
    // The box runs from 30 W to 10 W and from 60 N to 70 N, bounds included. 340 and −380 are −20
    // one turn off and lie inside; 350.01 and −340 are −9.99 and 20 and lie outside.
    const struct {
        float lon, lat;
        bool inside;
    } cases[] = {{-10.0f, 70.0f, true},
                 {-30.0f, 60.0f, true},
                 {-9.99f, 65.0f, false},
                 {-30.01f, 65.0f, false},
                 {-20.0f, 70.01f, false},
                 {-20.0f, 59.99f, false},
                 // Longitudes one turn off, as a grid centred at 340 for 20 W gives them.
                 {340.0f, 65.0f, true},
                 {-380.0f, 65.0f, true},
                 {350.01f, 65.0f, false},
                 {-340.0f, 65.0f, false}};
    // Each case takes its own point (i, 2), from i = 2, so one call checks them all; inside points
    // get class 4 in slot 2.
    int i = 2;
    for (const auto& c : cases) {
        st_->VKRlon(i, 2) = c.lon;
        st_->VKRlat(i, 2) = c.lat;
        ++i;
    }
    USReur(*st_, "GLOveg");
    i = 2;
    for (const auto& c : cases) {
        EXPECT_EQ(st_->VKRsvt(i, 2, 2), c.inside ? 4 : 11) << c.lon << " " << c.lat;
        ++i;
    }
}

TEST_F(EuropeHook, FromFiveThousandMetresAllIce) {
    // 5000 m itself counts: both points become land ice with IGBP slot 2 ice at 100 %, surface
    // slot 2 at 100 % and no leaves.
    st_->VKR_sh(10, 10) = 5000.0f;
    st_->VKR_sh(11, 10) = 6000.0f;
    USReur(*st_, "GLOveg");
    for (const int i : {10, 11}) {
        EXPECT_EQ(st_->VKRsol(i, 10), 3);
        expect_slots(i, 10, {{0, -1}, {0, 100}, {0, 0}, {0, 100}, {0.0f, 0.0f}, {0.0f, 0.0f}});
    }
}

TEST_F(EuropeHook, LandIceOutsideTheBoxBecomesLandAndKeepsItsClasses) {
    // 5 E lies outside the box: soil 3 turns to 4, but every slot keeps its marker.
    st_->VKRlon(10, 10) = 5.0f;
    st_->VKRsol(10, 10) = 3;
    st_->VKRsol(11, 10) = 1; // water in the box is left alone
    USReur(*st_, "GLOveg");
    EXPECT_EQ(st_->VKRsol(10, 10), 4);
    expect_slots(10, 10, {{7, 7}, {-7, -7}, {11, 11}, {-7, -7}, {-7.0f, -7.0f}, {-7.0f, -7.0f}});
    EXPECT_EQ(st_->VKRsol(11, 10), 1);
    EXPECT_EQ(st_->VKRsvt(11, 10, 1), 11);
}

TEST_F(EuropeHook, OtherCodesGiveOnlyTheAllIceValues) {
    st_->VKRsol(10, 10) = 3;
    // With GLOcov the land-ice point keeps soil 3 and gets the all-ice slots, although it lies at
    // 1000 m inside the box.
    USReur(*st_, "GLOcov");
    EXPECT_EQ(st_->VKRsol(10, 10), 3);
    expect_slots(10, 10, {{0, -1}, {0, 100}, {0, 0}, {0, 100}, {0.0f, 0.0f}, {0.0f, 0.0f}});
    EXPECT_EQ(st_->VKRsvt(20, 20, 1), 11); // no Iceland classification
}

} // namespace
} // namespace velkar
