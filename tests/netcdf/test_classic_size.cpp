// The size a classic-format netCDF file must have, from its header, against its size on disk: files
// written here in the three classic formats, whole and cut short, and the libZN open that refuses a
// truncated file before the library reads zeros past its end.

#include <gtest/gtest.h>
#include <netcdf.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "netcdf/ZNread.hpp"
#include "netcdf/classic_size.hpp"
#include "zn_test.hpp"

namespace velkar {
namespace {

void nc(int status) {
    ASSERT_EQ(status, NC_NOERR) << nc_strerror(status);
}

struct Layout {
    const char* what;
    int mode;
    int records;         // of the unlimited dimension; -1: the file has none
    bool one_record_var; // only "t" is a record variable (the format's unpadded special case)
};

// A fixed byte variable of 3 values (padded to 4 in the file), a fixed float field (4 x 3) and record
// variables: a float field and a short of 3 values (6 bytes, padded to 8 in each record, also in the
// last record, where the padding holds no data).
std::string write_file(const std::string& path, const Layout& l) {
    int id = -1, x = -1, y = -1, s = -1, t = -1;
    nc(nc_create(path.c_str(), l.mode | NC_CLOBBER, &id));
    nc(nc_def_dim(id, "x", 4, &x));
    nc(nc_def_dim(id, "y", 3, &y));
    nc(nc_def_dim(id, "s", 3, &s));
    nc(nc_put_att_text(id, NC_GLOBAL, "title", 6, "sizes!"));
    int sh = -1, flags = -1, temp = -1, sv = -1;
    const int bdim[1] = {s};
    nc(nc_def_var(id, "flags", NC_BYTE, 1, bdim, &flags));
    const int xy[2] = {y, x};
    nc(nc_def_var(id, "sh", NC_FLOAT, 2, xy, &sh));
    if (l.records >= 0) {
        nc(nc_def_dim(id, "time", NC_UNLIMITED, &t));
        const int txy[3] = {t, y, x};
        nc(nc_def_var(id, "T", NC_FLOAT, 3, txy, &temp));
        if (!l.one_record_var) {
            const int ts[2] = {t, s};
            nc(nc_def_var(id, "tag", NC_SHORT, 2, ts, &sv));
        }
    }
    nc(nc_enddef(id));
    const std::vector<float> f(12, 1.5f);
    nc(nc_put_var_float(id, sh, f.data()));
    const signed char b[3] = {1, 2, 3};
    nc(nc_put_var_schar(id, flags, b));
    for (int r = 0; r < l.records; ++r) {
        const size_t start[3] = {static_cast<size_t>(r), 0, 0}, count[3] = {1, 3, 4};
        nc(nc_put_vara_float(id, temp, start, count, f.data()));
        if (!l.one_record_var) {
            const short v[3] = {1, 2, 3};
            const size_t s2[2] = {static_cast<size_t>(r), 0}, c2[2] = {1, 3};
            nc(nc_put_vara_short(id, sv, s2, c2, v));
        }
    }
    nc(nc_close(id));
    return path;
}

void cut_file(const std::string& path, std::uintmax_t bytes) {
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - bytes);
}

constexpr std::uintmax_t RECORD_BYTES = 12 * 4 + 8; // "T" and "tag" of one record

class ClassicSize : public ::testing::TestWithParam<Layout> {
protected:
    test::ScratchDir dir;
};

TEST_P(ClassicSize, WholeFilePassesAndCutFileIsTruncated) {
    const Layout l = GetParam();
    const std::string path = write_file(dir.file("f.nc"), l);
    const std::optional<velkar::ClassicSize> whole = classic_size(path);
    ASSERT_TRUE(whole.has_value());
    // The library pads a closed file to whole records; the padding after the last value is not needed.
    EXPECT_LE(whole->need, whole->have);
    EXPECT_LE(whole->have - whole->need, 2u);
    EXPECT_EQ(classic_truncation(path), "");

    const std::uintmax_t cut = l.records > 1 && !l.one_record_var ? RECORD_BYTES : 3;
    cut_file(path, cut);
    const std::optional<velkar::ClassicSize> short_file = classic_size(path);
    ASSERT_TRUE(short_file.has_value());
    EXPECT_EQ(short_file->need, whole->need);
    EXPECT_EQ(short_file->have, whole->have - cut);
    EXPECT_LT(short_file->have, short_file->need);
    EXPECT_EQ(classic_truncation(path), "the file holds " + std::to_string(whole->have - cut) +
                                            " bytes but its netCDF header requires " +
                                            std::to_string(whole->need) + " bytes (truncated)");
}

INSTANTIATE_TEST_SUITE_P(Layouts, ClassicSize,
                         ::testing::Values(Layout{"cdf1_records", 0, 3, false},
                                           Layout{"cdf2_records", NC_64BIT_OFFSET, 3, false},
                                           Layout{"cdf5_records", NC_64BIT_DATA, 3, false},
                                           Layout{"cdf1_fixed_only", 0, -1, false},
                                           Layout{"cdf2_one_record_var", NC_64BIT_OFFSET, 2, true},
                                           Layout{"cdf1_one_record", 0, 1, false}),
                         [](const ::testing::TestParamInfo<Layout>& i) { return std::string(i.param.what); });

TEST(ClassicSizeEdge, UnlimitedDimensionWithoutRecordsPasses) {
    test::ScratchDir dir;
    const std::string path = write_file(dir.file("empty.nc"), Layout{"", NC_64BIT_OFFSET, 0, false});
    const std::optional<velkar::ClassicSize> s = classic_size(path);
    ASSERT_TRUE(s.has_value());
    EXPECT_LE(s->need, s->have);
    EXPECT_EQ(classic_truncation(path), "");
}

TEST(ClassicSizeEdge, NetCdf4AndOtherFilesAreNotJudged) {
    test::ScratchDir dir;
    const std::string nc4 = write_file(dir.file("h5.nc"), Layout{"", NC_NETCDF4, 2, false});
    EXPECT_FALSE(classic_size(nc4).has_value());
    cut_file(nc4, 100);
    EXPECT_EQ(classic_truncation(nc4), ""); // the library reports a damaged HDF5 file itself
    test::write_lines(dir.file("text.nc"), {"not a netCDF file"});
    EXPECT_FALSE(classic_size(dir.file("text.nc")).has_value());
    EXPECT_FALSE(classic_size(dir.file("missing.nc")).has_value());
    EXPECT_FALSE(classic_size(dir.path().string()).has_value()); // a directory
}

// A header cut inside itself: the library opens such a file and reads zeros for what is missing.
TEST(ClassicSizeEdge, HeaderCutShortIsTruncatedToo) {
    test::ScratchDir dir;
    const std::string path = write_file(dir.file("f.nc"), Layout{"", 0, 3, false});
    std::filesystem::resize_file(path, 40);
    const std::optional<velkar::ClassicSize> s = classic_size(path);
    ASSERT_TRUE(s.has_value());
    EXPECT_TRUE(s->header_cut);
    EXPECT_EQ(s->have, 40u);
    EXPECT_GT(s->need, 40u);
    EXPECT_EQ(classic_truncation(path), "the file holds 40 bytes but its netCDF header requires at least " +
                                            std::to_string(s->need) + " bytes (truncated)");
}

class ZnOpenTruncated : public test::ZnTest {};

TEST_F(ZnOpenTruncated, StopsNamingTheFileAndBothSizes) {
    const std::string path = write_file(file("forcing.nc"), Layout{"", 0, 3, false});
    const std::uint64_t need = classic_size(path)->need;
    const auto whole = std::filesystem::file_size(path);
    cut_file(path, RECORD_BYTES);
    int id = -1;
    Text<100> title;
    expect_stop([&] { ZNropen(st, path, id, title); });
    EXPECT_EQ(log(), " Error opening file: \"" + path + "\"\nError: file \"" + path + "\": the file holds " +
                         std::to_string(whole - RECORD_BYTES) + " bytes but its netCDF header requires " +
                         std::to_string(need) + " bytes (truncated)\n");
}

TEST_F(ZnOpenTruncated, WholeFileOpens) {
    const std::string path = write_file(file("forcing.nc"), Layout{"", 0, 3, false});
    int id = -1;
    Text<100> title;
    ZNropen(st, path, id, title);
    EXPECT_GE(id, 0);
    ZNclose(st, id);
}

} // namespace
} // namespace velkar
