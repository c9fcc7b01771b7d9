// Text lengths, tuning values, the fatal netCDF report and the version texts of libZN.

#include <gtest/gtest.h>

#include <netcdf.h>

#include <string>

#include "netcdf/ZNparam.hpp"
#include "netcdf/ZNread.hpp"
#include "netcdf/save_netcdf.hpp"
#include "zn_test.hpp"

namespace velkar::test {
namespace {

// One varsize case: a text and the length varsize must return for it.
struct SizeCase {
    std::string text;
    int expected;
};

class VarsizeTable : public ::testing::TestWithParam<SizeCase> {};

TEST_P(VarsizeTable, EndsBeforeThreeBlanks) {
    EXPECT_EQ(varsize(GetParam().text), GetParam().expected);
}

// "a  b   c" gives 4 because two blanks do not end the text but three do, and "   abc" gives 0. A
// text with no run of three blanks counts whole, up to 510, so 600 x's give 510 while 509 x's
// before three blanks give 509.
INSTANTIATE_TEST_SUITE_P(Texts, VarsizeTable,
                         ::testing::Values(SizeCase{"a      ", 1}, SizeCase{"abc    ", 3},
                                           SizeCase{"   abc", 0}, SizeCase{"      ", 0}, SizeCase{"", 0},
                                           SizeCase{" a   ", 2}, SizeCase{"a  b   c", 4}, SizeCase{"ab", 2},
                                           SizeCase{std::string(600, 'x'), 510},
                                           SizeCase{std::string(509, 'x') + "   ", 509}));

// Text<13> pads "lon" with blanks, where varsize stops. cut and file_name keep single inner blanks
// and drop everything from three blanks on.
TEST(Varsize, FixedTextsAndCut) {
    const Text<13> t("lon");
    EXPECT_EQ(varsize(t.view()), 3);
    EXPECT_EQ(cut("air temp   x"), "air temp");
    EXPECT_EQ(file_name("dir/a b.nc   "), "dir/a b.nc");
}

using ZNparamTest = ZnTest;

// The first zn_reset replaces a value set earlier through ZNparam. NOVAR_WARNING rounds halves
// away from zero, taking 1.5 as 2 and -1.5 as -2.
TEST_F(ZNparamTest, FirstResetSetsDefaultsOnce) {
    ZNparam(st, "NOVAR_WARNING", 0.0f); // replaced by the first reset
    zn_reset(st);
    EXPECT_FLOAT_EQ(st.NOVAR_REPLACE, 1.0E21f);
    EXPECT_EQ(st.NOVAR_WARNING, 2);
    EXPECT_EQ(st.READ_WARN_ON, 0);
    EXPECT_FLOAT_EQ(st.NOVAR_VALUE, 1.0E21f);
    EXPECT_FLOAT_EQ(st.VALID_RANGE_MIN, -1.0E20f);
    EXPECT_FLOAT_EQ(st.VALID_RANGE_MAX, 1.0E20f);
    EXPECT_FALSE(st.saved.get<SaveNetcdf>().LSTART);

    ZNparam(st, "NOVAR_WARNING", 1.5f);
    EXPECT_EQ(st.NOVAR_WARNING, 2);
    ZNparam(st, "NOVAR_WARNING", -1.5f);
    EXPECT_EQ(st.NOVAR_WARNING, -2);
    ZNparam(st, "RESET_PARAMS_", 0.0f); // after the first reset: no effect
    EXPECT_EQ(st.NOVAR_WARNING, -2);
    ZNparam(st, "RESET_PARAMS_    ", 0.6f); // trailing blanks do not matter; above 0.5 always resets
    EXPECT_EQ(st.NOVAR_WARNING, 2);
    EXPECT_EQ(log(), "");
}

TEST_F(ZNparamTest, WarningBoundsAndRanges) {
    zn_reset(st);
    // READOVER_WARN turns warnings on with the bounds -5 and 5, which READ_MIN_WARN and
    // READ_MAX_WARN then replace one at a time.
    ZNparam(st, "READOVER_WARN", 5.0f);
    EXPECT_EQ(st.READ_WARN_ON, 1);
    EXPECT_FLOAT_EQ(st.READ_MIN_WARN, -5.0f);
    EXPECT_FLOAT_EQ(st.READ_MAX_WARN, 5.0f);
    ZNparam(st, "READ_MIN_WARN", 1.0f);
    ZNparam(st, "READ_MAX_WARN", 2.0f);
    ZNparam(st, "VALID_RANGE_MIN", -3.0f);
    ZNparam(st, "VALID_RANGE_MAX", 3.0f);
    ZNparam(st, "NOVAR_REPLACE", 7.0f);
    EXPECT_FLOAT_EQ(st.READ_MIN_WARN, 1.0f);
    EXPECT_FLOAT_EQ(st.READ_MAX_WARN, 2.0f);
    EXPECT_FLOAT_EQ(st.VALID_RANGE_MIN, -3.0f);
    EXPECT_FLOAT_EQ(st.VALID_RANGE_MAX, 3.0f);
    EXPECT_FLOAT_EQ(st.NOVAR_REPLACE, 7.0f);
}

// An unknown name is reported in the log and leaves every value as zn_reset set it.
TEST_F(ZNparamTest, UnknownNameChangesNothing) {
    zn_reset(st);
    ZNparam(st, "novar_warning", 0.0f); // letter case matters
    EXPECT_EQ(st.NOVAR_WARNING, 2);
    EXPECT_EQ(log(), " ZNparam (libZN) Error: \n   parameter undefined:novar_warning\n");
}

// handle_err writes nothing for NC_NOERR.
TEST_F(ZNparamTest, ReportOnlyOnFailure) {
    handle_err(st, "ZNread    ", NC_NOERR);
    EXPECT_EQ(log(), "");
    const std::string err = expect_stop([&] { handle_err(st, "ZNread    ", NC_ENOTVAR); });
    EXPECT_EQ(log(), " IN ROUTINE ZNread    \n" + report_line(NC_ENOTVAR));
    // Standard error: the cause in one line, the label without its blanks.
    EXPECT_EQ(err, "IN ROUTINE ZNread: NetCDF: Variable not found\n");
}

// A 1-D table has the single row 1 and takes its column bounds from the array, here 0:2; a 2-D
// table's rows are its first extent. An index outside these bounds stops with one line on standard
// error and nothing in the log.
TEST_F(ZNparamTest, TextTableIndexOutsideStops) {
    Array1<Text<4>> names({3}, {0}); // (0:2)
    Array2<Text<4>> slots({2, 3});   // 2 texts per column, columns 1:3
    struct Case {
        TextTable table;
        int row, column;
        std::string err;
    };
    const Case cases[] = {
        {names, 1, 3, "text table index (1, 3) outside (1:1, 0:2)\n"},
        {names, 1, -1, "text table index (1, -1) outside (1:1, 0:2)\n"},
        {slots, 3, 1, "text table index (3, 1) outside (1:2, 1:3)\n"},
        {slots, 0, 2, "text table index (0, 2) outside (1:2, 1:3)\n"},
        {slots, 1, 4, "text table index (1, 4) outside (1:2, 1:3)\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(expect_stop([&] { (void)c.table(c.row, c.column); }), c.err);
        EXPECT_EQ(log(), "");
    }
}

// The name is quoted as netCDF got it (trailing blanks cut), its control characters shown: a tab at the
// end of a line of LSCfil.dat is part of the name, and would not be seen.
TEST_F(ZNparamTest, FailedOpenNamesTheFileQuoted) {
    struct Case {
        std::string name, shown;
    };
    const std::string path = file("missing.nc");
    // Trailing blanks are cut, but a tab before them stays and is shown as \t. \r is shown the
    // same way, and other control bytes appear in \x form.
    const std::vector<Case> cases = {
        {path + "   ", "\"" + path + "\""},
        {path + "\t", "\"" + path + "\\t\""},
        {path + "\t  ", "\"" + path + "\\t\""},
        {path + "\r", "\"" + path + "\\r\""},
        {file("a\x01"
              "b.nc"),
         "\"" + file("a\\x01b.nc") + "\""},
    };
    for (const Case& c : cases) {
        int id = -1;
        Text<100> title;
        expect_stop([&] { ZNropen(st, c.name, id, title); });
        // ENOENT, the system's missing-file code, is reported through the same line format as
        // netCDF codes.
        EXPECT_EQ(log(), " Error opening file: " + c.shown + "\n IN ROUTINE ZNropen\n" + report_line(ENOENT));
    }
}

// znversion gives the library's fixed version text and netCDF's own version text, cut to 80
// characters.
TEST(Znversion, LibraryAndNetcdfTexts) {
    Text<80> lib, nc;
    znversion(lib, nc);
    EXPECT_EQ(lib.trimmed(), "2005.03.31");
    EXPECT_EQ(nc.trimmed(), std::string(nc_inq_libvers()).substr(0, 80));
}

} // namespace
} // namespace velkar::test
