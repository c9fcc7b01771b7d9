// The one writer of synthetic netCDF files, read back through the netCDF C library and ncdump: what
// the case generator and the fixtures rely on (formats, record dimension, storage settings of netCDF-4
// variables, attributes of each type, blocks of values) and the reports of its failures.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/nc_fixture.hpp"
#include "support/velkar_run.hpp"
#include "tools/nc_writer.hpp"

namespace velkar {
namespace {

using test::nc_att_floats;
using test::nc_att_text;
using test::nc_dim_len;
using test::nc_values;
using test::ncdump;

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// What() of the runtime_error f throws, or "" (and a failure) when it throws none.
template <class F> std::string error_of(F&& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    ADD_FAILURE() << "no error";
    return "";
}

TEST(NcWriter, NetcdfFourFieldWithItsStorageAndRecords) {
    test::ScratchDir dir;
    const std::string p = dir.file("f.nc");
    NcWriter nc(p, NC_NETCDF4);
    const int dlon = nc.dim("lon", 4);
    const int dlat = nc.dim("lat", 3);
    const int dtime = nc.dim("time", NC_UNLIMITED);
    const int t = nc.var("T", NC_FLOAT, {dtime, dlat, dlon});
    nc.chunking(t, {1, 3, 4});
    nc.deflate(t, true, 1);
    nc.quantize(t, NC_QUANTIZE_GRANULARBR, 5);
    nc.fill_value(t, 1.0e21f);
    nc.text(t, "units", "K");
    nc.floats(t, "missing_value", {1.0e21f});
    nc.numbers(t, "valid_range", NC_SHORT, {200, 330});
    nc.text(NC_GLOBAL, "title", "a test file");
    EXPECT_EQ(nc.dim_len(dlat), 3u);
    nc.end_definitions();
    // Records 0 and 2: record 1 stays at the fill value. Values of few digits, exact after quantization.
    std::vector<float> plane(12);
    for (std::size_t k = 0; k < plane.size(); ++k)
        plane[k] = 250.0f + 0.5f * static_cast<float>(k);
    nc.put(t, {0, 0, 0}, {1, 3, 4}, plane.data());
    nc.put(t, {2, 1, 2}, {1, 1, 2}, plane.data());
    nc.close();

    EXPECT_EQ(nc_dim_len(p, "time"), 3u);
    const std::vector<float> v = nc_values(p, "T");
    ASSERT_EQ(v.size(), 36u);
    EXPECT_EQ(std::vector<float>(v.begin(), v.begin() + 12), plane);
    EXPECT_EQ(v[12], 1.0e21f);
    EXPECT_EQ(v[24 + 4 + 2], 250.0f); // lat 1, lon 2 of record 2: the block's first value
    EXPECT_EQ(v[24 + 4 + 3], 250.5f);
    EXPECT_EQ(v[24 + 4 + 1], 1.0e21f);
    EXPECT_EQ(nc_att_text(p, "T", "units"), "K");
    EXPECT_EQ(nc_att_floats(p, "T", "valid_range"), (std::vector<float>{200, 330}));
    EXPECT_EQ(nc_att_text(p, "", "title"), "a test file");

    const std::string h = ncdump(p, "-hs");
    EXPECT_TRUE(has(h, "T:valid_range = 200s, 330s ;")) << h;
    EXPECT_TRUE(has(h, "T:_ChunkSizes = 1, 3, 4 ;")) << h;
    EXPECT_TRUE(has(h, "T:_DeflateLevel = 1 ;")) << h;
    EXPECT_TRUE(has(h, "T:_Shuffle = \"true\" ;")) << h;
    EXPECT_TRUE(has(h, "T:_QuantizeGranularBitRoundNumberOfSignificantDigits = 5 ;")) << h;
    EXPECT_TRUE(has(h, "T:_FillValue = 1.e+21f ;")) << h;
    EXPECT_TRUE(has(h, ":_Format = \"netCDF-4\" ;")) << h;
}

TEST(NcWriter, FormatsOfTheModeFlags) {
    struct Case {
        int mode;
        const char* kind;
    };
    for (const Case& c :
         {Case{0, "classic"}, Case{NC_64BIT_OFFSET, "64-bit offset"}, Case{NC_NETCDF4, "netCDF-4"}}) {
        test::ScratchDir dir;
        const std::string p = dir.file("k.nc");
        NcWriter nc(p, c.mode);
        const int d = nc.dim("x", 2);
        const int v = nc.var("x", NC_DOUBLE, {d});
        nc.end_definitions();
        const double x[2] = {0.5, 1.5};
        nc.put(v, x);
        nc.close();
        EXPECT_EQ(ncdump(p, "-k"), std::string(c.kind) + "\n");
        EXPECT_EQ(nc_values(p, "x"), (std::vector<float>{0.5f, 1.5f})) << c.kind;
    }
}

// Whole variables, blocks of each type, raw values of the variable's own type, and attributes copied
// from another file, in a classic file written without prefill.
TEST(NcWriter, ValuesOfEachTypeAndCopiedAttributes) {
    test::ScratchDir dir;
    const std::string src = dir.file("src.nc");
    test::NcFixture(src)
        .dim("n", 1)
        .var("a", {"n"}, {1})
        .text("units", "m s-1")
        .number("scale", {0.25}, NC_DOUBLE)
        .write();

    const std::string p = dir.file("v.nc");
    NcWriter nc(p, 0);
    nc.no_fill();
    const int dx = nc.dim("x", 3);
    const int dy = nc.dim("y", 2);
    const int z = nc.var("z", NC_INT, {dy, dx});
    const int f = nc.var("f", NC_FLOAT, {dx});
    const int d = nc.var("d", NC_DOUBLE, {dy});
    const int s = nc.var("s", NC_SHORT, {dx});
    int in = -1;
    ASSERT_EQ(nc_open(src.c_str(), NC_NOWRITE, &in), NC_NOERR);
    int a = -1;
    ASSERT_EQ(nc_inq_varid(in, "a", &a), NC_NOERR);
    nc.copy_att(in, a, "units", f);
    nc.copy_att(in, a, "scale", f);
    nc_close(in);
    nc.end_definitions();
    const int zs[6] = {1, 2, 3, 4, 5, 6};
    nc.put(z, {0, 0}, {1, 3}, zs);
    nc.put(z, {1, 0}, {1, 3}, zs + 3);
    const float fs[3] = {-1.5f, 0.0f, 2.5f};
    nc.put(f, fs);
    const double ds[2] = {1.0e-3, 7.0};
    nc.put(d, {0}, {2}, ds);
    const short ss[3] = {-7, 0, 32000};
    nc.put_raw(s, {0}, {3}, ss);
    nc.close();

    EXPECT_EQ(nc_values(p, "z"), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(nc_values(p, "f"), (std::vector<float>{-1.5f, 0.0f, 2.5f}));
    EXPECT_EQ(nc_values(p, "d"), (std::vector<float>{1.0e-3f, 7.0f}));
    EXPECT_EQ(nc_values(p, "s"), (std::vector<float>{-7, 0, 32000}));
    EXPECT_EQ(nc_att_text(p, "f", "units"), "m s-1");
    EXPECT_TRUE(has(ncdump(p, "-h"), "f:scale = 0.25 ;"));
}

TEST(NcWriter, FailuresNameTheFileAndWhatFailed) {
    test::ScratchDir dir;
    const std::string missing = dir.file("no/such/dir.nc");
    const std::string create = error_of([&] { NcWriter nc(missing, 0); });
    EXPECT_TRUE(has(create, missing + ": create: ")) << create;
    EXPECT_TRUE(has(create, nc_strerror(ENOENT))) << create;

    const std::string p = dir.file("e.nc");
    NcWriter nc(p, 0); // classic: attributes only in define mode
    const int d = nc.dim("lon", 2);
    EXPECT_EQ(error_of([&] { nc.dim("lon", 3); }), p + ": dimension lon: " + nc_strerror(NC_ENAMEINUSE));
    const int v = nc.var("lon", NC_FLOAT, {d});
    EXPECT_EQ(error_of([&] { nc.var("t", NC_FLOAT, {d + 7}); }),
              p + ": variable t: " + nc_strerror(NC_EBADDIM));
    nc.end_definitions();
    EXPECT_EQ(error_of([&] { nc.text(v, "units", "m"); }),
              p + ": attribute lon:units: " + nc_strerror(NC_ENOTINDEFINE));
    const float x[3] = {1, 2, 3};
    EXPECT_EQ(error_of([&] { nc.put(v, {1}, {2}, x); }), p + ": values of lon: " + nc_strerror(NC_EEDGE));
}

// A writer left without close() (a failure on the way) closes its file: what was written stays readable.
TEST(NcWriter, DestructorClosesTheFile) {
    test::ScratchDir dir;
    const std::string p = dir.file("d.nc");
    {
        NcWriter nc(p, NC_NETCDF4);
        const int v = nc.var("x", NC_FLOAT, {nc.dim("x", 2)});
        nc.end_definitions();
        const float x[2] = {3, 4};
        nc.put(v, x);
    }
    EXPECT_EQ(nc_values(p, "x"), (std::vector<float>{3, 4}));
}

} // namespace
} // namespace velkar
