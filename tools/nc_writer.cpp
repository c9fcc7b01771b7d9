/*
 * Wraps the netCDF C library calls a writer needs around one open file id, turning every status
 * other than NC_NOERR into an exception through check, which names the file, the step and
 * nc_strerror's text. Definitions (dimensions, variables, storage, attributes) go before
 * end_definitions and values after it. var_name only builds error texts and never throws itself.
 * id_ is -1 once the file is closed, which close and the destructor share so the file is closed at
 * most once.
 */
#include "nc_writer.hpp"

#include <stdexcept>
#include <utility>

namespace velkar {

NcWriter::NcWriter(std::string path, int mode) : path_(std::move(path)) {
    // NC_CLOBBER is always added, so an existing file of that name is overwritten; a failing
    // create throws from the constructor.
    check(nc_create(path_.c_str(), mode | NC_CLOBBER, &id_), "create");
}

NcWriter::~NcWriter() {
    // The status is ignored because a destructor must not throw; after close() id_ is -1 and
    // nothing is closed again.
    if (id_ >= 0)
        nc_close(id_);
}

void NcWriter::check(int status, const std::string& what) const {
    if (status != NC_NOERR)
        throw std::runtime_error(path_ + ": " + what + ": " + nc_strerror(status));
}

std::string NcWriter::var_name(int var) const {
    if (var == NC_GLOBAL)
        return "global";
    // One byte beyond NC_MAX_NAME holds the terminating NUL.
    char name[NC_MAX_NAME + 1] = {};
    // A failed lookup yields a numeric label instead of a second exception, so the message of the
    // first failure can still be built.
    if (nc_inq_varname(id_, var, name) != NC_NOERR)
        return "variable " + std::to_string(var);
    return name;
}

void NcWriter::no_fill() {
    // The previous mode is reported into old_fill but not used.
    int old_fill = 0;
    check(nc_set_fill(id_, NC_NOFILL, &old_fill), "fill mode");
}

int NcWriter::dim(const std::string& name, std::size_t len) {
    int d = -1;
    check(nc_def_dim(id_, name.c_str(), len, &d), "dimension " + name);
    return d;
}

std::size_t NcWriter::dim_len(int dim) const {
    std::size_t len = 0;
    check(nc_inq_dimlen(id_, dim, &len), "length of dimension " + std::to_string(dim));
    return len;
}

int NcWriter::var(const std::string& name, nc_type type, const std::vector<int>& dims) {
    int v = -1;
    // dims.size() is the variable's rank; an empty vector defines a scalar.
    check(nc_def_var(id_, name.c_str(), type, static_cast<int>(dims.size()), dims.data(), &v),
          "variable " + name);
    return v;
}

void NcWriter::chunking(int var, const std::vector<std::size_t>& chunk) {
    // Only the data pointer is passed, so chunk must hold one entry per dimension of var.
    check(nc_def_var_chunking(id_, var, NC_CHUNKED, chunk.data()), "chunks of " + var_name(var));
}

void NcWriter::deflate(int var, bool shuffle, int level) {
    // The constant 1 always switches deflation on; level is passed through unchecked.
    check(nc_def_var_deflate(id_, var, shuffle ? 1 : 0, 1, level), "deflation of " + var_name(var));
}

void NcWriter::quantize(int var, int mode, int digits) {
    check(nc_def_var_quantize(id_, var, mode, digits), "quantization of " + var_name(var));
}

void NcWriter::fill_value(int var, float value) {
    check(nc_def_var_fill(id_, var, NC_FILL, &value), "fill value of " + var_name(var));
}

void NcWriter::text(int var, const std::string& att, const std::string& value) {
    // value.size() is the length, so no terminating NUL is stored.
    check(nc_put_att_text(id_, var, att.c_str(), value.size(), value.data()),
          "attribute " + var_name(var) + ":" + att);
}

void NcWriter::numbers(int var, const std::string& att, nc_type type, const std::vector<double>& values) {
    check(nc_put_att_double(id_, var, att.c_str(), type, values.size(), values.data()),
          "attribute " + var_name(var) + ":" + att);
}

void NcWriter::floats(int var, const std::string& att, const std::vector<float>& values) {
    check(nc_put_att_float(id_, var, att.c_str(), NC_FLOAT, values.size(), values.data()),
          "attribute " + var_name(var) + ":" + att);
}

void NcWriter::copy_att(int from_file, int from_var, const std::string& att, int var) {
    check(nc_copy_att(from_file, from_var, att.c_str(), id_, var), "attribute " + var_name(var) + ":" + att);
}

void NcWriter::end_definitions() {
    check(nc_enddef(id_), "end of definitions");
}

void NcWriter::put(int var, const float* values) {
    check(nc_put_var_float(id_, var, values), "values of " + var_name(var));
}

void NcWriter::put(int var, const double* values) {
    check(nc_put_var_double(id_, var, values), "values of " + var_name(var));
}

void NcWriter::put(int var, const std::vector<std::size_t>& start, const std::vector<std::size_t>& count,
                   const float* values) {
    // start and count hold one entry per dimension; for example, start {2, 0} and count {1, 10}
    // write the ten values of row 2.
    check(nc_put_vara_float(id_, var, start.data(), count.data(), values), "values of " + var_name(var));
}

void NcWriter::put(int var, const std::vector<std::size_t>& start, const std::vector<std::size_t>& count,
                   const double* values) {
    check(nc_put_vara_double(id_, var, start.data(), count.data(), values), "values of " + var_name(var));
}

void NcWriter::put(int var, const std::vector<std::size_t>& start, const std::vector<std::size_t>& count,
                   const int* values) {
    check(nc_put_vara_int(id_, var, start.data(), count.data(), values), "values of " + var_name(var));
}

void NcWriter::put_raw(int var, const std::vector<std::size_t>& start, const std::vector<std::size_t>& count,
                       const void* values) {
    check(nc_put_vara(id_, var, start.data(), count.data(), values), "values of " + var_name(var));
}

void NcWriter::close() {
    // id_ is set to -1 before nc_close runs, so even a failing close leaves nothing for the
    // destructor to close.
    const int id = std::exchange(id_, -1);
    check(nc_close(id), "close");
}

} // namespace velkar
