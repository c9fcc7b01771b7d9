/*
 * Tests GRAhgd, which reads GRAgrd.ctr and the first path listed in LSCfil.dat, builds a regular
 * longitude/latitude grid around the given centre and checks that it fits inside the forcing grid;
 * one further test covers VERgrd. run_gra writes the control file and a forcing file into a
 * scratch working directory, sets the State fields GRAhgd reads, and runs it while catching a
 * stop. Each test then checks the grid coordinates kept in State, or the exact log and error text
 * of the stop. The helpers below the first tests pick values and ordered markers out of those
 * logs.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "blocks/state.hpp"
#include "forcing/GRAhgd.hpp"
#include "forcing/VERgrd.hpp"
#include "grids/CPLhgd.hpp"
#include "support/expect_stop.hpp"
#include "support/nc_fixture.hpp"
#include "support/tmpdir.hpp"

namespace velkar {
namespace {

using test::field;
using test::NcFixture;
using test::ramp;
using test::run_catching_stop;
using test::run_expecting_stop;
using test::write_lines;

// Every value is kept as text so that tests can write non-numeric entries such as "nan". The field
// order matters, because aggregate initialisation in NonFiniteRealsStopAtTheirLine fills lon0,
// imez, lat0, jmez and res in that order.
struct GraCtr {
    std::string lon0 = "5.0", imez = "48", lat0 = "47.0", jmez = "83", res = "0.1";
};

void write_gragrd(const GraCtr& g) {
    write_lines("GRAgrd.ctr", {"GRA grid", "----", "", "centre", g.lon0, g.imez, g.lat0, g.jmez, "resolution",
                               g.res, "----"});
}

// A regular forcing grid: lon = -10 + 0.5 (i - 1), 60 points; lat = 30 + 0.5 (j - 1), 70 points.
void write_regular(const std::string& path) {
    // The longitude axis covers -10 to 19.5 and the latitude axis 30 to 64.5. The height 10 i + j
    // makes every point distinct, so (3, 9) reads 39.
    NcFixture(path)
        .axis("lon", ramp(-10.0f, 0.5f, 60), "degrees_east")
        .axis("lat", ramp(30.0f, 0.5f, 70), "degrees_north")
        .record_axis("time", {0.0f}, "hours")
        .var("SH", {"lon", "lat", "time"},
             field({60, 70, 1, 1}, [](int i, int j, int, int) { return 10.0f * i + j; }))
        .units("m")
        .write();
}

// A bent grid of the nested model's own output: each row shifted east by 0.1 degree, each column north by
// 0.05 degree, so the range that every row and column covers is narrower than the corners say.
void write_bent(const std::string& path, float lat_offset = 0.0f) {
    // Longitude rises along j and latitude along i. The first column (i = 1) therefore reaches -10
    // + 0.1·69 = -3.1 at j = 70, while the last column starts at 19.5 at j = 1.
    constexpr int ni = 60, nj = 70;
    NcFixture(path)
        .axis("x", ramp(0.0f, 50.0f, ni), "km")
        .axis("y", ramp(0.0f, 50.0f, nj), "km")
        .record_axis("time", {0.0f}, "hours")
        .var("lon", {"x", "y"},
             field({ni, nj, 1, 1},
                   [](int i, int j, int, int) { return -10.0f + 0.5f * (i - 1) + 0.1f * (j - 1); }))
        .var(
            "lat", {"x", "y"},
            field({ni, nj, 1, 1}, [&](int i, int j, int,
                                      int) { return lat_offset + 30.0f + 0.5f * (j - 1) + 0.05f * (i - 1); }))
        .var("sh", {"x", "y"}, field({ni, nj, 1, 1}, [](int, int, int, int) { return 0.0f; }))
        .write();
}

// Holds the State left by the run, even after a stop, together with the stop record.
struct GraRun {
    std::unique_ptr<State> st = std::make_unique<State>();
    test::StopSeen seen;
};

// Files are written relative to the scratch directory, which is the working directory for the
// whole call. A non-empty forcing callback replaces the default regular file.
GraRun run_gra(const GraCtr& g, const char* code = "ER5", const std::function<void()>& forcing = {}) {
    test::ScratchDir dir;
    test::ScopedCwd cwd(dir.path());
    write_gragrd(g);
    if (forcing)
        forcing();
    else
        write_regular("forcing.nc");
    write_lines("LSCfil.dat", {"forcing.nc"});
    GraRun r;
    r.st->VKRmod = "GRA";
    r.st->LSCcod = code;
    // Only the codes ZEB and LMD are marked as having non-regular forcing grids. Every other code
    // is taken as regular.
    r.st->LSCreg = std::string(code) != "ZEB" && std::string(code) != "LMD";
    r.st->out.capture();
    r.seen = run_catching_stop(r.st->out, [&] { GRAhgd(*r.st); });
    return r;
}

TEST(GRAhgd, BuildsTheRegularGridAndPrintsItsSummary) {
    const GraRun r = run_gra({});
    ASSERT_FALSE(r.seen.stopped) << r.seen.log;
    const State& st = *r.st;
    // The grid step in km is res times 111.11111 km per degree, so 0.1 degree gives 11.111 km.
    EXPECT_FLOAT_EQ(st.VKR_dx, 0.1f * 111.11111f);
    // x(i) = lon0 + (i − imez)·res, so x(1) = 5 − 4.7 = 0.3 and x(96) = 9.8, the bounds the
    // summary prints. y runs likewise from 38.8 to 55.2.
    for (int i : {1, 48, 96})
        EXPECT_FLOAT_EQ(st.VKR_xx(i), 5.0f + static_cast<float>(i - 48) * 0.1f) << i;
    for (int j : {1, 83, 165})
        EXPECT_FLOAT_EQ(st.VKR_yy(j), 47.0f + static_cast<float>(j - 83) * 0.1f) << j;
    // The 2-D coordinates of a regular grid depend only on i for longitude and only on j for
    // latitude.
    EXPECT_EQ(st.VKRlon(7, 120), st.VKR_xx(7));
    EXPECT_EQ(st.VKRlat(7, 120), st.VKR_yy(120));
    EXPECT_EQ(st.LSCfil.trimmed(), "forcing.nc");
    // The regular forcing's axes are spread over the 2-D coordinates; its surface height is kept.
    EXPECT_FLOAT_EQ(st.LSC__x(3, 9), -9.0f);
    // Worked through the ramps: j = 9 gives 30 + 8·0.5 = 34, and i = 3 gives -10 + 2·0.5 = -9. The
    // height is 10·3 + 9 = 39.
    EXPECT_FLOAT_EQ(st.LSC__y(3, 9), 34.0f);
    EXPECT_FLOAT_EQ(st.LSC_sh(3, 9), 39.0f);
    const std::string expected = " Map projection: regular grid included in LSC grid\n"
                                 " ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\n"
                                 " Open file  : forcing.nc";
    // The projection header must be the very first text of the log.
    EXPECT_EQ(r.seen.log.find(expected), 0u) << r.seen.log;
    const std::string summary = " Horizontal regular grid created\n"
                                " ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\n"
                                " Grid points             :   96 *  165\n"
                                " Horizontal resolution   :    0.10 degree\n"
                                " GRADS longitude between :    0.30 and    9.80\n"
                                " GRADS latitude  between :   38.80 and   55.20\n"
                                "\n\n\n";
    EXPECT_NE(r.seen.log.find(summary), std::string::npos) << r.seen.log;
    // The summary must close the log, with nothing printed after it.
    EXPECT_EQ(r.seen.log.substr(r.seen.log.size() - summary.size()), summary);
}

// Only centre indices beyond the grid are corrected; 0 stays, so the grid starts one step east of lon0.
TEST(GRAhgd, CorrectsOnlyCentreIndicesBeyondTheGrid) {
    // Centre indices past the grid size are replaced. 200 and 300 become 48 and 82, which are 96/2
    // and 165/2 rounded down, as the expected x(1) and y(1) show. The case 96, 165 lies exactly on
    // the edge and is kept.
    struct Case {
        std::string imez, jmez;
        float x1, y1;
    };
    // Spacing 0.05 degree: x(1) = 5 + (1 - imez) 0.05, y(1) = 47 + (1 - jmez) 0.05.
    for (const Case& c : {Case{"200", "300", 5.0f - 47 * 0.05f, 47.0f - 81 * 0.05f},
                          Case{"0", "83", 5.05f, 47.0f - 82 * 0.05f},
                          Case{"96", "165", 5.0f - 95 * 0.05f, 47.0f - 164 * 0.05f}}) {
        GraCtr g;
        g.imez = c.imez;
        g.jmez = c.jmez;
        g.res = "0.05";
        const GraRun r = run_gra(g);
        ASSERT_FALSE(r.seen.stopped) << c.imez << r.seen.log;
        EXPECT_NEAR(r.st->VKR_xx(1), c.x1, 1e-5f) << c.imez;
        EXPECT_NEAR(r.st->VKR_yy(1), c.y1, 1e-5f) << c.jmez;
    }
}

TEST(GRAhgd, StopsWhenTheCentreLiesOutsideTheForcingGrid) {
    // -12 lies west of the forcing's -10, and 65 lies north of its 64.5.
    for (const auto& [lon0, lat0] : {std::pair{"-12.0", "47.0"}, std::pair{"5.0", "65.0"}}) {
        GraCtr g;
        g.lon0 = lon0;
        g.lat0 = lat0;
        const GraRun r = run_gra(g);
        ASSERT_TRUE(r.seen.stopped);
        EXPECT_EQ(r.seen.status, 1);
        EXPECT_NE(r.seen.log.find("\n\n The center of the VKR grid is not included\n"
                                  " in the LSC grid. Please check and modify\n"
                                  " the GRAgrd.ctr file.\n\n"
                                  " --> STOP in GRAhgd\n\n"),
                  std::string::npos)
            << r.seen.log;
        // A stop here comes before any summary is printed.
        EXPECT_EQ(r.seen.log.find("Horizontal regular grid created"), std::string::npos);
    }
}

// The first of the markers that is not found in text, each searched after the previous one.
std::string first_missing_in_order(const std::string& text, const std::vector<std::string>& markers) {
    // Each search starts past the previous match, so the markers must appear in the given order.
    // An empty result means all of them were found.
    std::size_t at = 0;
    for (const std::string& m : markers) {
        const std::size_t p = text.find(m, at);
        if (p == std::string::npos)
            return m;
        at = p + m.size();
    }
    return {};
}

// The values that follow a label of the list-directed report.
float value_after(const std::string& log, const std::string& label) {
    const std::size_t at = log.find(label);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no " << label << " in\n" << log;
        // The sentinel lets the calling test go on after ADD_FAILURE has already recorded the
        // missing label.
        return -999.0f;
    }
    // std::stof skips leading blanks and parses only the number that follows the label.
    return std::stof(log.substr(at + label.size()));
}

TEST(GRAhgd, GridBeyondTheForcingGridStopsWithSuggestedSizes) {
    GraCtr g;
    g.res = "0.5"; // 96 x 165 points of 0.5 degree cannot fit into 60 x 70
    const GraRun r = run_gra(g);
    ASSERT_TRUE(r.seen.stopped);
    const std::string& log = r.seen.log;
    EXPECT_EQ(first_missing_in_order(
                  log, {" VKR grid is not fully included in LSC grid\n",
                        " Characteristics of the LSC grid :\n", " Characteristics of the VKR grid :\n",
                        " Please try the following parameters : \n", " --> STOP in GRAhgd\n"}),
              "");
    // These are the extents of the LSC grid: the first longitude and the last latitude of the
    // forcing axes.
    EXPECT_FLOAT_EQ(value_after(log, "- MinLon = "), -10.0f);
    EXPECT_FLOAT_EQ(value_after(log, "- MaxLat = "), 64.5f);
    // Searching after "VKR grid :" picks the second MinLon, the one for the nested grid: 5 −
    // 47·0.5 = -18.5.
    EXPECT_FLOAT_EQ(value_after(log.substr(log.find("VKR grid :")), "- MinLon = "), 5.0f - 47 * 0.5f);
    // imez' = trunc(15 / 0.5), jmez' = trunc(17 / 0.5), mx' = trunc(14.5 / 0.5) + imez', my' likewise.
    EXPECT_EQ(value_after(log, "mx   (in VKRdim.inc) = "), 59.0f);
    // my' = trunc((64.5 − 47) / 0.5) + 34 = 35 + 34 = 69.
    EXPECT_EQ(value_after(log, "my   (in VKRdim.inc) = "), 69.0f);
    EXPECT_EQ(value_after(log, "imez (in GRAgrd.ctr) = "), 30.0f);
    EXPECT_EQ(value_after(log, "jmez (in GRAgrd.ctr) = "), 34.0f);
}

// On a bent grid the inner range is the largest longitude of the first column, the smallest of the
// last column, and likewise for the latitudes of the first and last rows.
TEST(GRAhgd, InnerRangeOfABentForcingGrid) {
    GraCtr g;
    g.res = "0.5";
    // The code ZEB marks the forcing grid as non-regular, so the 2-D lon and lat variables are
    // read instead of axes.
    const GraRun r = run_gra(g, "ZEB", [] { write_bent("forcing.nc"); });
    ASSERT_TRUE(r.seen.stopped);
    const std::string& log = r.seen.log;
    EXPECT_NEAR(value_after(log, "- MinLon = "), -10.0f + 0.1f * 69, 1e-4f) << log;
    // The last column's smallest longitude is at j = 1: -10 + 0.5·59 = 19.5.
    EXPECT_NEAR(value_after(log, "- MaxLon = "), 19.5f, 1e-4f);
    // The first row's largest latitude is at i = 60: 30 + 0.05·59 = 32.95.
    EXPECT_NEAR(value_after(log, "- MinLat = "), 30.0f + 0.05f * 59, 1e-4f);
    // The last row's smallest latitude is at i = 1: 30 + 0.5·69 = 64.5.
    EXPECT_NEAR(value_after(log, "- MaxLat = "), 64.5f, 1e-4f);
}

TEST(GRAhgd, ForcingCoordinatesAreRangeChecked) {
    // An offset of 50 puts every latitude at 80 or above, rising past 90. The run stops with a
    // message naming lat.
    const GraRun r = run_gra({}, "ZEB", [] { write_bent("forcing.nc", 50.0f); });
    ASSERT_TRUE(r.seen.stopped);
    EXPECT_NE(r.seen.log.find("  lat     in large-scale fields"), std::string::npos) << r.seen.log;
}

TEST(GRAhgd, EmptyForcingListStops) {
    test::ScratchDir dir;
    test::ScopedCwd cwd(dir.path());
    write_gragrd({});
    // An empty list makes GRAhgd stop, and the log must be exactly the two lines below.
    write_lines("LSCfil.dat", {});
    State st;
    st.out.capture();
    const test::StopSeen seen = run_expecting_stop(st.out, [&] { GRAhgd(st); });
    EXPECT_EQ(seen.log, " No file found in LSCfil.dat.\n STOP in GRAhgd\n");
}

// The first path of the list is read as LSCinp reads every path: blanks after it pass, a line whose last
// non-blank character lies past column 100 stops (cut there, this one named "forcing.nc").
TEST(GRAhgd, ForcingPathLineOfAHundredCharactersAtMost) {
    test::ScratchDir dir;
    test::ScopedCwd cwd(dir.path());
    write_gragrd({});
    write_regular("forcing.nc");
    for (const bool cut : {false, true}) {
        // The line is 160 characters long without the x and 161 with it. Trailing blanks pass, but
        // a non-blank character at column 161 stops the run.
        write_lines("LSCfil.dat", {"forcing.nc" + std::string(150, ' ') + (cut ? "x" : "")});
        State st;
        st.VKRmod = "GRA";
        st.LSCcod = "ER5";
        st.LSCreg = true;
        st.out.capture();
        const test::StopSeen seen = run_catching_stop(st.out, [&] { GRAhgd(st); });
        EXPECT_EQ(seen.stopped, cut) << seen.log;
        if (!cut) {
            EXPECT_EQ(st.LSCfil.trimmed(), "forcing.nc");
            continue;
        }
        EXPECT_EQ(seen.status, 1);
        EXPECT_EQ(seen.err, "Error: file \"LSCfil.dat\", line 1, field forcing file path (A100): the line is "
                            "161 characters long, beyond the limit of 100 characters\n");
        // The length check stops the run before the forcing file is opened.
        EXPECT_EQ(seen.log.find("Open file"), std::string::npos) << seen.log;
    }
}

TEST(GRAhgd, ResolutionMustBePositive) {
    for (const char* res : {"0.", "-0.25"}) {
        GraCtr g;
        g.res = res;
        const GraRun r = run_gra(g);
        ASSERT_TRUE(r.seen.stopped) << res;
        EXPECT_NE(r.seen.log.find("GRAgrd.ctr (line 10) must be positive"), std::string::npos) << r.seen.log;
    }
}

// A real that is no number stops the reader at its line, as in the other control files.
TEST(GRAhgd, NonFiniteRealsStopAtTheirLine) {
    struct Case {
        GraCtr g;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"nan"}, "line 5, field longitude of the grid centre: NaN is not a finite real\n"},
        {{"5.0", "48", "-Inf"},
         "line 7, field latitude of the grid centre: -Infinity is not a finite real\n"},
        {{"5.0", "48", "47.0", "83", "Infinity"},
         "line 10, field resolution (degrees): Infinity is not a finite real\n"},
    };
    for (const Case& c : cases) {
        const GraRun r = run_gra(c.g);
        ASSERT_TRUE(r.seen.stopped) << c.message;
        EXPECT_EQ(r.seen.status, 1);
        EXPECT_EQ(r.seen.err, "Error: file \"GRAgrd.ctr\", " + c.message);
    }
}

TEST(GRAhgd, ShortControlFileNamesTheFileAndLine) {
    test::ScratchDir dir;
    test::ScopedCwd cwd(dir.path());
    write_lines("GRAgrd.ctr", {"a", "b", "c", "d", "5.0", "48"});
    State st;
    const test::StopSeen seen = run_expecting_stop([&] { GRAhgd(st); });
    // The file name may appear in either the log or the error stream, so both are searched.
    EXPECT_NE((seen.log + seen.err).find("GRAgrd.ctr"), std::string::npos) << seen.log << seen.err;
}

// The nested code "CPL" takes its levels from CPLgrd.ctr, "GRA" its 12 pressure levels.
TEST(VERgrd, NestedCodesOfTheOutputAndCouplingGrids) {
    test::ScratchDir dir;
    test::ScopedCwd cwd(dir.path());
    // There are 23 lines, each a placeholder label, with values then set at chosen indices.
    std::vector<std::string> cpl(23, "-- label --");
    for (int k = 4; k < 12; ++k)
        cpl[static_cast<std::size_t>(k)] = "1.";
    cpl[13] = "0.5";
    cpl[15] = "5.";
    cpl[16] = "2.";
    cpl[17] = "1.11";
    cpl[18] = "900.";
    cpl[20] = "T";
    cpl[22] = "288.";
    write_lines("CPLgrd.ctr", cpl);
    State st;
    st.out.capture();
    std::array<float, 41> p{}, x{}, sig{}, w1{}, w2{}, w3{}, p2{}, x2{}, sig2{};
    // With the code CPL, VERgrd must yield the same levels and coordinates as a direct call to
    // CPLvgd with the same top, count and surface value.
    VERgrd(st, "   ", "CPL", -1, 0, 30, 95.0f, 0.0f, 0.0f, p, x, sig, w1, w2, w3);
    CPLvgd(st, false, 0, 30, -1, 95.0f, x2, sig2, p2);
    EXPECT_EQ(p, p2);
    EXPECT_EQ(x, x2);
    // The first level follows 0.5 + sig(0)·(95 − 0.5), with 95 as the surface value passed in.
    EXPECT_FLOAT_EQ(p[0], 0.5f + sig[0] * (95.0f - 0.5f));

    std::array<float, 41> g{};
    // With the code GRA, the first 12 entries are fixed levels from 10 to 100, and entry 12 holds
    // exactly the surface value 95 that was passed.
    VERgrd(st, "   ", "GRA", -1, 0, 12, 95.0f, 0.0f, 0.0f, g, x, sig, w1, w2, w3);
    EXPECT_FLOAT_EQ(g[0], 10.0f);
    EXPECT_FLOAT_EQ(g[9], 85.0f);
    EXPECT_FLOAT_EQ(g[11], 100.0f);
    EXPECT_EQ(g[12], 95.0f);
}

} // namespace
} // namespace velkar
