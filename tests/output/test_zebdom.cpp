// The domain file ZEBdom.dat: header lines as gfortran writes the same formatted WRITEs for the generated
// case, the titled blocks and their lengths, and the time zone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/ZEBdom.hpp"
#include "output/ZEBout.hpp"
#include "output_fixture.hpp"

namespace velkar {
namespace {

using test::InRunDir;

// gfortran 12's text of the header at the first date of the generated case (Kh of 25 km, dt 100 s).
const std::vector<std::string> CASE_HEADER = {
    "TST               ON (mx,my,mz) = (  96 x 165 x 30 )  Label + GRID of Simulation",
    " 0.480000E+02 0.100000E+02 0.900000E+02               Phi,Lam / x-Axis Direction",
    "   1   1   0   12000                                  Month:Day:Hour / Time Zone",
    "  48  83   2                                          x,y Origin/Projection Type",
    "  24  24  48  72  72                                  i Indices (Surface Output)",
    "  41 123  82  41 123                                  j Indices (Surface Output)",
    "   2                                                  Print Amount Parameter",
    "   1  96   1                                          i Output Indices  (ZEBwri)",
    "   1 165   1                                          j Output Indices",
    "   1  30   1                                          k Output Indices",
    "  30  21                                              Output Parameters / NetCDF",
    " 0.250000E+05 0.250000E+05 0.100000E+03               Hor. Grid Dist./ Time Step",
    "  T                                                   Vertical Grid Type Paramet",
    " 0.100000E-01                                         Model   Top Pressure (kPa)",
    " 0.500000E+01 0.200000E+01 0.111000E+01 0.900000E+03  Lowest k + 3Vert.Grid Par.",
    " 0.500000E-01 0.500000E-01 0.500000E-01 0.816543E+05  Filter Selectivity T, u, p",
    " 0.160000E+00 0.625000E+06                            Horiz.vKar**2  / Up.Sponge",
    " 0.000000E+00 0.100000E+03                            1-D Initialis. Time + Step",
    " 0.100000E-02 0.100000E-03 0.100000E+00 0.864000E+05  z0 Par.Sea/Snow/Land-unused",
    " 0.288000E+03                                         SST:(for vert. grid only).",
    " 0.000000E+00                                         Initial  T(Air)-T(Surface)",
    " 0.150000E+00 0.200000E+00 0.150000E+00 0.100000E+00  Initial Soil Humid.Variab.",
};

// gfortran's (1P,10E13.6) lines of sigma = k / 31.
const std::vector<std::string> CASE_SIGMA = {
    " 3.225806E-02 6.451613E-02 9.677419E-02 1.290323E-01 1.612903E-01 1.935484E-01 2.258064E-01 "
    "2.580645E-01 2.903226E-01 3.225806E-01",
    " 3.548387E-01 3.870968E-01 4.193548E-01 4.516129E-01 4.838710E-01 5.161290E-01 5.483871E-01 "
    "5.806451E-01 6.129032E-01 6.451613E-01",
    " 6.774194E-01 7.096774E-01 7.419355E-01 7.741935E-01 8.064516E-01 8.387097E-01 8.709677E-01 "
    "9.032258E-01 9.354839E-01 9.677419E-01",
};

// Pairs a block's title line, as written with its leading blank, with the number of data lines
// that follow it; check_blocks walks a list of these in file order.
struct Block {
    std::string title;
    std::size_t lines;
};

// The blocks in their order with their lengths: a (96, 165) field takes 1584 lines of ten values, a
// mosaic field 3168, sigma 3; a (96) profile 10 lines and a (96, 2) profile 20.
const std::vector<Block> BLOCKS_3D = {
    {" SOIL TYPES", 1584},
    {" TOPOGRAPHY", 1584},
    {" ROUGHNESS LENGTH (MOMENTUM)", 3168},
    {" ROUGHNESS LENGTH (HEAT,HUMIDITY)", 3168},
    {" BULK COEFFICIENT      (HUMIDITY)", 1584},
    {" LEAF SURFACE RESISTANCE", 1584},
    {" SURFACE ALBEDO", 1584},
    {" SURFACE EMISSIVITY (IR)", 1584},
    {" Rhos Cs sqrt(kappas Tau1) (GROUND)", 1584},
    {" LONGITUDE", 1584},
    {" LATITUDE", 1584},
    {" SIGMA", 3},
};

// Derives the 2-D layout from the 3-D table: a mosaic block of 3168 lines becomes 20, sigma keeps
// its 3, and every other field becomes 10. For example, TOPOGRAPHY goes from 1584 to 10, the
// length of one 96-value profile at ten values a line.
std::vector<Block> blocks_2d() {
    std::vector<Block> b = BLOCKS_3D;
    for (auto& x : b)
        x.lines = x.lines == 3168 ? 20 : (x.lines == 3 ? 3 : 10);
    return b;
}

// Checks the titles and lengths of the blocks after the 22 header lines; returns the first line of each.
std::vector<std::size_t> check_blocks(const std::vector<std::string>& lines, const std::vector<Block>& want) {
    std::vector<std::size_t> starts;
    // Blocks begin right after the header, whose 22 lines are the 22 entries of CASE_HEADER.
    std::size_t at = 22;
    for (const Block& b : want) {
        EXPECT_LT(at, lines.size());
        // A short file ends the walk here, so lines[at] is never read past the end; the EXPECT_LT
        // above has already recorded the failure.
        if (at >= lines.size())
            break;
        EXPECT_EQ(lines[at], b.title);
        // Each start is the block's first data line, one past its title.
        starts.push_back(at + 1);
        // Worked case: SOIL TYPES has its title at 22 and data on 23 to 1606, so the next title is
        // expected at 22 + 1 + 1584 = 1607.
        at += 1 + b.lines;
    }
    // The last block must end exactly at the end of the file, so an extra or a missing line
    // anywhere fails here even when every title matched.
    EXPECT_EQ(at, lines.size());
    return starts;
}

// Writes the first date through test::zebout_date with the chosen nested files, then reads
// ZEBdom.dat back line by line; the other tests index its header lines from 0.
std::vector<std::string> first_date_domain(State& st, NestedFiles files = NestedFiles::nesting) {
    test::zebout_date(st, files);
    return test::read_lines("ZEBdom.dat");
}

TEST(ZEBdom, HeaderOfTheGeneratedCaseAsGfortranWritesIt) {
    InRunDir dir;
    test::write_lines("ZEBgrd.ctr", test::case_zebgrd_lines());
    auto st = test::nesting_state();
    const auto lines = first_date_domain(*st);
    ASSERT_GE(lines.size(), CASE_HEADER.size());
    // The message gives n + 1 so a failure names the line as numbered in the file.
    for (std::size_t n = 0; n < CASE_HEADER.size(); ++n)
        EXPECT_EQ(lines[n], CASE_HEADER[n]) << "line " << n + 1;
    // Values within the first 53 columns, the label from column 55.
    for (std::size_t n = 1; n < CASE_HEADER.size(); ++n)
        EXPECT_EQ(lines[n].substr(53, 1), " ") << "line " << n + 1;
}

TEST(ZEBdom, BlocksOfTheThreeDimensionalGrid) {
    InRunDir dir;
    test::write_lines("ZEBgrd.ctr", test::case_zebgrd_lines());
    auto st = test::nesting_state();
    const auto lines = first_date_domain(*st);
    const auto starts = check_blocks(lines, BLOCKS_3D);
    // Every title must be found before starts is indexed below, up to starts[11] for SIGMA.
    ASSERT_EQ(starts.size(), BLOCKS_3D.size());
    // Soil types: integers in 13 columns, i fastest: (1..10, 1) are water, the line of (31..40, 1) land.
    EXPECT_EQ(
        lines[starts[0]], std::string(12, ' ') + "1" + [] {
            std::string s;
            for (int n = 0; n < 9; ++n)
                s += std::string(12, ' ') + "1";
            return s;
        }());
    EXPECT_EQ(lines[starts[0] + 3].substr(0, 13), std::string(12, ' ') + "4");
    // Topography 10 i + j of (1, 1) and (11, 1); the second mosaic of z0 repeats the first.
    EXPECT_EQ(lines[starts[1]].substr(0, 13), " 1.100000E+01");
    EXPECT_EQ(lines[starts[1] + 1].substr(0, 13), " 1.110000E+02");
    EXPECT_EQ(lines[starts[2] + 1584], lines[starts[2]]);
    EXPECT_EQ(lines[starts[9]].substr(0, 13), "-1.450000E+01"); // longitude of (1, 1)
    for (std::size_t n = 0; n < CASE_SIGMA.size(); ++n)
        EXPECT_EQ(lines[starts[11] + n], CASE_SIGMA[n]);
}

TEST(ZEBdom, TwoDimensionalVersionWritesProfilesAndTheCentreRow) {
    InRunDir dir;
    auto grd = test::case_zebgrd_lines();
    // Index 9 is the tenth line of ZEBgrd.ctr; the rest of the case's control lines stay as
    // generated.
    grd[9] = "  200                   | jmez outside the grid: the centre row 82";
    test::write_lines("ZEBgrd.ctr", grd);
    auto st = test::nesting_state();
    st->VKRmod = "Z2D";
    const auto lines = first_date_domain(*st);
    // In the 2-D version the header gives my as 1.
    EXPECT_EQ(lines[0], "TST               ON (mx,my,mz) = (  96 x   1 x 30 )  Label + GRID of Simulation");
    EXPECT_EQ(lines[3].substr(0, 12), "  48   1   2");
    EXPECT_EQ(lines[4].substr(0, 20), "  16  32  48  64  80");
    EXPECT_EQ(lines[5].substr(0, 20), "   1   1   1   1   1");
    EXPECT_EQ(lines[8].substr(0, 12), "   1   1   1");
    const auto starts = check_blocks(lines, blocks_2d());
    ASSERT_EQ(starts.size(), 12u);
    // starts[10] is the LATITUDE block.
    EXPECT_EQ(lines[starts[10]].substr(0, 13), " 4.850000E+01"); // latitude 28 + 0.25 * 82
}

TEST(ZEBdom, SoundingRunWritesItsDateAndTheOriginPoint) {
    InRunDir dir;
    test::write_lines("ZEBgrd.ctr", test::case_zebgrd_lines());
    auto st = test::nesting_state(1);
    st->SNDing = true;
    st->SNDdat = {1999, 7, 15, 12};
    const auto lines = first_date_domain(*st);
    EXPECT_EQ(lines[2].substr(0, 20), "   7  15  12   11999");
    // The origin indices become (1, 1), where the 3-D case has (48, 83).
    EXPECT_EQ(lines[3].substr(0, 12), "   1   1   2");
}

TEST(ZEBdom, FilterOverrideReplacesTheThreeSelectivities) {
    InRunDir dir;
    test::write_lines("ZEBgrd.ctr", test::case_zebgrd_lines());
    // Expected values: 0 and 0.99e-4 leave the default 0.05 in all three places, while 1e-4 and
    // 0.2 replace all three. The fourth value stays 0.816543E+05 in each case.
    for (const auto& [filsel, want] : std::vector<std::pair<float, std::string>>{
             {0.0f, " 0.500000E-01 0.500000E-01 0.500000E-01 0.816543E+05"},
             {0.99e-4f, " 0.500000E-01 0.500000E-01 0.500000E-01 0.816543E+05"},
             {1.0e-4f, " 0.100000E-03 0.100000E-03 0.100000E-03 0.816543E+05"},
             {0.2f, " 0.200000E+00 0.200000E+00 0.200000E+00 0.816543E+05"}}) {
        // A fresh state for each override, so no earlier FILsel carries over.
        auto st = test::nesting_state(1);
        st->FILsel = filsel;
        // Index 15 is the sixteenth header line, the filter line; its first 52 columns hold the
        // four values without the label.
        EXPECT_EQ(first_date_domain(*st, NestedFiles::domain_only)[15].substr(0, 52), want) << filsel;
    }
}

TEST(ZEBdom, OutputPointsOfEquatorialDomains) {
    InRunDir dir;
    struct Case {
        const char *lat0, *lon0;
        std::string i, j;
    };
    for (const Case& c :
         std::vector<Case>{{"  0.", " 10.", "  76  76  76  76  76", "  82  98 115 131 148"},
                           {"-14.9", "-14.9", "  76  76  76  76  76", "  82  98 115 131 148"},
                           {" 15.", "  0.", "  24  24  48  72  72", "  41 123  82  41 123"},
                           {"  0.", "-15.", "  24  24  48  72  72", "  41 123  82  41 123"}}) {
        auto grd = test::case_zebgrd_lines();
        // Both fields are given as text, as the control file holds them.
        grd[8] = c.lat0;
        grd[6] = c.lon0;
        test::write_lines("ZEBgrd.ctr", grd);
        auto st = test::nesting_state(1);
        const auto lines = first_date_domain(*st);
        EXPECT_EQ(lines[4].substr(0, 20), c.i) << c.lat0 << " " << c.lon0;
        EXPECT_EQ(lines[5].substr(0, 20), c.j) << c.lat0 << " " << c.lon0;
    }
}

TEST(ZEBdom, TimeZoneRoundsHalvesAwayFromZeroAndFolds) {
    const std::vector<std::pair<float, int>> cases = {
        {187.5f, -11}, {-7.5f, -1},    {7.5f, 1},     {10.0f, 1},  {0.0f, 0},
        {180.0f, 12},  {-180.0f, -12}, {-187.5f, 11}, {352.5f, 0}, {-352.5f, 0}};
    for (const auto& [lon0, tz] : cases)
        EXPECT_EQ(time_zone(lon0), tz) << lon0;
}

} // namespace
} // namespace velkar
