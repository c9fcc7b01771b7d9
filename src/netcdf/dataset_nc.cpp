/*
 * Wraps a netCDF data set opened read-only by its id, for readers that stop the run on any
 * failure. Every library call runs under a NetcdfLock, and a nonzero status goes through check,
 * which fetches the error text, then to fail and fail_at, which build the one failure line and
 * stop with STOP_NETCDF_READER. The shape queries feed axis_length, expect_grid and grid, which
 * test a field against its two axes, and the reads first test the caller's buffer with
 * expect_room. open_failure and read_pixel hand a netCDF failure back instead of stopping.
 */
#include "netcdf/dataset_nc.hpp"

#include <netcdf.h>

#include <cstdio>
#include <string>
#include <utility>

#include "fortio/input_file.hpp"
#include "fortio/stop.hpp"
#include "netcdf/ZNparam.hpp"
#include "netcdf/ZNread.hpp"
#include "netcdf/classic_size.hpp"

namespace velkar {

namespace {

// The item text of every failure about a variable, e.g. variable "LON".
std::string quoted_var(std::string_view name) {
    return "variable \"" + std::string(name) + "\"";
}

} // namespace

DatasetNc::DatasetNc(std::string path) : path_(std::move(path)) {
    const NetcdfLock lock;
    // input_file_fault rejects a non-regular path or a classic file shorter than its header
    // requires; fail never returns, so nc_open runs only on a file that passed.
    const std::string unreadable = input_file_fault(path_);
    if (!unreadable.empty())
        fail("ncopen", "", unreadable);
    check(nc_open(path_.c_str(), NC_NOWRITE, &id_), "ncopen", "");
}

// Unlike the constructor it makes no truncation test; a failed nc_open comes back as text, while a
// non-regular path still stops through fail_at.
std::string DatasetNc::open_failure(const std::string& path) {
    const NetcdfLock lock;
    // A FIFO would block the open below; it is there, but no data set.
    const std::string irregular = irregular_file_fault(path);
    if (!irregular.empty())
        fail_at(path, "ncopen", "", irregular);
    int id = -1;
    if (const int status = nc_open(path.c_str(), NC_NOWRITE, &id); status != NC_NOERR)
        return "ncopen: " + path + ": " + nc_strerror(status);
    nc_close(id);
    return "";
}

DatasetNc::~DatasetNc() {
    // close() leaves id_ at -1, so a file closed there is not closed again here.
    if (id_ >= 0) {
        const NetcdfLock lock;
        nc_close(id_);
    }
}

void DatasetNc::close() {
    const NetcdfLock lock;
    // id_ becomes -1 before nc_close, so if the close fails and the run stops, the destructor
    // finds nothing to close; a second close() does nothing.
    const int id = std::exchange(id_, -1);
    if (id >= 0)
        check(nc_close(id), "ncclose", "");
}

void DatasetNc::fail_at(const std::string& path, std::string_view operation, std::string_view item,
                        std::string_view error) {
    // e.g. operation ncvarget, path a.nc, item variable "LON" and error text E give "ncvarget:
    // a.nc: variable "LON": E"; an empty item drops its part.
    std::string line(operation);
    line += ": " + path;
    if (!item.empty())
        line += ": " + std::string(item);
    line += ": " + std::string(error);
    std::fflush(stdout); // the log so far comes before the failure line
    stop(error_unit(), {StopLine::text(line)}, STOP_NETCDF_READER);
}

void DatasetNc::fail(std::string_view operation, std::string_view item, std::string_view error) const {
    fail_at(path_, operation, item, error);
}

void DatasetNc::check(int status, std::string_view operation, std::string_view item) const {
    if (status == NC_NOERR)
        return;
    std::string error;
    {
        const NetcdfLock lock;
        error = nc_strerror(status);
    }
    fail(operation, item, error);
}

// A buffer too small for the values asked for is the caller's fault; it stops as a failed read would.
void DatasetNc::expect_room(bool fits, std::string_view name) const {
    if (!fits)
        fail("ncvarget", quoted_var(name), "buffer too small");
}

int DatasetNc::var(std::string_view name) {
    const NetcdfLock lock;
    int v = -1;
    check(nc_inq_varid(id_, std::string(name).c_str(), &v), "ncvarid", quoted_var(name));
    return v;
}

std::vector<std::size_t> DatasetNc::shape(int varid, std::string_view name) {
    const NetcdfLock lock;
    int ndims = 0;
    check(nc_inq_varndims(id_, varid, &ndims), "ncvarinq", quoted_var(name));
    // A scalar has ndims 0: the dimension ids are not asked for and the shape is empty.
    std::vector<int> dims(static_cast<std::size_t>(ndims));
    if (ndims > 0)
        check(nc_inq_vardimid(id_, varid, dims.data()), "ncvarinq", quoted_var(name));
    std::vector<std::size_t> len(dims.size());
    for (std::size_t d = 0; d < dims.size(); ++d)
        check(nc_inq_dimlen(id_, dims[d], &len[d]), "ncdiminq", quoted_var(name));
    return len;
}

int DatasetNc::axis_length(int varid, std::string_view name, int most) {
    const auto len = shape(varid, name);
    if (len.size() != 1)
        fail("ncvarinq", quoted_var(name), "not a one-dimensional axis");
    // Lengths 0 and 1 fail too; with most 6000 a length of 6001 fails as well.
    if (len[0] < 2 || len[0] > static_cast<std::size_t>(most))
        fail("ncvarinq", quoted_var(name),
             std::to_string(len[0]) + " values, from 2 to " + std::to_string(most) + " accepted");
    return static_cast<int>(len[0]);
}

void DatasetNc::expect_grid(int varid, std::string_view name, std::size_t nx, std::size_t ny) {
    const auto len = shape(varid, name);
    // The file stores y slowest, so an (x, y) field of nx 96 and ny 165 must have the shape (165,
    // 96).
    if (len.size() != 2 || len[0] != ny || len[1] != nx)
        fail("ncvarinq", quoted_var(name),
             "not dimensioned (" + std::to_string(nx) + ", " + std::to_string(ny) + ") along its axes");
}

DatasetNc::Grid DatasetNc::grid(std::string_view x, std::string_view y, std::string_view field, int most_x,
                                int most_y) {
    // Braced initialisation runs left to right, so all three ids are looked up, and a missing
    // variable stops with ncvarid, before any shape is checked.
    Grid g{var(x), var(y), var(field), 0, 0};
    g.ni = axis_length(g.x, x, most_x);
    g.nj = axis_length(g.y, y, most_y);
    expect_grid(g.field, field, static_cast<std::size_t>(g.ni), static_cast<std::size_t>(g.nj));
    return g;
}

std::vector<double> DatasetNc::read_doubles(int varid, std::string_view name) {
    const NetcdfLock lock;
    std::size_t n = 1;
    // For a scalar the empty shape leaves n at 1, one value.
    for (std::size_t l : shape(varid, name))
        n *= l;
    std::vector<double> v(n);
    check(nc_get_var_double(id_, varid, v.data()), "ncvarget", quoted_var(name));
    return v;
}

void DatasetNc::read_rows(int varid, std::string_view name, std::size_t row0, std::size_t nrows,
                          std::size_t nx, std::span<std::int32_t> out) {
    // e.g. row0 10, nrows 3 and nx 96 read rows 10 to 12 whole, 288 values, into the first 288
    // elements of out.
    const std::size_t start[2] = {row0, 0};
    const std::size_t count[2] = {nrows, nx};
    expect_room(out.size() >= nrows * nx, name);
    const NetcdfLock lock;
    check(nc_get_vara_int(id_, varid, start, count, out.data()), "ncvarget", quoted_var(name));
}

void DatasetNc::read_rows(int varid, std::string_view name, std::size_t row0, std::size_t nrows,
                          std::size_t nx, std::span<float> out) {
    const std::size_t start[2] = {row0, 0};
    const std::size_t count[2] = {nrows, nx};
    expect_room(out.size() >= nrows * nx, name);
    const NetcdfLock lock;
    check(nc_get_vara_float(id_, varid, start, count, out.data()), "ncvarget", quoted_var(name));
}

void DatasetNc::read_window(int varid, std::string_view name, std::size_t col0, std::size_t ncols,
                            std::size_t row0, std::size_t nrows, std::span<std::int32_t> out) {
    const std::size_t start[2] = {row0, col0};
    const std::size_t count[2] = {nrows, ncols};
    expect_room(out.size() >= nrows * ncols, name);
    const NetcdfLock lock;
    check(nc_get_vara_int(id_, varid, start, count, out.data()), "ncvarget", quoted_var(name));
}

void DatasetNc::read_block(int varid, std::string_view name, std::span<const std::size_t> start,
                           std::span<const std::size_t> count, std::span<float> out) {
    std::size_t n = 1;
    for (std::size_t c : count)
        n *= c;
    // A start and count of different ranks is reported as a buffer too small as well.
    expect_room(start.size() == count.size() && out.size() >= n, name);
    const NetcdfLock lock;
    check(nc_get_vara_float(id_, varid, start.data(), count.data(), out.data()), "ncvarget",
          quoted_var(name));
}

void DatasetNc::read_window(int varid, std::string_view name, std::size_t col0, std::size_t ncols,
                            std::size_t row0, std::size_t nrows, std::span<float> out) {
    const std::size_t start[2] = {row0, col0};
    const std::size_t count[2] = {nrows, ncols};
    // A span larger than the window is cut to nrows * ncols values; a shorter one is passed as it
    // is, and the test in read_block then stops the run.
    read_block(varid, name, start, count, out.first(std::min(out.size(), nrows * ncols)));
}

int DatasetNc::read_pixel(int varid, std::size_t col, std::size_t row, std::int32_t& out) {
    const NetcdfLock lock;
    const std::size_t start[2] = {row, col};
    const std::size_t count[2] = {1, 1};
    // The status is returned unchecked; the caller decides when to pass it to check.
    return nc_get_vara_int(id_, varid, start, count, &out);
}

std::vector<double> DatasetNc::missing_marks(int varid) const {
    std::vector<double> values;
    // The qualified name calls the free missing_marks of libZN, which the member's own name would
    // otherwise hide; only the value of each mark is kept.
    for (const MissingMarks::Mark& m : velkar::missing_marks(id_, varid).marks)
        values.push_back(m.value);
    return values;
}

std::optional<std::string> DatasetNc::text_attribute(std::string_view name, std::string_view att) const {
    return zn_text_attribute(id_, name, att);
}

} // namespace velkar
