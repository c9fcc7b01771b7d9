// Reading by variable name: every dimension case, windows cut or refused, packed values, missing
// attributes and variables.

#include <gtest/gtest.h>

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "netcdf/ZNread.hpp"
#include "tools/nc_writer.hpp"
#include "zn_test.hpp"

namespace velkar::test {
namespace {

constexpr int NX = 5, NY = 4, NZ = 3, NT = 2;

float v4(int i, int j, int k, int t) {
    return 1000.0f * t + 100.0f * k + 10.0f * j + i;
}

class ZNreadTest : public ZnTest {
protected:
    void SetUp() override {
        path = file("read.nc");
        NcFixture(path)
            .axis("lon", ramp(10, 10, NX), "degrees_east")
            .axis("lat", ramp(-30, 20, NY), "degrees_north")
            .axis("lev", {100, 85, 50})
            .record_axis("time", {0, 6})
            .dim("n", 100)
            .var("t4", {"lon", "lat", "lev", "time"}, field({NX, NY, NZ, NT}, v4))
            .units("K")
            .var("t3", {"lon", "lat", "time"},
                 field({NX, NY, 1, NT}, [](int i, int j, int, int t) { return v4(i, j, 0, t); }))
            .units("Pa")
            .var("t2", {"lon", "lat"},
                 field({NX, NY, 1, 1}, [](int i, int j, int, int) { return v4(i, j, 0, 0); }))
            .units("m")
            .var("s1", {"n"}, ramp(1, 1, 100))
            .units("s")
            .var("nounits", {"lon", "lat"}, std::vector<float>(NX * NY, 1.0f))
            .global("title", "Test forcing")
            .write();
        ZNropen(st, path, id, title);
    }
    void TearDown() override { nc_close(id); }

    // Reads into fresh arrays prefilled with a sentinel.
    void read(const char* name, int itime, int level, int Bi, int Bj, int Ni, int Nj, int Nlev) {
        x.assign(static_cast<std::size_t>(Ni), SENTINEL);
        y.assign(static_cast<std::size_t>(Nj), SENTINEL);
        z.assign(static_cast<std::size_t>(Nlev), SENTINEL);
        var.assign(static_cast<std::size_t>(Ni) * Nj * Nlev, SENTINEL);
        units = "kept";
        ZNread(st, id, name, itime, level, Bi, Bj, Ni, Nj, Nlev, x, y, z, units, var);
    }
    float at(int i, int j, int k, int Ni, int Nj) const {
        return var[static_cast<std::size_t>((i - 1) + Ni * ((j - 1) + Nj * (k - 1)))];
    }

    static constexpr float SENTINEL = -999.0f;
    std::string path;
    int id = -1;
    Text<40> title;
    Text<20> units;
    std::vector<float> x, y, z, var;
};

TEST_F(ZNreadTest, OpenKeepsTitle) {
    EXPECT_EQ(title.trimmed(), "Test forcing");
    EXPECT_EQ(log(), "");
}

TEST_F(ZNreadTest, FourDimensionsOneLevel) {
    read("t4", 2, 3, 1, 1, NX, NY, 1);
    for (int j = 1; j <= NY; ++j)
        for (int i = 1; i <= NX; ++i)
            EXPECT_EQ(at(i, j, 1, NX, NY), v4(i, j, 3, 2));
    EXPECT_EQ(z[0], 50.0f);
    EXPECT_EQ(x, ramp(10, 10, NX));
    EXPECT_EQ(y, ramp(-30, 20, NY));
    EXPECT_EQ(units.trimmed(), "K");
    EXPECT_EQ(log(), "");
}

TEST_F(ZNreadTest, FourDimensionsAllLevelsInAnOffsetWindow) {
    read("t4", 1, 0, 2, 3, 3, 2, NZ);
    for (int k = 1; k <= NZ; ++k)
        for (int j = 1; j <= 2; ++j)
            for (int i = 1; i <= 3; ++i)
                EXPECT_EQ(at(i, j, k, 3, 2), v4(i + 1, j + 2, k, 1));
    EXPECT_EQ(z, (std::vector<float>{100, 85, 50}));
    EXPECT_EQ(x, (std::vector<float>{20, 30, 40}));
    EXPECT_EQ(y, (std::vector<float>{10, 30}));
}

TEST_F(ZNreadTest, ThreeDimensionsIgnoreTheLevel) {
    read("t3", 2, 7, 1, 1, NX, NY, 1);
    EXPECT_EQ(at(4, 3, 1, NX, NY), v4(4, 3, 0, 2));
    EXPECT_EQ(z[0], SENTINEL);
    EXPECT_EQ(units.trimmed(), "Pa");
}

TEST_F(ZNreadTest, TwoDimensionsIgnoreRecordAndLevel) {
    read("t2", 99, 7, 1, 1, NX, NY, 1);
    EXPECT_EQ(at(5, 4, 1, NX, NY), v4(5, 4, 0, 0));
    EXPECT_EQ(units.trimmed(), "m");
}

TEST_F(ZNreadTest, OneDimensionReadsElementN) {
    read("s1", 1, 1, 7, 1, 1, 1, 1);
    EXPECT_EQ(var[0], 7.0f);
    EXPECT_EQ(units.trimmed(), "kept");
    EXPECT_EQ(x[0], SENTINEL);
}

TEST_F(ZNreadTest, WindowPastTheEndIsCutWithOneWarning) {
    read("t2", 1, 1, 1, 1, 8, NY, 1);
    EXPECT_EQ(log(), " ZNread - WARNING : empty portion in field, \n"
                     "   requested region > file contents       \n"
                     "   (for the dimension:lon                  )\n");
    EXPECT_EQ(at(5, 2, 1, 8, NY), v4(5, 2, 0, 0));
    EXPECT_EQ(at(6, 2, 1, 8, NY), SENTINEL);
    EXPECT_EQ(at(8, 4, 1, 8, NY), SENTINEL);
    EXPECT_EQ(x[4], 50.0f);
    EXPECT_EQ(x[5], SENTINEL);
}

TEST_F(ZNreadTest, WindowOutsideTheFileStops) {
    struct Case {
        const char* name;
        int itime, level, Bi, Bj;
        const char* dim;
    };
    for (const Case& c :
         {Case{"t2", 1, 1, 6, 1, "lon"}, Case{"t2", 1, 1, 1, 5, "lat"}, Case{"t4", 3, 1, 1, 1, "time"},
          Case{"t4", 1, 4, 1, 1, "lev"}, Case{"t3", 0, 1, 1, 1, "time"}, Case{"t4", -1, 1, 1, 1, "time"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(expect_stop([&] { read(c.name, c.itime, c.level, c.Bi, c.Bj, 1, 1, 1); }),
                  "ZNread - ERROR : requested area out\n");
        Text<21> dim(c.dim);
        EXPECT_EQ(log(), " ZNread - ERROR   : requested area out      \n"
                         "                    of file area.          \n"
                         "   (for the dimension:" +
                             dim.str() + ")\n");
    }
}

TEST_F(ZNreadTest, MissingUnitsGiveANote) {
    read("nounits", 1, 1, 1, 1, NX, NY, 1);
    EXPECT_EQ(units.trimmed(), "");
    EXPECT_EQ(log(), " Note (ZNread): units not found for\n      nounits\n");
}

// A field without units read at every level and date notes it once: once per file and variable of the
// run, and on lines of its own where a progress line is left open.
TEST_F(ZNreadTest, MissingUnitsAreNotedOncePerFileAndVariable) {
    const std::string note = " Note (ZNread): units not found for\n      nounits\n";
    st.out.fmt("(A,A,$)", {" 2-D fields : ", "SH"});
    read("nounits", 1, 1, 1, 1, NX, NY, 1);
    read("nounits", 1, 1, 1, 1, NX, NY, 1);
    st.out.fmt("(A,A,$)", {" - ", "SP"});
    read("nounits", 1, 1, 2, 2, 2, 2, 1);
    EXPECT_EQ(log(), " 2-D fields : SH\n" + note + " - SP");
    st.out.end_record();
    log();

    const std::string other = file("other.nc");
    NcFixture(other)
        .axis("lon", ramp(10, 10, NX), "degrees_east")
        .axis("lat", ramp(-30, 20, NY), "degrees_north")
        .var("nounits", {"lon", "lat"}, std::vector<float>(NX * NY, 2.0f))
        .var("bare", {"lon", "lat"}, std::vector<float>(NX * NY, 3.0f))
        .write();
    int id2 = -1;
    Text<80> title2;
    ZNropen(st, other, id2, title2);
    x.assign(NX, 0.0f), y.assign(NY, 0.0f), z.assign(1, 0.0f), var.assign(NX * NY, 0.0f);
    ZNread(st, id2, "nounits", 1, 1, 1, 1, NX, NY, 1, x, y, z, units, var);
    ZNread(st, id2, "bare", 1, 1, 1, 1, NX, NY, 1, x, y, z, units, var);
    ZNread(st, id2, "nounits", 1, 1, 1, 1, NX, NY, 1, x, y, z, units, var);
    nc_close(id2);
    EXPECT_EQ(log(), note + " Note (ZNread): units not found for\n      bare\n")
        << "a note of the other file";
}

TEST_F(ZNreadTest, MissingVariableStopsTheRun) {
    EXPECT_EQ(expect_stop([&] { read("q  ", 1, 1, 1, 1, 1, 1, 1); }),
              "IN ROUTINE ZNsread: NetCDF: Variable not found\n");
    EXPECT_EQ(log(), " Error reading variable: q\n IN ROUTINE ZNsread\n" + report_line(NC_ENOTVAR));
}

TEST_F(ZnTest, ScalarVariableHasNoFieldToRead) {
    const std::string path = file("scalar.nc");
    NcFixture(path).axis("x", {1, 2}).var("c", {}, {5.0f}).write();
    int id = -1;
    Text<40> title;
    ZNropen(st, path, id, title);
    std::vector<float> v(1, 0.0f), cx(1), cy(1), cz(1);
    Text<20> units;
    EXPECT_EQ(expect_stop([&] { ZNread(st, id, "c", 1, 1, 1, 1, 1, 1, 1, cx, cy, cz, units, v); }),
              "ZNread ERROR : data field dimension ?\n");
    EXPECT_EQ(log(), " ZNread ERROR : data field dimension ?\n");
    EXPECT_EQ(v[0], 0.0f);
    nc_close(id);
}

TEST_F(ZNreadTest, MissingVariableFilledWhenAllowed) {
    ZNparam(st, "NOVAR_WARNING", 1.0f);
    read("q  ", 1, 1, 1, 1, 2, 1, 2);
    EXPECT_EQ(var, std::vector<float>(4, 1.0E21f));
    EXPECT_EQ(units.trimmed(), "kept");
    EXPECT_EQ(log(), " WARNING (ZNsread): variable not found:\n      q  \n");
    ZNparam(st, "NOVAR_WARNING", 0.0f);
    read("q", 1, 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(var[0], 1.0E21f);
    EXPECT_EQ(log(), "");
}

TEST_F(ZNreadTest, BoundsWarningWhenAsked) {
    ZNparam(st, "READ_MAX_WARN", 40.0f);
    read("t2", 1, 1, 1, 1, NX, NY, 1);
    EXPECT_EQ(log(), " WARNING (ZNread): variable t2\n   is out of specified bounds;\n"
                     "   min is:   11.0000000    \n   max is:   45.0000000    \n");
}

TEST_F(ZNreadTest, ArraySmallerThanItsExtentsStops) {
    std::vector<float> small(3), cx(NX), cy(NY), cz(1);
    expect_stop([&] { ZNread(st, id, "t2", 1, 1, 1, 1, NX, NY, 1, cx, cy, cz, units, small); });
}

class ZNreadMissingCoordinate : public ZnTest {};

TEST_F(ZNreadMissingCoordinate, StopsNamingTheDimension) {
    const std::string path = file("nocoord.nc");
    NcFixture(path).axis("lon", ramp(0, 1, 3)).dim("lat", 2).var("v", {"lon", "lat"}, ramp(0, 1, 6)).write();
    int id = -1;
    Text<10> title, units;
    ZNropen(st, path, id, title);
    std::vector<float> cx(3), cy(2), cz(1), var(6);
    expect_stop([&] { ZNread(st, id, "v", 1, 1, 1, 1, 3, 2, 1, cx, cy, cz, units, var); });
    EXPECT_EQ(log(), " Coordinate values not found:lat                  \n IN ROUTINE ZNread    \n" +
                         report_line(NC_ENOTVAR));
    nc_close(id);
}

// Packed values: value * scale_factor + add_offset in double precision, each attribute on its own.
struct PackCase {
    double scale, offset;
    nc_type type;
};

class ZNreadPacked : public ZnTest, public ::testing::WithParamInterface<PackCase> {};

TEST_P(ZNreadPacked, UnpacksTheValuesRead) {
    const PackCase c = GetParam();
    const std::string path = file("packed.nc");
    const std::vector<float> raw = {-300, 0, 1234, 32000, 7, -1};
    NcFixture(path, NcFixture::Format::netcdf4_deflate)
        .axis("x", ramp(1, 1, 3))
        .axis("y", ramp(1, 1, 2))
        .var("p", {"x", "y"}, raw, c.type)
        .units("K")
        .packed(c.scale, c.offset)
        .write();
    int id = -1;
    Text<10> title, units;
    ZNropen(st, path, id, title);
    std::vector<float> cx(4), cy(2), cz(1), var(8, 5.0f);
    ZNread(st, id, "p", 1, 1, 1, 1, 4, 2, 1, cx, cy, cz, units, var); // x is cut to 3
    // The fixture stores the attributes as floats; they are read back as doubles.
    const double scale = std::isnan(c.scale) ? 1.0 : static_cast<double>(static_cast<float>(c.scale));
    const double offset = std::isnan(c.offset) ? 0.0 : static_cast<double>(static_cast<float>(c.offset));
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(var[static_cast<std::size_t>(i + 4 * j)],
                      static_cast<float>(
                          static_cast<double>(raw[static_cast<std::size_t>(i + 3 * j)]) * scale + offset));
    // The part of the caller's array beyond the cut is left as it was, not unpacked again.
    EXPECT_EQ(var[3], 5.0f);
    EXPECT_EQ(var[7], 5.0f);
    nc_close(id);
}

INSTANTIATE_TEST_SUITE_P(Attributes, ZNreadPacked,
                         ::testing::Values(PackCase{0.01, 273.15, NC_SHORT}, PackCase{NAN, 273.15, NC_FLOAT},
                                           PackCase{0.01, NAN, NC_SHORT}, PackCase{NAN, NAN, NC_FLOAT}));

// Missing marks of packed fields: a value equal, as read, to the "_FillValue" or "missing_value" of a
// variable that carries "scale_factor" or "add_offset" is missing (1e21 exactly), not unpacked; its
// neighbours are unpacked as usual. A variable without packing attributes keeps its marks as numbers,
// and a mark given as text marks nothing.
struct MarkAtt {
    const char* name;
    double value;
    nc_type type; // NC_CHAR: written as the text of the value
};

struct FillCase {
    const char* what;
    double scale, offset; // NaN: that attribute left out
    std::vector<MarkAtt> marks;
    std::vector<int> missing; // indices of raw that become missing
};

class ZNreadPackedMissing : public ZnTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(ZNreadPackedMissing, MarkedValuesAreMissing) {
    const FillCase& c = GetParam();
    const std::string path = file("fill.nc");
    const std::vector<float> raw = {-32767, -32766, 0, 1234, -1, 7};
    NcFixture nc(path, NcFixture::Format::netcdf4_deflate);
    nc.axis("x", ramp(1, 1, 3)).axis("y", ramp(1, 1, 2)).var("p", {"x", "y"}, raw, NC_SHORT).units("K");
    nc.packed(c.scale, c.offset);
    for (const MarkAtt& m : c.marks) {
        if (m.type == NC_CHAR)
            nc.text(m.name, std::to_string(static_cast<int>(m.value)));
        else
            nc.number(m.name, {m.value}, m.type);
    }
    nc.write();
    int id = -1;
    Text<10> title, units;
    ZNropen(st, path, id, title);
    std::vector<float> cx(3), cy(2), cz(1), var(6, 5.0f);
    ZNread(st, id, "p", 1, 1, 1, 1, 3, 2, 1, cx, cy, cz, units, var);
    const double scale = std::isnan(c.scale) ? 1.0 : static_cast<double>(static_cast<float>(c.scale));
    const double offset = std::isnan(c.offset) ? 0.0 : static_cast<double>(static_cast<float>(c.offset));
    for (int n = 0; n < 6; ++n) {
        const bool missing = std::find(c.missing.begin(), c.missing.end(), n) != c.missing.end();
        const float unpacked =
            static_cast<float>(static_cast<double>(raw[static_cast<std::size_t>(n)]) * scale + offset);
        EXPECT_EQ(var[static_cast<std::size_t>(n)], missing ? 1.0e21f : unpacked) << c.what << " value " << n;
    }
    EXPECT_EQ(log(), "");
    nc_close(id);
}

INSTANTIATE_TEST_SUITE_P(
    Marks, ZNreadPackedMissing,
    ::testing::Values(
        FillCase{"fill_value", 0.01, 273.15, {{"_FillValue", -32767, NC_SHORT}}, {0}},
        FillCase{"missing_value_double", 0.01, 273.15, {{"missing_value", -1, NC_DOUBLE}}, {4}},
        FillCase{
            "both", 0.01, 273.15, {{"_FillValue", -32767, NC_SHORT}, {"missing_value", 7, NC_SHORT}}, {0, 5}},
        FillCase{"offset_only", NAN, 273.15, {{"_FillValue", -32767, NC_SHORT}}, {0}},
        FillCase{"scale_only", 0.5, NAN, {{"missing_value", 1234, NC_FLOAT}}, {3}},
        FillCase{"not_packed", NAN, NAN, {{"_FillValue", -32767, NC_SHORT}}, {}},
        FillCase{"text_mark", 0.01, 273.15, {{"missing_value", -32767, NC_CHAR}}, {}},
        // Neither attribute: no mark, the default fill of a short is a value (cdo pack stores a field's
        // smallest value there).
        FillCase{"default_fill_is_a_value", 0.01, 273.15, {}, {}},
        // The float mark of a float field left on the short (ncpdq keeps it) beside one the short holds.
        FillCase{"mark_no_short_holds_beside_one",
                 0.01,
                 273.15,
                 {{"_FillValue", -32767, NC_SHORT}, {"missing_value", 1e21, NC_FLOAT}},
                 {0}}),
    [](const ::testing::TestParamInfo<FillCase>& i) { return std::string(i.param.what); });

// Stored values are compared with the marks exactly: beside the int fill -2147483647, -2147483600 (the
// same float) is a value. Without a mark the default fill of the type is a value: a packer stores a
// field's smallest value as a short's -32767 (cdo pack), its largest as a byte's -127 (NCO).
struct StoredCase {
    const char* what;
    nc_type type;
    std::vector<int> stored;
    std::optional<int> fill;  // "_FillValue"
    std::vector<int> missing; // indices of stored that become missing
};

class ZNreadStoredValues : public ZnTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(ZNreadStoredValues, MarksComparedExactly) {
    const StoredCase& c = GetParam();
    const std::string path = file("stored.nc");
    const std::size_t n = c.stored.size();
    {
        NcWriter nc(path, 0);
        const int v = nc.var("p", c.type, {nc.dim("n", n)});
        nc.numbers(v, "scale_factor", NC_FLOAT, {0.5});
        nc.numbers(v, "add_offset", NC_FLOAT, {10.0});
        if (c.fill)
            nc.numbers(v, "_FillValue", c.type, {static_cast<double>(*c.fill)});
        nc.end_definitions();
        nc.put(v, {0}, {n}, c.stored.data());
        nc.close();
    }
    int id = -1;
    Text<10> title, units;
    ZNropen(st, path, id, title);
    std::vector<float> cx(n), cy(1), cz(1), var(n, 5.0f);
    ZNread(st, id, "p", 1, 1, 1, 1, static_cast<int>(n), 1, 1, cx, cy, cz, units, var);
    for (std::size_t k = 0; k < n; ++k) {
        const bool missing =
            std::find(c.missing.begin(), c.missing.end(), static_cast<int>(k)) != c.missing.end();
        EXPECT_EQ(var[k], missing ? 1.0e21f : static_cast<float>(c.stored[k] * 0.5 + 10.0))
            << c.what << " " << k;
    }
    EXPECT_EQ(log(), "");
    nc_close(id);
}

INSTANTIATE_TEST_SUITE_P(
    Types, ZNreadStoredValues,
    ::testing::Values(
        StoredCase{"int_beside_its_fill", NC_INT, {-2147483647, -2147483600, 7}, -2147483647, {0}},
        StoredCase{"int_default_fill_is_a_value", NC_INT, {-2147483647, -2147483600, 7}, {}, {}},
        StoredCase{"short_default_fill_is_a_value", NC_SHORT, {-32767, -32766, 7}, {}, {}},
        StoredCase{"byte_without_default_fill", NC_BYTE, {-127, -126, 7}, {}, {}}),
    [](const ::testing::TestParamInfo<StoredCase>& i) { return std::string(i.param.what); });

// Marks that the packed type cannot hold tell nothing; a packed variable none of whose marks its type
// holds stops the read naming the mark, the variable and the file, with the remedy, before any value
// is read.
struct UnheldCase {
    const char* what;
    nc_type type;
    std::vector<double> marks; // "missing_value"
    nc_type mark_type;
    std::string named; // the mark as the message names it
    std::string type_name;
};

// A read of the 3 x 2 variable "p" of a file that must stop the run before it changes a value.
class ZNreadStops : public ZnTest {
protected:
    StopSeen read_stopping(const std::string& path) {
        int id = -1;
        Text<10> title, units;
        ZNropen(st, path, id, title);
        NcFile owner(id);
        std::vector<float> cx(3), cy(2), cz(1), var(6, 5.0f);
        const StopSeen seen = run_expecting_stop(
            st.out, [&] { ZNread(st, id, "p", 1, 1, 1, 1, 3, 2, 1, cx, cy, cz, units, var); });
        EXPECT_EQ(seen.status, STOP_FATAL);
        EXPECT_EQ(var, std::vector<float>(6, 5.0f));
        return seen;
    }
};

class ZNreadUnheldMarks : public ZNreadStops, public ::testing::WithParamInterface<UnheldCase> {};

TEST_P(ZNreadUnheldMarks, StopNamingTheMark) {
    const UnheldCase& c = GetParam();
    const std::string path = file("unheld.nc");
    NcFixture(path)
        .axis("x", ramp(1, 1, 3))
        .axis("y", ramp(1, 1, 2))
        .var("p", {"x", "y"}, {0, 1, 2, 3, 0, 5}, c.type)
        .units("1")
        .packed(0.01, 0.5)
        .number("missing_value", c.marks, c.mark_type)
        .write();
    EXPECT_EQ(read_stopping(path).log,
              " ZNread - ERROR   : the missing-value mark " + c.named +
                  " (missing_value) of variable p\n   in file " + path +
                  "\n   is no value of its packed type " + c.type_name +
                  ", so no stored value can be marked missing: mark missing data with a value the "
                  "packed type holds before packing (cdo setmissval,-32767 for a short), or pack with "
                  "cdo pack, which does so.\n");
}

INSTANTIATE_TEST_SUITE_P(
    Marks, ZNreadUnheldMarks,
    ::testing::Values(UnheldCase{"cdo_setmissval_1e21", NC_SHORT, {1e21}, NC_FLOAT, "1e+21", "short"},
                      UnheldCase{"not_whole", NC_SHORT, {0.5}, NC_DOUBLE, "0.5", "short"},
                      UnheldCase{"beyond_a_byte", NC_BYTE, {300}, NC_SHORT, "300", "byte"},
                      UnheldCase{"two_beyond_a_short", NC_SHORT, {1e21, 40000}, NC_FLOAT, "1e+21", "short"}),
    [](const ::testing::TestParamInfo<UnheldCase>& i) { return std::string(i.param.what); });

// A scale_factor of 0 makes every value add_offset: the field, where its stored values (the marks
// aside) are all the same; otherwise the read stops naming the attribute, the variable and the file.
// Level 1 holds one stored value beside a mark, level 2 two values.
TEST_F(ZnTest, ZeroScaleFactorGivesTheOffsetOnlyWhereTheStoredValuesAreTheSame) {
    const std::string path = file("zero.nc");
    NcFixture(path)
        .axis("x", ramp(1, 1, 2))
        .axis("y", ramp(1, 1, 2))
        .axis("lev", ramp(1, 1, 2))
        .record_axis("time", {0})
        .var("p", {"x", "y", "lev", "time"}, {5, 5, -32767, 5, 5, 5, 5, 6}, NC_SHORT)
        .units("K")
        .packed(0.0, 273.15)
        .fill_value(-32767)
        .write();
    int id = -1;
    Text<10> title, units;
    ZNropen(st, path, id, title);
    std::vector<float> cx(2), cy(2), cz(2), var(8, 1.0f);
    ZNread(st, id, "p", 1, 1, 1, 1, 2, 2, 1, cx, cy, cz, units, var);
    EXPECT_EQ(var, (std::vector<float>{273.15f, 273.15f, 1.0e21f, 273.15f, 1, 1, 1, 1}));
    std::fill(var.begin(), var.end(), 1.0f);
    const StopSeen seen =
        run_expecting_stop(st.out, [&] { ZNread(st, id, "p", 1, 0, 1, 1, 2, 2, 2, cx, cy, cz, units, var); });
    EXPECT_EQ(seen.status, STOP_FATAL);
    EXPECT_EQ(seen.log, " ZNread - ERROR   : the attribute scale_factor of variable p\n   in file " + path +
                            "\n   is 0 while the stored values differ; the field cannot be unpacked.\n");
    EXPECT_EQ(var, std::vector<float>(8, 1.0f));
    nc_close(id);
}

// A packing attribute that is present but not one finite number stops the read naming it, the variable
// and the file, before any value is unpacked.
struct BadPackCase {
    const char* att;
    bool as_text;
    std::vector<double> values;
};

class ZNreadBadPacking : public ZNreadStops, public ::testing::WithParamInterface<BadPackCase> {};

TEST_P(ZNreadBadPacking, StopsNamingTheAttribute) {
    const BadPackCase& c = GetParam();
    const std::string path = file("badpack.nc");
    NcFixture nc(path);
    nc.axis("x", ramp(1, 1, 3)).axis("y", ramp(1, 1, 2)).var("p", {"x", "y"}, std::vector<float>(6, 1.0f));
    if (c.as_text)
        nc.text(c.att, "0.01");
    else
        nc.number(c.att, c.values, NC_DOUBLE);
    nc.write();
    const StopSeen seen = read_stopping(path);
    EXPECT_NE(seen.log.find(std::string(" the attribute ") + c.att + " of variable p"), std::string::npos)
        << seen.log;
    EXPECT_NE(seen.log.find(path), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Attributes, ZNreadBadPacking,
                         ::testing::Values(BadPackCase{"scale_factor", true, {}},
                                           BadPackCase{"add_offset", true, {}},
                                           BadPackCase{"scale_factor", false, {NAN}},
                                           BadPackCase{"add_offset", false, {INFINITY}},
                                           BadPackCase{"scale_factor", false, {0.01, 0.02}}));

TEST_F(ZnTest, FileWithoutTitleGivesABlankTitle) {
    const std::string path = file("notitle.nc");
    NcFixture(path).axis("x", {1}).write();
    int id = -1;
    Text<12> title("old title");
    ZNropen(st, path, id, title);
    EXPECT_EQ(title.view(), std::string(12, ' '));
    EXPECT_EQ(log(), "");
    ZNclose(st, id);
}

TEST_F(ZnTest, LargeWindowOnASmallerForcingGrid) {
    // The forcing window of 1200 x 167 on a 360 x 181 file: x is cut, y lies within the file.
    const std::string path = file("grid.nc");
    NcFixture(path, NcFixture::Format::netcdf4_deflate)
        .axis("lon", ramp(0, 1, 360))
        .axis("lat", ramp(-90, 1, 181))
        .var("z", {"lon", "lat"},
             field({360, 181, 1, 1}, [](int i, int j, int, int) { return i + 1000.0f * j; }))
        .units("m")
        .write();
    int id = -1;
    Text<10> title, units;
    ZNropen(st, path, id, title);
    std::vector<float> cx(1200), cy(167), cz(1), var(1200 * 167, 1.0f);
    ZNread(st, id, "z", 1, 1, 1, 1, 1200, 167, 1, cx, cy, cz, units, var);
    EXPECT_EQ(log(), " ZNread - WARNING : empty portion in field, \n"
                     "   requested region > file contents       \n"
                     "   (for the dimension:lon                  )\n");
    EXPECT_EQ(var[359 + 1200 * 166], 360.0f + 1000.0f * 167);
    EXPECT_EQ(var[360], 1.0f);
    EXPECT_EQ(cy[166], 76.0f);
    ZNclose(st, id);
}

// A double quantized by BitRound, its marks 1e21 (_FillValue) and -999 (missing_value): netCDF-C 4.9
// reads it as float with its marks bit-rounded as well. A value read as a mark is the mark, as the
// variable's float copy gives it; a value that is neither is the value as read (5e20, some 0.3).
TEST_F(ZnTest, QuantizedDoubleMarksAreComparedAsRead) {
    const std::string path = file("quantized.nc");
    const std::vector<double> stored = {0.3, 1e21, -999, 5e20};
    {
        NcWriter nc(path, NC_NETCDF4);
        const int v = nc.var("ci", NC_DOUBLE, {nc.dim("y", 1), nc.dim("x", stored.size())});
        nc.numbers(v, "_FillValue", NC_DOUBLE, {1e21});
        nc.numbers(v, "missing_value", NC_DOUBLE, {-999});
        nc.quantize(v, NC_QUANTIZE_BITROUND, 12);
        nc.var("x", NC_FLOAT, {1});
        nc.var("y", NC_FLOAT, {0});
        nc.end_definitions();
        nc.put(v, stored.data());
        nc.close();
    }
    std::vector<float> as_read(stored.size());
    {
        int ncid = -1, v = -1;
        ASSERT_EQ(nc_open(path.c_str(), NC_NOWRITE, &ncid), NC_NOERR);
        nc_inq_varid(ncid, "ci", &v);
        ASSERT_EQ(nc_get_var_float(ncid, v, as_read.data()), NC_NOERR);
        nc_close(ncid);
    }
    int id = -1;
    Text<10> title, units;
    ZNropen(st, path, id, title);
    std::vector<float> cx(4), cy(1), cz(1), var(4, 5.0f);
    ZNread(st, id, "ci", 1, 1, 1, 1, 4, 1, 1, cx, cy, cz, units, var);
    EXPECT_EQ(var, (std::vector<float>{as_read[0], 1e21f, -999.0f, as_read[3]}));
    EXPECT_NE(as_read[3], 1e21f);
    ZNclose(st, id);
}

} // namespace
} // namespace velkar::test
