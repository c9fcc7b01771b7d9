/*
 * Tests the reader of the grid control file ZEBgrd.ctr and the horizontal (ZEBhgd) and vertical
 * (ZEBvgd) grid builders that use it. The routines read the file from the working directory, so
 * each test writes a file into a scratch directory held by InScratchDir and then calls the reader
 * or a builder on a new State. The tests check the fields read, the axes and coordinates, the
 * printed summary, or the Stop and its message. run_hgd wraps ZEBhgd, captures its output and
 * turns a Stop into a flag. The vertical tests keep one State across calls, because ZEBvgd keeps
 * its levels and its one-time notes in that State.
 */
#include <gtest/gtest.h>
#include <netcdf.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>

#include "blocks/state.hpp"
#include "core/stop.hpp"
#include "grids/GEOpro.hpp"
#include "grids/ZEBhgd.hpp"
#include "grids/ZEBvgd.hpp"
#include "netcdf/ZNread.hpp"
#include "support/expect_stop.hpp"
#include "support/velkar_run.hpp"

namespace velkar {
namespace {

using test::ScratchDir;
using test::write_lines;

// The routines read ZEBgrd.ctr in the working directory: each test runs in a scratch directory.
class InScratchDir {
public:
    // old_ is initialised from the current path before the body changes directory, so the
    // destructor can return to the directory the test started in.
    InScratchDir() : old_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path()); }
    // The destructor body runs before dir_ is destroyed, so the working directory is restored
    // while the scratch directory still exists.
    ~InScratchDir() { std::filesystem::current_path(old_); }
    // Gives a full path inside the scratch directory, for files opened by path rather than by the
    // working directory, such as the netCDF forcing files.
    std::string file(const std::string& name) const { return dir_.file(name); }

private:
    // dir_ must stay declared before old_: members are built in declaration order, and the
    // constructor body needs dir_ to exist.
    ScratchDir dir_;
    std::filesystem::path old_;
};

using test::zebgrd_lines;

// The result of one ZEBhgd call. The State outlives the scratch directory, so its grid can be
// checked after the control file is gone.
struct GridRun {
    std::unique_ptr<State> st = std::make_unique<State>();
    std::string log;
    bool stopped = false;
};

// The scratch directory lives only for this call. code goes into VKRmod; "ZEB" is the default, and
// "Z2D" selects the two-dimensional grid in the tests below.
GridRun run_hgd(const std::vector<std::string>& lines, const char* code = "ZEB") {
    InScratchDir here;
    write_lines("ZEBgrd.ctr", lines);
    GridRun r;
    r.st->VKRmod = code;
    // Capture starts before the call, so messages printed before a Stop still reach the log.
    r.st->out.capture();
    try {
        ZEBhgd(*r.st);
    } catch (const Stop&) {
        r.stopped = true;
    }
    // Read after the catch, so a stop message is part of the log and the tests can look for it.
    r.log = r.st->out.captured();
    return r;
}

// ---- the reader ----

TEST(ZebGrdCtr, ReadsEveryValueOnItsLine) {
    InScratchDir here;
    auto lines = zebgrd_lines();
    lines[4] = "  2";
    // Text after the number on the same line is ignored, so -40.5 is read from this line.
    lines[6] = "-40.5, comma";
    lines[7] = "12";
    // A leading blank is accepted before a number.
    lines[8] = " 72.25";
    lines[9] = "150";
    lines[11] = "35.";
    lines[13] = "50.";
    lines[15] = "0.5";
    lines[17] = "3.";
    lines[18] = "1.8";
    lines[19] = "1.13";
    lines[20] = "1000.";
    // A Fortran-style logical; .F. gives heights false.
    lines[22] = ".F.";
    lines[24] = "273.15";
    lines[26] = "2.e-4";
    write_lines("ZEBgrd.ctr", lines);
    const ZebGrdCtr g = read_zebgrd(ZEBGRD_ALL_LINES);
    EXPECT_EQ(g.lines_read, 28);
    EXPECT_EQ(g.map, 2);
    EXPECT_EQ(g.lon0, -40.5f);
    EXPECT_EQ(g.imez, 12);
    EXPECT_EQ(g.lat0, 72.25f);
    EXPECT_EQ(g.jmez, 150);
    EXPECT_EQ(g.dx_km, 35.0f);
    EXPECT_EQ(g.orient, 50.0f);
    EXPECT_EQ(g.ptop, 0.5f);
    EXPECT_EQ(g.zlev1, 3.0f);
    EXPECT_EQ(g.aavu, 1.8f);
    EXPECT_EQ(g.bbvu, 1.13f);
    EXPECT_EQ(g.ccvu, 1000.0f);
    EXPECT_FALSE(g.heights);
    EXPECT_EQ(g.T0, 273.15f);
    EXPECT_EQ(g.FILsel, 2e-4f);

    const ZebGrdCtr h = read_zebgrd(ZEBGRD_GRID_LINES);
    EXPECT_EQ(h.lines_read, 26);
    EXPECT_EQ(h.T0, 273.15f);
    EXPECT_EQ(h.FILsel, 0.0f); // line 27 not read

    // The ends of the orientation's turn, and a selectivity of 1 or of no override, are values.
    lines[13] = "-360.";
    lines[26] = "1.";
    write_lines("ZEBgrd.ctr", lines);
    EXPECT_EQ(read_zebgrd(ZEBGRD_ALL_LINES).orient, -360.0f);
    EXPECT_EQ(read_zebgrd(ZEBGRD_ALL_LINES).FILsel, 1.0f);
    // A negative selectivity is accepted; only values above 1 are rejected.
    lines[26] = "-0.5";
    write_lines("ZEBgrd.ctr", lines);
    EXPECT_EQ(read_zebgrd(ZEBGRD_ALL_LINES).FILsel, -0.5f);
}

TEST(ZebGrdCtr, GridTypeIsReadFromColumnsOneToFour) {
    InScratchDir here;
    // Only columns 1 to 4 decide: " .t." and ".tru" hold a T, and "  F  T" gives false because its
    // T is in column 6.
    for (auto [text, value] : {std::pair{"T", true}, std::pair{" .t.", true}, std::pair{"  F  T", false},
                               std::pair{".true.", true}}) {
        auto lines = zebgrd_lines();
        lines[22] = text;
        write_lines("ZEBgrd.ctr", lines);
        EXPECT_EQ(read_zebgrd(ZEBGRD_ALL_LINES).heights, value) << text;
    }
}

// One bad-file case: the file is cut to lines entries, then the reader is asked for last_line
// lines.
struct BadFile {
    int lines;     // lines written
    int bad_line;  // 0: none; else the line replaced by a bad value
    int last_line; // lines read
    std::string expect;
};

class ZebGrdCtrErrors : public ::testing::TestWithParam<BadFile> {};

TEST_P(ZebGrdCtrErrors, StopNamingFileAndLine) {
    const BadFile b = GetParam();
    InScratchDir here;
    auto lines = zebgrd_lines();
    // Truncating to 0 lines leaves no file at all, because the write below is skipped.
    lines.resize(static_cast<std::size_t>(b.lines));
    if (b.bad_line > 0)
        lines[static_cast<std::size_t>(b.bad_line - 1)] = "x12";
    if (b.lines > 0)
        write_lines("ZEBgrd.ctr", lines);
    // The reader has no State to write to, so its error is read from stderr.
    testing::internal::CaptureStderr();
    EXPECT_THROW(read_zebgrd(b.last_line), Stop);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ZEBgrd.ctr"), std::string::npos) << err;
    EXPECT_NE(err.find(b.expect), std::string::npos) << err;
}

// A short file names the first missing line: 27 when 28 are needed, 21 when 26 are. A bad value
// names its own line, even when later lines are fine.
INSTANTIATE_TEST_SUITE_P(Cases, ZebGrdCtrErrors,
                         ::testing::Values(BadFile{0, 0, 26, "ZEBgrd.ctr"},  // no file
                                           BadFile{26, 0, 28, "line 27"},    // short for the levels
                                           BadFile{20, 0, 26, "line 21"},    // short for the grid
                                           BadFile{28, 5, 26, "line 5"},     // letters in an integer
                                           BadFile{28, 12, 26, "line 12"},   // letters in a real
                                           BadFile{28, 23, 28, "line 23"})); // no T or F

TEST(ZebGrdCtr, TwentySixLinesAreEnoughForTheHorizontalGrid) {
    auto lines = zebgrd_lines();
    lines.resize(26);
    const GridRun r = run_hgd(lines);
    EXPECT_FALSE(r.stopped) << r.log;
}

// ---- ZEBhgd ----

TEST(ZEBhgd, CentreIndicesOutsideTheGridAreCorrected) {
    // imez 0 and jmez 200 lie outside the 96 by 165 grid and are replaced by 48 and 82. With dx 20
    // km: xx(1) = (1 - 48) * 20000 = -940000 and yy(165) = (165 - 82) * 20000 = 1660000.
    auto lines = zebgrd_lines();
    lines[7] = "0";
    lines[9] = "200";
    lines[11] = "20.";
    const GridRun r = run_hgd(lines);
    const State& st = *r.st;
    // The spacing is read in km and stored in metres.
    EXPECT_EQ(st.VKR_dx, 20000.0f);
    EXPECT_EQ(st.VKR_xx(1), -940000.0f);
    EXPECT_EQ(st.VKR_xx(48), 0.0f);
    EXPECT_EQ(st.VKR_yy(82), 0.0f);
    EXPECT_EQ(st.VKR_yy(165), 1660000.0f);
    EXPECT_NEAR(st.VKRlon(48, 82), 10.0f, 1e-4f);
    EXPECT_NEAR(st.VKRlat(48, 82), 48.0f, 1e-4f);
    EXPECT_EQ(st.zebmap, 1);
    EXPECT_EQ(st.zeb_ge2, 90.0f);
    EXPECT_EQ(st.VKRrcl, 0.0f);
}

// Map 0 is polar stereographic, here centred at 71 S.
TEST(ZEBhgd, PolarStereographicAxesAreWholeMetresOfThePlane) {
    auto lines = zebgrd_lines();
    lines[4] = "0";
    lines[6] = "0.";
    lines[8] = "-71.";
    lines[11] = "30.";
    const GridRun r = run_hgd(lines);
    const State& st = *r.st;
    float xc = 1.0f, yc = 0.0f;
    // xc starts at 1 so the check shows that the call sets it, to 0 for the 0 longitude.
    stereosouth_inverse(0.0f, -71.0f, 90.0f, xc, yc);
    EXPECT_EQ(xc, 0.0f);
    EXPECT_EQ(st.VKR_xx(48), 0.0f);
    EXPECT_EQ(st.VKR_xx(1), -47.0f * 30000.0f);
    // The centre row sits at the plane position of the centre, yc times 1000 (km to metres),
    // rounded to whole metres.
    EXPECT_EQ(st.VKR_yy(83), std::round(1000.0f * yc));
    // Every y value is a whole number of metres, not only the centre's.
    for (int j = 1; j <= my; ++j)
        EXPECT_EQ(st.VKR_yy(j), std::round(st.VKR_yy(j))) << j;
    EXPECT_NEAR(st.VKRlat(48, 83), -71.0f, 1e-4f);
    EXPECT_NEAR(st.VKRlon(48, 83), 0.0f, 1e-4f);
    EXPECT_NE(r.log.find(" Map projection        :  Polar Stereographic Projection\n\n"), std::string::npos);
}

TEST(ZEBhgd, LatitudesBeyondThePoleAreClamped) {
    auto lines = zebgrd_lines();
    // With the oblique projection centred on the pole, the points beyond the pole are clamped to
    // 90 rather than folding back below it.
    lines[8] = "90."; // oblique projection centred on the pole
    const GridRun r = run_hgd(lines);
    const auto [lo, hi] = std::minmax_element(r.st->VKRlat.begin(), r.st->VKRlat.end());
    EXPECT_EQ(*hi, 90.0f);
    EXPECT_GT(*lo, 60.0f);
}

// The Z2D grid has no projection: its axes are in km, and degrees come from 111.11111 km per
// degree scaled by cos(lat0), about 55.56 km at 60 N.
TEST(ZEBhgd, TwoDimensionalGridWithNorthOrientation) {
    auto lines = zebgrd_lines();
    lines[6] = "5.";
    lines[8] = "60.";
    lines[11] = "10.";
    const GridRun r = run_hgd(lines, "Z2D");
    const State& st = *r.st;
    const float k = 111.11111f * std::abs(std::cos(60.0f * DEGRAD));
    EXPECT_EQ(st.VKR_xx(1), -470.0f); // km
    EXPECT_EQ(st.VKR_dx, 10000.0f);
    // Row 83 is the centre row, so its latitude is lat0. Column 1 is 47 steps of 10 km west, 470
    // km, about 8.46 degrees here.
    EXPECT_NEAR(st.VKRlon(1, 83), 5.0f - 470.0f / k, 1e-4f);
    EXPECT_NEAR(st.VKRlat(1, 83), 60.0f, 1e-5f);
    // (165 - 83) * 10 = 820 km north. The latitude is also divided by the cos-scaled k.
    EXPECT_NEAR(st.VKRlat(48, 165), 60.0f + 820.0f / k, 1e-4f); // cos(lat0) in the latitude too
    EXPECT_NEAR(st.VKRlon(48, 165), 5.0f, 1e-5f);
}

// Unlike the projected grid, Z2D keeps centre indices outside the grid: xx(1) = (1 - 0) * 3 = 3 km
// and yy(1) = (1 - 500) * 3 = -1497 km.
TEST(ZEBhgd, TwoDimensionalGridKeepsItsCentreIndices) {
    auto lines = zebgrd_lines();
    lines[7] = "0";
    lines[9] = "500";
    lines[11] = "3.";
    const GridRun r = run_hgd(lines, "Z2D");
    EXPECT_EQ(r.st->VKR_xx(1), 3.0f);
    EXPECT_EQ(r.st->VKR_yy(1), -1497.0f);
}

TEST(ZEBhgd, TwoDimensionalGridTurnedByTheOrientation) {
    auto lines = zebgrd_lines();
    lines[8] = "0.";
    // At lat0 0, cos is 1, so k is 111.11111. The default spacing of 25 km gives the offsets of 47
    // and 82 steps.
    lines[13] = "0."; // a = 90 deg: x feeds the latitude, y the longitude, both with plus signs
    const GridRun r = run_hgd(lines, "Z2D");
    const float k = 111.11111f;
    EXPECT_NEAR(r.st->VKRlat(1, 83), -47.0f * 25.0f / k, 1e-3f);
    EXPECT_NEAR(r.st->VKRlon(48, 1), 10.0f - 82.0f * 25.0f / k, 1e-3f);
}

TEST(ZEBhgd, SummaryAsPrinted) {
    auto lines = zebgrd_lines();
    lines[6] = "0.";
    lines[8] = "0.";
    lines[11] = "10.";
    const GridRun r = run_hgd(lines, "Z2D");
    EXPECT_EQ(r.log, " Grid points           :   96 *  165\n"
                     " Horizontal resolution :     10. km.\n"
                     " Domain orientation    :     90. deg.\n"
                     " ZEB longitude between :   -4.23 and    4.32\n"
                     " ZEB latitude  between :   -7.38 and    7.38\n"
                     "\n"
                     " Number of grid points :   30\n"
                     " Pressure at the top   :    0.0100 kPa.\n"
                     " First level height    :    5.0\n"
                     " aavu, bbvu, ccvu      :    2.0,    1.1,  900.0\n"
                     "\n");
}

// rfind at position 0 checks that the log starts with the projection line, followed at once by the
// grid summary.
TEST(ZEBhgd, ProjectionNamesBeforeTheSummary) {
    for (auto [code, name] : {std::pair{"1", " Stereographic Oblique Projection"},
                              std::pair{"2", " Lambert Conformal, 2 Std. Par. Projection"}}) {
        auto lines = zebgrd_lines();
        lines[4] = code;
        const GridRun r = run_hgd(lines);
        EXPECT_EQ(r.log.rfind(std::string(" Map projection        : ") + name +
                                  "\n\n Grid points           :   96 *  165\n",
                              0),
                  0u)
            << r.log;
    }
}

// One rejected value: the one-based file line, its text, the VKRmod code, and a phrase of the
// expected message.
struct Rejected {
    int line;
    std::string value;
    const char* code;
    std::string expect;
};

class ZEBhgdRejects : public ::testing::TestWithParam<Rejected> {};

TEST_P(ZEBhgdRejects, StopsWithAMessage) {
    const Rejected c = GetParam();
    auto lines = zebgrd_lines();
    lines[static_cast<std::size_t>(c.line - 1)] = c.value;
    const GridRun r = run_hgd(lines, c.code);
    EXPECT_TRUE(r.stopped);
    EXPECT_NE(r.log.find(c.expect), std::string::npos) << r.log;
    // A rejected value stops ZEBhgd before it prints the grid summary.
    EXPECT_EQ(r.log.find("Grid points"), std::string::npos);
}

// Projection codes outside those accepted, and a zero or negative spacing, stop the run. The
// spacing is checked for Z2D too.
INSTANTIATE_TEST_SUITE_P(Values, ZEBhgdRejects,
                         ::testing::Values(Rejected{5, "3", "ZEB", "unknown map projection"},
                                           Rejected{5, "-1", "ZEB", "unknown map projection"},
                                           Rejected{12, "0.", "ZEB", "grid spacing"},
                                           Rejected{12, "-25.", "Z2D", "grid spacing"}));

// A real of the grid control file that is no number, or a value no grid can have, stops the reader at
// its line, before the grid.
TEST(ZebGrdCtr, NonFiniteRealsStopAtTheirLine) {
    struct Case {
        int line;
        const char* value;
        std::string expect;
    };
    for (const Case& c :
         {Case{12, "nan", "line 12, field grid spacing (km): NaN is not a finite real\n"},
          Case{16, "-Inf",
               "line 16, field pressure at the model top (kPa): -Infinity is not a finite real\n"},
          Case{9, "Infinity", "line 9, field latitude of the grid centre: Infinity is not a finite real\n"},
          Case{16, "-1.", "line 16, field pressure at the model top (kPa): -1 is below 0\n"},
          Case{25, "1e30",
               "line 25, field temperature T0 of the vertical grid (K): 1e+30 lies outside 150 to 350\n"},
          Case{25, "100.",
               "line 25, field temperature T0 of the vertical grid (K): 100 lies outside 150 to 350\n"},
          Case{14, "1e30", "line 14, field domain orientation: 1e+30 lies outside -360 to 360\n"},
          Case{14, "-360.5", "line 14, field domain orientation: -360.5 lies outside -360 to 360\n"},
          Case{14, "nan", "line 14, field domain orientation: NaN is not a finite real\n"},
          Case{27, "1.5", "line 27, field filter selectivity (FILsel): 1.5 is above 1\n"},
          Case{27, "1e30", "line 27, field filter selectivity (FILsel): 1e+30 is above 1\n"}}) {
        InScratchDir here;
        auto lines = zebgrd_lines();
        lines[static_cast<std::size_t>(c.line - 1)] = c.value;
        write_lines("ZEBgrd.ctr", lines);
        auto st = std::make_unique<State>();
        st->VKRmod = "ZEB";
        st->out.capture();
        // The filter selectivity is read with the vertical grid, from all 28 lines.
        const test::StopSeen seen = test::run_expecting_stop(st->out, [&] {
            // The messages are checked in the captured stderr, and the log must hold no grid
            // summary.
            if (c.line <= ZEBGRD_GRID_LINES)
                ZEBhgd(*st);
            else
                read_zebgrd(ZEBGRD_ALL_LINES);
        });
        EXPECT_EQ(seen.status, STOP_FATAL) << c.value;
        EXPECT_NE(seen.err.find(c.expect), std::string::npos) << seen.err;
        EXPECT_EQ(seen.log.find("Grid points"), std::string::npos);
    }
}

// The Lambert projection needs a centre north of the equator; the stop is raised in grdgeo during
// ZEBhgd.
TEST(ZEBhgd, LambertSouthOfTheEquatorStops) {
    auto lines = zebgrd_lines();
    lines[4] = "2";
    lines[8] = "-10.";
    const GridRun r = run_hgd(lines);
    EXPECT_TRUE(r.stopped);
    EXPECT_NE(r.log.find("north of the equator"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("STOP in grdgeo"), std::string::npos) << r.log;
}

// Z2D neither checks nor uses the projection code but still stores it in zebmap.
TEST(ZEBhgd, UnknownProjectionIsNoConcernOfTheTwoDimensionalGrid) {
    auto lines = zebgrd_lines();
    lines[4] = "7";
    const GridRun r = run_hgd(lines, "Z2D");
    EXPECT_FALSE(r.stopped) << r.log;
    EXPECT_EQ(r.st->zebmap, 7);
}

// ---- ZEBvgd ----

struct Column {
    // x and p hold one more entry than the 30 sigma levels; the last p is the surface pressure.
    // 999 marks the entries a call left untouched.
    std::array<float, 31> x{}, p{};
    std::array<float, 30> sig{};
    Column() {
        x.fill(999.0f);
        p.fill(999.0f);
    }
};

// One State is shared by all calls of a test, so levels built by the first call serve the later
// ones.
class ZEBvgdNested : public ::testing::Test {
protected:
    void write(std::vector<std::string> lines) { write_lines("ZEBgrd.ctr", lines); }
    // The level count passed to ZEBvgd is fixed at 30, matching Column.
    void call(bool lforc, int klev, float ps, Column& c, std::int32_t FILEid = 0) {
        ZEBvgd(*st, lforc, klev, 30, FILEid, ps, c.x, c.sig, c.p);
    }
    InScratchDir here;
    std::unique_ptr<State> st = std::make_unique<State>();
};

TEST_F(ZEBvgdNested, LevelsFromTheFileWithDefaultsBuiltOnce) {
    auto lines = zebgrd_lines();
    for (int l : {18, 19, 20, 21})
        lines[static_cast<std::size_t>(l - 1)] = "0.";
    lines[26] = "2.e-4";
    write(lines);
    st->out.capture();
    st->VERnew = {true, true};
    Column c;
    call(false, 0, 98.0f, c);

    std::array<float, 30> sigma{}, z{};
    OutUnit ref;
    ref.capture();
    grdsig(ref, 30, 5.0f, 2.0f, 1.11f, 900.0f, true, 288.0f, sigma, z);
    EXPECT_EQ(c.sig, sigma);
    EXPECT_EQ(st->ZEBsig, sigma);
    EXPECT_EQ(st->FILsel, 2e-4f);
    // The nested path leaves VERnew[0], the forcing flag, as set and clears VERnew[1] once its
    // levels are built.
    EXPECT_TRUE(st->VERnew[0]); // the nested path leaves the forcing flag
    EXPECT_FALSE(st->VERnew[1]);
    EXPECT_EQ(st->out.captured(), " ZEB vertical grid created\n ~~~~~~~~~~~~~~~~~~~~~~~~~\n\n");
    for (int k = 1; k <= 30; ++k)
        EXPECT_EQ(c.p[k - 1], 0.01f + sigma[k - 1] * (98.0f - 0.01f)) << k;
    EXPECT_EQ(c.p[30], 98.0f);
    EXPECT_NEAR(c.x[30], 0.0f, 1e-6f);
    EXPECT_EQ(c.x[0], std::log(c.p[0] / 105.0f));

    // Later calls reuse the levels, even after the file changed, and say nothing.
    lines[17] = "50.";
    write(lines);
    st->out.clear_captured();
    Column d;
    call(false, 0, 101.0f, d);
    EXPECT_EQ(d.sig, sigma);
    EXPECT_EQ(st->out.captured(), "");
}

TEST_F(ZEBvgdNested, LevelSelectorLimitsTheColumn) {
    write(zebgrd_lines());
    st->out.capture();
    Column c;
    // klev 5 fills entries 1 to 6 of p and leaves the rest at 999.
    call(false, 5, 100.0f, c);
    for (int k = 1; k <= 6; ++k)
        EXPECT_NE(c.p[k - 1], 999.0f) << k;
    for (int k = 7; k <= 31; ++k)
        EXPECT_EQ(c.p[k - 1], 999.0f) << k;
    for (int k = 7; k <= 31; ++k)
        EXPECT_EQ(c.x[k - 1], 999.0f) << k;
    // 0, a value above the 30 levels and a negative value all give the whole column, down to the
    // surface entry.
    for (int klev : {0, 31, -2}) {
        Column all;
        call(false, klev, 100.0f, all);
        EXPECT_EQ(all.p[30], 100.0f) << klev;
        EXPECT_NE(all.x[29], 999.0f) << klev;
    }
}

TEST_F(ZEBvgdNested, ZeroTopPressureOnlyWarns) {
    auto lines = zebgrd_lines();
    lines[15] = "0.";
    write(lines);
    st->out.capture();
    Column c;
    call(false, 0, 100.0f, c);
    EXPECT_NE(st->out.captured().find(
                  " Something is probably going wrong in ZEBvgd\n ptopDY=   0.00000000    \n\n"),
              std::string::npos)
        << st->out.captured();
    // With a zero top, pressure is sigma times ps.
    EXPECT_EQ(c.p[0], c.sig[0] * 100.0f);
}

// The levels are those of every column of every date: the note comes once in the run, not at each call.
TEST_F(ZEBvgdNested, ZeroTopPressureIsNotedOnce) {
    auto lines = zebgrd_lines();
    lines[15] = "0.";
    write(lines);
    st->out.capture();
    Column c;
    // Five calls with surface pressures 100 down to 96; the last call gives the 96 checked below.
    for (int n = 0; n < 5; ++n)
        call(false, 0, 100.0f - static_cast<float>(n), c);
    const std::string log = st->out.captured();
    const std::string note = " Something is probably going wrong in ZEBvgd\n";
    EXPECT_NE(log.find(note), std::string::npos) << log;
    EXPECT_EQ(log.find(note), log.rfind(note)) << log;
    EXPECT_EQ(c.p[0], c.sig[0] * 96.0f);
}

// Levels built from a first level below the ground (the defaults apply only to a 0) stop the run with
// the levels listed; so does a polynomial whose levels fold.
TEST_F(ZEBvgdNested, LevelsBelowTheGroundOrFoldedStop) {
    struct Case {
        std::vector<std::pair<int, const char*>> lines;
        std::string message;
    };
    // The first case sets a negative first level height. The second sets aavu 0.9, bbvu -0.5, ccvu
    // 1e-6 and heights F, so level 2 is not above the ground.
    const std::vector<Case> cases = {
        {{{18, "-1e6"}},
         " ERROR in ZEBvgd: the height of level 1 from the ground, -1e+06 m, is not positive.\n"},
        {{{19, "0.9"}, {20, "-0.5"}, {21, "1e-6"}, {23, " F"}},
         " ERROR in ZEBvgd: the height of level 2 from the ground, "},
    };
    for (const Case& c : cases) {
        auto lines = zebgrd_lines();
        for (const auto& [line, value] : c.lines)
            lines[static_cast<std::size_t>(line - 1)] = value;
        write(lines);
        // A new State for each case, since stored levels from a previous case would be reused
        // instead of built.
        st = std::make_unique<State>();
        st->out.capture();
        Column col;
        const test::StopSeen seen = test::run_expecting_stop(st->out, [&] { call(false, 0, 100.0f, col); });
        EXPECT_EQ(seen.status, STOP_FATAL);
        // The error must open the log, with the levels and the advice line after it.
        EXPECT_EQ(seen.log.rfind(c.message, 0), 0u) << seen.log;
        EXPECT_NE(seen.log.find(" Change zlev1,aavu,bbvu,ccvu in ZEBgrd.ctr or mz\n"), std::string::npos)
            << seen.log;
    }
}

TEST_F(ZEBvgdNested, WrongLevelCountStops) {
    write(zebgrd_lines());
    st->out.capture();
    std::array<float, 41> x{}, p{};
    std::array<float, 40> sig{};
    // Forty levels do not match those of the file, so ZEBvgd stops with only this line.
    const test::StopSeen seen =
        test::run_expecting_stop(st->out, [&] { ZEBvgd(*st, false, 0, 40, 0, 100.0f, x, sig, p); });
    EXPECT_EQ(seen.status, STOP_FATAL);
    EXPECT_EQ(seen.log, " Wrong #levels in ZEBvgd ?\n");
}

TEST_F(ZEBvgdNested, NeedsTwentyEightLines) {
    auto lines = zebgrd_lines();
    lines.resize(27);
    write(lines);
    Column c;
    st->out.capture();
    const test::StopSeen seen = test::run_expecting_stop(st->out, [&] { call(false, 0, 100.0f, c); });
    EXPECT_NE(seen.err.find("line 28"), std::string::npos) << seen.err;
}

// A forcing file of the nested model itself, with its 30 sigma levels.
void write_level_file(const std::string& path, float scale) {
    int nc = 0, dim = 0, var = 0;
    ASSERT_EQ(nc_create(path.c_str(), NC_CLOBBER, &nc), NC_NOERR);
    ASSERT_EQ(nc_def_dim(nc, "level", 30, &dim), NC_NOERR);
    ASSERT_EQ(nc_def_var(nc, "level", NC_FLOAT, 1, &dim, &var), NC_NOERR);
    ASSERT_EQ(nc_enddef(nc), NC_NOERR);
    std::array<float, 30> lev{};
    for (int k = 0; k < 30; ++k)
        lev[static_cast<std::size_t>(k)] = scale * static_cast<float>(k + 1) / 30.0f;
    ASSERT_EQ(nc_put_var_float(nc, var, lev.data()), NC_NOERR);
    ASSERT_EQ(nc_close(nc), NC_NOERR);
}

TEST_F(ZEBvgdNested, ForcingLevelsComeFromTheFileWhenFlagged) {
    write(zebgrd_lines());
    write_level_file(here.file("forcing.nc"), 1.0f);
    st->out.capture();
    int id = 0;
    Text<80> title;
    ZNropen(*st, "forcing.nc", id, title);
    st->VERnew = {true, true};
    Column f;
    // With lforc true and VERnew[0] set, the levels are read from the open file, and both flags
    // are then cleared.
    call(true, 0, 100.0f, f, id);
    EXPECT_FALSE(st->VERnew[0]);
    EXPECT_FALSE(st->VERnew[1]);
    EXPECT_EQ(f.sig[0], 1.0f / 30.0f);
    EXPECT_EQ(f.sig[29], 1.0f);
    // The forcing column takes the top of 0.01 kPa too.
    EXPECT_EQ(f.p[0], 0.01f + f.sig[0] * (100.0f - 0.01f)); // the forcing's top, 0.01 kPa
    ZNclose(*st, id);

    // Not flagged: the stored levels serve without a read.
    Column g;
    // Passing -1 instead of the open file id still gives the same levels, since the flag is clear
    // and the stored levels are used.
    call(true, 0, 100.0f, g, -1);
    EXPECT_EQ(g.sig, f.sig);

    // The nested levels and top are those of ZEBgrd.ctr, not the forcing's.
    Column n;
    call(false, 0, 100.0f, n);
    EXPECT_EQ(n.sig, st->ZEBsig);
    // The nested levels are stored apart from the forcing ones, so reading the forcing does not
    // replace ZEBsig.
    EXPECT_NE(n.sig, f.sig);
    EXPECT_EQ(n.p[0], 0.01f + n.sig[0] * (100.0f - 0.01f));

    // Flagged again at a later date: read again.
    write_level_file(here.file("forcing2.nc"), 0.5f);
    ZNropen(*st, "forcing2.nc", id, title);
    // Setting the flag again makes the next forcing call read the new file, whose last level is
    // 0.5.
    st->VERnew[0] = true;
    Column h;
    call(true, 0, 100.0f, h, id);
    EXPECT_EQ(h.sig[29], 0.5f);
    ZNclose(*st, id);
}

} // namespace
} // namespace velkar
