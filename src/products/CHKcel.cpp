/*
 * Finds the points of a second longitude/latitude grid that fall inside the four-sided cell around
 * one interior point (i, j) of a first grid. check_sizes validates the indices and span lengths
 * before anything is read. The cell's corners are the midpoints between the point and its four
 * diagonal neighbours; they are relabelled for a transposed grid and then put in south-to-north
 * and west-to-east order. Each second-grid point is then tested against the four edges by the sign
 * of a cross product. Matches fill icell and jcell in scan order (j outer), Ncell counts them, and
 * too many matches stop the run.
 */
#include "products/CHKcel.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

#include "fortio/fortio.hpp"
#include "fortio/stop.hpp"

namespace velkar {

namespace {

struct Corner {
    float lon = 0.0f, lat = 0.0f;
};

// Corners of the cell, counter-clockwise from the south-west.
struct Cell {
    Corner sw, se, ne, nw;
};

// Maps 1-based (i, j) to a 0-based flat index with the first index fastest: N1 = 5, i = 2, j = 3
// gives 1 + 5 * 2 = 11.
std::size_t index_of(int N1, int i, int j) {
    return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(N1) * static_cast<std::size_t>(j - 1);
}

[[noreturn]] void stop_no_cell(State& st, int i, int j, int N1) {
    stop(st.out, {{"CHKcel: the point", i, j, "has no cell in a grid of leading dimension", N1},
                  {"(it lies on the edge, or outside the grid).    --- STOP"},
                  {}});
}

void check_sizes(State& st, int N1, std::span<const float> lon1, std::span<const float> lat1, int Nx2,
                 int Ny2, std::span<const float> lon2, std::span<const float> lat2, int i, int j, int MXlist,
                 std::span<std::int32_t> icell, std::span<std::int32_t> jcell) {
    const std::size_t n1 = std::min(lon1.size(), lat1.size());
    // The cell reads (i ± 1, j ± 1), so i must lie in 2 .. N1 - 1, and the last element of row j +
    // 1 must exist. For N1 = 4 and j = 2 that element is index 3 + 4 * 2 = 11, so at least 12
    // values are needed.
    if (N1 < 3 || i < 2 || i > N1 - 1 || j < 2 || index_of(N1, N1, j + 1) >= n1)
        stop_no_cell(st, i, j, N1);
    // Negative extents count as zero, so only a non-negative product is compared with the lengths
    // of lon2 and lat2.
    const std::size_t n2 =
        static_cast<std::size_t>(std::max(Nx2, 0)) * static_cast<std::size_t>(std::max(Ny2, 0));
    if (n2 > std::min(lon2.size(), lat2.size()) || MXlist < 0 ||
        static_cast<std::size_t>(MXlist) > std::min(icell.size(), jcell.size()))
        stop(st.out,
             {{"CHKcel: the second grid or the cell lists are smaller than their sizes", Nx2, Ny2, MXlist},
              {"--- STOP"},
              {}});
}

Corner midpoint(std::span<const float> lon, std::span<const float> lat, int N1, int i, int j, int i2,
                int j2) {
    const std::size_t a = index_of(N1, i, j), b = index_of(N1, i2, j2);
    // The two corners are averaged as plain numbers, with no handling of longitude wrap-around.
    return {(lon[a] + lon[b]) / 2.0f, (lat[a] + lat[b]) / 2.0f};
}

// A grid whose latitude changes more along i and longitude more along j is the usual one turned over its
// diagonal: its (i + 1, j - 1) corner lies north-west, its (i - 1, j + 1) corner south-east.
bool transposed(std::span<const float> lon, std::span<const float> lat, int N1, int i, int j) {
    const auto at = [&](std::span<const float> a, int ii, int jj) { return a[index_of(N1, ii, jj)]; };
    const float lat_i = std::abs(at(lat, i + 1, j) - at(lat, i - 1, j));
    const float lat_j = std::abs(at(lat, i, j + 1) - at(lat, i, j - 1));
    const float lon_i = std::abs(at(lon, i + 1, j) - at(lon, i - 1, j));
    const float lon_j = std::abs(at(lon, i, j + 1) - at(lon, i, j - 1));
    // Central differences decide the orientation. With latitude changing by 2 along i and 0.1
    // along j, and longitude by 0.1 along i and 2 along j, the result is true.
    return lat_i > lat_j && lon_j > lon_i;
}

void order_latitudes(State& st, Cell& c) {
    // If both the west and east sides run north to south, the whole cell is flipped and a swap
    // restores it. If only one side does, the cell is twisted and the run stops.
    const bool west = c.sw.lat > c.nw.lat, east = c.se.lat > c.ne.lat;
    if (west && east) {
        std::swap(c.sw, c.nw);
        std::swap(c.se, c.ne);
    } else if (west || east) {
        stop(st.out, {StopLine::cause({"Inconsistance in latitude. Cannot be resolved"}),
                      StopLine::cause({"by CHKcel subroutine.                --- STOP"}),
                      {},
                      {"Info : ", c.sw.lat, c.se.lat, c.ne.lat, c.nw.lat}});
    }
}

void order_longitudes(State& st, Cell& c) {
    const bool south = c.sw.lon > c.se.lon, north = c.nw.lon > c.ne.lon;
    if (south && north) {
        std::swap(c.sw, c.se);
        std::swap(c.nw, c.ne);
    } else if (south || north) {
        stop(st.out, {StopLine::cause({"Inconsistance in longitude. Cannot be resolved"}),
                      StopLine::cause({"CHKcel subroutine.                    --- STOP"}),
                      {},
                      {"Info : ", c.sw.lon, c.se.lon, c.ne.lon, c.nw.lon}});
    }
}

// True when p lies on the left of the edge a -> b or on it.
bool left_of(const Corner& a, const Corner& b, float lon, float lat) {
    const double cross = (static_cast<double>(b.lon) - a.lon) * (static_cast<double>(lat) - a.lat) -
                         (static_cast<double>(b.lat) - a.lat) * (static_cast<double>(lon) - a.lon);
    // The cross product is taken in double. For a = (0, 0), b = (1, 0) and p = (0.5, 0.2) it is 1
    // * 0.2 - 0 * 0.5 = 0.2, so p is on the left.
    return cross >= 0.0;
}

bool inside(const Cell& c, float lon, float lat) {
    // The corners are counter-clockwise after ordering, so a point is inside when it is left of
    // all four edges. A point on an edge counts as inside.
    return left_of(c.sw, c.se, lon, lat) && left_of(c.se, c.ne, lon, lat) && left_of(c.ne, c.nw, lon, lat) &&
           left_of(c.nw, c.sw, lon, lat);
}

} // namespace

void CHKcel(State& st, int N1, int /*N2*/, std::span<const float> lon1, std::span<const float> lat1, int Nx2,
            int Ny2, std::span<const float> lon2, std::span<const float> lat2, int i, int j, int MXlist,
            std::span<std::int32_t> icell, std::span<std::int32_t> jcell, int& Ncell) {
    check_sizes(st, N1, lon1, lat1, Nx2, Ny2, lon2, lat2, i, j, MXlist, icell, jcell);
    Cell c{midpoint(lon1, lat1, N1, i, j, i - 1, j - 1), midpoint(lon1, lat1, N1, i, j, i + 1, j - 1),
           midpoint(lon1, lat1, N1, i, j, i + 1, j + 1), midpoint(lon1, lat1, N1, i, j, i - 1, j + 1)};
    // In a transposed grid the (i+1, j-1) and (i-1, j+1) midpoints hold each other's compass
    // positions.
    if (transposed(lon1, lat1, N1, i, j))
        std::swap(c.se, c.nw);
    order_latitudes(st, c);
    order_longitudes(st, c);

    const auto n = static_cast<std::size_t>(MXlist);
    // Entries past Ncell stay zero after the scan.
    std::fill_n(icell.begin(), n, 0);
    std::fill_n(jcell.begin(), n, 0);
    Ncell = 0;
    for (int jj = 1; jj <= Ny2; ++jj) {
        for (int ii = 1; ii <= Nx2; ++ii) {
            const std::size_t k = index_of(Nx2, ii, jj);
            if (!inside(c, lon2[k], lat2[k]))
                continue;
            // The check comes before the write, so Ncell never exceeds MXlist. With MXlist = 0,
            // the first match stops the run.
            if (Ncell == MXlist)
                stop(st.out, {StopLine::cause({"The size of the icell and jcell variables has to"}),
                              StopLine::cause({"be increased. Please modify MXlist in PRCdes"}),
                              StopLine::cause({"subroutine.                             --- STOP"}),
                              {}});
            icell[static_cast<std::size_t>(Ncell)] = ii;
            jcell[static_cast<std::size_t>(Ncell)] = jj;
            ++Ncell;
        }
    }
}

} // namespace velkar
