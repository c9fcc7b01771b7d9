/*
 * Checks the coupling grid code against the ZEB grid code and against its own control file.
 * cplgrd_lines builds a CPLgrd.ctr in memory, with labels on every line except the value lines.
 * Each test writes that file into a scratch directory that it makes the working directory, so the
 * readers find it by its bare name. Stops are caught with run_expecting_stop, which returns the
 * status and the text that reached the log and standard error. Logs are captured so that their
 * text can be compared exactly.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "blocks/state.hpp"
#include "grids/CPLhgd.hpp"
#include "grids/ZEBvgd.hpp"
#include "support/expect_stop.hpp"
#include "support/tmpdir.hpp"

namespace velkar {
namespace {

using test::run_expecting_stop;
using test::write_lines;

// CPLgrd.ctr with the vertical values of ZEBgrd.ctr lines 16-25 moved to lines 14-23.
std::vector<std::string> cplgrd_lines(const std::string& ptop = "0.01") {
    std::vector<std::string> l(23, "-- label --");
    const char* corners[] = {"9.5", "46.", "10.5", "46.", "10.5", "47.", "9.5", "47."};
    for (int k = 0; k < 8; ++k)
        l[static_cast<std::size_t>(4 + k)] = corners[k];
    // The reader must ignore any text after the value, such as ": ptop"; ReadsEveryValueOnItsLine
    // shows that the number alone is taken.
    l[13] = ptop + " : ptop";
    l[15] = "5.  : zlev1";
    l[16] = "2.";
    l[17] = "1.11";
    l[18] = "900.";
    // The heights flag is written as the logical T here, and ReadsEveryValueOnItsLine writes .F.
    // to check the other spelling.
    l[20] = "T";
    l[22] = "288.";
    return l;
}

TEST(CplGrdCtr, ReadsEveryValueOnItsLine) {
    test::ScratchDir dir;
    test::ScopedCwd cwd(dir.path());
    // A ptop of 0.5, away from the default argument 0.01, lets the test tell the value read from
    // the file apart from any other.
    auto l = cplgrd_lines("0.5");
    l[20] = ".F.";
    write_lines("CPLgrd.ctr", l);
    const CplGrdCtr g = read_cplgrd();
    EXPECT_EQ(g.corners, (std::array<float, 8>{9.5f, 46.f, 10.5f, 46.f, 10.5f, 47.f, 9.5f, 47.f}));
    EXPECT_EQ(g.ptop, 0.5f);
    EXPECT_EQ(g.zlev1, 5.0f);
    EXPECT_EQ(g.aavu, 2.0f);
    EXPECT_EQ(g.bbvu, 1.11f);
    EXPECT_EQ(g.ccvu, 900.0f);
    EXPECT_FALSE(g.heights);
    EXPECT_EQ(g.T0, 288.0f);
}

TEST(CPLhgd, StopsWithTheCouplingCheckOnThisBuildsGrid) {
    State st;
    st.out.capture();
    // This build's mx and my fail the coupling check, so CPLhgd stops with status 1; the expected
    // log also pins the blank lines around STOP.
    const test::StopSeen seen = run_expecting_stop(st.out, [&] { CPLhgd(st); });
    EXPECT_EQ(seen.status, 1);
    EXPECT_EQ(seen.log, " CPL (SVAT coupling) is valid only when mx = 3 and\n"
                        " my = 3 in VKRdim.inc.\n"
                        " Please modify these parameters and rerun VELKAR.\n"
                        "\n"
                        " STOP in CPLhgd\n"
                        "\n");
}

// These are level arrays in the shape the vertical-grid routines take. p and x carry one more
// entry than sig, and index mz is the surface: the tests find p[mz] equal to the surface pressure
// passed in and x[mz] equal to zero.
struct LevelColumn {
    std::array<float, mz + 1> p{}, x{};
    std::array<float, mz> sig{};
};

// With the vertical values of ZEBgrd.ctr, the coupling levels are the nested levels.
TEST(CPLvgd, GivesTheNestedLevelsOfTheSameParameters) {
    test::ScratchDir dir;
    test::ScopedCwd cwd(dir.path());
    write_lines("CPLgrd.ctr", cplgrd_lines());
    write_lines("ZEBgrd.ctr", test::zebgrd_lines());
    State cpl, zeb;
    cpl.out.capture();
    zeb.out.capture();
    LevelColumn c, z;
    // Both calls get identical arguments with a surface pressure of 96, so any difference can only
    // come from the control file each one reads.
    CPLvgd(cpl, false, 0, mz, -1, 96.0f, c.x, c.sig, c.p);
    ZEBvgd(zeb, false, 0, mz, -1, 96.0f, z.x, z.sig, z.p);
    EXPECT_EQ(c.sig, z.sig);
    EXPECT_EQ(c.p, z.p);
    EXPECT_EQ(c.x, z.x);
    EXPECT_EQ(c.p[mz], 96.0f);
    EXPECT_EQ(c.x[mz], 0.0f);
    // CPLvgd's log carries the message that grdsig writes, so the coupling levels are built by the
    // same sigma builder.
    EXPECT_NE(cpl.out.captured().find("ZEB vertical grid created"), std::string::npos);
}

// The levels are rebuilt from the file only when VERnew(2) asks, and the flag is cleared.
TEST(CPLvgd, RereadsTheControlFileWhenAskedOnly) {
    test::ScratchDir dir;
    test::ScopedCwd cwd(dir.path());
    write_lines("CPLgrd.ctr", cplgrd_lines("0.01"));
    State st;
    st.out.capture();
    LevelColumn c;
    // VERnew[1] is the flag called VERnew(2) in the comment above, because the index here counts
    // from 0.
    st.VERnew[1] = true;
    CPLvgd(st, false, 0, mz, -1, 100.0f, c.x, c.sig, c.p);
    EXPECT_FALSE(st.VERnew[1]);
    const float top = c.sig[0];
    // The top pressure is ptop + sigma (ps - ptop). With ptop 0.01 and ps 100 this pins the value
    // taken from the first file.
    EXPECT_FLOAT_EQ(c.p[0], 0.01f + top * (100.0f - 0.01f));

    // The file now says ptop 10, but the flag was cleared, so the next call must keep the levels
    // from the first read.
    write_lines("CPLgrd.ctr", cplgrd_lines("10."));
    CPLvgd(st, false, 1, mz, -1, 100.0f, c.x, c.sig, c.p);
    EXPECT_FLOAT_EQ(c.p[0], 0.01f + top * (100.0f - 0.01f));
    st.VERnew[1] = true;
    CPLvgd(st, false, 1, mz, -1, 100.0f, c.x, c.sig, c.p);
    // With the flag set again, the new ptop reaches the top level. The same sigma still applies,
    // because the vertical values in the file did not change.
    EXPECT_FLOAT_EQ(c.p[0], 10.0f + top * (100.0f - 10.0f));
}

TEST(CPLvgd, BadFileOrLevelCountStops) {
    test::ScratchDir dir;
    test::ScopedCwd cwd(dir.path());
    State st;
    st.out.capture();
    LevelColumn c;
    // A count of 12 is not mz, and the count check stops first: no CPLgrd.ctr exists yet, and the
    // log holds only the level message.
    const test::StopSeen levels =
        run_expecting_stop(st.out, [&] { CPLvgd(st, false, 0, 12, -1, 100.0f, c.x, c.sig, c.p); });
    EXPECT_EQ(levels.log, " Wrong #levels in CPLvgd ?\n");

    auto l = cplgrd_lines();
    l[22] = "0.";
    write_lines("CPLgrd.ctr", l);
    const test::StopSeen cold =
        run_expecting_stop(st.out, [&] { CPLvgd(st, false, 0, mz, -1, 100.0f, c.x, c.sig, c.p); });
    EXPECT_NE(cold.log.find("(CPLgrd.ctr line 23)"), std::string::npos) << cold.log;

    std::filesystem::remove("CPLgrd.ctr");
    // This form takes no log, so the missing-file stop may reach either the log or standard error;
    // both are searched for the file name.
    const test::StopSeen missing =
        run_expecting_stop([&] { CPLvgd(st, false, 0, mz, -1, 100.0f, c.x, c.sig, c.p); });
    EXPECT_NE((missing.log + missing.err).find("CPLgrd.ctr"), std::string::npos);
}

} // namespace
} // namespace velkar
