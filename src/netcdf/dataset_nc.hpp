#pragma once
// A surface data set read with the netCDF library directly, not through libZN. A failure of any call
// prints one line on standard error, "<operation>: <file>[: <item>]: <netCDF error text>", and stops
// the run with status 3, the convention these readers have always had. The file is closed when the
// object goes, also when the run stops. Every call of the library holds the netCDF lock (netcdf_mutex).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velkar {

class DatasetNc {
public:
    explicit DatasetNc(std::string path); // opens read-only
    // Why netCDF does not open the file read-only, as the other failures give it ("ncopen: <file>:
    // <netCDF error text>"), or "" when it opens (it is closed again at once): for readers that answer a
    // missing or unreadable data set with a message of their own. A path that is there but is no regular
    // file (a FIFO, a directory) fails as the constructor does.
    static std::string open_failure(const std::string& path);
    ~DatasetNc();
    DatasetNc(const DatasetNc&) = delete;
    DatasetNc& operator=(const DatasetNc&) = delete;

    int var(std::string_view name); // variable id
    // Lengths of the variable's dimensions, in the file's order (slowest first).
    std::vector<std::size_t> shape(int varid, std::string_view name);
    // Length of a one-dimensional variable of 2 .. most values; anything else is a failure.
    int axis_length(int varid, std::string_view name, int most);
    // Checks that the variable is (nx, ny) with x fastest, i.e. the file's shape (ny, nx).
    void expect_grid(int varid, std::string_view name, std::size_t nx, std::size_t ny);

    // A field of a gridded data set and its two axes: ids and lengths, each axis of 2 .. most values
    // and the field dimensioned (x, y) along them.
    struct Grid {
        int x, y, field; // variable ids
        int ni, nj;
    };
    Grid grid(std::string_view x, std::string_view y, std::string_view field, int most_x, int most_y);

    std::vector<double> read_doubles(int varid, std::string_view name); // whole variable
    // Rows row0 .. row0 + nrows - 1 (from 0) of a 2-D variable whose rows hold nx values.
    void read_rows(int varid, std::string_view name, std::size_t row0, std::size_t nrows, std::size_t nx,
                   std::span<std::int32_t> out);
    void read_rows(int varid, std::string_view name, std::size_t row0, std::size_t nrows, std::size_t nx,
                   std::span<float> out);
    // Columns col0 .. col0 + ncols - 1 of rows row0 .. row0 + nrows - 1 (from 0) of a 2-D variable,
    // columns fastest.
    void read_window(int varid, std::string_view name, std::size_t col0, std::size_t ncols, std::size_t row0,
                     std::size_t nrows, std::span<std::int32_t> out);
    void read_window(int varid, std::string_view name, std::size_t col0, std::size_t ncols, std::size_t row0,
                     std::size_t nrows, std::span<float> out);

    // A block of float values of a variable of any rank: count[d] values from start[d] along each
    // dimension (from 0, in the file's order, slowest first), the last dimension fastest.
    void read_block(int varid, std::string_view name, std::span<const std::size_t> start,
                    std::span<const std::size_t> count, std::span<float> out);

    // One value of a 2-D integer variable at column col, row row (from 0); returns the netCDF status
    // without stopping, for a reader that reports a failed pixel before it stops (through check).
    int read_pixel(int varid, std::size_t col, std::size_t row, std::int32_t& out);

    // The values that mark missing data in the variable, by the rule of every reader (missing_marks of
    // libZN): its numeric "_FillValue" and "missing_value", as many values as each holds.
    std::vector<double> missing_marks(int varid) const;
    // The text of attribute `att` of variable `name` (zn_text_attribute): nothing when it is not there.
    std::optional<std::string> text_attribute(std::string_view name, std::string_view att) const;

    void close();
    const std::string& path() const { return path_; }

    // Stops the run with the reader's failure line when status is a netCDF error.
    void check(int status, std::string_view operation, std::string_view item) const;

    // A failure: flushes the log, then stops the run with the reader's failure line on standard error
    // and status 3; `item` may be empty.
    [[noreturn]] void fail(std::string_view operation, std::string_view item, std::string_view error) const;

private:
    // fail() of the data set at path.
    [[noreturn]] static void fail_at(const std::string& path, std::string_view operation,
                                     std::string_view item, std::string_view error);
    void expect_room(bool fits, std::string_view name) const;

    std::string path_;
    int id_ = -1;
};

} // namespace velkar
