/*
 * Test support that builds small netCDF files, reads them back and makes packed or retyped copies
 * of them. An NcFixture collects dimensions, variables and attributes in calls chained in order,
 * each attribute going to the variable declared last, and `write()` defines everything in one pass
 * before putting any data. The readers open the file anew on each call through `Reader`, which
 * closes it on every exit path. `copy_netcdf` works in two passes: it plans and reads every
 * variable while defining the copy, then writes the planned values once definitions end.
 */
#include "support/nc_fixture.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "tools/nc_writer.hpp"

namespace velkar::test {

namespace {

// Any status other than NC_NOERR becomes a runtime_error naming the file, the step and the
// library's message, so no reader below returns a half-filled result.
void check(int status, const std::string& path, const std::string& what) {
    if (status != NC_NOERR)
        throw std::runtime_error(path + ": " + what + ": " + nc_strerror(status));
}

// Closes a file opened by the readers below, whatever happens.
struct Reader {
    int id = -1;
    std::string path;
    // If the open fails, `check` throws from the constructor, so the destructor never runs and
    // `nc_close` is never given the id -1.
    explicit Reader(const std::string& p) : path(p) { check(nc_open(p.c_str(), NC_NOWRITE, &id), p, "open"); }
    ~Reader() { nc_close(id); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    int var(const std::string& name) const {
        // An empty name selects NC_GLOBAL, so global attributes are read through the same helpers
        // as variable ones.
        if (name.empty())
            return NC_GLOBAL;
        int v = -1;
        check(nc_inq_varid(id, name.c_str(), &v), path, "variable " + name);
        return v;
    }
};

} // namespace

// n evenly spaced values: ramp(0, 2.5, 3) gives {0, 2.5, 5}; n = 0 gives an empty vector.
std::vector<float> ramp(float first, float step, int n) {
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        v[static_cast<std::size_t>(k)] = first + step * static_cast<float>(k);
    return v;
}

// One value fewer than the axis: {0, 10, 30} gives {5, 20}; an axis of fewer than two values gives
// none.
std::vector<float> midpoints(const std::vector<float>& axis) {
    std::vector<float> m;
    for (std::size_t k = 1; k < axis.size(); ++k)
        m.push_back(0.5f * (axis[k - 1] + axis[k]));
    return m;
}

// Indices are 1-based with i varying fastest and t slowest, so a variable declared with dims {i,
// j, k, t} receives the values in the order `write()` stores them, because it reverses the
// dimension list.
std::vector<float> field(std::array<int, 4> n, const std::function<float(int, int, int, int)>& f) {
    std::vector<float> v;
    v.reserve(static_cast<std::size_t>(n[0]) * n[1] * n[2] * n[3]);
    for (int t = 1; t <= n[3]; ++t)
        for (int k = 1; k <= n[2]; ++k)
            for (int j = 1; j <= n[1]; ++j)
                for (int i = 1; i <= n[0]; ++i)
                    v.push_back(f(i, j, k, t));
    return v;
}

// Nothing touches the disk until `write()`.
NcFixture::NcFixture(std::string path, Format format) : path_(std::move(path)), format_(format) {}

NcFixture& NcFixture::dim(const std::string& name, int len) {
    // A length of 0 marks the record (unlimited) dimension; its length then comes from the values
    // written.
    dims_.push_back({name, len});
    return *this;
}

NcFixture& NcFixture::axis(const std::string& name, const std::vector<float>& values,
                           const std::string& units) {
    dim(name, static_cast<int>(values.size()));
    var(name, {name}, values);
    // The parameter shadows the member function `units`, hence `this->`; the attribute lands on
    // the coordinate variable just declared.
    if (!units.empty())
        this->units(units);
    return *this;
}

NcFixture& NcFixture::record_axis(const std::string& name, const std::vector<float>& values,
                                  const std::string& units) {
    dim(name, 0);
    var(name, {name}, values);
    if (!units.empty())
        this->units(units);
    return *this;
}

NcFixture& NcFixture::var(const std::string& name, const std::vector<std::string>& dims,
                          const std::vector<float>& values, nc_type type) {
    // Attributes start empty and are added by the calls that follow; empty values mean the
    // variable is defined but never written.
    vars_.push_back({name, dims, values, type, {}});
    return *this;
}

NcFixture::Var& NcFixture::last() {
    // Attributes attach to the most recently declared variable, so one given before any variable
    // is an error.
    if (vars_.empty())
        throw std::runtime_error(path_ + ": attribute before any variable");
    return vars_.back();
}

NcFixture& NcFixture::text(const std::string& att, const std::string& value) {
    last().atts.push_back({att, true, value, {}, NC_CHAR});
    return *this;
}

NcFixture& NcFixture::number(const std::string& att, const std::vector<double>& values, nc_type type) {
    last().atts.push_back({att, false, "", values, type});
    return *this;
}

NcFixture& NcFixture::packed(double scale, double offset) {
    // NaN means the attribute is left out, so a scale can be given without an offset and the other
    // way round.
    if (!std::isnan(scale))
        number("scale_factor", {scale});
    if (!std::isnan(offset))
        number("add_offset", {offset});
    return *this;
}

NcFixture& NcFixture::fill_value(double v) {
    // The fill value takes the variable's own type, which netCDF requires of `_FillValue`.
    return number("_FillValue", {v}, last().type);
}

NcFixture& NcFixture::global(const std::string& att, const std::string& value) {
    globals_.push_back({att, true, value, {}, NC_CHAR});
    return *this;
}

NcFixture& NcFixture::global_number(const std::string& att, const std::vector<double>& values, nc_type type) {
    globals_.push_back({att, false, "", values, type});
    return *this;
}

void NcFixture::write() const {
    // Only the deflate format creates a netCDF-4 file; every other format passes mode 0.
    const bool nc4 = format_ == Format::netcdf4_deflate;
    NcWriter nc(path_, nc4 ? NC_NETCDF4 : 0);

    std::vector<int> dimid;
    for (const Dim& d : dims_)
        dimid.push_back(nc.dim(d.name, d.len == 0 ? NC_UNLIMITED : static_cast<std::size_t>(d.len)));
    // The first dimension of that name wins; a variable naming an undeclared dimension stops the
    // write.
    const auto find_dim = [&](const std::string& name) {
        for (std::size_t k = 0; k < dims_.size(); ++k)
            if (dims_[k].name == name)
                return k;
        throw std::runtime_error(path_ + ": no dimension " + name);
    };
    const auto put_atts = [&](int var, const std::vector<Att>& atts) {
        for (const Att& a : atts) {
            if (a.is_text)
                nc.text(var, a.name, a.text);
            else
                nc.numbers(var, a.name, a.type, a.values);
        }
    };
    std::vector<int> varid;
    for (const Var& v : vars_) {
        std::vector<int> ids;
        // Dimensions are declared fastest first and handed to netCDF in reverse, slowest first, as
        // its C order needs.
        for (auto it = v.dims.rbegin(); it != v.dims.rend(); ++it)
            ids.push_back(dimid[find_dim(*it)]);
        varid.push_back(nc.var(v.name, v.type, ids));
        // Level-1 deflation applies to every variable with dimensions; scalars are not chunked and
        // are left alone.
        if (nc4 && !ids.empty())
            nc.deflate(varid.back(), true, 1);
        put_atts(varid.back(), v.atts);
    }
    // Global attributes must also be set before `end_definitions`, which closes define mode.
    put_atts(NC_GLOBAL, globals_);
    nc.end_definitions();

    for (std::size_t n = 0; n < vars_.size(); ++n) {
        const Var& v = vars_[n];
        // A variable without values keeps whatever the library fills it with.
        if (v.values.empty())
            continue;
        std::vector<std::size_t> start(v.dims.size(), 0), count;
        std::size_t fixed = 1;
        int record = -1;
        // The product of the fixed dimensions gives the size of one record; a dimension of length
        // 0 is the record dimension.
        for (std::size_t k = 0; k < v.dims.size(); ++k) {
            const Dim& d = dims_[find_dim(v.dims[k])];
            if (d.len == 0)
                record = static_cast<int>(k);
            else
                fixed *= static_cast<std::size_t>(d.len);
        }
        for (auto it = v.dims.rbegin(); it != v.dims.rend(); ++it) {
            const Dim& d = dims_[find_dim(*it)];
            // The record dimension's count is the number of whole records in the values: dims
            // {x(4), time(0)} with 12 values give count {3, 4}.
            count.push_back(d.len == 0 ? v.values.size() / fixed : static_cast<std::size_t>(d.len));
        }
        // Without a record dimension the values must fill the variable exactly.
        if (record < 0 && v.values.size() != fixed)
            throw std::runtime_error(path_ + ": size of " + v.name);
        nc.put(varid[n], start, count, v.values.data());
    }
    nc.close();
}

// Reads the whole variable converted to float; netCDF-C applies no scale_factor or add_offset, so
// packed variables come back as their stored integers.
std::vector<float> nc_values(const std::string& path, const std::string& var) {
    Reader r(path);
    const int v = r.var(var);
    int nd = 0;
    check(nc_inq_varndims(r.id, v, &nd), path, var);
    std::vector<int> ids(static_cast<std::size_t>(nd));
    check(nc_inq_vardimid(r.id, v, ids.data()), path, var);
    // A scalar has no dimensions and keeps n = 1; a record dimension with no records gives n = 0
    // and an empty vector without a read.
    std::size_t n = 1;
    for (int d : ids) {
        std::size_t len = 0;
        check(nc_inq_dimlen(r.id, d, &len), path, var);
        n *= len;
    }
    std::vector<float> out(n);
    if (n > 0)
        check(nc_get_var_float(r.id, v, out.data()), path, var);
    return out;
}

std::vector<float> nc_att_floats(const std::string& path, const std::string& var, const std::string& att) {
    Reader r(path);
    const int v = r.var(var);
    std::size_t len = 0;
    check(nc_inq_attlen(r.id, v, att.c_str(), &len), path, var + ":" + att);
    std::vector<float> out(len);
    // Numeric attributes of any type come back converted to float by the library.
    check(nc_get_att_float(r.id, v, att.c_str(), out.data()), path, var + ":" + att);
    return out;
}

std::string nc_att_text(const std::string& path, const std::string& var, const std::string& att) {
    Reader r(path);
    const int v = r.var(var);
    std::size_t len = 0;
    check(nc_inq_attlen(r.id, v, att.c_str(), &len), path, var + ":" + att);
    // The string has exactly the stored length; nothing is trimmed and no terminator is added.
    std::string out(len, ' ');
    check(nc_get_att_text(r.id, v, att.c_str(), out.data()), path, var + ":" + att);
    return out;
}

bool nc_has_att(const std::string& path, const std::string& var, const std::string& att) {
    Reader r(path);
    std::size_t len = 0;
    // A missing attribute gives false, but a missing variable still throws from `r.var`.
    return nc_inq_attlen(r.id, r.var(var), att.c_str(), &len) == NC_NOERR;
}

bool nc_has_var(const std::string& path, const std::string& var) {
    Reader r(path);
    int v = -1;
    // A file that cannot be opened throws rather than returning false.
    return nc_inq_varid(r.id, var.c_str(), &v) == NC_NOERR;
}

std::size_t nc_dim_len(const std::string& path, const std::string& dim) {
    Reader r(path);
    int d = -1;
    std::size_t len = 0;
    check(nc_inq_dimid(r.id, dim.c_str(), &d), path, "dimension " + dim);
    check(nc_inq_dimlen(r.id, d, &len), path, "dimension " + dim);
    return len;
}

std::string ncdump(const std::string& path, const std::string& options) {
    // The path is single-quoted for the shell, and standard error is merged into the text, so an
    // ncdump failure shows up in whatever the test compares; the exit status is not checked.
    const std::string cmd = "ncdump " + options + " '" + path + "' 2>&1";
    std::FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr)
        throw std::runtime_error("cannot run " + cmd);
    std::string out;
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

std::string stable_header(const std::string& path) {
    std::istringstream in(ncdump(path, "-h"));
    std::string out;
    // Whole lines holding a `:history` or `:netcdf` attribute are dropped, so the rest can be
    // compared with a stored header file.
    for (std::string l; std::getline(in, l);)
        if (l.find(":history = ") == std::string::npos && l.find(":netcdf = ") == std::string::npos)
            out += l + "\n";
    return out;
}

std::string expected_header(const std::string& name) {
    const std::string path = std::string(VELKAR_SOURCE_DIR) + "/tests/" + name;
    // Read in binary so the comparison sees the file's bytes exactly, line endings included.
    std::ifstream f(path, std::ios::binary);
    if (!f)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << f.rdbuf();
    return text.str();
}

// --- Packed copies ---------------------------------------------------------------------------------

namespace {

// In the reanalysis form any value of at least this magnitude counts as missing, whatever the
// attributes say.
constexpr float MISSING_FROM = 1.0e20f; // the program's missing data: this and beyond
// With the offset at the middle of the range, lo packs to -32766 and hi to +32766.
constexpr double SHORT_STEPS = 65532.0; // -32766 .. 32766
// With offset lo + 32766 × scale, lo packs to -32766 and hi to 65533 − 32766 = 32767.
constexpr double CDO_STEPS = 65533.0;   // cdo pack: -32766 .. 32767

// True only for a whole number in the range of a short, which a mark must be to be stored as a
// short `_FillValue`.
bool short_holds(float v) {
    return v == std::trunc(v) && v >= -32768.0f && v <= 32767.0f;
}

// The float values of a variable's "_FillValue" and "missing_value".
std::vector<float> marks_of(int id, int v, const std::string& path) {
    std::vector<float> marks;
    for (const char* att : {"_FillValue", "missing_value"}) {
        nc_type type{};
        std::size_t len = 0;
        // An absent attribute or a text one is skipped; marks from both attributes are kept in
        // order, duplicates included.
        if (nc_inq_att(id, v, att, &type, &len) != NC_NOERR || type == NC_CHAR || type == NC_STRING)
            continue;
        std::vector<float> m(len);
        check(nc_get_att_float(id, v, att, m.data()), path, att);
        marks.insert(marks.end(), m.begin(), m.end());
    }
    return marks;
}

// Counts a variable as a coordinate when a dimension of its name exists and it has one dimension;
// which dimension it uses is not checked.
bool is_coordinate(int id, int v, const std::string& name) {
    int dim = -1, nd = 0;
    return nc_inq_dimid(id, name.c_str(), &dim) == NC_NOERR && nc_inq_varndims(id, v, &nd) == NC_NOERR &&
           nd == 1;
}

// What the copy does with one variable.
struct Plan {
    std::vector<std::size_t> count; // the block copied: all of it, but the first records only
    std::vector<std::size_t> first; // where it starts in the source
    bool pack = false;
    std::vector<float> values; // packed or marked anew: the values to write
    std::vector<float> marks;  // as they stand in the copy
    bool remarked = false;
    std::optional<ShortPacking> packing;
    bool to_double = false, to_float = false; // retyped: the values kept in doubles
    std::vector<double> doubles;
    std::vector<double> double_marks;
};

// A float mark as its decimal text gives it in double: 1e21 for the float 1.00000002e21.
double decimal(float x) {
    char text[32];
    // Seven significant digits are all a float holds, so the text drops the float's binary tail
    // before the double is parsed.
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(x));
    return std::strtod(text, nullptr);
}

} // namespace

ShortPacking::ShortPacking(const std::vector<float>& values, const std::vector<float>& marks_in, PackForm f)
    : form(f), marks(marks_in) {
    // lo and hi span only the values that are not marks; with none of those both stay 0.
    double lo = 0.0, hi = 0.0;
    bool any = false;
    for (const float x : values) {
        if (is_mark(x)) {
            any_marked = true;
            continue;
        }
        lo = any ? std::min(lo, static_cast<double>(x)) : x;
        hi = any ? std::max(hi, static_cast<double>(x)) : x;
        any = true;
    }
    if (form == PackForm::reanalysis) {
        // Reanalysis keeps scale and offset in double; a constant field gets scale 1, so every
        // value packs to 0.
        offset = 0.5 * (lo + hi);
        scale = hi > lo ? (hi - lo) / SHORT_STEPS : 1.0;
        return;
    }
    if (form == PackForm::cdo) {
        // cdo rounds scale and offset to float; a constant field gets scale 1 and offset 0.
        scale = hi > lo ? static_cast<float>((hi - lo) / CDO_STEPS) : 1.0f;
        offset = hi > lo ? static_cast<float>(lo + 32766.0 * scale) : 0.0f;
        return;
    }
    // ncpdq stores its attributes in the type of the unpacked variable and packs with them.
    offset = static_cast<float>(0.5 * (lo + hi));
    has_scale = hi > lo;
    // The scale is negative here, so lo packs to +32766 and hi to -32766; a constant field has no
    // scale and every value packs to 0.
    scale = has_scale ? static_cast<float>((lo - hi) / SHORT_STEPS) : 0.0;
}

bool ShortPacking::is_mark(float x) const {
    // Reanalysis matches marks by magnitude, the other forms by exact equality with an attribute
    // value.
    if (form == PackForm::reanalysis)
        return std::fabs(x) >= MISSING_FROM;
    return std::find(marks.begin(), marks.end(), x) != marks.end();
}

short ShortPacking::pack(float x) const {
    if (is_mark(x)) {
        // Reanalysis and cdo store a mark as FILL; ncpdq keeps the mark itself when it fits a
        // short, otherwise 0.
        if (form != PackForm::ncpdq)
            return FILL;
        return short_holds(x) ? static_cast<short>(x) : 0;
    }
    if (!has_scale)
        return 0;
    const long stored = std::lround((x - offset) / scale);
    // Only cdo clamps to ±32767; the other forms cast the rounded step count directly.
    return static_cast<short>(form == PackForm::cdo ? std::clamp(stored, -32767L, 32767L) : stored);
}

void copy_netcdf(const std::string& from, const std::string& to, const PackedCopy& how) {
    const Reader source(from);
    const int in = source.id;
    // A netCDF-4 file is made only when some variable is to be quantized; otherwise a
    // 64-bit-offset file.
    NcWriter out(to, how.quantized_doubles.empty() ? NC_64BIT_OFFSET : NC_NETCDF4);
    int ndims = 0, nvars = 0, natts = 0, unlim = -1;
    check(nc_inq(in, &ndims, &nvars, &natts, &unlim), from, "inquiry");
    for (int d = 0; d < ndims; ++d) {
        char name[NC_MAX_NAME + 1];
        std::size_t len = 0;
        check(nc_inq_dim(in, d, name, &len), from, "dimension");
        // A cut sets the dimension's new length; with several cuts on one dimension the last one
        // wins.
        for (const PackedCopy::Cut& c : how.cuts)
            if (c.dim == name)
                len = c.count;
        // The record dimension stays unlimited whatever its cut; its length in the copy is set by
        // the records written.
        out.dim(name, d == unlim ? NC_UNLIMITED : len);
    }
    std::vector<Plan> plans(static_cast<std::size_t>(nvars));
    for (int v = 0; v < nvars; ++v) {
        char name[NC_MAX_NAME + 1];
        nc_type type{};
        int nd = 0, dims[NC_MAX_VAR_DIMS], na = 0;
        check(nc_inq_var(in, v, name, &type, &nd, dims, &na), from, "variable");
        const std::string vn(name);
        Plan& plan = plans[static_cast<std::size_t>(v)];
        for (int d = 0; d < nd; ++d) {
            std::size_t len = 0;
            check(nc_inq_dimlen(in, dims[d], &len), from, "dimension");
            char dn[NC_MAX_NAME + 1];
            check(nc_inq_dimname(in, dims[d], dn), from, "dimension");
            std::size_t first = 0;
            for (const PackedCopy::Cut& c : how.cuts)
                if (c.dim == dn)
                    first = c.first, len = c.count;
            plan.first.push_back(first);
            // On the record dimension, at most `how.records` records are copied.
            plan.count.push_back(dims[d] == unlim ? std::min(len, how.records) : len);
        }
        const bool listed = std::find(how.packed.begin(), how.packed.end(), vn) != how.packed.end();
        // With `all_floats`, every float that is not a coordinate is packed, except `date` unless
        // `pack_date` is set.
        const bool every = how.all_floats && type == NC_FLOAT && !is_coordinate(in, v, vn) &&
                           (vn != "date" || how.pack_date);
        plan.pack = listed || every;
        plan.marks = type == NC_FLOAT ? marks_of(in, v, from) : std::vector<float>{};
        // Remarking needs both a new missing value and at least one float mark to replace.
        plan.remarked = how.setmissval && !plan.marks.empty();
        plan.to_double =
            type == NC_FLOAT && std::find(how.quantized_doubles.begin(), how.quantized_doubles.end(), vn) !=
                                    how.quantized_doubles.end();
        plan.to_float = how.doubles_as_floats && type == NC_DOUBLE && !is_coordinate(in, v, vn);
        if (plan.to_double || plan.to_float) {
            plan.doubles.resize(
                std::accumulate(plan.count.begin(), plan.count.end(), std::size_t{1}, std::multiplies<>()));
            const std::vector<std::size_t>& start = plan.first;
            // Read in the variable's own type: a converting read of a quantized variable rounds it.
            if (plan.to_double) {
                std::vector<float> f(plan.doubles.size());
                check(nc_get_vara_float(in, v, start.data(), plan.count.data(), f.data()), from, vn);
                // Floats are widened to double only after they are read as floats.
                std::copy(f.begin(), f.end(), plan.doubles.begin());
            } else {
                check(nc_get_vara_double(in, v, start.data(), plan.count.data(), plan.doubles.data()), from,
                      vn);
            }
            for (const float m : marks_of(in, v, from))
                plan.double_marks.push_back(plan.to_double ? decimal(m) : m);
            // Values equal to a mark take its decimal form too; the inner test limits this to
            // widened floats, and both mark lists come from `marks_of` in the same order, so index
            // k pairs them.
            for (double& x : plan.doubles)
                for (std::size_t k = 0; plan.to_double && k < plan.marks.size(); ++k)
                    if (x == static_cast<double>(plan.marks[k]))
                        x = plan.double_marks[k];
        }
        if (plan.pack || plan.remarked) {
            plan.values.resize(
                std::accumulate(plan.count.begin(), plan.count.end(), std::size_t{1}, std::multiplies<>()));
            check(nc_get_vara_float(in, v, plan.first.data(), plan.count.data(), plan.values.data()), from,
                  vn);
        }
        // Every value equal to any mark becomes the new missing value, and so do the marks, so
        // packing then sees one mark only.
        if (plan.remarked) {
            for (float& x : plan.values)
                if (std::find(plan.marks.begin(), plan.marks.end(), x) != plan.marks.end())
                    x = *how.setmissval;
            std::fill(plan.marks.begin(), plan.marks.end(), *how.setmissval);
        }

        // Packing wins over widening, widening over narrowing; otherwise the source type is kept.
        const nc_type out_type = plan.pack        ? NC_SHORT
                                 : plan.to_double ? NC_DOUBLE
                                 : plan.to_float  ? NC_FLOAT
                                                  : type;
        // Dimensions were defined in source order into a new file, so the source's dimension ids
        // name the same dimensions in the copy.
        const int id = out.var(vn, out_type, std::vector<int>(dims, dims + nd));
        for (int a = 0; a < na; ++a) {
            char att[NC_MAX_NAME + 1];
            check(nc_inq_attname(in, v, a, att), from, "attribute");
            const std::string an(att);
            // Underscore attributes other than `_FillValue` belong to netCDF-4 storage and are not
            // copied.
            if (an[0] == '_' && an != "_FillValue")
                continue; // netCDF-4 storage attributes
            // Rewritten variables get their marks written anew below, in the new type or value.
            if ((plan.pack || plan.remarked || plan.to_double || plan.to_float) &&
                (an == "_FillValue" || an == "missing_value"))
                continue;
            out.copy_att(in, v, att, id);
        }
        if (plan.to_double || plan.to_float) {
            // Only the first mark is written, as both `_FillValue` and `missing_value`.
            if (!plan.double_marks.empty()) {
                out.numbers(id, "_FillValue", out_type, {plan.double_marks.front()});
                out.numbers(id, "missing_value", out_type, {plan.double_marks.front()});
            }
            if (plan.to_double)
                out.quantize(id, NC_QUANTIZE_BITROUND, how.quantize_bits);
            continue;
        }
        if (plan.remarked && !plan.pack) {
            out.floats(id, "_FillValue", {*how.setmissval});
            out.floats(id, "missing_value", {*how.setmissval});
        }
        if (!plan.pack)
            continue;
        // The packing is computed from values that were already remarked, with the marks as they
        // now stand.
        const ShortPacking& p = plan.packing.emplace(plan.values, plan.marks, how.form);
        if (how.form == PackForm::reanalysis) {
            out.numbers(id, "scale_factor", NC_DOUBLE, {p.scale});
            out.numbers(id, "add_offset", NC_DOUBLE, {p.offset});
            // Reanalysis always writes FILL as both missing attributes, whether or not any value
            // was a mark.
            out.numbers(id, "_FillValue", NC_SHORT, {ShortPacking::FILL});
            out.numbers(id, "missing_value", NC_SHORT, {ShortPacking::FILL});
            continue;
        }
        if (how.form == PackForm::cdo) {
            out.numbers(id, "add_offset", NC_FLOAT, {p.offset});
            out.numbers(id, "scale_factor", NC_FLOAT, {p.scale});
            // cdo writes the missing attributes only when at least one value was a mark.
            if (p.any_marked) {
                out.numbers(id, "_FillValue", NC_SHORT, {ShortPacking::FILL});
                out.numbers(id, "missing_value", NC_SHORT, {ShortPacking::FILL});
            }
            continue;
        }
        // The scale is left out for a constant field, since every packed value is then 0.
        if (p.has_scale)
            out.numbers(id, "scale_factor", NC_FLOAT, {p.scale});
        out.numbers(id, "add_offset", NC_FLOAT, {p.offset});
        if (plan.marks.empty())
            continue;
        const float mark = plan.marks.front();
        int att_id = -1;
        const bool had_missing_value = nc_inq_attid(in, v, "missing_value", &att_id) == NC_NOERR;
        // The mark is a short `_FillValue` when it fits one; `missing_value` stays a float,
        // written when the source had one or when the mark does not fit a short.
        if (short_holds(mark))
            out.numbers(id, "_FillValue", NC_SHORT, {mark});
        if (had_missing_value || !short_holds(mark))
            out.floats(id, "missing_value", {mark});
    }
    for (int a = 0; a < natts; ++a) {
        char att[NC_MAX_NAME + 1];
        check(nc_inq_attname(in, NC_GLOBAL, a, att), from, "global attribute");
        // Global attributes are copied unchanged.
        out.copy_att(in, NC_GLOBAL, att, NC_GLOBAL);
    }
    out.end_definitions();
    // Variables were defined in source order, so index v names the same variable in the copy.
    for (int v = 0; v < nvars; ++v) {
        const Plan& plan = plans[static_cast<std::size_t>(v)];
        // The copy starts at 0 on every dimension, while the source was read from each cut's first
        // index.
        const std::vector<std::size_t> start(plan.count.size(), 0);
        if (plan.packing) {
            std::vector<short> shorts(plan.values.size());
            std::transform(plan.values.begin(), plan.values.end(), shorts.begin(),
                           [&](float x) { return plan.packing->pack(x); });
            out.put_raw(v, start, plan.count, shorts.data());
            continue;
        }
        if (plan.remarked) {
            out.put(v, start, plan.count, plan.values.data());
            continue;
        }
        if (plan.to_double || plan.to_float) {
            out.put(v, start, plan.count, plan.doubles.data());
            continue;
        }
        // Values in the variable's own type: a converting read of a quantized variable rounds it.
        nc_type type{};
        std::size_t bytes = 0;
        check(nc_inq_vartype(in, v, &type), from, "type");
        check(nc_inq_type(in, type, nullptr, &bytes), from, "type size");
        // Untouched variables are copied as raw bytes of the source type's size, cuts and the
        // record limit included.
        std::vector<unsigned char> values(
            std::accumulate(plan.count.begin(), plan.count.end(), std::size_t{1}, std::multiplies<>()) *
            bytes);
        check(nc_get_vara(in, v, plan.first.data(), plan.count.data(), values.data()), from, "values");
        out.put_raw(v, start, plan.count, values.data());
    }
    out.close();
}

} // namespace velkar::test
