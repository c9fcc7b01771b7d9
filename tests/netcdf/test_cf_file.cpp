// The file-description layer: describing, creating, writing and reading by file name, the kept file.

#include <gtest/gtest.h>

#include <netcdf.h>

#include <fstream>
#include <vector>

#include "netcdf/ZNread.hpp"
#include "netcdf/cf_file.hpp"
#include "zn_test.hpp"

namespace velkar::test {
namespace {

class CfTest : public ZnTest {
protected:
    // Describes and creates a file: x 3, y 2, level 2, time unlimited; "T3" (x, y, level, time), "P2" (x, y,
    // time).
    std::string create() {
        const std::string path = file("cf.nc");
        cf_ini_file(st, path, "cf test");
        // Time is described first, with length 0 and no values, because cf_create_file stops
        // unless dimension 0 is "time", as DescriptionErrorsStop shows.
        cf_create_dim(st, "time", "HOURS since 1901-01-15 00:00:00", 0, {});
        cf_create_dim(st, "x", "km", 3, std::vector<float>{0, 1, 2});
        cf_create_dim(st, "y", "km", 2, std::vector<float>{5, 6});
        cf_create_dim(st, "level", "[sigma]", 2, std::vector<float>{0.5f, 1});
        cf_create_var(st, "T3", "air temperature", "K", "time", "x", "y", "level");
        // A "-" leaves a dimension slot empty, so P2 has only time, x and y.
        cf_create_var(st, "P2", "surface pressure", "kPa", "time", "x", "y", "-");
        cf_create_file(st, path);
        return path;
    }
};

TEST_F(CfTest, DescribeCreateWriteRead) {
    const std::string path = create();
    // Before any values are written, actual_range is 0 to 0. The standard name is the long name
    // with its blank made an underscore. No T3_range variable or valid_range attribute is made.
    EXPECT_EQ(nc_att_floats(path, "T3", "actual_range"), (std::vector<float>{0, 0}));
    EXPECT_FALSE(nc_has_var(path, "T3_range"));
    EXPECT_FALSE(nc_has_att(path, "T3", "valid_range"));
    EXPECT_EQ(nc_att_text(path, "T3", "standard_name"), "air_temperature");
    EXPECT_EQ(nc_att_text(path, "", "title"), "cf test");

    // T3 takes 3 x 2 x 2 = 12 values. Reading level 2 as a 2-D field gives the second block of 3 x
    // 2, values 7 to 12, and the 3-D read gives all twelve back in order.
    cf_write(st, path, "T3", 1, 3, 2, 2, ramp(1, 1, 12));
    cf_write(st, path, "P2", 2, 3, 2, 1, ramp(100, 1, 6));
    std::vector<float> two(6), three(12);
    cf_read2d(st, path, "T3", 1, 3, 2, 2, two);
    EXPECT_EQ(two, ramp(7, 1, 6));
    cf_read3d(st, path, "T3", 1, 3, 2, 2, three);
    EXPECT_EQ(three, ramp(1, 1, 12));
    cf_read2d(st, path, "P2", 2, 3, 2, 9, two); // (x, y, time): the level is ignored
    EXPECT_EQ(two, ramp(100, 1, 6));
    // Writing widens actual_range to the smallest and largest values written, here 1 and 12.
    EXPECT_EQ(nc_att_floats(path, "T3", "actual_range"), (std::vector<float>{1, 12}));
    EXPECT_EQ(log(), "");
}

// While cf_open keeps a file, writes and reads by the same name go through its id and leave it
// open. cf_close of that name closes it and clears the kept id and name; closing any other name
// only logs a line.
TEST_F(CfTest, KeptFileStaysOpen) {
    const std::string path = create();
    int id = -1;
    cf_open(st, path, id);
    EXPECT_EQ(st.cf_open_id, id);
    cf_write(st, path, "P2", 1, 3, 2, 1, ramp(1, 1, 6));
    std::vector<float> two(6);
    cf_read2d(st, path, "P2", 1, 3, 2, 1, two);
    EXPECT_EQ(two, ramp(1, 1, 6));
    int ndims = 0;
    EXPECT_EQ(nc_inq_ndims(id, &ndims), NC_NOERR); // still open
    cf_close(st, path);
    EXPECT_NE(nc_inq_ndims(id, &ndims), NC_NOERR);
    EXPECT_EQ(st.cf_open_id, 0);
    EXPECT_EQ(st.cf_open_name.trimmed(), "");
    cf_close(st, "other.nc");
    EXPECT_EQ(log(), " other.nc not opened\n");
}

// Lines with fewer than four leading blanks are skipped. Each other line gives a name, four
// dimension slots, units and a long name, with "-" for an empty slot.
TEST_F(CfTest, VariablesFromAListFile) {
    const std::string list = file("vars.dat");
    std::ofstream(list) << "   skipped: fewer than four blanks\n"
                           "    TT       x        y        level    time     K           temperature\n"
                           "    SH       x        y        -        -        m           height\n";
    const std::string path = file("list.nc");
    cf_ini_file(st, path, "t");
    cf_create_dim(st, "time", "h", 0, {});
    cf_create_dim(st, "x", "m", 1, std::vector<float>{1});
    cf_create_dim(st, "y", "m", 1, std::vector<float>{1});
    cf_create_dim(st, "level", "1", 1, std::vector<float>{1});
    cf_create_var_via_file(st, list);
    EXPECT_EQ(st.NvarNC, 2);
    // SDIMNC(4, 1) is the fourth dimension slot of the first variable, TT.
    EXPECT_EQ(st.SDIMNC(4, 1).trimmed(), "time");
    EXPECT_EQ(st.LNAMNC(2).trimmed(), "height");
    cf_create_file(st, path);
    EXPECT_EQ(nc_att_text(path, "TT", "units"), "K");
    EXPECT_EQ(nc_att_text(path, "SH", "long_name"), "height");
}

// log() gives only what was written since it was last read, as the two exact checks in a row show.
// Creating a file whose dimension 0 is not "time" stops, and so does naming a file other than the
// one cf_ini_file began.
TEST_F(CfTest, DescriptionErrorsStop) {
    const std::string path = file("bad.nc");
    cf_ini_file(st, path, "t");
    cf_create_dim(st, "x", "m", 1, std::vector<float>{1});
    expect_stop([&] { cf_create_file(st, path); });
    EXPECT_EQ(log(), " Sorry, NAMdim(0) must be 'time' .\n");
    expect_stop([&] { cf_create_file(st, file("other.nc")); });
    EXPECT_EQ(log(), " ERROR: not " + Text<200>(path).str() + "\n");
    // Dimension x and these CF_MAXDIM more fill slots 0 to CF_MAXDIM, so the next one stops.
    for (int j = 1; j <= CF_MAXDIM; ++j)
        cf_create_dim(st, "d", "m", 0, {});
    expect_stop([&] { cf_create_dim(st, "d", "m", 0, {}); });
    for (int i = 1; i <= CF_MAXVAR; ++i)
        cf_create_var(st, "v", "v", "1", "time", "x", "-", "-");
    expect_stop([&] { cf_create_var(st, "v", "v", "1", "time", "x", "-", "-"); });
    // The refused variable is not counted.
    EXPECT_EQ(st.NvarNC, CF_MAXVAR);
    std::vector<float> v(1);
    expect_stop([&] { cf_read2d(st, file("none.nc"), "x", 1, 1, 1, 1, v); });
    EXPECT_NE(log().find(" IN ROUTINE ZNropen\n"), std::string::npos);
}

// The stop message goes to standard error, which expect_stop returns, and to the log as one
// list-directed record. Its text shows CF_MAXDIM as 20, CF_MAXVAL as 99999 and CF_MAXVAR as 300.
TEST_F(CfTest, FullDescriptionTablesStopNamingTheirSize) {
    cf_ini_file(st, file("full.nc"), "t");
    for (int j = 0; j <= CF_MAXDIM; ++j)
        cf_create_dim(st, "d", "m", 0, {});
    EXPECT_EQ(
        expect_stop([&] {
            cf_create_dim(st, "e", "m", 2, std::vector<float>{1, 2});
        }),
        "cf_create_dim - ERROR: the description holds dimensions 0 to 20 of at most 99999 values: e 2\n");
    const std::string dim_log = log();
    EXPECT_EQ(dim_log, list_directed({"cf_create_dim - ERROR: the description holds dimensions 0 to",
                                      CF_MAXDIM, "of at most", CF_MAXVAL, "values: ", "e", 2}));
    EXPECT_NE(dim_log.find(" values: e "), std::string::npos) << dim_log; // the name stands apart
    EXPECT_EQ(st.NdimNC, CF_MAXDIM);

    cf_ini_file(st, file("long.nc"), "t");
    // A dimension of CF_MAXVAL + 1 values gets the same message, naming the requested length
    // 100000.
    EXPECT_EQ(expect_stop([&] { cf_create_dim(st, "x", "m", CF_MAXVAL + 1, {}); }),
              "cf_create_dim - ERROR: the description holds dimensions 0 to 20 of at most 99999 values: x "
              "100000\n");
    EXPECT_EQ(log(), list_directed({"cf_create_dim - ERROR: the description holds dimensions 0 to", CF_MAXDIM,
                                    "of at most", CF_MAXVAL, "values: ", "x", CF_MAXVAL + 1}));

    for (int i = 1; i <= CF_MAXVAR; ++i)
        cf_create_var(st, "v", "v", "1", "time", "x", "-", "-");
    EXPECT_EQ(expect_stop([&] { cf_create_var(st, "w", "w", "1", "time", "x", "-", "-"); }),
              "cf_create_var - ERROR: more variables than the description holds: 300\n");
    EXPECT_EQ(log(), list_directed(
                         {"cf_create_var - ERROR: more variables than the description holds:", CF_MAXVAR}));
}

} // namespace
} // namespace velkar::test
