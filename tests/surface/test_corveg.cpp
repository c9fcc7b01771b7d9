// CORINE land cover: the class table and its errors, the decisions of one point from the code shares of
// its cell, the merging step agclasses, the cell corners on the raster's plane, and a whole call over a
// small raster file written here.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "grids/GEOpro.hpp"
#include "support/expect_stop.hpp"
#include "support/tmpdir.hpp"
#include "surface/CORveg.hpp"
#include "tools/nc_writer.hpp"
#include "topo_test.hpp"

namespace velkar {
namespace {

using test::log_lines;
using test::run_to_stop;
using test::topo_state;

// ---- The class table ----------------------------------------------------------------------------

// Code k: all of its area to class k mod 13, roughness k / 100 m; the record of code 3 over two lines.
std::string table_text(const std::function<std::string(int)>& record = {}) {
    std::string s = "header 1\nheader 2\nheader 3\nheader 4\n";
    for (int k = 1; k <= CORINE_CLASSES; ++k) {
        if (record) {
            const std::string r = record(k);
            // An empty string from `record` keeps the default record for that code; any other
            // string replaces the whole record and must carry its own newline.
            if (!r.empty()) {
                s += r;
                continue;
            }
        }
        s += std::to_string(k);
        for (int c = 0; c < SVT_CLASSES; ++c) {
            // The one share of 100 goes to class k mod SVT_CLASSES, and every other share is 0.
            s += c == k % SVT_CLASSES ? " 100" : " 0";
            // Breaking code 3's record after its seventh share checks that a record may run over
            // two lines.
            if (k == 3 && c == 6)
                s += "\n";
        }
        // The three middle fields are fixed, and the roughness is k / 100 written by
        // std::to_string with six decimals: code 50 gives "0.500000".
        s += ", 1, 2, 3, " + std::to_string(k / 100.0) + "\n";
    }
    return s;
}

// Every write uses the same file name, so the cases in a loop overwrite one another's table.
class CorineTableFile : public ::testing::Test {
protected:
    test::ScratchDir dir;
    std::unique_ptr<State> st = topo_state();
    std::string write(const std::string& text) {
        const std::string path = dir.file("CORINEtab.txt");
        // The temporary stream is flushed and closed at the end of this statement, before the path
        // goes to the reader.
        std::ofstream(path) << text;
        return path;
    }
};

TEST_F(CorineTableFile, RecordsGiveSharesAndRoughnessByCode) {
    // `convert` and `z0` are indexed by code - 1; z0 is compared as the float of k / 100 because
    // the file holds that value to six decimals.
    const CorineTable t = read_corine_table(*st, write(table_text()));
    for (int k = 1; k <= CORINE_CLASSES; ++k) {
        for (int c = 0; c < SVT_CLASSES; ++c)
            EXPECT_EQ(t.convert[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(c)],
                      c == k % SVT_CLASSES ? 100.0f : 0.0f)
                << k << " " << c;
        EXPECT_FLOAT_EQ(t.z0[static_cast<std::size_t>(k - 1)], static_cast<float>(k / 100.0));
    }
    // A table that reads well writes nothing to the log.
    EXPECT_EQ(st->out.captured(), "");
}

TEST_F(CorineTableFile, ErrorsStopTheRun) {
    struct Case {
        const char* label;
        std::string text;
        int status;
        std::string log;     // exactly, when not empty
        std::string err_has; // in standard error
    };
    // The exact log for codes out of sequence, the file name followed by a space.
    const std::string wrong = log_lines({{"CORveg: error reading CORINEtab.txt "}});
    // Code 8 in the place of code 7, and a second code 49 in the place of code 50, must stop the
    // run with the fixed log; the short file and the letter x must only name the file somewhere.
    const std::vector<Case> cases = {
        {"a code out of place",
         table_text([](int k) { return k == 7 ? std::string("8 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n") : ""; }),
         STOP_FATAL, wrong, ""},
        {"codes in a swapped order", table_text([](int k) {
             return k == 50 ? std::string("49 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n") : "";
         }),
         STOP_FATAL, wrong, ""},
        {"a short file", "h\nh\nh\nh\n1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n", STOP_FATAL, "",
         "CORINEtab.txt"},
        {"a non-number",
         table_text([](int k) { return k == 5 ? std::string("5 0 0 x 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n") : ""; }),
         STOP_FATAL, "", "CORINEtab.txt"},
    };
    // The captured log is cleared for each case, so it can be compared exactly.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        st->out.clear_captured();
        const std::string path = write(c.text);
        const auto seen = run_to_stop(*st, [&] { read_corine_table(*st, path); });
        EXPECT_EQ(seen.status, c.status);
        if (!c.log.empty()) {
            EXPECT_EQ(seen.log, c.log);
        }
        // find of an empty string returns 0, so for the first two cases this check always holds
        // and the exact log does the checking.
        EXPECT_NE((seen.log + seen.err).find(c.err_has), std::string::npos) << seen.log << seen.err;
    }
    // A missing table stops the run too, and the output names that file.
    const auto seen = run_to_stop(*st, [&] { read_corine_table(*st, dir.file("none.txt")); });
    EXPECT_EQ(seen.status, STOP_FATAL);
    EXPECT_NE((seen.log + seen.err).find("none.txt"), std::string::npos);
}

// The numbers that enter the cells: a class share is a percentage, a roughness length lies within
// 0 .. 10 m; the file, the line and the field of a value outside them stop the run, whatever
// SOLdom would later make of it.
TEST_F(CorineTableFile, SharesAndRoughnessNoTableHoldsStopNamingTheLine) {
    // Builds a record function that replaces only the record of `code`; the 17 values are 13
    // shares, three other fields and the roughness.
    const auto record = [](int code, const std::string& values) {
        return [=](int k) { return k == code ? std::to_string(code) + " " + values + "\n" : std::string(); };
    };
    struct Case {
        const char* label;
        std::function<std::string(int)> record;
        std::string err; // after the file's name; empty: the table reads
    };
    // The last case puts the roughness at 10 and the shares at 0 and 100, so both ranges include
    // their ends. The case with -5 and 105 sums to 100, so each share is checked on its own and
    // not only their total.
    const std::vector<Case> cases = {
        {"roughness of 1e6 m", record(50, "0 0 0 0 0 0 0 0 0 0 0 0 100 0 0 0 1e6"),
         "line 55, field record of code 50, roughness length (m): 1e+06 lies outside 0 to 10"},
        {"roughness not a number", record(12, "0 0 0 0 0 0 0 0 0 0 0 0 100 0 0 0 NaN"),
         "line 17, field record of code 12, roughness length (m): NaN is not a finite real"},
        {"negative roughness", record(9, "0 0 0 0 0 0 0 0 0 0 0 0 100 0 0 0 -0.1"),
         "line 14, field record of code 9, roughness length (m): -0.1 lies outside 0 to 10"},
        {"a share of 150 %", record(7, "0 0 0 0 0 0 150 0 0 0 0 0 0 0 0 0 0.5"),
         "line 12, field record of code 7, share of class 6 (%): 150 lies outside 0 to 100"},
        {"a negative share", record(20, "-5 0 0 0 0 0 0 0 0 0 0 0 105 0 0 0 0.5"),
         "line 25, field record of code 20, share of class 0 (%): -5 lies outside 0 to 100"},
        {"roughness of 10 m, shares of 0 and 100 %", record(30, "0 0 0 0 0 0 0 0 0 0 0 0 100 0 0 0 10"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        st->out.clear_captured();
        const std::string path = write(table_text(c.record));
        // With run_catching_stop the tests see whether a stop happened at all, so the good table
        // must read through without one.
        const auto seen = test::run_catching_stop(st->out, [&] { read_corine_table(*st, path); });
        EXPECT_EQ(seen.stopped, !c.err.empty());
        if (c.err.empty())
            continue;
        EXPECT_EQ(seen.status, STOP_FATAL);
        // The message gives the path, the line, the record's code, the field and the value, in
        // this order.
        EXPECT_EQ(seen.err, "Error: file \"" + path + "\", " + c.err + "\n");
    }
}

// ---- One point ----------------------------------------------------------------------------------

// Codes 1 .. 12 give their area to class = code (code 12 half to 12, half to 11 for the merge case),
// 13 to nothing of classes 1 .. 12 (bare soil); water codes 38 .. 50 to nothing; code 49 to class 3.
CorineTable point_table() {
    // Code k from 1 to 12 puts its whole area into class k, code 13 into class 0 and code 49 into
    // class 3. Roughness is code / 10: code 8 gives 0.8, 44 gives 4.4, 49 gives 4.9 and 50 gives
    // 5.0.
    CorineTable t;
    for (int k = 1; k <= 12; ++k)
        t.convert[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(k)] = 100.0f;
    t.convert[12][0] = 100.0f;
    t.convert[48][3] = 100.0f;
    for (int k = 1; k <= CORINE_CLASSES; ++k)
        t.z0[static_cast<std::size_t>(k - 1)] = static_cast<float>(k) / 10.0f;
    return t;
}

class CorinePoint : public ::testing::Test {
protected:
    static constexpr int I = 5, J = 6;
    std::unique_ptr<State> st = topo_state();
    CorineTable table = point_table();
    // Each field the routine may write starts at a sentinel (3, -7 or 7), so expect_unchanged can
    // detect any write.
    CorinePoint() {
        // With Z0_veg set, the tests expect VKR_z0 to be written.
        st->Z0_veg = true;
        st->VKRsol(I, J) = 3;
        st->VKR_z0(I, J) = -7.0f;
        for (int k = 1; k <= nvx; ++k) {
            st->VKRsvt(I, J, k) = 7;
            st->VKRsrf(I, J, k) = -7.0f;
            st->VKRlai(I, J, k) = -7.0f;
            st->VKRglf(I, J, k) = -7.0f;
            st->VKRlmx(I, J, k) = -7.0f;
        }
    }
    // Fractions of the codes given as (code, fraction).
    bool point(std::initializer_list<std::pair<int, float>> f, int pixels = 100) {
        // Codes left out of `f` get a fraction of 0.
        std::array<float, CORINE_CLASSES> frc{};
        for (const auto& [k, v] : f)
            frc[static_cast<std::size_t>(k - 1)] = v;
        return corine_point(*st, I, J, frc, pixels, table);
    }
    void expect_unchanged() const {
        EXPECT_EQ(st->VKRsol(I, J), 3);
        EXPECT_EQ(st->VKR_z0(I, J), -7.0f);
        EXPECT_EQ(st->VKRsvt(I, J, 1), 7);
        EXPECT_EQ(st->VKRsrf(I, J, 2), -7.0f);
        EXPECT_EQ(st->out.captured(), "");
    }
    // The arrays hold two slots, so the loop works only while nvx is at most 2.
    void expect_classes(std::array<int, 2> svt, std::array<float, 2> srf) const {
        for (int k = 1; k <= nvx; ++k) {
            const auto s = static_cast<std::size_t>(k - 1);
            EXPECT_EQ(st->VKRsvt(I, J, k), svt[s]) << k;
            EXPECT_EQ(st->VKRsrf(I, J, k), srf[s]) << k;
            // Both the maximum and the current leaf area index are expected to equal the class's
            // SVT_LAI_MAX, with a green fraction of 1.
            EXPECT_FLOAT_EQ(st->VKRlmx(I, J, k), SVT_LAI_MAX[static_cast<std::size_t>(svt[s])]) << k;
            EXPECT_FLOAT_EQ(st->VKRlai(I, J, k), SVT_LAI_MAX[static_cast<std::size_t>(svt[s])]) << k;
            EXPECT_EQ(st->VKRglf(I, J, k), 1.0f) << k;
        }
        // A point that becomes land is expected to get a soil type of 4.
        EXPECT_EQ(st->VKRsol(I, J), 4);
    }
};

TEST_F(CorinePoint, HalfNoDataOrNoPixelLeavesThePointToTheEarlierRoutines) {
    // A share of 0.5 or more for code 49 makes the routine return false and write nothing,
    // including the log.
    EXPECT_FALSE(point({{49, 0.5f}, {8, 0.5f}}));
    expect_unchanged();
    EXPECT_FALSE(point({{49, 0.75f}, {8, 0.25f}}));
    expect_unchanged();
    // With zero pixels the fractions cannot be normalised, and the point must still be left alone.
    EXPECT_FALSE(point({}, 0)); // a cell without pixel: no comparison with NaN decides it
    expect_unchanged();
}

TEST_F(CorinePoint, HalfWaterIsWaterJustUnderHalfIsLand) {
    // Water codes 44 and 50 together reach 0.5, which is enough for the point to be water (soil
    // type 1).
    EXPECT_TRUE(point({{44, 0.25f}, {50, 0.25f}, {8, 0.5f}}));
    EXPECT_EQ(st->VKRsol(I, J), 1);
    // Slot 2 becomes class 0 at 100 % while slot 1 keeps its earlier class and maximum leaf area
    // index; leaf area index and green fraction are set to 0 in every slot.
    EXPECT_EQ(st->VKRsvt(I, J, 1), 7); // slot 1 kept
    EXPECT_EQ(st->VKRsvt(I, J, 2), 0);
    EXPECT_EQ(st->VKRsrf(I, J, 1), -7.0f);
    EXPECT_EQ(st->VKRsrf(I, J, 2), 100.0f);
    EXPECT_EQ(st->VKRlmx(I, J, 1), -7.0f);
    for (int k = 1; k <= nvx; ++k) {
        EXPECT_EQ(st->VKRlai(I, J, k), 0.0f);
        EXPECT_EQ(st->VKRglf(I, J, k), 0.0f);
    }
    // Roughness over the water point too: (0.25 4.4 + 0.25 5.0 + 0.5 0.8) / (1 - 0).
    EXPECT_FLOAT_EQ(st->VKR_z0(I, J), 0.25f * 4.4f + 0.5f * 0.8f + 0.25f * 5.0f);

    // A water share of 0.49 leaves the point land, and class 8 gets all of slot 1 because the
    // water share is not counted among the classes.
    EXPECT_TRUE(point({{44, 0.49f}, {8, 0.51f}}));
    expect_classes({8, 0}, {100.0f, 0.0f});
}

TEST_F(CorinePoint, OneClassTakesTheWholeCell) {
    EXPECT_TRUE(point({{9, 1.0f}}));
    expect_classes({9, 0}, {100.0f, 0.0f});
    EXPECT_EQ(st->out.captured(), "");
}

TEST_F(CorinePoint, NoVegetatedShareIsBareSoilWithTheWarning) {
    // Code 13 gives only class 0, so no vegetated class has a share; bare soil is set and the
    // warning names I, J and 0.
    EXPECT_TRUE(point({{13, 1.0f}}));
    expect_classes({0, 0}, {0.0f, 100.0f});
    EXPECT_EQ(st->out.captured(), log_lines({{"Warning : bare soil imposed for grid point ", I, J, 0}}));
}

TEST_F(CorinePoint, MergingStopsAtTwoClassesAboveATenth) {
    // Two classes above 0.1 and one at it: no merging.
    EXPECT_TRUE(point({{2, 0.5f}, {8, 0.4f}, {11, 0.1f}}));
    expect_classes({2, 8}, {56.0f, 44.0f});
    // Three among 4, 5 and 6: 6 goes into 5 first, and that is the end.
    EXPECT_TRUE(point({{4, 0.3f}, {5, 0.25f}, {6, 0.45f}}));
    expect_classes({5, 4}, {70.0f, 30.0f});
}

TEST_F(CorinePoint, NoDataAndLastCodeSharesAndRoughnessLeaveNoDataOut) {
    // 0.2 of the cell without data (code 49, class 3) and 0.8 of code 1.
    EXPECT_TRUE(point({{49, 0.2f}, {1, 0.8f}}));
    expect_classes({1, 3}, {80.0f, 20.0f});
    EXPECT_FLOAT_EQ(st->VKR_z0(I, J), (0.8f * 0.1f + 4.9f * 0.2f) / (1.0f - 0.2f));
}

// ---- agclasses ----------------------------------------------------------------------------------

TEST(Agclasses, MergesWhileMoreThanTwoSharesExceedATenth) {
    // Shares of classes 0 .. 12.
    std::array<float, 13> s = {0.0f, 0.05f, 0.2f, 0.0f, 0.15f, 0.1f, 0.2f,
                               0.0f, 0.3f,  0.0f, 0.0f, 0.0f,  0.0f};
    // `active` turns false once merging ends, and `merged` counts the merges done.
    bool active = true;
    int merged = 0;
    // The arguments are the shares, the highest class, the class that receives and the class that
    // is merged. Class 5's 0.1 is not above the tenth, so four classes are above it.
    agclasses(s, 12, 5, 6, active, merged); // 2, 4, 6, 8 above 0.1: 6 into 5
    EXPECT_TRUE(active);
    EXPECT_EQ(merged, 1);
    EXPECT_FLOAT_EQ(s[5], 0.3f);
    EXPECT_EQ(s[6], 0.0f);
    agclasses(s, 12, 5, 4, active, merged); // 2, 4, 5, 8: 4 into 5
    EXPECT_FLOAT_EQ(s[5], 0.45f);
    agclasses(s, 12, 2, 1, active, merged); // 2, 5, 8: 1 into 2
    EXPECT_FLOAT_EQ(s[2], 0.25f);
    EXPECT_EQ(s[1], 0.0f);
    // Class 3 has no share, so class 2 keeps 0.25 and three classes stay above the tenth.
    agclasses(s, 12, 2, 3, active, merged); // still three
    agclasses(s, 12, 5, 2, active, merged); // 2 into 5: two left
    EXPECT_FLOAT_EQ(s[5], 0.7f);
    // Only classes 5 and 8 are above the tenth, so the call ends merging instead of moving class
    // 11.
    agclasses(s, 12, 8, 11, active, merged); // two: merging ends
    EXPECT_FALSE(active);
    const auto kept = s;
    agclasses(s, 12, 5, 8, active, merged); // nothing more once inactive
    EXPECT_EQ(s, kept);
}

// Two shares above the tenth end merging at the first call, with no merge counted and no share
// moved.
TEST(Agclasses, TwoOrFewerSharesEndMergingWithoutAMerge) {
    std::array<float, 13> s{};
    s[4] = 0.6f, s[6] = 0.4f;
    bool active = true;
    int merged = 0;
    agclasses(s, 12, 5, 6, active, merged);
    EXPECT_FALSE(active);
    EXPECT_EQ(merged, 0);
    EXPECT_EQ(s[6], 0.4f);
}

// ---- Cell corners -------------------------------------------------------------------------------

TEST(CorineCorners, InnerCornersProjectTheMidpointBorderCornersExtrapolate) {
    auto st = topo_state();
    test::regular_nested_grid(*st, 0.0f, 0.2f, 40.0f, 0.15f);
    CellCorners k;
    corine_corners(*st, k);
    // Converts degrees to radians, as the routine's projection takes radians.
    constexpr float D = 0.017453292f;
    // An inner corner (c, d) is the projection of the midpoint between grid points (c, d) and (c +
    // 1, d + 1), centred on 9 E, 48 N with a radius of 6378388 m; exact equality needs the same
    // float steps.
    for (const auto& [c, d] : {std::pair{1, 1}, std::pair{50, 80}, std::pair{95, 164}}) {
        float x = 0, y = 0;
        const float lon = (st->VKRlon(c, d) + st->VKRlon(c + 1, d + 1)) * 0.5f * D;
        const float lat = (st->VKRlat(c, d) + st->VKRlat(c + 1, d + 1)) * 0.5f * D;
        lamphi2laea(x, y, lon, lat, 9.0f * D, 48.0f * D, 6378388.0f);
        EXPECT_EQ(k.x(c, d), x);
        EXPECT_EQ(k.y(c, d), y);
    }
    // Corners on index 0 or mx / my continue the line through the two nearest inner corners: x(10,
    // 0) = 2 x(10, 1) - x(10, 2).
    EXPECT_EQ(k.x(10, 0), 2.0f * k.x(10, 1) - k.x(10, 2));
    EXPECT_EQ(k.y(10, my), 2.0f * k.y(10, my - 1) - k.y(10, my - 2));
    // Corner (0, 0) is extrapolated along i from row 0's corners, which are themselves
    // extrapolated.
    EXPECT_EQ(k.x(0, 0), 2.0f * k.x(1, 0) - k.x(2, 0));
    EXPECT_EQ(k.y(mx, my), 2.0f * k.y(mx - 1, my) - k.y(mx - 2, my));
    // Europe lies around the plane's centre: corners of tens to thousands of kilometres.
    EXPECT_LT(std::fabs(k.x(48, 83)), 2.0e6f);
}

// ---- A whole call -------------------------------------------------------------------------------

// A raster of 2 km pixels around the grid's south-west part: code 24 where x < -700 km, 44 (water)
// elsewhere; a grid of 0.2 x 0.15 degrees from 10 W, 40 N, so the raster's east and north edges cross
// the grid.
class CorineRun : public ::testing::Test {
protected:
    test::ScratchDir dir;
    // Members are destroyed in reverse order, so the working directory comes back before the
    // scratch directory is removed.
    std::unique_ptr<test::ScopedCwd> cwd = std::make_unique<test::ScopedCwd>(dir.path());
    std::unique_ptr<State> st = topo_state();
    // The raster's x runs from -1200 km to -402 km and its y from -1000 km to -2 km, in steps of 2
    // km.
    static constexpr int NX = 400, NY = 500;
    static constexpr float X1 = -1200.0e3f, Y1 = -1000.0e3f, PX = 2000.0f;
    CorineRun() {
        test::regular_nested_grid(*st, -10.0f, 0.2f, 40.0f, 0.15f);
        st->CORdir = "./input/CORINE/";
        // Without VEGdat the call stops after the table is read.
        st->VEGdat = true;
        std::filesystem::create_directories("input/CORINE");
        // Only code 24 has a class share (all of it in class 12); every code has a roughness of
        // 0.5.
        std::ofstream("input/CORINE/CORINEtab.txt") << table_text([](int k) {
            std::string r =
                std::to_string(k) + (k == 24 ? " 0 0 0 0 0 0 0 0 0 0 0 0 100" : " 0 0 0 0 0 0 0 0 0 0 0 0 0");
            return r + " 0 0 0 0.5\n";
        });
        NcWriter w("input/CORINE/CORINE250.nc", 0);
        const int dx = w.dim("x", NX), dy = w.dim("y", NY);
        const int vx = w.var("x", NC_FLOAT, {dx}), vy = w.var("y", NC_FLOAT, {dy});
        const int vl = w.var("luse", NC_INT, {dy, dx});
        w.end_definitions();
        std::vector<float> xs, ys;
        for (int c = 0; c < NX; ++c)
            xs.push_back(X1 + static_cast<float>(c) * PX);
        for (int r = 0; r < NY; ++r)
            ys.push_back(Y1 + static_cast<float>(r) * PX);
        w.put(vx, xs.data());
        w.put(vy, ys.data());
        std::vector<int> codes;
        for (int r = 0; r < NY; ++r)
            for (int c = 0; c < NX; ++c)
                codes.push_back(xs[static_cast<std::size_t>(c)] < -700.0e3f ? 24 : 44);
        w.put(vl, {0, 0}, {NY, NX}, codes.data());
        w.close();
        // Slot 1 starts at class 7 everywhere, so points the routine does not touch can be
        // detected.
        for (int j = 1; j <= my; ++j)
            for (int i = 1; i <= mx; ++i)
                st->VKRsvt(i, j, 1) = 7;
    }
    // Projects a grid point onto the raster's plane, the same way the corners are projected.
    std::array<float, 2> plane(int i, int j) const {
        constexpr float D = 0.017453292f;
        float x = 0, y = 0;
        lamphi2laea(x, y, st->VKRlon(i, j) * D, st->VKRlat(i, j) * D, 9.0f * D, 48.0f * D, 6378388.0f);
        return {x, y};
    }
};

// Points within 30 km of a raster edge or of the -700 km border are left unchecked, since their
// cells mix pixels.
TEST_F(CorineRun, ClassesFromTheRasterAndEarlierValuesOutsideIt) {
    CORveg(*st);
    int forest = 0, water = 0, kept = 0;
    for (int j = 2; j <= my - 1; ++j)
        for (int i = 2; i <= mx - 1; ++i) {
            const auto [x, y] = plane(i, j);
            const bool in_y = y > Y1 + 30e3f && y < Y1 + NY * PX - 30e3f;
            if (in_y && x > X1 + 30e3f && x < -730e3f) {
                ++forest;
                EXPECT_EQ(st->VKRsvt(i, j, 1), 12) << i << " " << j;
                EXPECT_EQ(st->VKRsrf(i, j, 1), 100.0f);
                EXPECT_EQ(st->VKRsol(i, j), 4);
            } else if (in_y && x > -670e3f && x < X1 + NX * PX - 30e3f) {
                ++water;
                EXPECT_EQ(st->VKRsol(i, j), 1) << i << " " << j;
                EXPECT_EQ(st->VKRsvt(i, j, 1), 7); // slot 1 kept
                EXPECT_EQ(st->VKRsrf(i, j, 2), 100.0f);
            } else if (y > Y1 + NY * PX + 30e3f || x > X1 + NX * PX + 30e3f) {
                ++kept;
                EXPECT_EQ(st->VKRsol(i, j), 0) << i << " " << j;
                EXPECT_EQ(st->VKRsvt(i, j, 1), 7);
            }
        }
    EXPECT_GT(forest, 50);
    EXPECT_GT(water, 50);
    EXPECT_GT(kept, 50);
    const std::string log = st->out.captured();
    // rfind from position 0 checks that the log starts with the heading.
    EXPECT_EQ(log.rfind(log_lines({{"CORINE land cover over Europe"}, {std::string(29, '~')}, {}}), 0), 0u);
    // Cells that cross the raster's edges cause the out-of-grid line.
    EXPECT_NE(log.find(" UPScor: ERROR - VKR dom out of CORINE grid\n"), std::string::npos);
    EXPECT_NE(log.find(" Note : CORveg: "), std::string::npos);
    EXPECT_EQ(log.find("CORveg (info)"), std::string::npos);
}

// Only the heading and the stop message reach the log, so the check on VEGdat happens before any
// raster work.
TEST_F(CorineRun, WithoutTheIgbpLandCoverTheRunStopsAfterTheTable) {
    st->VEGdat = false;
    const auto seen = run_to_stop(*st, [&] { CORveg(*st); });
    EXPECT_EQ(seen.status, STOP_FATAL);
    EXPECT_EQ(seen.log, log_lines({{"CORINE land cover over Europe"},
                                   {std::string(29, '~')},
                                   {},
                                   {"CORveg: "},
                                   {"======= "},
                                   {"This routine should be used only after GLOveg"},
                                   {"Please activate GLOveg (set VEGdat to true)"},
                                   {"or see comments in CORveg ?"}}));
}

// One value of a raster axis changed in place.
void put_axis_value(const char* var, std::size_t k, float v) {
    int id = -1, vid = -1;
    // The file is opened for writing, so the change stays in the raster for the next call.
    ASSERT_EQ(nc_open("input/CORINE/CORINE250.nc", NC_WRITE, &id), NC_NOERR);
    ASSERT_EQ(nc_inq_varid(id, var, &vid), NC_NOERR);
    ASSERT_EQ(nc_put_var1_float(id, vid, &k, &v), NC_NOERR);
    ASSERT_EQ(nc_close(id), NC_NOERR);
}

TEST_F(CorineRun, AxesNotFiniteOrNotStrictlyMonotonicStop) {
    struct Case {
        const char* label;
        const char* var;
        std::size_t k; // from 0
        float v;
        std::string fault;
    };
    // Positions in the messages count from 1: index 4 is value 5. Setting index 200 to X1 leaves
    // index 199 at -1200 + 199 x 2 = -802 km.
    for (const Case& c :
         std::vector<Case>{{"x NaN", "x", 4, NAN, "variable \"x\": value 5 is NaN; an axis must be finite"},
                           {"y of no spacing", "y", 1, Y1,
                            "variable \"y\": values 1 and 2 (-1e+06 and -1e+06) are not strictly monotonic"},
                           {"x turning back", "x", 200, X1,
                            "variable \"x\": values 200 and 201 (-802000 and -1.2e+06) are not "
                            "strictly increasing"}}) {
        SCOPED_TRACE(c.label);
        put_axis_value(c.var, c.k, c.v);
        const auto seen = run_to_stop(*st, [&] { CORveg(*st); });
        EXPECT_EQ(seen.status, STOP_FATAL);
        EXPECT_EQ(seen.err, "Error: file \"./input/CORINE/CORINE250.nc\", " + c.fault + "\n");
        // Putting the regular value back leaves only the next case's change in the axis.
        const float good = (c.var[0] == 'x' ? X1 : Y1) + static_cast<float>(c.k) * PX;
        put_axis_value(c.var, c.k, good);
    }
}

// The pixel of the raster nearest to the plane point xy (a grid point, well inside its cell) given `code`.
void put_pixel_code(const std::array<float, 2>& xy, float x1, float y1, float px, int code) {
    int id = -1, vid = -1;
    ASSERT_EQ(nc_open("input/CORINE/CORINE250.nc", NC_WRITE, &id), NC_NOERR);
    ASSERT_EQ(nc_inq_varid(id, "luse", &vid), NC_NOERR);
    // The `luse` dimensions are (y, x), so the row comes from y and the column from x, each
    // rounded to the nearest pixel.
    const std::size_t at[2] = {static_cast<std::size_t>(std::lround((xy[1] - y1) / px)),
                               static_cast<std::size_t>(std::lround((xy[0] - x1) / px))};
    ASSERT_EQ(nc_put_var1_int(id, vid, at, &code), NC_NOERR);
    ASSERT_EQ(nc_close(id), NC_NOERR);
}

// Codes below 1 count as no pixel; the negative ones, which converted rasters may give to pixels
// without data, are told of once with their count.
TEST_F(CorineRun, NegativeCodesAreCountedInOneNote) {
    struct Case {
        const char* label;
        std::array<int, 3> codes;
        std::string note; // "" for none
    };
    const std::string note = " Note : CORveg: 3 pixels of \"./input/CORINE/CORINE250.nc\" within the grid's "
                             "cells carry a negative code and count as none; recode them to 49, the code of "
                             "pixels without data\n";
    // The zero case rewrites the same three pixels, because the scan below is the same, so no
    // negative code is left when it runs.
    for (const Case& c : std::vector<Case>{{"negative", {-1, -9999, -128}, note}, {"zero", {0, 0, 0}, ""}}) {
        SCOPED_TRACE(c.label);
        // Three grid points well inside the raster.
        std::size_t n = 0;
        // Grid points are scanned every 10 in i and every 20 in j, and the first three lying 30 km
        // inside every raster edge get the codes.
        for (int j = 2; j < my && n < c.codes.size(); j += 20) {
            for (int i = 2; i < mx && n < c.codes.size(); i += 10) {
                const auto [x, y] = plane(i, j);
                if (x > X1 + 30e3f && x < X1 + NX * PX - 30e3f && y > Y1 + 30e3f && y < Y1 + NY * PX - 30e3f)
                    put_pixel_code(plane(i, j), X1, Y1, PX, c.codes[n++]);
            }
        }
        ASSERT_EQ(n, c.codes.size());
        // Clearing the log leaves only this call's notes to search.
        st->out.clear_captured();
        CORveg(*st);
        const std::string log = st->out.captured();
        if (c.note.empty())
            EXPECT_EQ(log.find("negative code"), std::string::npos) << log;
        else
            EXPECT_NE(log.find(c.note), std::string::npos) << log;
    }
}

// Rows from north to south (a decreasing y) give the cells the same pixels.
TEST_F(CorineRun, RowsFromTheNorthGiveTheSameLandCover) {
    // The codes depend only on x, so every row is the same, and reversing the y axis leaves the
    // land cover at each place unchanged.
    CORveg(*st);
    for (int r = 0; r < NY; ++r)
        put_axis_value("y", static_cast<std::size_t>(r), Y1 + static_cast<float>(NY - 1 - r) * PX);
    // A fresh state, set up like the fixture's, keeps the first run's results for comparison.
    auto down = topo_state();
    test::regular_nested_grid(*down, -10.0f, 0.2f, 40.0f, 0.15f);
    down->CORdir = st->CORdir;
    down->VEGdat = true;
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            down->VKRsvt(i, j, 1) = 7;
    CORveg(*down);
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            // ASSERT ends the test at the first mismatch rather than reporting every cell.
            ASSERT_EQ(down->VKRsol(i, j), st->VKRsol(i, j)) << i << " " << j;
            ASSERT_EQ(down->VKRsvt(i, j, 1), st->VKRsvt(i, j, 1)) << i << " " << j;
            ASSERT_EQ(down->VKRsrf(i, j, 1), st->VKRsrf(i, j, 1)) << i << " " << j;
        }
    }
}

TEST_F(CorineRun, MissingRasterStopsWithStatusThree) {
    // The table is still there, so the stop comes from opening the raster.
    std::filesystem::remove("input/CORINE/CORINE250.nc");
    const auto seen = run_to_stop(*st, [&] { CORveg(*st); });
    EXPECT_EQ(seen.status, STOP_NETCDF_READER);
    EXPECT_NE(seen.err.find("ncopen: ./input/CORINE/CORINE250.nc: "), std::string::npos) << seen.err;
}

} // namespace
} // namespace velkar
