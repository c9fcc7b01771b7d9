#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "core/lon_difference.hpp"
#include "fortio/fortio.hpp"
#include "products/DEShgd.hpp"
#include "rain_fixture.hpp"

namespace velkar {
namespace {

using test::GridCtr;
using test::InScratch;
using test::RainRun;
using test::RegularGrid;
using test::ZebForcing;

constexpr float M_PER_DEGREE = 111111.11f;

// The regular 0.5-degree grid of the fixture: lon -10 .. 19.5 (60 points), lat 30 .. 64.5 (70 points).
// Its spacing is measured at the window's last interior point (59, 69), latitude 64.
float regular_dxL() {
    return 0.5f * M_PER_DEGREE * std::abs(std::cos(64.0f * 0.017453292f));
}
constexpr float REGULAR_DYL = 0.5f * M_PER_DEGREE;

// Requested spacing that gives a refinement factor of 3.
GridCtr regular_ctr() {
    GridCtr g;
    g.lon0 = 5.0f;  // forcing point i = 31
    g.lat0 = 47.0f; // forcing point j = 35
    g.dx_km = REGULAR_DYL / 3.0f / 1000.0f;
    g.orient = 12.0f;
    return g;
}

RainRun run_deshgd(const char* code, bool regular) {
    RainRun r(code, regular);
    r.run([](State& st) { DEShgd(st); });
    return r;
}

RainRun run_regular(const GridCtr& g, const RegularGrid& grid = RegularGrid()) {
    InScratch here;
    test::write_zebgrd(g);
    test::write_regular("forcing.nc", grid);
    test::write_lscfil({"forcing.nc"});
    return run_deshgd("ER5", true);
}

TEST(DEShgd, RefinesARegularForcingGridByAWholeFactor) {
    const RainRun r = run_regular(regular_ctr());
    ASSERT_FALSE(r.stopped) << r.log();
    const State& st = *r.st;
    EXPECT_EQ(st.DESfac, 3);
    EXPECT_NEAR(st.VKR_dx, regular_dxL() / 3.0f, 0.01f);
    EXPECT_EQ(st.zebmap, 1);
    EXPECT_FLOAT_EQ(st.zeb_ge2, 12.0f);
    EXPECT_EQ(st.LSCfil.trimmed(), "forcing.nc");

    // The centre point sits on the forcing point nearest the requested centre, with weight 0.
    EXPECT_EQ(st.DES_ij(48, 82, 1), 31);
    EXPECT_EQ(st.DES_ij(48, 82, 2), 35);
    // Weights cycle 0, 1/3, 2/3 along each axis; a point west of the centre lies in the cell to the west.
    for (int n = 0; n < 6; ++n) {
        EXPECT_FLOAT_EQ(st.DES_wt(48 + n, 82, 1), static_cast<float>(n % 3) / 3.0f) << n;
        EXPECT_FLOAT_EQ(st.DES_wt(48, 82 + n, 2), static_cast<float>(n % 3) / 3.0f) << n;
        EXPECT_EQ(st.DES_ij(48 + n, 82, 1), 31 + n / 3);
    }
    EXPECT_EQ(st.DES_ij(47, 82, 1), 30);
    EXPECT_FLOAT_EQ(st.DES_wt(47, 82, 1), 2.0f / 3.0f);
    EXPECT_EQ(st.DES_ij(1, 1, 1), 31 - 16);
    EXPECT_EQ(st.DES_ij(1, 1, 2), 35 - 27);

    // Coordinates follow the forcing axes linearly; the axes are km from the centre index.
    for (int i : {1, 47, 48, 50, 96})
        EXPECT_NEAR(st.VKRlon(i, 82), 5.0f + (i - 48) * 0.5f / 3.0f, 1e-4f) << i;
    for (int j : {1, 81, 82, 165})
        EXPECT_NEAR(st.VKRlat(48, j), 47.0f + (j - 82) * 0.5f / 3.0f, 1e-4f) << j;
    EXPECT_FLOAT_EQ(st.VKR_xx(48), 0.0f);
    EXPECT_NEAR(st.VKR_xx(49), regular_dxL() / 3.0f / 1000.0f, 1e-5f);
    EXPECT_NEAR(st.VKR_yy(83), REGULAR_DYL / 3.0f / 1000.0f, 1e-5f);

    // The forcing surface height of record 1 and the 2-D coordinates of the window.
    EXPECT_FLOAT_EQ(st.LSC_sh(3, 4), 34.0f);
    EXPECT_FLOAT_EQ(st.LSC__x(60, 9), 19.5f);
    EXPECT_FLOAT_EQ(st.LSC__y(60, 70), 64.5f);
    EXPECT_EQ(st.LSCni, 60);
    EXPECT_EQ(st.LSCnj, 70);

    const std::string log = r.log();
    EXPECT_NE(
        log.find(
            " Map projection: interpolation from LSC grid\n ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\n"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find(" Open file  : forcing.nc"), std::string::npos) << log;
    EXPECT_NE(log.find(" Horizontal ZEB grid created\n ~~~~~~~~~~~~~~~~~~~~~~~~~~~\n"
                       " Grid points           :   96 *  165\n"
                       " Horizontal resol. (X) :     8.1 km.\n"
                       " Horizontal resol. (Y) :    18.5 km.\n"
                       " Domain orientation    :     12. deg.\n"
                       " ZEB longitude between :   -2.83 and   13.00\n"
                       " ZEB latitude  between :   33.50 and   60.83\n\n"),
              std::string::npos)
        << log;
}

// The grid builders read the forcing coordinates as the per-date interpolation does: a surface height
// that no forcing holds stops the run with the range report naming the file and the variable.
TEST(DEShgd, SurfaceHeightOutOfRangeStops) {
    RegularGrid grid;
    grid.sh = [](int i, int j) { return i == 5 && j == 6 ? 12000.0f : 10.0f * i + j; };
    const RainRun r = run_regular(regular_ctr(), grid);
    ASSERT_TRUE(r.stopped) << r.log();
    EXPECT_NE(r.log().find("such as (i,j)=           5           6\n"), std::string::npos) << r.log();
    EXPECT_NE(r.log().find("Forcing file \"forcing.nc\", variable \"SH\": values must lie within -1000 and "
                           "10000\n"),
              std::string::npos)
        << r.log();
}

TEST(DEShgd, CentreIndexOutsideTheGridTakesTheMiddle) {
    for (const auto& [imez, jmez] : {std::pair{0, 0}, std::pair{97, 166}}) {
        GridCtr g = regular_ctr();
        g.imez = imez;
        g.jmez = jmez;
        const RainRun r = run_regular(g);
        ASSERT_FALSE(r.stopped) << r.log();
        EXPECT_EQ(r.st->DES_ij(48, 82, 1), 31) << imez;
        EXPECT_EQ(r.st->DES_ij(48, 82, 2), 35) << jmez;
        EXPECT_FLOAT_EQ(r.st->DES_wt(48, 82, 1), 0.0f);
        EXPECT_FLOAT_EQ(r.st->VKR_xx(48), 0.0f);
        EXPECT_FLOAT_EQ(r.st->VKR_yy(82), 0.0f);
    }
}

TEST(DEShgd, EqualDistancesTakeTheFirstForcingPointInStorageOrder) {
    GridCtr g = regular_ctr();
    g.lon0 = 5.25f;  // halfway between i = 31 and 32
    g.lat0 = 47.25f; // halfway between j = 35 and 36
    const RainRun r = run_regular(g);
    ASSERT_FALSE(r.stopped) << r.log();
    EXPECT_EQ(r.st->DES_ij(48, 82, 1), 31);
    EXPECT_EQ(r.st->DES_ij(48, 82, 2), 35);
}

// The DES rule reads each cell's east and north neighbours, so those must lie in the forcing window too.
TEST(DEShgd, RejectsCellsWhoseNeighboursLieOutsideTheForcingGrid) {
    struct Case {
        float lon0, lat0;
        bool stops;
        std::array<int, 4> point; // i, j and the cell of the first point outside
    };
    const Case cases[] = {
        {11.0f, 47.0f, false, {}}, // centre i = 43: the last cells reach i = 59, their neighbours 60
        {11.5f, 47.0f, true, {96, 1, 60, 8}}, // centre i = 44: east neighbour of the last cell at i = 61
        {-2.5f, 47.0f, true, {1, 1, 0, 8}},   // centre i = 16: the first cells at i = 0
        {5.0f, 50.5f, false, {}}, // centre j = 42: the last cells reach j = 69, their neighbours 70
        {5.0f, 51.0f, true, {1, 163, 15, 70}}, // centre j = 43: north neighbour of the last cells at j = 71
    };
    for (const Case& c : cases) {
        GridCtr g = regular_ctr();
        g.lon0 = c.lon0;
        g.lat0 = c.lat0;
        const RainRun r = run_regular(g);
        EXPECT_EQ(r.stopped, c.stops) << c.lon0 << " " << c.lat0 << "\n" << r.log();
        if (!c.stops)
            continue;
        const std::string expected = " The VKR grid is outside the LSC grid.\n"
                                     " Please check the definition of the VKR domain.\n" +
                                     list_directed({c.point[0], c.point[1], c.point[2], c.point[3]}) +
                                     " STOP in DEShgd\n";
        EXPECT_NE(r.log().find(expected), std::string::npos) << r.log();
    }
}

TEST(DEShgd, StopsWhenTheSpacingGivesNoRefinement) {
    for (float dx_km : {200.0f, 0.0f, -5.0f}) {
        GridCtr g = regular_ctr();
        g.dx_km = dx_km;
        const RainRun r = run_regular(g);
        EXPECT_TRUE(r.stopped) << dx_km;
        EXPECT_NE(r.log().find("does not refine the LSC grid"), std::string::npos) << r.log();
        EXPECT_NE(r.log().find(" STOP in DEShgd\n"), std::string::npos);
    }
}

// A single column has no spacing; an axis of equal values is refused as an axis before that.
TEST(DEShgd, StopsOnAZeroForcingSpacing) {
    RegularGrid one_column;
    one_column.ni = 1;
    RegularGrid flat_axis;
    flat_axis.dlon = 0.0f;
    const std::pair<RegularGrid, std::string> cases[] = {
        {one_column, " The LSC grid spacing is zero or undefined"},
        {flat_axis, "Error: forcing file \"forcing.nc\", variable \"lon\": values 1 and 2 (-10 and -10) are "
                    "not strictly monotonic\n"}};
    for (const auto& [grid, message] : cases) {
        const RainRun r = run_regular(regular_ctr(), grid);
        EXPECT_TRUE(r.stopped);
        EXPECT_NE(r.log().find(message), std::string::npos) << r.log();
    }
    EXPECT_NE(run_regular(regular_ctr(), one_column).log().find(" STOP in DEShgd\n"), std::string::npos);
}

TEST(DEShgd, EmptyForcingListStops) {
    InScratch here;
    test::write_zebgrd(regular_ctr());
    test::write_lscfil({});
    const RainRun r = run_deshgd("ER5", true);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.log(), " No file found in LSCfil.dat.\n STOP in DEShgd\n");
}

// The first path of the list is read as LSCinp reads every path: a line whose last non-blank character
// lies past column 100 stops, before a file of the cut name is opened.
TEST(DEShgd, ForcingPathLongerThanAHundredCharactersStops) {
    InScratch here;
    test::write_zebgrd(regular_ctr());
    const std::string name = std::string(100, 'f') + ".nc";
    test::write_regular(name, RegularGrid());
    test::write_lscfil({name + "   "});
    RainRun r("ER5", true);
    const test::StopSeen seen = test::run_expecting_stop(r.st->out, [&] { DEShgd(*r.st); });
    EXPECT_EQ(seen.status, 1);
    EXPECT_EQ(seen.err, "Error: file \"LSCfil.dat\", line 1, field forcing file path (A100): the line is 103 "
                        "characters long, beyond the limit of 100 characters\n");
    EXPECT_EQ(seen.log, "");
}

// A centre whose distance to every forcing point overflows is near none of them.
TEST(DEShgd, CentreNearNoForcingPointStops) {
    GridCtr g = regular_ctr();
    g.lon0 = 1.0e20f;
    const RainRun r = run_regular(g);
    EXPECT_TRUE(r.stopped);
    const std::string last = " The center of VKR grid is not included in LSC grid.\n STOP in DEShgd\n";
    ASSERT_GE(r.log().size(), last.size()) << r.log();
    EXPECT_EQ(r.log().substr(r.log().size() - last.size()), last) << r.log();
}

// A forcing that is the nested model: km axes give the spacing, longitudes and latitudes are 2-D fields
// and the surface height is not read.
TEST(DEShgd, NestedModelForcingTakesItsSpacingFromTheKmAxes) {
    InScratch here;
    ZebForcing z;
    z.nrec = 1;
    test::write_zebgrd(test::zeb_grid_ctr(z, 5.0f));
    test::write_zeb("zeb.nc", z);
    test::write_lscfil({"zeb.nc"});
    const RainRun r = run_deshgd("ZEB", false);
    ASSERT_FALSE(r.stopped) << r.log();
    const State& st = *r.st;
    EXPECT_EQ(st.DESfac, 5);
    EXPECT_FLOAT_EQ(st.VKR_dx, 5000.0f);
    EXPECT_FLOAT_EQ(st.VKR_yy(83), 5.0f);
    EXPECT_EQ(st.DES_ij(48, 82, 1), 13);
    EXPECT_EQ(st.DES_ij(48, 82, 2), 20);
    EXPECT_NEAR(st.VKRlon(48, 82), z.lon(13, 20), 1e-5f);
    EXPECT_NEAR(st.VKRlat(53, 87), z.lat(14, 21), 1e-5f);
    float sh_max = 0.0f;
    for (float v : st.LSC_sh)
        sh_max = std::max(sh_max, std::abs(v));
    EXPECT_EQ(sh_max, 0.0f);
}

// The nested model's forcing across the date line, once with its longitudes running on past 180 and once
// folded (179.x beside -179.x): the grid gets the same longitudes, to the bit, in one form, folded into
// [-180, 180); a cell of the folded forcing on one side of the fold is interpolated as stored.
TEST(DEShgd, ForcingFoldedAtTheDateLineGivesTheLongitudesOfTheContinuousOne) {
    ZebForcing z;
    z.nrec = 1;
    z.lon1 = 175.5f; // the fold between forcing columns 13 and 15, the grid's cells 3 to 22
    ASSERT_LT(z.lon(13, 20), 180.0f);
    auto run = [&](bool folded) {
        InScratch here;
        ZebForcing f = z;
        f.folded = folded;
        test::write_zebgrd(test::zeb_grid_ctr(f, 5.0f));
        test::write_zeb("zeb.nc", f);
        test::write_lscfil({"zeb.nc"});
        return run_deshgd("ZEB", false);
    };
    const RainRun cont = run(false), fold = run(true);
    ASSERT_FALSE(cont.stopped) << cont.log();
    ASSERT_FALSE(fold.stopped) << fold.log();
    int across = 0, east = 0;
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            ASSERT_EQ(fold.st->DES_ij(i, j, 1), cont.st->DES_ij(i, j, 1));
            const float c = cont.st->VKRlon(i, j), f = fold.st->VKRlon(i, j);
            ASSERT_GE(f, -180.0f) << i << " " << j;
            ASSERT_LT(f, 180.0f) << i << " " << j;
            // Both come out in the one form: the same longitudes.
            ASSERT_EQ(f, c) << i << " " << j;
            const int I = fold.st->DES_ij(i, j, 1), J = fold.st->DES_ij(i, j, 2);
            const float corners[] = {fold.st->LSC__x(I, J), fold.st->LSC__x(I + 1, J),
                                     fold.st->LSC__x(I, J + 1), fold.st->LSC__x(I + 1, J + 1)};
            const auto [lo, hi] = std::minmax_element(std::begin(corners), std::end(corners));
            if (*hi - *lo > 180.0f) {
                ++across;
            } else {
                ASSERT_EQ(f, des_rule(*fold.st, fold.st->LSC__x, i, j)) << i << " " << j;
                east += f < 0.0f;
            }
            EXPECT_EQ(fold.st->VKRlat(i, j), cont.st->VKRlat(i, j));
        }
    }
    EXPECT_GT(across, 0);
    EXPECT_GT(east, 0);
    // The continuous forcing's grid, which runs on past 180, is folded too.
    EXPECT_GT(cont.st->LSC__x(cont.st->DES_ij(96, 165, 1), cont.st->DES_ij(96, 165, 2)), 180.0f);
    EXPECT_LT(cont.st->VKRlon(96, 165), 0.0f);
}

// On a forcing window of the full size the spacing is measured between the points (600, 83), (601, 83) and
// (600, 84).
TEST(DEShgd, FullForcingWindowMeasuresTheSpacingAtTheMiddlePoints) {
    RegularGrid full;
    full.ni = 1200;
    full.nj = 167;
    full.lon1 = -150.0f;
    full.dlon = 0.25f;
    full.lat1 = 20.0f;
    full.dlat = 0.25f;
    full.sh = [](int i, int j) { return 5.0f * i + j; }; // within the heights a forcing holds
    GridCtr g;
    g.lon0 = 0.0f;
    g.lat0 = 40.0f;
    g.dx_km = 0.25f * M_PER_DEGREE / 2.0f / 1000.0f;
    const RainRun r = run_regular(g, full);
    ASSERT_FALSE(r.stopped) << r.log();
    EXPECT_EQ(r.st->DESfac, 2);
    const float dxL = 0.25f * M_PER_DEGREE * std::abs(std::cos(40.5f * 0.017453292f)); // latitude of row 83
    EXPECT_NEAR(r.st->VKR_dx, dxL / 2.0f, 0.01f);
    EXPECT_EQ(r.st->DES_ij(48, 82, 1), 601);
    EXPECT_EQ(r.st->DES_ij(48, 82, 2), 81);
}

// A curvilinear forcing window whose points (95, 83) and (96, 83) lie on either side of the date line:
// their spacing is 0.2 degrees, not 359.8.
TEST(DEShgd, SpacingAcrossTheDateLine) {
    auto st = std::make_unique<State>();
    st->LSCcod = "LMD";
    st->LSCni = 96;
    st->LSCnj = 165;
    st->LSC__x(95, 83) = 179.9f, st->LSC__x(96, 83) = -179.9f;
    st->LSC__y(95, 83) = 50.0f, st->LSC__y(95, 84) = 50.2f;
    float dxL = 0.0f, dyL = 0.0f;
    des_forcing_spacing(*st, dxL, dyL);
    EXPECT_NEAR(dxL, 0.2f * M_PER_DEGREE * std::cos(50.0f * 0.017453292f), 2.0f);
    EXPECT_NEAR(dyL, 0.2f * M_PER_DEGREE, 2.0f);
}

} // namespace
} // namespace velkar
