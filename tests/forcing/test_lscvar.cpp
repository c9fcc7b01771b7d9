// Forcing families and names, the range check, the level store and the field utilities.

#include <cmath>
#include <limits>

#include "forcing/LSCvar.hpp"
#include "forcing_test.hpp"

namespace velkar::test {
namespace {

// Checks the forcing helpers through the ForcingTest fixture, whose state st is passed to each
// routine and whose log and stop_log capture what it writes or the report it prints before
// stopping. A three-letter code is rewritten to its family, and the family and code together pick
// the field-name row. The range check reports out-of-bounds points over an ni by nj window of a
// larger array. Further tests cover the level store, window scaling, staggered axes, longitude
// folding, and saturation values against reference formulas in double precision.
struct FamilyCase {
    const char* code;
    const char* family;
};

class FamilyRewrite : public ::testing::TestWithParam<FamilyCase> {};

// Each code must map to its family, and the family code must map to itself, so applying the
// rewrite twice changes nothing.
TEST_P(FamilyRewrite, CodeGoesToItsFamilyAndStaysThere) {
    const Text<3> family = lsc_family(Text<3>(GetParam().code));
    EXPECT_EQ(family.str(), GetParam().family);
    EXPECT_EQ(lsc_family(family).str(), GetParam().family);
}

INSTANTIATE_TEST_SUITE_P(
    AllCodes, FamilyRewrite,
    ::testing::Values(FamilyCase{"ECM", "ECM"}, FamilyCase{"E15", "ECM"}, FamilyCase{"E20", "ECM"},
                      FamilyCase{"E40", "ECM"}, FamilyCase{"EIN", "ECM"}, FamilyCase{"ER5", "ECM"},
                      FamilyCase{"CM3", "GCM"}, FamilyCase{"EM5", "GCM"}, FamilyCase{"CAN", "GCM"},
                      FamilyCase{"NOR", "GCM"}, FamilyCase{"CSI", "GCM"}, FamilyCase{"BCC", "GCM"},
                      FamilyCase{"MIR", "GCM"}, FamilyCase{"CM5", "GCM"}, FamilyCase{"AC3", "GCM"},
                      FamilyCase{"CM6", "GCM"}, FamilyCase{"GCM", "GCM"}, FamilyCase{"20C", "NCP"},
                      FamilyCase{"NCP", "NCP"}, FamilyCase{"ME2", "NCP"}, FamilyCase{"NC1", "NCP"},
                      FamilyCase{"NC2", "NCP"}, FamilyCase{"JRA", "NCP"}, FamilyCase{"GFS", "NCP"},
                      FamilyCase{"ECP", "ECP"}, FamilyCase{"ZEB", "ZEB"}, FamilyCase{"LMD", "LMD"},
                      FamilyCase{"XYZ", "XYZ"}));

// Names are padded to seven characters, and "-" marks a field the family does not supply.
TEST(FieldNames, EachFamilyHasItsRow) {
    ForcingNames n;
    ASSERT_TRUE(lsc_names(Text<3>("ECM"), Text<3>("ER5"), n));
    EXPECT_EQ(n.NAM_SH.view(), "SH     ");
    EXPECT_EQ(n.NAMST1.view(), "STL1   ");
    // In the ER5 row the second surface temperature is read from the same variable as the first.
    EXPECT_EQ(n.NAMST2.view(), "STL1   ");
    EXPECT_EQ(n.NAMSST.view(), "SSTK   ");
    EXPECT_EQ(n.NAM_QW.view(), "CLWC   ");
    EXPECT_EQ(n.NAM_QI.view(), "CIWC   ");
    EXPECT_EQ(n.NAMTKE.view(), "-      ");

    // The same ForcingNames is reused across calls, so each call must overwrite every field it
    // checks.
    ASSERT_TRUE(lsc_names(Text<3>("NCP"), Text<3>("JRA"), n));
    EXPECT_EQ(n.NAMST1.view(), "SST1   ");
    EXPECT_EQ(n.NAMSST.view(), "SST2   ");
    EXPECT_EQ(n.NAM_QW.view(), "-      ");

    // GFS reads all three surface temperatures from one variable.
    ASSERT_TRUE(lsc_names(Text<3>("NCP"), Text<3>("GFS"), n));
    EXPECT_EQ(n.NAMST1.view(), "SST    ");
    EXPECT_EQ(n.NAMST2.view(), "SST    ");
    EXPECT_EQ(n.NAMSST.view(), "SST    ");

    ASSERT_TRUE(lsc_names(Text<3>("ECP"), Text<3>("ECP"), n));
    EXPECT_EQ(n.NAMST1.view(), "SKT    ");
    EXPECT_EQ(n.NAMSST.view(), "SSTK   ");

    ASSERT_TRUE(lsc_names(Text<3>("ZEB"), Text<3>("ZEB"), n));
    EXPECT_EQ(n.NAM_SP.view(), "pstar  ");
    EXPECT_EQ(n.NAMSIC.view(), "sicSL  ");
    EXPECT_EQ(n.NAMTKE.view(), "ect_TE ");
    EXPECT_EQ(n.NAM_QS.view(), "qsHY   ");

    // A code outside the families sets nothing.
    EXPECT_FALSE(lsc_names(Text<3>("LMD"), Text<3>("LMD"), n));
    // After the failing call, n still holds the ZEB row from the call before, so a false return
    // leaves the names untouched.
    EXPECT_EQ(n.NAM_SP.view(), "pstar  ");
}

class RangeCheck : public ForcingTest {
protected:
    // The array is full size, but valchk looks only at its leading ni by nj corner.
    Array2<float> v{{LSCmx, LSCmy}};
    const Text<7> name{"T"};
};

// Both bounds are inclusive for RANGE_TEMP: 100 and 370 pass, while 99.9 and 371 fail in the next
// test.
TEST_F(RangeCheck, ValuesOnTheBoundsPass) {
    v.fill(100.0f);
    v(3, 2) = 370.0f;
    valchk(st, name, 5, 4, v, RANGE_TEMP);
    EXPECT_EQ(log(), "");
}

// Storage order runs i fastest. With a 5 by 4 window the bad points in order are (2,1), (5,3) and
// (1,4), so the count is 3 and (1,4) is reported, while (6,4) lies past ni = 5 and is not counted.
TEST_F(RangeCheck, ReportCountsTheBadPointsAndNamesTheLast) {
    v.fill(280.0f);
    v(2, 1) = 99.9f;
    v(5, 3) = 371.0f;
    v(1, 4) = 400.0f; // the last in storage order
    v(6, 4) = 500.0f; // outside the window checked
    const std::string out = stop_log([&] { valchk(st, name, 5, 4, v, RANGE_TEMP); });
    EXPECT_EQ(out, list_lines({{},
                               {},
                               {"The range of values for the variable"},
                               {"  T       in large-scale fields"},
                               {"is probably incorrect (out of specified"},
                               {"bounds). Please check it before running"},
                               {"Error is found on", 3, "points"},
                               {"such as (i,j)=", 1, 4},
                               {"value        =", 400.0f},
                               {},
                               {"VELKAR.                        --- STOP"},
                               {}}));
}

// NaN fails every comparison, so it counts as out of range even though no bound is crossed.
TEST_F(RangeCheck, NotANumberIsOutOfRange) {
    v.fill(0.5f);
    v(2, 2) = std::numeric_limits<float>::quiet_NaN();
    const std::string out = stop_log([&] { valchk(st, Text<7>("CI"), 3, 3, v, RANGE_SIC); });
    EXPECT_NE(out.find(list_directed({"Error is found on", 1, "points"})), std::string::npos);
    EXPECT_NE(out.find(list_directed({"such as (i,j)=", 2, 2})), std::string::npos);
}

// Rows of values within the bounds pass at once; a row with one value beyond them, infinite or NaN, is
// looked at value by value, wherever that value lies in it.
TEST_F(RangeCheck, NonFiniteValuesInRowsOfSoundOnesAreCounted) {
    // (9,1) is the last value of row 1 within ni = 9. The three non-finite values sit at the end,
    // middle and start of their rows.
    v.fill(280.0f);
    v(9, 1) = std::numeric_limits<float>::infinity();
    v(2, 2) = std::numeric_limits<float>::quiet_NaN();
    v(1, 3) = -std::numeric_limits<float>::infinity();
    const std::string out = stop_log([&] { valchk(st, name, 9, 4, v, RANGE_TEMP); });
    // The infinity, the NaN and the negative infinity each count, and (1,3) is named because it
    // comes last in storage order.
    EXPECT_NE(out.find(list_directed({"Error is found on", 3, "points"})), std::string::npos) << out;
    EXPECT_NE(out.find(list_directed({"such as (i,j)=", 1, 3})), std::string::npos) << out;
}

// The same 1e21 marker passes for SSTK under RANGE_SST and for CI under RANGE_SIC, but STL1 under
// RANGE_TEMP must stop.
TEST_F(RangeCheck, MissingMarkerPassesOnlyWhereAccepted) {
    v.fill(1.0e21f);
    valchk(st, Text<7>("SSTK"), 4, 4, v, RANGE_SST);
    valchk(st, Text<7>("CI"), 4, 4, v, RANGE_SIC);
    stop_log([&] { valchk(st, Text<7>("STL1"), 4, 4, v, RANGE_TEMP); });
}

TEST_F(ForcingTest, LevelStoreCopiesAndStopsOnStrangeValues) {
    Array2<float> plane{{mx, my}};
    Array3<float> col{{mx, my, INTnz}};
    plane.fill(3.0f);
    // The plane is copied into level 41 of the column array. The check below reads one far corner
    // point of that level.
    put2D3(st, plane, 41, col);
    EXPECT_EQ(col(96, 165, 41), 3.0f);

    plane.fill(4.0f);
    plane(10, 2) = -2.0e29f;
    // The stop report gives i, j and the level of the first strange value.
    const std::string out = stop_log([&] { put2D3(st, plane, 7, col); });
    EXPECT_EQ(out, list_lines({{"LSget - put2D3 control :"},
                               {"Strange value at i,j,lev ="},
                               {" ", 10, 2, 7},
                               {"Value = ", -2.0e29f}}));
    // (96,1) precedes (10,2) in storage order, so copying had already passed it before the stop.
    EXPECT_EQ(col(96, 1, 7), 4.0f); // stored before the bad one
    // The bad point itself is not stored, and that cell keeps the zero it started with.
    EXPECT_EQ(col(10, 2, 7), 0.0f);

    // NaN at the same point also stops the store.
    plane(10, 2) = std::numeric_limits<float>::quiet_NaN();
    stop_log([&] { put2D3(st, plane, 8, col); });
}

TEST(FieldUtilities, ScalingActsOnTheWindowOnly) {
    Array2<float> v{{LSCmx, LSCmy}};
    v.fill(2000.0f);
    // The scaling touches only the 3 by 2 window: (4,2) lies past ni and (1,3) past nj.
    lsuchg(v, 0.001f, 3, 2);
    EXPECT_FLOAT_EQ(v(3, 2), 2.0f);
    EXPECT_EQ(v(4, 2), 2000.0f);
    EXPECT_EQ(v(1, 3), 2000.0f);
}

TEST(FieldUtilities, StaggeredAxesFillFirstRowAndColumnOnly) {
    Array1<float> x{{4}}, y{{3}};
    for (int i = 1; i <= 4; ++i)
        x(i) = 10.0f * i;
    for (int j = 1; j <= 3; ++j)
        y(j) = -1.0f * j;
    Array2<float> x2{{4, 3}}, y2{{4, 3}};
    x2.fill(7.0f);
    y2.fill(7.0f);
    // Only x2(i,1) takes x(i) and only y2(1,j) takes y(j), and every other cell keeps its fill of
    // 7.
    stggrd(x, y, x2, y2, 4, 3);
    EXPECT_EQ(x2(4, 1), 40.0f);
    EXPECT_EQ(y2(1, 3), -3.0f);
    EXPECT_EQ(x2(4, 2), 7.0f);
    EXPECT_EQ(y2(2, 3), 7.0f);
    EXPECT_EQ(x2(1, 2), 7.0f);
    EXPECT_EQ(y2(2, 1), 7.0f);
}

// The 2-D longitudes of a curvilinear forcing in the 0 .. 360 form: those above 180 come in one turn
// less, 180 itself and those below as the file gives them, at every row; the window's rows stay apart.
class ForcingLongitudes : public ForcingTest {};

// Row 2 adds 0.25 to each value: 179.75 stays, 180.25 becomes -179.75, and 359.75 + 0.25 = 360
// becomes 0.
TEST_F(ForcingLongitudes, AreReadWestOf180) {
    const std::vector<float> lon = {0.0f, 179.5f, 180.0f, 180.5f, 359.75f};
    NcFixture(dir.file("c.nc"))
        .axis("x", ramp(1.0f, 1.0f, 5))
        .axis("y", ramp(1.0f, 1.0f, 2))
        .var("lon", {"x", "y"},
             field({5, 2, 1, 1},
                   [&](int i, int j, int, int) {
                       return lon[static_cast<std::size_t>(i - 1)] + 0.25f * static_cast<float>(j - 1);
                   }))
        .write();
    // The time count and window size of the forcing are set on the state before the file is opened
    // and read.
    st.LSCtim = 1;
    st.LSCni = 5;
    st.LSCnj = 2;
    NcFile f = lsc_open(st, dir.file("c.nc"));
    Array2<float> x({LSCmx, LSCmy});
    Array1<float> x1({LSCmx}), y1({LSCmy});
    lsc_read_longitudes(st, f.id(), "lon", x, x1, y1);
    const float want[2][5] = {{0.0f, 179.5f, 180.0f, -179.5f, -0.25f},
                              {0.25f, 179.75f, -179.75f, -179.25f, 0.0f}};
    for (int j = 1; j <= 2; ++j)
        for (int i = 1; i <= 5; ++i)
            EXPECT_EQ(x(i, j), want[j - 1][i - 1]) << i << ", " << j;
}

// At T = 273.16 the value a is 0 and the power is 1, so the formula gives exactly 6.1078.
double es_water(double T) {
    const double a = 1.0 / 273.16 - 1.0 / T;
    return 6.1078 * std::pow(273.16 / T, 5.138) * std::exp(6827.0 * a);
}
// This is the ice curve, taken from 6.107 at the triple point.
double es_ice(double T) {
    return 6.107 * std::exp(6150.0 * (1.0 / 273.16 - 1.0 / T));
}

TEST(Saturation, WaterFromTheTriplePointIceBelow) {
    EXPECT_NEAR(esat(273.16f), 6.1078, 1e-4); // over water, a = 0
    // 273.15 lies just below the triple point and already follows the ice curve, so 273.16 is the
    // lowest temperature over water.
    EXPECT_NEAR(esat(273.15f), es_ice(273.15), 1e-4);
    EXPECT_NEAR(esat(300.0f), es_water(300.0), 1e-3 * es_water(300.0));
    EXPECT_NEAR(esat(240.0f), es_ice(240.0), 1e-3 * es_ice(240.0));
    const double es = es_water(293.15);
    // The reference subtracts from 1000.0 for a pressure argument of 100, so the pressure is
    // scaled by ten to match es.
    EXPECT_NEAR(qsat(293.15f, 100.0f), 0.622 * es / (1000.0 - 0.378 * es), 1e-6);
}

} // namespace
} // namespace velkar::test
