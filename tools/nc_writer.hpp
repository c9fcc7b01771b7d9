#pragma once
// The one writer of synthetic netCDF files, shared by the case generator and the tests' fixtures. It
// calls the netCDF C library directly and nothing of the program's own netCDF layer, so that a fault of
// the program's readers cannot be hidden by the same fault in the files they are tested on.
//
// A writer owns one file from nc_create to nc_close. Dimension ids and shapes are in netCDF's order
// (slowest first); values are in C order (the last dimension fastest). Every failure throws
// std::runtime_error naming the file, what was being done and the library's report.

#include <netcdf.h>

#include <cstddef>
#include <string>
#include <vector>

namespace velkar {

class NcWriter {
public:
    // Creates the file, replacing one of that name; `mode` takes nc_create's format flags (0 for the
    // classic format, NC_NETCDF4, NC_64BIT_OFFSET).
    NcWriter(std::string path, int mode);
    // Closes a file still open without a report: the exception on the way says what went wrong.
    ~NcWriter();
    NcWriter(const NcWriter&) = delete;
    NcWriter& operator=(const NcWriter&) = delete;

    const std::string& path() const { return path_; }
    int id() const { return id_; }
    // Throws when status is a netCDF error.
    void check(int status, const std::string& what) const;

    // --- Definitions ---
    // Values not written stay undefined instead of being prefilled (for files written in full).
    void no_fill();
    // A dimension; NC_UNLIMITED (0) makes it the record dimension.
    int dim(const std::string& name, std::size_t len);
    std::size_t dim_len(int dim) const;
    int var(const std::string& name, nc_type type, const std::vector<int>& dims);
    // netCDF-4 storage of a variable.
    void chunking(int var, const std::vector<std::size_t>& chunk);
    void deflate(int var, bool shuffle, int level);
    void quantize(int var, int mode, int digits);
    void fill_value(int var, float value); // the variable's fill value (nc_def_var_fill), a float variable's

    // Attributes; var NC_GLOBAL for the file's own. Numbers are stored as `type`.
    void text(int var, const std::string& att, const std::string& value);
    void numbers(int var, const std::string& att, nc_type type, const std::vector<double>& values);
    void floats(int var, const std::string& att, const std::vector<float>& values); // NC_FLOAT
    // Attribute `att` of variable from_var of the open file from_file, as it stands there.
    void copy_att(int from_file, int from_var, const std::string& att, int var);

    void end_definitions();

    // --- Values ---
    // The whole variable.
    void put(int var, const float* values);
    void put(int var, const double* values);
    // The block of `count` values from `start`, one entry per dimension.
    void put(int var, const std::vector<std::size_t>& start, const std::vector<std::size_t>& count,
             const float* values);
    void put(int var, const std::vector<std::size_t>& start, const std::vector<std::size_t>& count,
             const double* values);
    void put(int var, const std::vector<std::size_t>& start, const std::vector<std::size_t>& count,
             const int* values);
    // Values in the variable's own type, unconverted.
    void put_raw(int var, const std::vector<std::size_t>& start, const std::vector<std::size_t>& count,
                 const void* values);

    // Closes the file; throws when the last data could not be written.
    void close();

private:
    std::string var_name(int var) const;

    std::string path_;
    int id_ = -1;
};

} // namespace velkar
