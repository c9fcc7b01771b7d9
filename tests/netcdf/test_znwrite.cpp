// Writing records: layouts by the variable's shape, cut and short fields, the record checks, and the
// ranges kept in "actual_range" and in the per-level range variables across records and reopenings.

#include <gtest/gtest.h>

#include <netcdf.h>

#include <vector>

#include "netcdf/ZNread.hpp"
#include "netcdf/ZNwrite.hpp"
#include "zn_test.hpp"

namespace velkar::test {
namespace {

class ZNwriteTest : public ZnTest {
protected:
    // x 3, y 2, levels nlev, time unlimited (ntime 0) or fixed; "TT" (x, y, level, time), "SP" (x, y,
    // time), "XT" (x, time), "SH" (x, y), "S1" (time), "XS" (x), all with "actual_range", and "TT_range".
    std::string create(int nlev = 2, int ntime = 0, const char* last_att = "[var]_range") {
        Tables t;
        t.dim("time", "h", ramp(1, 1, ntime)).dim("x", "m", {1, 2, 3}).dim("y", "m", {1, 2});
        t.dim("level", "1", ramp(1, 1, nlev));
        t.var("TT", {"x", "y", "level", "time"}, "K", "t")
            .var("SP", {"x", "y", "time", ""}, "kPa", "p")
            .var("XT", {"x", "time", "", ""}, "1", "xt")
            .var("SH", {"x", "y", "", ""}, "m", "h")
            .var("S1", {"time", "", "", ""}, "1", "s")
            .var("XS", {"x", "", "", ""}, "1", "xs")
            .att("actual_range", 2)
            .att(last_att, 2);
        const std::string path = file("out.nc");
        t.create(st, path, id);
        return path;
    }
    // Lets another reader see what was written so far.
    void sync() { ASSERT_EQ(nc_sync(id), NC_NOERR); }
    void close() {
        ZNclose(st, id);
        id = -1;
    }
    void TearDown() override {
        if (id >= 0)
            nc_close(id);
    }
    int id = -1;
};

std::vector<float> range(const std::string& path, const std::string& var) {
    return nc_att_floats(path, var, "actual_range");
}

TEST_F(ZNwriteTest, RangesAccumulateAcrossRecordsAndReopening) {
    const std::string path = create();
    // Level 1 holds 3 everywhere, level 2 the values 7 .. 12.
    std::vector<float> rec1 = {3, 3, 3, 3, 3, 3, 7, 8, 9, 10, 11, 12};
    ZNwrite(st, id, "TT", 1, 3, 2, 2, rec1);
    sync();
    EXPECT_EQ(range(path, "TT"), (std::vector<float>{3, 12}));
    EXPECT_EQ(nc_values(path, "TT_range"), (std::vector<float>{3, 7, 3, 12})); // minima, then maxima
    close();

    ZNwopen(st, path, id);
    std::vector<float> rec2 = {5, 5, 5, 5, 5, 5, 20, 8, 9, 10, 11, -5};
    ZNwrite(st, id, "TT", 2, 3, 2, 2, rec2);
    close();
    EXPECT_EQ(range(path, "TT"), (std::vector<float>{-5, 20}));
    // Level 1 had equal bounds (3, 3), so it starts again from this record's first value.
    EXPECT_EQ(nc_values(path, "TT_range"), (std::vector<float>{5, -5, 5, 20}));
    std::vector<float> all = nc_values(path, "TT");
    ASSERT_EQ(all.size(), 24u);
    EXPECT_EQ(all[12], 5.0f);
    EXPECT_EQ(all[23], -5.0f);
    EXPECT_EQ(log(), "");
}

TEST_F(ZNwriteTest, UnknownNameIsSkippedSilently) {
    const std::string path = create();
    const std::vector<float> v(6, 1.0f);
    ZNwrite(st, id, "QQ", 1, 3, 2, 1, v);
    EXPECT_EQ(log(), "");
}

TEST_F(ZNwriteTest, RecordBeyondAFixedTimeDimensionStops) {
    const std::string path = create(2, 12);
    const std::vector<float> v(6, 1.0f);
    ZNwrite(st, id, "SP", 12, 3, 2, 1, v);
    for (int itime : {13, 0}) {
        EXPECT_EQ(expect_stop([&] { ZNwrite(st, id, "SP", itime, 3, 2, 1, v); }),
                  "ZNwrite - ERROR: Time index out of range\n");
        EXPECT_EQ(log(), " ZNwrite - ERROR:   \n  Time index out of range \n");
    }
}

TEST_F(ZNwriteTest, UnlimitedTimeGrowsToTheRecordWritten) {
    const std::string path = create();
    const float t = 13.0f;
    ZNwrite(st, id, "S1", 13, 1, 1, 1, std::span<const float>(&t, 1));
    close();
    const std::vector<float> s = nc_values(path, "S1");
    ASSERT_EQ(s.size(), 13u);
    EXPECT_EQ(s[12], 13.0f);
    EXPECT_EQ(s[0], NC_FILL_FLOAT);
}

TEST_F(ZNwriteTest, TooManyLevelsAreCut) {
    const std::string path = create(20);
    std::vector<float> v(3 * 2 * 30);
    for (std::size_t n = 0; n < v.size(); ++n)
        v[n] = static_cast<float>(n);
    ZNwrite(st, id, "TT", 1, 3, 2, 30, v);
    close();
    EXPECT_EQ(log(), " ZNwrite - WARNING: \n  Your field TT will be truncated.\n"
                     "  (for the dimension:level               )\n");
    EXPECT_EQ(range(path, "TT"), (std::vector<float>{0, 119})); // levels 1 to 20 only
    const std::vector<float> lr = nc_values(path, "TT_range");
    ASSERT_EQ(lr.size(), 40u);
    EXPECT_EQ(lr[19], 114.0f); // minimum of level 20
    EXPECT_EQ(lr[39], 119.0f); // maximum of level 20
}

TEST_F(ZNwriteTest, ShortFieldLeavesTheRest) {
    const std::string path = create();
    const std::vector<float> v = {1, 2, 3, 4};
    ZNwrite(st, id, "SH", 1, 2, 2, 1, v);
    close();
    EXPECT_EQ(log(), " ZNwrite - WARNING: \n  Your field SH has an empty part.\n"
                     "  (for the dimension:x                   )\n");
    EXPECT_EQ(nc_values(path, "SH"), (std::vector<float>{1, 2, NC_FILL_FLOAT, 3, 4, NC_FILL_FLOAT}));
    EXPECT_EQ(range(path, "SH"), (std::vector<float>{1, 4}));
}

TEST_F(ZNwriteTest, LayoutsFollowTheCallersExtents) {
    const std::string path = create();
    // (x, time) written with Nj = 1 goes to the record; with Nj = 2 the second dimension counts as y.
    ZNwrite(st, id, "XT", 2, 3, 1, 1, std::vector<float>{1, 2, 3});
    sync();
    EXPECT_EQ(nc_values(path, "XT"),
              (std::vector<float>{NC_FILL_FLOAT, NC_FILL_FLOAT, NC_FILL_FLOAT, 1, 2, 3}));
    ZNwrite(st, id, "XT", 7, 3, 2, 1, std::vector<float>{4, 5, 6, 7, 8, 9});
    sync();
    EXPECT_EQ(nc_values(path, "XT"), (std::vector<float>{4, 5, 6, 7, 8, 9}));
    // (x, y, time) written with Nlev = 1 goes to the record; with Nlev = 2 the third dimension is a level.
    ZNwrite(st, id, "SP", 2, 3, 2, 1, std::vector<float>(6, 1.0f));
    ZNwrite(st, id, "SP", 9, 3, 2, 2, ramp(1, 1, 12));
    sync();
    EXPECT_EQ(nc_values(path, "SP"), ramp(1, 1, 12));
    // A 1-D variable: one value to the record, or an x series.
    ZNwrite(st, id, "XS", 1, 3, 1, 1, std::vector<float>{7, 8, 9});
    sync();
    EXPECT_EQ(nc_values(path, "XS"), (std::vector<float>{7, 8, 9}));
    EXPECT_EQ(log(), "");
}

// A layout without a level dimension writes level 1 of a field of several levels (and one without y
// its first row): "actual_range" counts only what is written.
TEST_F(ZNwriteTest, TheRangeCountsOnlyTheValuesWritten) {
    const std::string path = create();
    ZNwrite(st, id, "SH", 1, 3, 2, 3, ramp(1, 1, 18)); // (x, y): level 1 holds 1 .. 6
    ZNwrite(st, id, "XS", 1, 3, 2, 1, std::vector<float>{4, 5, 6, -50, 50, 0}); // (x): row 1
    sync();
    EXPECT_EQ(nc_values(path, "SH"), ramp(1, 1, 6));
    EXPECT_EQ(range(path, "SH"), (std::vector<float>{1, 6}));
    EXPECT_EQ(nc_values(path, "XS"), (std::vector<float>{4, 5, 6}));
    EXPECT_EQ(range(path, "XS"), (std::vector<float>{4, 6}));
}

TEST_F(ZNwriteTest, ValuesOutsideTheValidRangeAreNotCounted) {
    const std::string path = create(2, 0, "valid_range");
    ZNwrite(st, id, "SH", 1, 3, 2, 1, std::vector<float>(6, 2.0E20f));
    sync();
    EXPECT_EQ(range(path, "SH"), (std::vector<float>{0, 0}));
    ZNwrite(st, id, "SH", 1, 3, 2, 1, std::vector<float>{2.0E20f, -4, 6, 1, 1, 1});
    sync();
    EXPECT_EQ(range(path, "SH"), (std::vector<float>{-4, 6}));
}

TEST_F(ZNwriteTest, NoLevelRangesFromFiveHundredLevels) {
    const std::string path = create(500);
    ZNwrite(st, id, "TT", 1, 3, 2, 500, std::vector<float>(3 * 2 * 500, 1.0f));
    close();
    const std::vector<float> lr = nc_values(path, "TT_range");
    EXPECT_EQ(lr[0], NC_FILL_FLOAT);
    EXPECT_EQ(range(path, "TT"), (std::vector<float>{1, 1}));
}

TEST_F(ZNwriteTest, OneLevelOfARecord) {
    const std::string path = create(3);
    ZNlwrite(st, id, "TT", 1, 2, 3, 2, std::vector<float>{1, 2, 3, 4, 5, 6});
    close();
    const std::vector<float> tt = nc_values(path, "TT");
    EXPECT_EQ(tt[6], 1.0f);
    EXPECT_EQ(tt[11], 6.0f);
    EXPECT_EQ(tt[0], NC_FILL_FLOAT);
    EXPECT_EQ(range(path, "TT"), (std::vector<float>{1, 6}));
    const std::vector<float> lr = nc_values(path, "TT_range");
    EXPECT_EQ(lr[1], 1.0f);
    EXPECT_EQ(lr[4], 6.0f);
    EXPECT_EQ(lr[0], NC_FILL_FLOAT);
}

TEST_F(ZNwriteTest, OneLevelChecks) {
    create(3);
    const std::vector<float> v(6, 1.0f);
    for (int level : {4, 0}) {
        expect_stop([&] { ZNlwrite(st, id, "TT", 1, level, 3, 2, v); });
        EXPECT_EQ(log(), " ZNlwrite - ERROR: \n  The requested level =" +
                             std::string(12 - std::to_string(level).size(), ' ') + std::to_string(level) +
                             "\n  does not exist in the field TT\n"
                             "  (for the dimension:level               )\n");
    }
    expect_stop([&] { ZNlwrite(st, id, "SH", 1, 1, 3, 2, v); });
    EXPECT_EQ(log(),
              " ZNlwrite ERROR : data field dimension ?\n   NB: ZNlwrite = only for (2 or) 3D +time.\n");
    ZNlwrite(st, id, "QQ", 1, 1, 3, 2, v);
    EXPECT_EQ(log(), "");
}

TEST_F(ZNwriteTest, Attributes) {
    const std::string path = create();
    ZNwcatt(st, id, "GLOBAL_ATT   ", "comment   ", "first try   ");
    ZNwcatt(st, id, "GLOBAL_ATT", "comment", "second");
    ZNwcatt(st, id, "SH", "note", "filtered");
    ZNwratt(st, id, "SH", "actual_range", 2, std::vector<float>{-1, 1});
    ZNwcatt(st, id, "QQ", "note", "x");
    ZNwratt(st, id, "QQ", "note", 1, std::vector<float>{1});
    EXPECT_EQ(log(), " ZNwcatt -ERROR : Variable QQ not found -> not written.\n"
                     " ZNwratt -ERROR : Variable QQ not found -> not written.\n");
    // A larger attribute needs define mode, which ZNwratt does not enter.
    expect_stop([&] { ZNwratt(st, id, "SH", "actual_range", 3, std::vector<float>{1, 2, 3}); });
    EXPECT_EQ(log(), " IN ROUTINE ZNwratt\n" + report_line(NC_ENOTINDEFINE));
    close();
    EXPECT_EQ(nc_att_text(path, "", "comment"), "second");
    EXPECT_EQ(nc_att_text(path, "SH", "note"), "filtered");
    EXPECT_EQ(range(path, "SH"), (std::vector<float>{-1, 1}));
}

TEST_F(ZNwriteTest, FailedReopenNamesTheFile) {
    expect_stop([&] { ZNwopen(st, file("none.nc"), id); });
    EXPECT_EQ(log(), " Error opening file: \"" + file("none.nc") + "\"\n IN ROUTINE ZNwopen\n" +
                         report_line(ENOENT));
}

TEST_F(ZNwriteTest, ScalarVariableHasNoFieldToWrite) {
    const std::string path = file("scalar.nc");
    NcFixture(path).axis("x", {1, 2}).var("c", {}, {5.0f}).write();
    ZNwopen(st, path, id);
    EXPECT_EQ(expect_stop([&] { ZNwrite(st, id, "c", 1, 1, 1, 1, std::vector<float>{7.0f}); }),
              "ZNwrite ERROR : data field dimension ?\n");
    EXPECT_EQ(log(), " ZNwrite ERROR : data field dimension ?\n");
    close();
    EXPECT_EQ(nc_values(path, "c"), (std::vector<float>{5.0f}));
}

} // namespace
} // namespace velkar::test
