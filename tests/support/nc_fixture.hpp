#pragma once
// Writers and readers of small netCDF files for tests. A fixture is described in a few chained calls,
// then written in one:
//
//   NcFixture("t.nc")
//       .axis("lon", ramp(0, 1, 4), "degrees_east")        // dimension with its coordinate variable
//       .axis("lat", ramp(-1, 1, 3))
//       .axis("lev", {100, 85, 50}).text("positive", "down")
//       .record_axis("time", {0, 6})                        // the record (unlimited) dimension
//       .var("t", {"lon", "lat", "lev", "time"}, field({4, 3, 3, 2}, f), NC_SHORT)   // x fastest
//           .units("K").packed(0.01, 273.15)
//       .global("title", "a test file")
//       .write();
//
// Dimension lists and values name the fastest-varying dimension first (x, y, level, time), as libZN
// does; the file shows them the other way round. Attributes follow the variable they are declared
// after (an axis is a variable too). Failures throw std::runtime_error naming the file. Files are written
// through the one netCDF writer (tools/nc_writer.hpp), the case generator's too; tests that need what
// the description cannot say (chunks, no prefill, rows written in pieces) use NcWriter itself.

#include <netcdf.h>

#include <array>
#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace velkar::test {

// n values first, first + step, ...
std::vector<float> ramp(float first, float step, int n);
// Midpoints of neighbouring values: the staggered axis of a grid (n - 1 values).
std::vector<float> midpoints(const std::vector<float>& axis);
// A field of extents n (x fastest), value f(i, j, k, t) with indices from 1; unused extents are 1.
std::vector<float> field(std::array<int, 4> n, const std::function<float(int, int, int, int)>& f);

class NcFixture {
public:
    enum class Format { classic, netcdf4_deflate };
    explicit NcFixture(std::string path, Format format = Format::classic);

    // A dimension without a coordinate variable; length 0 makes it the record dimension.
    NcFixture& dim(const std::string& name, int len);
    // A dimension with its coordinate variable (float, same name).
    NcFixture& axis(const std::string& name, const std::vector<float>& values, const std::string& units = "");
    // The record dimension with its coordinate variable, one value per record.
    NcFixture& record_axis(const std::string& name, const std::vector<float>& values,
                           const std::string& units = "");
    // A variable on dims (fastest first) holding values for the whole variable (x fastest); along the
    // record dimension as many records as the values fill. Type NC_FLOAT, NC_DOUBLE, NC_SHORT, NC_INT or
    // NC_BYTE (values converted by netCDF).
    NcFixture& var(const std::string& name, const std::vector<std::string>& dims,
                   const std::vector<float>& values, nc_type type = NC_FLOAT);

    // Attributes of the variable declared last.
    NcFixture& text(const std::string& att, const std::string& value);
    NcFixture& number(const std::string& att, const std::vector<double>& values, nc_type type = NC_FLOAT);
    NcFixture& units(const std::string& u) { return text("units", u); }
    // "scale_factor" and "add_offset" (float attributes); a NaN leaves that attribute out.
    NcFixture& packed(double scale, double offset);
    NcFixture& fill_value(double v); // "_FillValue" of the variable's type

    // Global attributes.
    NcFixture& global(const std::string& att, const std::string& value);
    NcFixture& global_number(const std::string& att, const std::vector<double>& values,
                             nc_type type = NC_FLOAT);

    // Creates the file (replacing one of that name), writes everything and closes it.
    void write() const;
    const std::string& path() const { return path_; }

private:
    struct Att {
        std::string name;
        bool is_text = true;
        std::string text;
        std::vector<double> values;
        nc_type type = NC_FLOAT;
    };
    struct Dim {
        std::string name;
        int len = 0;
    };
    struct Var {
        std::string name;
        std::vector<std::string> dims; // fastest first
        std::vector<float> values;
        nc_type type = NC_FLOAT;
        std::vector<Att> atts;
    };
    Var& last();

    std::string path_;
    Format format_;
    std::vector<Dim> dims_;
    std::vector<Var> vars_;
    std::vector<Att> globals_;
};

// Readers of what a file holds.
std::vector<float> nc_values(const std::string& path, const std::string& var); // whole variable, x fastest
std::vector<float> nc_att_floats(const std::string& path, const std::string& var, const std::string& att);
std::string nc_att_text(const std::string& path, const std::string& var,
                        const std::string& att); // var "": global
bool nc_has_att(const std::string& path, const std::string& var, const std::string& att);
bool nc_has_var(const std::string& path, const std::string& var);
std::size_t nc_dim_len(const std::string& path, const std::string& dim);
// Output of the ncdump program with the given options (e.g. "-h").
std::string ncdump(const std::string& path, const std::string& options = "-h");
// ncdump -h of a file without its "history" and "netcdf" attribute lines, which change from run to run
// (the creation time) and from machine to machine (the library's version).
std::string stable_header(const std::string& path);
// A header a test expects, kept as a data file beside the tests (path from tests/, as
// "products/prcout_header.cdl").
std::string expected_header(const std::string& name);

// Copies of netCDF files with float variables packed into 16-bit integers, as the tools that users
// run pack them, for the tests of the packed path (NCO and CDO are no dependencies of the build):
//
//   copy_netcdf("f.nc", "p.nc", {.form = PackForm::ncpdq, .all_floats = true, .setmissval = -32767.0f});
//
// is what `cdo setmissval,-32767 f.nc m.nc; ncpdq -P all_new m.nc p.nc` writes. The copy is written in
// the 64-bit offset format; failures throw std::runtime_error naming the file.

enum class PackForm {
    // As reanalysis downloads store their fields: values about add_offset, the middle of their range,
    // in positive steps of scale_factor over -32766 .. 32766 (double attributes); missing values (1e20
    // and beyond) stored as -32767, the variable's "_FillValue" and "missing_value" (shorts).
    reanalysis,
    // As `ncpdq -P all_new` (NCO 5.1) packs: add_offset (min + max)/2, scale_factor (min - max)/65532
    // (float attributes, min and max over the values that are not marked missing), a constant variable
    // add_offset alone over stored 0. A marked value (equal to the variable's "_FillValue" or
    // "missing_value") is stored as the mark where a short holds it, under "_FillValue" as a short (the
    // float "missing_value" kept); a mark no short holds (1e21) is stored as 0, the stored value of a
    // datum equal to add_offset, and the mark stays as a float "missing_value" (netCDF refuses a
    // "_FillValue" that the variable's type cannot hold, which ncpdq keeps).
    ncpdq,
    // As `cdo pack` (CDO 2.1) packs: scale_factor (max - min)/65533, add_offset min + 32766 scale_factor
    // (float attributes), so that the smallest value lands at -32766 or, by the rounding of the float
    // attributes, at -32767, the default fill of a short (22900, the smallest "date" of the generated
    // CM3 forcing, does); a constant variable scale_factor 1 and add_offset 0. A marked value is stored
    // as -32767, which the variable then gives as "_FillValue" and "missing_value" (shorts); a variable
    // without marked values gets neither attribute.
    cdo,
};

// The packing of one variable's values into shorts.
struct ShortPacking {
    ShortPacking(const std::vector<float>& values, const std::vector<float>& marks, PackForm form);
    bool is_mark(float x) const;
    // The stored value of x; unpacked, it reads stored x scale + offset.
    short pack(float x) const;

    static constexpr short FILL = -32767;
    PackForm form;
    std::vector<float> marks;
    double scale = 1.0, offset = 0.0;
    bool has_scale = true;   // false: a constant variable, add_offset alone
    bool any_marked = false; // a value is marked (cdo's form writes the marks only then)
};

struct PackedCopy {
    std::size_t records = std::numeric_limits<std::size_t>::max(); // the first records only
    PackForm form = PackForm::reanalysis;
    std::vector<std::string> packed{}; // the float variables packed
    // Every float variable packed but the coordinate variables and "date" (the file's CF "Conventions"
    // keeps ncpdq from packing it), and "date" too with pack_date.
    bool all_floats = false;
    bool pack_date = false;
    // The missing marks of every float variable first set to this, the values they marked with them, as
    // `cdo setmissval` does.
    std::optional<float> setmissval{};
    // These float variables become doubles quantized by BitRound to quantize_bits significant bits, in a
    // netCDF-4 copy: their marks (as "_FillValue" and "missing_value", doubles) and the values they mark
    // the decimal mark in double (1e21, not the float 1.00000002e21), as a writer of doubles stores them.
    std::vector<std::string> quantized_doubles{};
    int quantize_bits = 12;
    // Every double variable but the coordinates becomes float, its values and marks cast as stored.
    bool doubles_as_floats = false;
    // A window of the dimensions named: the points `first` (from 0) to `first + count - 1` only.
    struct Cut {
        std::string dim;
        std::size_t first, count;
    };
    std::vector<Cut> cuts{};
};

void copy_netcdf(const std::string& from, const std::string& to, const PackedCopy& how);

} // namespace velkar::test
