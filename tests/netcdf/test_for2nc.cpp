// The 2-D check files: the time value of a record, creation from the variable list at record 1,
// the static fields, later records, and the faults of the caller's blocks.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <vector>

#include "netcdf/for2nc.hpp"
#include "zn_test.hpp"

namespace velkar::test {
namespace {

// A date and the hours from 1901-01-15 00:00:00 that STARTA must give for it, compared exactly.
struct DateCase {
    int year, month, day, hour, minute, second;
    float hours;
};

class StartaTable : public ZnTest, public ::testing::WithParamInterface<DateCase> {};

TEST_P(StartaTable, HoursSince1901) {
    const DateCase& c = GetParam();
    EXPECT_EQ(STARTA(st, c.year, c.month, c.day, c.hour, c.minute, c.second), c.hours);
}

// Worked case: 2003-03-01 is 895200 h. The 365 days to 2004-02-29 add 8760 h, giving 903960, and
// 24 + 6.5 h more give 903990.5 at 2004-03-01 06:30. In the last case, 36 s is 0.01 h.
INSTANTIATE_TEST_SUITE_P(
    Dates, StartaTable,
    ::testing::Values(DateCase{2001, 12, 31, 0, 0, 0, 885000.0f}, DateCase{2004, 3, 1, 6, 30, 0, 903990.5f},
                      DateCase{1901, 1, 15, 0, 0, 0, 0.0f}, DateCase{2004, 2, 29, 0, 0, 0, 903960.0f},
                      DateCase{2003, 3, 1, 0, 0, 0, 895200.0f}, DateCase{1901, 1, 16, 0, 0, 36, 24.01f}));

// Months -1 and 13 stop with the message on standard error and in the log, while month 0 counts as
// January.
TEST_F(ZnTest, StartaStopsOnAMonthOutOfRange) {
    for (int month : {-1, 13}) {
        EXPECT_EQ(expect_stop([&] { STARTA(st, 2001, month, 1, 0, 0, 0); }),
                  "STARTA - ERROR: month out of range: " + std::to_string(month) + "\n");
        EXPECT_EQ(log(), list_directed({"STARTA - ERROR: month out of range:", month}));
    }
    EXPECT_EQ(STARTA(st, 1901, 0, 15, 0, 0, 0), STARTA(st, 1901, 1, 15, 0, 0, 0)); // 0 is taken as January
}

class For2ncTest : public ZnTest {
protected:
    // The working directory moves to the scratch directory, since the list file and the netCDF
    // files are named without a path.
    For2ncTest() : cwd(dir.path()) {}
    void list(const std::string& lines) { std::ofstream("ZEBoro.dat") << lines; }
    // Fills the block's coordinates and static fields: 25 km steps on x and y, levels k / mz,
    // sectors 1 and 2, a longitude that differs at each point, and a surface type of 1 below i =
    // 10 and 4 from there on.
    void fill_nested_grid() {
        for (int i = 1; i <= mx; ++i)
            st.ORO__x(i) = 25.0f * static_cast<float>(i - 1);
        for (int j = 1; j <= my; ++j)
            st.ORO__y(j) = 25.0f * static_cast<float>(j - 1);
        for (int k = 1; k <= mz; ++k)
            st.OROlev(k) = static_cast<float>(k) / mz;
        st.OROsec(1) = 1;
        st.OROsec(2) = 2;
        for (int j = 1; j <= my; ++j)
            for (int i = 1; i <= mx; ++i) {
                st.OROlon(i, j) = static_cast<float>(i) + 0.001f * static_cast<float>(j);
                st.OROsol(i, j) = i < 10 ? 1.0f : 4.0f;
            }
    }
    void call(int itime, const char* name, int year = 2001, int month = 12, int day = 31, int ntime = 1) {
        for2nc(st, itime, ntime, id, year, month, day, 0, 0, 0, "km", "km", "sigma", "-", name,
               "Antarctic check", "ZEBoro.dat");
    }
    ScopedCwd cwd;
    int id = -1;
};

// The heading line is skipped; TOPO3 is the one listed variable with level and time dimensions.
const char* ZEB_LIST = "Variables of the nested-grid check file\n"
                       "    LON      x        y        -        -        degrees     longitude\n"
                       "    SOL      x        y        -        -        -           surface type\n"
                       "    TOPO3    x        y        level    time     m           topography by level\n";

// Record 1 creates the file under the given name with its dimensions and coordinates, writes the
// static fields and adds a TOPO3_range (MinMax, level) variable for TOPO3. TOPO3 itself is only
// defined, so it reads as the fill value.
TEST_F(For2ncTest, FirstRecordCreatesTheFile) {
    list(ZEB_LIST);
    fill_nested_grid();
    call(1, "ZEBoro.nc");
    EXPECT_EQ(log(), "");
    const std::string h = ncdump("ZEBoro.nc");
    EXPECT_NE(
        h.find("dimensions:\n\ttime = UNLIMITED ; // (1 currently)\n\tx = 96 ;\n\ty = 165 ;\n\tlevel = 30 ;\n"
               "\tlevel2 = 30 ;\n\tsector = 2 ;\n\tMinMax = 2 ;\n"),
        std::string::npos)
        << h;
    EXPECT_NE(h.find("\t\ttime:units = \"HOURS since 1901-01-15 00:00:00\" ;\n"), std::string::npos);
    EXPECT_NE(h.find("\t\tlevel2:units = \"sigma\" ;\n"), std::string::npos);
    EXPECT_NE(h.find("\tfloat TOPO3_range(MinMax, level) ;\n\tfloat TOPO3(time, level, y, x) ;\n"),
              std::string::npos);
    EXPECT_NE(h.find("\t\t:title = \"Antarctic check\" ;\n"), std::string::npos);
    EXPECT_EQ(nc_values("ZEBoro.nc", "time"), (std::vector<float>{885000.0f}));
    const std::vector<float> lon = nc_values("ZEBoro.nc", "LON");
    EXPECT_EQ(lon[0], st.OROlon(1, 1));
    // With x varying fastest, point (96, 165) sits at index 95 + 96 * 164.
    EXPECT_EQ(lon[95 + 96 * 164], st.OROlon(96, 165));
    // The surface type takes only 1 and 4, so actual_range is 1 to 4.
    EXPECT_EQ(nc_att_floats("ZEBoro.nc", "SOL", "actual_range"), (std::vector<float>{1, 4}));
    EXPECT_EQ(nc_values("ZEBoro.nc", "level2"), nc_values("ZEBoro.nc", "level"));
    EXPECT_EQ(nc_values("ZEBoro.nc", "sector"), (std::vector<float>{1, 2}));
    EXPECT_EQ(nc_values("ZEBoro.nc", "TOPO3")[0], NC_FILL_FLOAT);
    EXPECT_EQ(st.out2nc_d::NDFDIM(1), mx);
    EXPECT_EQ(st.FNAMNC.trimmed(), "ZEBoro.nc");
}

// A later record ignores the name it is given and writes to the file kept from record 1. Time
// gains 903984, 24 h after 2004-02-29, while the static LON keeps a single field of mx * my
// values.
TEST_F(For2ncTest, LaterRecordsReopenTheKeptFile) {
    list(ZEB_LIST);
    fill_nested_grid();
    call(1, "ZEBoro.nc");
    call(2, "ignored.nc", 2004, 3, 1);
    EXPECT_FALSE(std::filesystem::exists("ignored.nc"));
    EXPECT_EQ(nc_values("ZEBoro.nc", "time"), (std::vector<float>{885000.0f, 903984.0f}));
    EXPECT_EQ(nc_values("ZEBoro.nc", "LON").size(), static_cast<std::size_t>(mx * my));
}

// Without a list file, for2nc leaves an empty ZEBoro.dat and the file holds only the coordinate
// variables. The regular expression collects the float variable names from the header in order.
TEST_F(For2ncTest, MissingListGivesCoordinatesOnly) {
    call(1, "bare.nc");
    EXPECT_TRUE(std::filesystem::exists("ZEBoro.dat"));
    EXPECT_EQ(std::filesystem::file_size("ZEBoro.dat"), 0u);
    const std::string h = ncdump("bare.nc");
    const std::regex var("\n\tfloat ([A-Za-z0-9_]+)\\(");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(h.begin(), h.end(), var); it != std::sregex_iterator(); ++it)
        names.push_back((*it)[1]);
    EXPECT_EQ(names, (std::vector<std::string>{"time", "x", "y", "level", "level2", "sector"}));
}

// 6001 foreseen records are more than the block allows, and the stop is reported before anything
// is written.
TEST_F(For2ncTest, TooManyRecordsForeseenStops) {
    EXPECT_EQ(expect_stop([&] { call(1, "big.nc", 2001, 12, 31, 6001); }),
              "STOP *** for_2D - ERROR : MXdim to low ***\n");
}

// 81 listed variables, V101 to V181, stop before any file is made.
TEST_F(For2ncTest, MoreListedVariablesThanTheTablesHoldStop) {
    std::string lines;
    for (int n = 1; n <= 81; ++n)
        lines +=
            "    V" + std::to_string(100 + n) + "     x        y        -        -        m           v\n";
    list(lines);
    expect_stop([&] { call(1, "many.nc"); });
    EXPECT_NE(log().find(" for2nc - ERROR: more than"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("many.nc"));
}

TEST_F(For2ncTest, UnknownDimensionInTheListStops) {
    list("    LON      x        lat      -        -        degrees     longitude\n");
    expect_stop([&] { call(1, "bad.nc"); });
    // The unknown name is shown as its whole nine-character column, trailing blanks included.
    EXPECT_EQ(log(), " ZNscreate-ERROR: Dimension not found:lat      \n");
}

// for2cdf refuses to write a listed static field that the caller has not filled. With only H
// listed, it creates the 5501 x 4501 file with 100 sectors.
TEST_F(For2ncTest, OneKilometreGridNeedsItsFields) {
    std::ofstream("ANToro.dat") << "    LON      x        y        -        -        degrees     longitude\n";
    expect_stop([&] {
        for2cdf(st, 1, 1, id, 2001, 12, 31, 0, 0, 0, "km", "km", "m", "-", "ANToro.nc", "t", "ANToro.dat");
    });
    EXPECT_EQ(log(), " for2cdf - ERROR: the field LON has not been filled.\n");

    // Without static fields listed, the unfilled 1-km fields are not needed.
    std::ofstream("ANToro.dat") << "    H        x        y        -        -        m           height\n";
    for2cdf(st, 1, 1, id, 2001, 12, 31, 0, 0, 0, "km", "km", "m", "-", "ANToro.nc", "t", "ANToro.dat");
    EXPECT_EQ(nc_dim_len("ANToro.nc", "x"), 5501u);
    EXPECT_EQ(nc_dim_len("ANToro.nc", "y"), 4501u);
    EXPECT_EQ(nc_dim_len("ANToro.nc", "sector"), 100u);
    EXPECT_EQ(nc_values("ANToro.nc", "time"), (std::vector<float>{885000.0f}));

    // The 5601 x 5601 grid needs axes of that length in the block.
    expect_stop([&] {
        for2bam(st, 1, 1, id, 2001, 12, 31, 0, 0, 0, "km", "km", "m", "-", "BAM.nc", "t", "ANToro.dat");
    });
    EXPECT_NE(log().find("for2bam - ERROR: the array x holds"), std::string::npos);
}

} // namespace
} // namespace velkar::test
