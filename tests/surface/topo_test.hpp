#pragma once
// Helpers of the topography tests: a fresh run state with a captured log, stops with what they
// printed (support/expect_stop.hpp), regular nested grids, and a writer of gridded netCDF data sets
// that writes a field row by row, so that a full-size 1-arc-minute file needs no full-size buffer.

#include <gtest/gtest.h>
#include <netcdf.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "blocks/state.hpp"
#include "core/stop.hpp"
#include "support/expect_stop.hpp"
#include "tools/nc_writer.hpp"

namespace velkar::test {

inline constexpr double MINUTE = 1.0 / 60.0; // degrees: the spacing of the 1-minute topography grids

inline std::unique_ptr<State> topo_state() {
    auto st = std::make_unique<State>();
    st->out.capture();
    return st;
}

// Runs f, which must stop the run: its status, log and standard error.
inline StopSeen run_to_stop(State& st, const std::function<void()>& f) {
    return run_expecting_stop(st.out, f);
}

// The log of list-directed writes, one initializer list per line.
inline std::string log_lines(std::initializer_list<std::initializer_list<FValue>> recs) {
    std::string s;
    for (const auto& r : recs)
        s += list_directed(r);
    return s;
}

// Nested point (i, j) at lon0 + (i - 1) dlon, lat0 + (j - 1) dlat.
inline void regular_nested_grid(State& st, float lon0, float dlon, float lat0, float dlat) {
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            st.VKRlon(i, j) = lon0 + static_cast<float>(i - 1) * dlon;
            st.VKRlat(i, j) = lat0 + static_cast<float>(j - 1) * dlat;
        }
    }
}

// Values first, first + step, ... as 8-byte floats.
inline std::vector<double> axis_values(double first, double step, int n) {
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        v[static_cast<std::size_t>(k)] = first + step * k;
    return v;
}

// A gridded data set: two 8-byte float axes and one field (x fastest) of type `type`, written in
// pieces of rows. netCDF-4 with deflate when `deflate`, else classic.
struct GridFile {
    std::string x = "x", y = "y", v = "z";
    std::vector<double> xs, ys;
    nc_type type = NC_INT; // NC_INT or a floating type (written as 4-byte floats)
    bool deflate = false;
    std::function<double(int, int)> value; // of column i and row j, from 1
};

// Rows per chunk of a netCDF-4 file, and rows per write. The library allocates a buffer per chunk:
// under AddressSanitizer a buffer above 128 KB is mapped afresh each time, while glibc's allocator
// is slow with buffers of one 1-arc-minute row (86 KB); each build gets the size it is fast with.
#ifdef __SANITIZE_ADDRESS__
constexpr std::size_t CHUNK_ROWS = 1;
#else
constexpr std::size_t CHUNK_ROWS = 16;
#endif

inline void write_grid_file(const std::string& path, const GridFile& g) {
    constexpr std::size_t PIECE_ROWS = 16;
    const std::size_t nx = g.xs.size(), ny = g.ys.size();
    NcWriter nc(path, g.deflate ? NC_NETCDF4 : 0);
    nc.no_fill(); // every value is written
    const int dx = nc.dim(g.x, nx);
    const int dy = nc.dim(g.y, ny);
    const int vx = nc.var(g.x, NC_DOUBLE, {dx});
    const int vy = nc.var(g.y, NC_DOUBLE, {dy});
    const int vv = nc.var(g.v, g.type, {dy, dx});
    if (g.deflate) {
        nc.chunking(vv, {std::min(CHUNK_ROWS, ny), nx});
        nc.deflate(vv, false, 1);
    }
    nc.end_definitions();
    nc.put(vx, g.xs.data());
    nc.put(vy, g.ys.data());
    // Values go in the file's own type, which spares the library a conversion of every value.
    std::vector<int> ibuf(g.type == NC_INT ? nx * PIECE_ROWS : 0);
    std::vector<float> fbuf(g.type == NC_INT ? 0 : nx * PIECE_ROWS);
    for (std::size_t j0 = 0; j0 < ny; j0 += PIECE_ROWS) {
        const std::size_t n = std::min(PIECE_ROWS, ny - j0);
        for (std::size_t r = 0; r < n; ++r) {
            for (std::size_t i = 0; i < nx; ++i) {
                const double v = g.value(static_cast<int>(i) + 1, static_cast<int>(j0 + r) + 1);
                if (g.type == NC_INT) {
                    ibuf[r * nx + i] = static_cast<int>(v);
                } else {
                    fbuf[r * nx + i] = static_cast<float>(v);
                }
            }
        }
        if (g.type == NC_INT)
            nc.put(vv, {j0, 0}, {n, nx}, ibuf.data());
        else
            nc.put(vv, {j0, 0}, {n, nx}, fbuf.data());
    }
    nc.close();
}

} // namespace velkar::test
