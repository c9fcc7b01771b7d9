// ZEBout over a few dates: which files are written when, their record framing, lengths and order, the
// values at chosen points, the series closed at the last date with jdh_LB = 0, the derived arrays in the
// shared state, the log, and the text form carrying the same values as the binary form.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/stop.hpp"
#include "output/ZEBout.hpp"
#include "output/save_output.hpp"
#include "output_fixture.hpp"
#include "support/expect_stop.hpp"

namespace velkar {
namespace {

namespace fs = std::filesystem;
using test::InRunDir;
using test::lengths;
using test::read_records;
using test::words;
using Lengths = std::vector<std::size_t>;

// One 2-D field of 96 × 165 four-byte floats, 63360 bytes.
constexpr std::size_t F2 = 96 * 165 * 4;  // bytes of a 2-D field
constexpr std::size_t F3 = F2 * 30;       // a 3-D atmospheric field
constexpr std::size_t STRIPS = 2192400;   // (2 x 7 x 165 + 2 x 96 x 7) x 30 x 5 values of 4 bytes
constexpr std::size_t UPPER = 3 * F2 * 4; // three (96, 165, 4) fields
constexpr float PCAP = 3.730037f;

// Byte lengths of the ZEBdyn.DAT records in order. The first 12 bytes are the 64-bit ITEstp and
// jdh_LB. 132 bytes are 33 floats: 30 sigma levels, then 0.01 and the two 25000 grid sizes. F2·31
// holds reduced theta on 31 levels.
const Lengths DYN = {12, 16, 8, 8, 132, F3, F3, F2 * 31, F2, F3, F2, F2, 20, STRIPS, F2, UPPER};
const Lengths SOL = {8,  16, F2,     2 * F2, F2, 2 * F2, 2 * F2, F2,     F2,    F2,
                     F2, F2, 2 * F2, F2,     F2, F2,     F2,     4 * F2, 4 * F2};
const Lengths SVT = {8, 16, 20, 20, F2, F2, F2, 2 * F2, 2 * F2, 2 * F2, 2 * F2, 14 * F2, 14 * F2};
// Per-date groups of the series files. Each opens with a 20-byte date record of five int32 words:
// year, month, day, hour, jdh_LB.
const Lengths GLF = {20, 2 * F2, 2 * F2};
const Lengths LBC = {20, STRIPS, F2};
const Lengths UBC = {20, UPPER};
const Lengths SIC = {20, F2};

// Concatenates n copies of the group; n ≤ 0 gives an empty list.
Lengths repeated(const Lengths& group, int n) {
    Lengths all;
    for (int k = 0; k < n; ++k)
        all.insert(all.end(), group.begin(), group.end());
    return all;
}

class ZEBoutRun : public ::testing::Test {
protected:
    void SetUp() override { test::write_lines("ZEBgrd.ctr", test::case_zebgrd_lines()); }
    // Runs ZEBout over every date of the run, as the driver does.
    void run_all(State& st) {
        // Writes before advancing, so date n sees the clock of date n. ITEmax sets the number of
        // dates.
        for (int n = 1; n <= st.ITEmax; ++n) {
            test::zebout_date(st);
            test::next_date(st);
        }
    }
    InRunDir dir_;
};

// Date words and jdh_LB of the date records of a series file, every `group` records.
std::vector<std::vector<std::int32_t>> date_records(const std::vector<std::string>& recs, std::size_t group) {
    std::vector<std::vector<std::int32_t>> d;
    for (std::size_t n = 0; n < recs.size(); n += group)
        d.push_back(words<std::int32_t>(recs[n]));
    return d;
}

// The initialization files hold one set of records whatever the date count, while each series file
// gains one group per date. After the last date no series handle stays open.
TEST_F(ZEBoutRun, ThreeDatesWriteEveryFileWithItsRecordsInOrder) {
    auto st = test::nesting_state(3);
    run_all(*st);
    EXPECT_EQ(lengths(read_records("ZEBdyn.DAT")), DYN);
    EXPECT_EQ(lengths(read_records("ZEBsol.DAT")), SOL);
    EXPECT_EQ(lengths(read_records("ZEBsvt.DAT")), SVT);
    EXPECT_EQ(lengths(read_records("ZEBglf.DAT")), repeated(GLF, 3));
    EXPECT_EQ(lengths(read_records("ZEBlbc.DAT")), repeated(LBC, 3));
    EXPECT_EQ(lengths(read_records("ZEBubc.DAT")), repeated(UBC, 3));
    EXPECT_EQ(lengths(read_records("ZEBsic.DAT")), repeated(SIC, 3));
    EXPECT_TRUE(fs::exists("ZEBdom.dat"));
    EXPECT_FALSE(st->saved.get<SaveOutput>().lbc.is_open() || st->saved.get<SaveOutput>().ubc.is_open() ||
                 st->saved.get<SaveOutput>().sic.is_open() || st->saved.get<SaveOutput>().glf.is_open());
}

TEST_F(ZEBoutRun, SeriesDateRecordsCarryTheStepThenZeroAtTheLastDate) {
    auto st = test::nesting_state(3);
    run_all(*st);
    const std::vector<std::vector<std::int32_t>> want = {
        {2000, 1, 1, 0, 6}, {2000, 1, 1, 6, 6}, {2000, 1, 1, 12, 0}};
    const auto lbc = read_records("ZEBlbc.DAT");
    ASSERT_EQ(lbc.size(), 9u);
    EXPECT_EQ(date_records(lbc, 3), want);
    EXPECT_EQ(date_records(read_records("ZEBglf.DAT"), 3), want);
    EXPECT_EQ(date_records(read_records("ZEBubc.DAT"), 2), want);
    EXPECT_EQ(date_records(read_records("ZEBsic.DAT"), 2), want);
    // The year word of the state is still the run's start year after the loop.
    EXPECT_EQ(st->iyrDAT, 2000);
}

// A run length that is not a whole number of steps never reaches the end time: its last date is the
// last date of the loop, which still carries jdh_LB = 0 and closes the series.
TEST_F(ZEBoutRun, LastDateOfTheLoopEndsTheSeriesWhenTheRunLengthIsNoWholeNumberOfSteps) {
    auto st = test::nesting_state(3);
    // A 14-hour run with 6-hour steps ends the loop at hour 12, not at DATfin.
    st->DATfin = st->DATini + 14; // 14 hours, steps of 6: dates at 0, 6 and 12 hours
    run_all(*st);
    EXPECT_FALSE(st->saved.get<SaveOutput>().lbc.is_open());
    const auto d = date_records(read_records("ZEBlbc.DAT"), 3);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0][4], 6);
    EXPECT_EQ(d[1][4], 6);
    EXPECT_EQ(d[2][4], 0);
}

TEST_F(ZEBoutRun, SingleDateRunIsFirstAndLast) {
    auto st = test::nesting_state(1);
    run_all(*st);
    // For one date, ITEstp and jdh_LB are both zero, so the 12 bytes read as three zero words.
    EXPECT_EQ(words<std::int32_t>(read_records("ZEBdyn.DAT")[0]), (std::vector<std::int32_t>{0, 0, 0}));
    const auto lbc = read_records("ZEBlbc.DAT");
    ASSERT_EQ(lbc.size(), 3u);
    EXPECT_EQ(words<std::int32_t>(lbc[0]), (std::vector<std::int32_t>{2000, 1, 1, 0, 0}));
    EXPECT_FALSE(st->saved.get<SaveOutput>().lbc.is_open());
}

// A fatal stop unwinds through the State, whose open series files are flushed and closed: every
// record group written before the stop can be read.
TEST_F(ZEBoutRun, FatalStopKeepsTheRecordsWrittenBeforeIt) {
    // The state lives inside the lambda, so the thrown Stop destroys it while unwinding. Its open
    // series files must still leave two complete groups on disk.
    test::run_expecting_stop([&] {
        auto st = test::nesting_state(3);
        test::zebout_date(*st);
        test::next_date(*st);
        test::zebout_date(*st);
        ASSERT_TRUE(st->saved.get<SaveOutput>().lbc.is_open());
        throw Stop{STOP_FATAL};
    });
    EXPECT_EQ(lengths(read_records("ZEBlbc.DAT")), repeated(LBC, 2));
    EXPECT_EQ(lengths(read_records("ZEBubc.DAT")), repeated(UBC, 2));
    EXPECT_EQ(lengths(read_records("ZEBsic.DAT")), repeated(SIC, 2));
    EXPECT_EQ(lengths(read_records("ZEBglf.DAT")), repeated(GLF, 2));
}

TEST_F(ZEBoutRun, InitialAtmosphereHoldsTheDerivedFields) {
    auto st = test::nesting_state(3);
    const State& s = *st;
    const float pt_low = s.VKR_pt(5, 7, 30);
    test::zebout_date(*st);
    const auto dyn = read_records("ZEBdyn.DAT");
    ASSERT_EQ(dyn.size(), DYN.size());
    // Record 1: the 64-bit ITEstp (8 zero bytes), then jdh_LB.
    EXPECT_EQ(dyn[0], std::string(8, '\0') + std::string("\x06\0\0\0", 4));
    EXPECT_EQ(words<std::int32_t>(dyn[1]), (std::vector<std::int32_t>{2000, 1, 1, 0}));
    EXPECT_EQ(words<std::int32_t>(dyn[2]), (std::vector<std::int32_t>{48, 83}));
    EXPECT_EQ(words<float>(dyn[3]), (std::vector<float>{48.0f, 10.0f}));
    const auto r5 = words<float>(dyn[4]);
    EXPECT_EQ(r5[0], s.ZEBsig[0]);
    EXPECT_EQ(r5[29], s.ZEBsig[29]);
    EXPECT_EQ(r5[30], 0.01f);
    EXPECT_EQ(r5[31], 25000.0f);
    EXPECT_EQ(r5[32], 25000.0f);
    EXPECT_EQ(words<float>(dyn[5]), test::values(s.VKR_uu));
    EXPECT_EQ(words<float>(dyn[6]), test::values(s.VKR_vv));
    // Reduced potential temperature, level 31 repeating level 30, also in the shared state.
    const auto pkt = words<float>(dyn[7]);
    // The index is (i−1) + 96(j−1) + 96·165(k−1): 4 + 576 + 30·15840 = 475780.
    const std::size_t at_31 = (4 + 6 * 96) + 30 * 96 * 165; // (5, 7, 31)
    EXPECT_EQ(pkt[at_31], pt_low / PCAP);
    EXPECT_EQ(pkt, test::values(s.VKRpkt));
    // pstDY = surface pressure - top pressure, twice.
    const auto pst = words<float>(dyn[8]);
    EXPECT_EQ(pst[4 + 6 * 96], s.VKR_sp(5, 7) - 0.01f);
    // The same pstDY field is written again as record 12.
    EXPECT_EQ(dyn[11], dyn[8]);
    // Humidity floored at 1e-5 in place.
    const auto qq = words<float>(dyn[9]);
    EXPECT_EQ(qq[0], 1.0e-5f);
    EXPECT_EQ(qq, test::values(s.VKR_qq));
    EXPECT_EQ(words<float>(dyn[10]), test::values(s.VKR_sh));
    EXPECT_EQ(words<std::int32_t>(dyn[12]), (std::vector<std::int32_t>{2000, 1, 1, 0, 6}));
    EXPECT_EQ(words<float>(dyn[14]), test::values(s.VKR_st));
    // The strip record is the west, east, south and north arrays, one after the other.
    std::vector<float> strips = test::values(s.saved.get<SaveOutput>().vaxgLB);
    for (const auto* a : {&s.saved.get<SaveOutput>().vaxdLB, &s.saved.get<SaveOutput>().vayiLB,
                          &s.saved.get<SaveOutput>().vaysLB})
        strips.insert(strips.end(), a->begin(), a->end());
    EXPECT_EQ(words<float>(dyn[13]), strips);
    std::vector<float> upper = test::values(s.saved.get<SaveOutput>().uairUB);
    for (const auto* a : {&s.saved.get<SaveOutput>().vairUB, &s.saved.get<SaveOutput>().pktaUB})
        upper.insert(upper.end(), a->begin(), a->end());
    EXPECT_EQ(words<float>(dyn[15]), upper);
}

TEST_F(ZEBoutRun, SharedHumidityIsFlooredAndOtherValuesKept) {
    auto st = test::nesting_state(1);
    const float kept = st->VKR_qq(3, 4, 20);
    test::zebout_date(*st);
    EXPECT_EQ(st->VKR_qq(3, 4, 1), 1.0e-5f);
    EXPECT_EQ(st->VKR_qq(3, 4, 20), kept);
    for (float q : st->VKR_qq)
        ASSERT_GE(q, 1.0e-5f);
}

// Lateral strips: west columns 1-7, east 90-96, south rows 1-7, north 159-165, variables u, v, q,
// reduced theta, and the surface slot: pstDY at level 1, surface temperature at level 30, 0 between.
TEST_F(ZEBoutRun, BoundaryStripsAndUpperBoundary) {
    auto st = test::nesting_state(1);
    test::zebout_date(*st);
    const State& s = *st;
    const auto lbc = read_records("ZEBlbc.DAT");
    ASSERT_EQ(lbc.size(), 3u);
    const auto v = words<float>(lbc[1]);
    // The x strips are (7, 165, 30, 5) = 173250 values and the y strips (96, 7, 30, 5) = 100800.
    const std::size_t x_strip = 7 * 165 * 30 * 5, y_strip = 96 * 7 * 30 * 5;
    ASSERT_EQ(v.size(), 2 * x_strip + 2 * y_strip);
    // Column-major index with the local i fastest, then j, level and variable.
    auto x_at = [&](std::size_t base, int i, int j, int k, int var) {
        return v[base + (i - 1) + 7 * ((j - 1) + 165 * ((k - 1) + 30 * (var - 1)))];
    };
    auto y_at = [&](std::size_t base, int i, int j, int k, int var) {
        return v[base + (i - 1) + 96 * ((j - 1) + 7 * ((k - 1) + 30 * (var - 1)))];
    };
    const std::size_t west = 0, east = x_strip, south = 2 * x_strip, north = 2 * x_strip + y_strip;
    EXPECT_EQ(x_at(west, 2, 50, 12, 1), s.VKR_uu(2, 50, 12));
    // East local column 3 is global column 92, since the strip covers columns 90 to 96.
    EXPECT_EQ(x_at(east, 3, 50, 12, 2), s.VKR_vv(92, 50, 12));
    EXPECT_EQ(y_at(south, 40, 7, 5, 3), s.VKR_qq(40, 7, 5));
    // North local row 1 is global row 159.
    EXPECT_EQ(y_at(north, 40, 1, 30, 4), s.VKRpkt(40, 159, 30));
    EXPECT_EQ(y_at(north, 96, 7, 1, 5), s.VKR_sp(96, 165) - 0.01f);
    EXPECT_EQ(x_at(east, 7, 165, 30, 5), s.VKR_st(96, 165));
    for (int k = 2; k <= 29; ++k)
        EXPECT_EQ(x_at(west, 4, 80, k, 5), 0.0f);
    EXPECT_EQ(words<float>(lbc[2]), test::values(s.VKR_st));

    const auto ub = words<float>(read_records("ZEBubc.DAT")[1]);
    const std::size_t plane = 96 * 165;
    // The upper record holds u planes 0–3, v planes 4–7 and reduced theta planes 8–11, at offset
    // (i−1) + 96(j−1) + plane·(k−1).
    EXPECT_EQ(ub[(10 - 1) + 96 * (20 - 1) + plane * 3], s.VKR_uu(10, 20, 4));
    EXPECT_EQ(ub[4 * plane + (10 - 1)], s.VKR_vv(10, 1, 1));
    // Reduced theta starts at plane 8; level 3 at (1, 1) is plane 10.
    EXPECT_EQ(ub[8 * plane + plane * 2], s.VKRpkt(1, 1, 3));
    EXPECT_EQ(words<float>(read_records("ZEBsic.DAT")[1]), test::values(s.VKRsic));
}

TEST_F(ZEBoutRun, SurfaceAndSoilVegetationStates) {
    auto st = test::nesting_state(1);
    test::zebout_date(*st);
    const State& s = *st;
    const auto sol = read_records("ZEBsol.DAT");
    ASSERT_EQ(sol.size(), SOL.size());
    EXPECT_EQ(sol[0], std::string(8, '\0'));
    EXPECT_EQ(words<std::int32_t>(sol[2]), std::vector<std::int32_t>(96 * 165, 1));
    // A two-field record: its first value is 1 and its last value is 0.
    auto mosaic_fraction = words<float>(sol[3]);
    EXPECT_EQ(mosaic_fraction.front(), 1.0f);
    EXPECT_EQ(mosaic_fraction.back(), 0.0f);
    EXPECT_EQ(words<float>(sol[4]), test::values(s.VKR_st));
    // The surface temperature is written twice in one record.
    auto two = test::values(s.VKR_st);
    two.insert(two.end(), two.begin(), two.end());
    EXPECT_EQ(words<float>(sol[5]), two);
    auto alb_eps = test::values(s.VKRalb);
    const auto eps = test::values(s.VKReps);
    alb_eps.insert(alb_eps.end(), eps.begin(), eps.end());
    EXPECT_EQ(words<float>(sol[6]), alb_eps);
    EXPECT_EQ(words<float>(sol[10]), test::values(s.VKRgrc));
    EXPECT_EQ(words<float>(sol[11]), test::values(s.VKRst2));
    EXPECT_EQ(words<float>(sol[12]), std::vector<float>(2 * 96 * 165, 0.15f));
    EXPECT_EQ(words<float>(sol[14]), std::vector<float>(96 * 165, 1.0e-5f));
    const auto z0 = words<float>(sol[17]);
    // The four-field roughness record: its first value is 0, and at (96, 1) the third and fourth
    // fields both repeat VKR_z0.
    EXPECT_EQ(z0[0], 0.0f);
    EXPECT_EQ(z0[2 * 96 * 165 + 95], s.VKR_z0(96, 1));
    EXPECT_EQ(z0[3 * 96 * 165 + 95], s.VKR_z0(96, 1));
    EXPECT_EQ(words<float>(sol[18])[2 * 96 * 165 + 9], s.VKR_r0(10, 1));

    const auto svt = read_records("ZEBsvt.DAT");
    ASSERT_EQ(svt.size(), SVT.size());
    EXPECT_EQ(words<std::int32_t>(svt[2]), (std::vector<std::int32_t>{24, 24, 48, 72, 72}));
    EXPECT_EQ(words<std::int32_t>(svt[3]), (std::vector<std::int32_t>{41, 123, 82, 41, 123}));
    EXPECT_EQ(words<std::int32_t>(svt[4]), test::values(s.VKRtex));
    EXPECT_EQ(words<std::int32_t>(svt[5]), test::values(s.VKRiwf));
    EXPECT_EQ(words<float>(svt[6]), test::values(s.VKRdsa));
    EXPECT_EQ(words<std::int32_t>(svt[7]), test::values(s.VKRsvt));
    EXPECT_EQ(words<float>(svt[8]), test::values(s.VKRsrf));
    EXPECT_EQ(words<float>(svt[9]), test::values(s.VKRlai));
    EXPECT_EQ(words<float>(svt[10]), test::values(s.VKRglf));
    EXPECT_EQ(words<float>(svt[11]), test::values(s.VKR_ts));
    EXPECT_EQ(words<float>(svt[12]), test::values(s.VKR_sw));
    const auto glf = read_records("ZEBglf.DAT");
    EXPECT_EQ(words<float>(glf[1]), test::values(s.VKRglf));
    EXPECT_EQ(words<float>(glf[2]), test::values(s.VKRlai));
}

// Splits the captured log at each newline and clears the capture, so the next date's lines stand
// alone.
std::vector<std::string> log_lines(State& st) {
    std::vector<std::string> lines;
    std::string all = st.out.captured();
    st.out.clear_captured();
    for (std::size_t at = 0; at < all.size();) {
        const std::size_t nl = all.find('\n', at);
        lines.push_back(all.substr(at, nl - at));
        at = nl + 1;
    }
    return lines;
}

TEST_F(ZEBoutRun, LogAnnouncesEachFileAfterItsAction) {
    auto st = test::nesting_state(2);
    test::zebout_date(*st);
    // The first date announces the include files, the domain file and the initialization files.
    // Each series file is logged as created, then appended. The final empty entry is a blank line
    // closing the block.
    EXPECT_EQ(log_lines(*st), (std::vector<std::string>{
                                  " Write  files :",
                                  " ~~~~~~~~~~~~~~",
                                  " ZEB include file      ZEBdim.inc created",
                                  " ZEB include file      ZEB_TV.inc created",
                                  " ZEB include file      ZEB_SV.inc created",
                                  " ZEB include file      ZEB_LB.inc_old created",
                                  " Surface charact. file ZEBdom.dat created",
                                  " Initialization   file ZEBdyn.DAT created",
                                  " Initialization   file ZEBsol.DAT created",
                                  " Initialization   file ZEBsvt.DAT created",
                                  " SVAT evolutive   file ZEBglf.DAT created",
                                  " SVAT evolutive   file ZEBglf.DAT appended",
                                  " Boundary forcing file ZEBlbc.DAT created",
                                  " Boundary forcing file ZEBlbc.DAT appended",
                                  " Boundary forcing file ZEBubc.DAT created",
                                  " Boundary forcing file ZEBubc.DAT appended",
                                  " Boundary forcing file ZEBsic.DAT created",
                                  " Boundary forcing file ZEBsic.DAT appended",
                                  "",
                              }));
    test::next_date(*st);
    test::zebout_date(*st);
    // From the second date on, only the four series appends are logged.
    EXPECT_EQ(log_lines(*st), (std::vector<std::string>{
                                  " Write  files :",
                                  " ~~~~~~~~~~~~~~",
                                  " SVAT evolutive   file ZEBglf.DAT appended",
                                  " Boundary forcing file ZEBlbc.DAT appended",
                                  " Boundary forcing file ZEBubc.DAT appended",
                                  " Boundary forcing file ZEBsic.DAT appended",
                                  "",
                              }));
}

// Which files a date writes, by the set asked for (a nesting run's whole set, or the rain disaggregation's
// domain file alone), model code and switches; the whole set always has the include files at its first
// date.
TEST_F(ZEBoutRun, FilesChosenBySetModelCodeAndSwitches) {
    // The include files written at the first date of the whole set, added to each WHOLE case's
    // expected list.
    const std::vector<std::string> include_files = {"ZEB_LB.inc_old", "ZEB_SV.inc", "ZEB_SV.inc_nv",
                                                    "ZEB_TV.inc_old", "ZEBdim.inc", "ZEBdim.inc_old"};
    constexpr NestedFiles WHOLE = NestedFiles::nesting, DOMAIN = NestedFiles::domain_only;
    struct Case {
        const char* name;
        NestedFiles set;
        const char* code;
        bool sounding, bndfil, svtini;
        std::vector<std::string> files;
    };
    // The domain-only set writes ZEBdom.dat alone, whatever the model code and switches.
    const std::vector<Case> cases = {
        {"rain disaggregation", DOMAIN, "ZEB", false, true, true, {"ZEBdom.dat"}},
        {"no boundary files", WHOLE, "ZEB", false, false, true, {"ZEBdom.dat"}},
        {"no SVAT state",
         WHOLE,
         "ZEB",
         false,
         true,
         false,
         {"ZEBdom.dat", "ZEBdyn.DAT", "ZEBlbc.DAT", "ZEBsic.DAT", "ZEBsol.DAT", "ZEBubc.DAT"}},
        {"sounding",
         WHOLE,
         "ZEB",
         true,
         true,
         true,
         {"ZEBdom.dat", "ZEBglf.DAT", "ZEBsnd.dat", "ZEBsvt.DAT"}},
        {"sounding in rain disaggregation", DOMAIN, "ZEB", true, true, true, {"ZEBdom.dat"}},
        {"2-D version in rain disaggregation", DOMAIN, "Z2D", false, true, true, {"ZEBdom.dat"}},
        {"2-D version",
         WHOLE,
         "Z2D",
         false,
         true,
         true,
         {"ZEBdom.dat", "ZEBglf.DAT", "ZEBsst.dat", "ZEBsvt.DAT"}},
        {"2-D version without boundary files", WHOLE, "Z2D", false, false, true, {"ZEBdom.dat"}},
        {"2-D version with a sounding", WHOLE, "Z2D", true, true, false, {"ZEBdom.dat", "ZEBsnd.dat"}},
    };
    for (const Case& c : cases) {
        InRunDir sub;
        test::write_lines("ZEBgrd.ctr", test::case_zebgrd_lines());
        auto st = test::nesting_state(1);
        st->VKRmod = c.code;
        st->SNDing = c.sounding;
        st->BNDfil = c.bndfil;
        st->SVTini = c.svtini;
        test::zebout_date(*st, c.set);
        std::vector<std::string> files;
        // Lists everything written apart from the input grid file. Both lists are sorted because
        // directory_iterator order is unspecified.
        for (const auto& e : fs::directory_iterator("."))
            if (e.path().filename() != "ZEBgrd.ctr")
                files.push_back(e.path().filename().string());
        std::sort(files.begin(), files.end());
        std::vector<std::string> expected = c.files;
        if (c.set == WHOLE)
            expected.insert(expected.end(), include_files.begin(), include_files.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(files, expected) << c.name;
        // Humidity is floored in the shared state in every case, even when only the domain file is
        // written.
        EXPECT_EQ(st->VKR_qq(1, 1, 1), 1.0e-5f) << c.name;
    }
}

TEST_F(ZEBoutRun, SoundingRunWritesTheSoundingDateAndTheOrigin) {
    auto st = test::nesting_state(1);
    st->SNDing = true;
    st->SNDdat = {1999, 7, 15, 12};
    test::zebout_date(*st);
    // The sounding date replaces the run date in the second SVT record and the first glf date
    // record, while iyrDAT keeps 2000.
    EXPECT_EQ(words<std::int32_t>(read_records("ZEBsvt.DAT")[1]),
              (std::vector<std::int32_t>{1999, 7, 15, 12}));
    EXPECT_EQ(words<std::int32_t>(read_records("ZEBglf.DAT")[0]),
              (std::vector<std::int32_t>{1999, 7, 15, 12, 0}));
    EXPECT_EQ(st->iyrDAT, 2000);
}

TEST_F(ZEBoutRun, OutputPrefixOfTheDirectoryAndOfABlankOne) {
    EXPECT_EQ(test::nesting_state(1)->VKRdir.trimmed(), "");
    struct Case {
        std::string dir, prefix;
    };
    for (const Case& c :
         std::vector<Case>{{"", ""}, {"out/", "out/"}, {"run_a_", "run_a_"}, {" sp/", " sp/"}}) {
        auto st = test::nesting_state(1);
        st->VKRdir = c.dir;
        EXPECT_EQ(output_prefix(*st), c.prefix);
    }
    fs::create_directory("out");
    auto st = test::nesting_state(1);
    st->VKRdir = "out/";
    test::zebout_date(*st, NestedFiles::domain_only);
    EXPECT_TRUE(fs::exists("out/ZEBdom.dat"));
    // A blank directory writes into the current directory, with no file named after the blank.
    auto blank = test::nesting_state(1);
    test::zebout_date(*blank, NestedFiles::domain_only);
    EXPECT_TRUE(fs::exists("ZEBdom.dat"));
    EXPECT_FALSE(fs::exists(" ZEBdom.dat"));
}

TEST_F(ZEBoutRun, GridValuesAreReadAgainAndStored) {
    auto st = test::nesting_state(1);
    st->zebmap = 7;
    st->zeb_ge2 = 1.0f;
    test::zebout_date(*st, NestedFiles::domain_only);
    // Both values are overwritten by the ones read from ZEBgrd.ctr.
    EXPECT_EQ(st->zebmap, 2);
    EXPECT_EQ(st->zeb_ge2, 90.0f);
}

TEST_F(ZEBoutRun, VerticalParametersReadAsZeroTakeTheirDefaults) {
    auto grd = test::case_zebgrd_lines();
    for (int line : {18, 19, 20, 21})
        grd[line - 1] = "  0.";
    test::write_lines("ZEBgrd.ctr", grd);
    auto st = test::nesting_state(1);
    test::zebout_date(*st, NestedFiles::domain_only);
    EXPECT_EQ(test::read_lines("ZEBdom.dat")[14].substr(0, 52),
              " 0.500000E+01 0.200000E+01 0.111000E+01 0.900000E+03");
}

// The text form: one list-directed line per record, with the same items as the binary record.
std::vector<double> binary_values(const std::string& rec, bool ints) {
    std::vector<double> v;
    if (ints) {
        for (auto x : words<std::int32_t>(rec))
            v.push_back(x);
    } else {
        for (auto x : words<float>(rec))
            v.push_back(x);
    }
    return v;
}

TEST_F(ZEBoutRun, TextFormCarriesTheValuesOfTheBinaryForm) {
    std::map<std::string, std::vector<std::string>> binary;
    const std::vector<std::string> names = {"ZEBdyn.DAT", "ZEBsol.DAT", "ZEBsvt.DAT", "ZEBglf.DAT",
                                            "ZEBlbc.DAT", "ZEBubc.DAT", "ZEBsic.DAT"};
    {
        InRunDir sub;
        test::write_lines("ZEBgrd.ctr", test::case_zebgrd_lines());
        // The binary form comes from a separate two-date run in its own directory, so both runs
        // start from the same files.
        auto st = test::nesting_state(2);
        run_all(*st);
        for (const auto& n : names)
            binary[n] = read_records(n);
    }
    auto st = test::nesting_state(2);
    st->DATasc = true;
    run_all(*st);
    // Records of integers only; the rest hold reals (the 64-bit ITEstp and the date words are checked
    // apart).
    const std::map<std::string, std::vector<std::size_t>> int_records = {
        {"ZEBdyn.DAT", {1, 2, 12}}, {"ZEBsol.DAT", {1, 2}}, {"ZEBsvt.DAT", {1, 2, 3, 4, 5, 7}},
        {"ZEBglf.DAT", {0, 3}},     {"ZEBlbc.DAT", {0, 3}}, {"ZEBubc.DAT", {0, 2}},
        {"ZEBsic.DAT", {0, 2}}};
    for (const auto& n : names) {
        const auto lines = test::read_lines(n);
        const auto& recs = binary[n];
        ASSERT_EQ(lines.size(), recs.size()) << n;
        for (std::size_t r = 0; r < recs.size(); ++r) {
            const auto text = test::line_values(lines[r]);
            // The first ZEBdyn.DAT line holds the 64-bit ITEstp and jdh_LB in fixed widths, so it
            // is checked as text.
            if (n == "ZEBdyn.DAT" && r == 0) {
                EXPECT_EQ(lines[r], "                    0           6");
                continue;
            }
            if ((n == "ZEBsol.DAT" || n == "ZEBsvt.DAT") && r == 0) {
                EXPECT_EQ(lines[r], "                    0");
                continue;
            }
            const auto& ir = int_records.at(n);
            const bool ints = std::find(ir.begin(), ir.end(), r) != ir.end();
            const auto bin = binary_values(recs[r], ints);
            ASSERT_EQ(text.size(), bin.size()) << n << " record " << r + 1;
            for (std::size_t k = 0; k < bin.size(); ++k)
                if (static_cast<float>(text[k]) != static_cast<float>(bin[k])) {
                    ADD_FAILURE() << n << " record " << r + 1 << " item " << k + 1 << ": " << text[k]
                                  << " != " << bin[k];
                    break;
                }
        }
    }
    // The second date record of the two-date run: hour 6 with jdh_LB 0, as it is the last date.
    EXPECT_EQ(test::read_lines("ZEBlbc.DAT")[3],
              "        2000           1           1           6           0");
}

} // namespace
} // namespace velkar
