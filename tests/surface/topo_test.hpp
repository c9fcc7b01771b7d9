#pragma once
// Helpers of the topography tests: a fresh run state with a captured log, stops with what they
// printed, regular nested grids, and a writer of gridded netCDF data sets that writes a field row
// by row, so that a full-size 1-arc-minute file needs no full-size buffer.

#include <gtest/gtest.h>
#include <netcdf.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "blocks/state.hpp"
#include "core/stop.hpp"

namespace velkar::test {

inline std::unique_ptr<State> topo_state() {
    auto st = std::make_unique<State>();
    st->out.capture();
    return st;
}

struct StopSeen {
    int status = -1;
    std::string out; // the log
    std::string err; // standard error
};

// Runs f, which must stop the run.
inline StopSeen run_to_stop(State& st, const std::function<void()>& f) {
    st.out.clear_captured();
    testing::internal::CaptureStderr();
    StopSeen seen;
    try {
        f();
        ADD_FAILURE() << "the run did not stop; log:\n" << st.out.captured();
    } catch (const Stop& s) {
        seen.status = s.status;
    }
    seen.err = testing::internal::GetCapturedStderr();
    seen.out = st.out.captured();
    return seen;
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

inline void nc_ok(int status, const std::string& path, const char* what) {
    if (status != NC_NOERR)
        throw std::runtime_error(path + ": " + what + ": " + nc_strerror(status));
}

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
    int nc = -1, dx = -1, dy = -1, vx = -1, vy = -1, vv = -1;
    nc_ok(nc_create(path.c_str(), (g.deflate ? NC_NETCDF4 : 0) | NC_CLOBBER, &nc), path, "create");
    int old_fill = 0; // every value is written: no prefill
    nc_ok(nc_set_fill(nc, NC_NOFILL, &old_fill), path, "fill mode");
    nc_ok(nc_def_dim(nc, g.x.c_str(), nx, &dx), path, "x");
    nc_ok(nc_def_dim(nc, g.y.c_str(), ny, &dy), path, "y");
    nc_ok(nc_def_var(nc, g.x.c_str(), NC_DOUBLE, 1, &dx, &vx), path, "x");
    nc_ok(nc_def_var(nc, g.y.c_str(), NC_DOUBLE, 1, &dy, &vy), path, "y");
    const int dims[2] = {dy, dx};
    nc_ok(nc_def_var(nc, g.v.c_str(), g.type, 2, dims, &vv), path, "field");
    if (g.deflate) {
        const std::size_t chunk[2] = {std::min(CHUNK_ROWS, ny), nx};
        nc_ok(nc_def_var_chunking(nc, vv, NC_CHUNKED, chunk), path, "chunking");
        nc_ok(nc_def_var_deflate(nc, vv, 0, 1, 1), path, "deflate");
    }

    nc_ok(nc_enddef(nc), path, "enddef");
    nc_ok(nc_put_var_double(nc, vx, g.xs.data()), path, "x values");
    nc_ok(nc_put_var_double(nc, vy, g.ys.data()), path, "y values");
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
        const std::size_t start[2] = {j0, 0}, count[2] = {n, nx};
        nc_ok(g.type == NC_INT ? nc_put_vara_int(nc, vv, start, count, ibuf.data())
                               : nc_put_vara_float(nc, vv, start, count, fbuf.data()),
              path, "field values");
    }
    nc_ok(nc_close(nc), path, "close");
}

} // namespace velkar::test
