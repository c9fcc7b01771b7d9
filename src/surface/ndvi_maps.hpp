#pragma once
// The two regional 1-km NDVI maps, Europe and Africa, that the vegetation cover fraction (GLOfrc) and
// the green-leaf fraction (GLOglf) read: where their pixels lie, the pixel window of a grid point, and
// the mean of the valid values of a window. Values are raw NDVI counts in 16-bit integers, x (longitude)
// fastest; a count of 100 or less is no data.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "blocks/state.hpp"
#include "netcdf/dataset_nc.hpp"

namespace velkar {

// A map: pixel (x, y), from 1, is centred at lon1 + (x - 1) reso, lat1 + (y - 1) reso degrees.
struct NdviMap {
    std::string_view region; // "EUR" or "AFR", the start of its files' names
    float lon1, lat1, reso;
    int size_x, size_y; // the data set's size, the largest a file may have
};
inline constexpr NdviMap NDVI_EUROPE{"EUR", -11.0f, 12.0f, 0.01f, 8500, 6000};
inline constexpr NdviMap NDVI_AFRICA{"AFR", -20.0f, -35.0f, 0.01f, 8000, 7500};

constexpr int NDVI_EUROPE_WINDOW = 1; // the map index of VKRdsm and of the NDVI bounds
constexpr int NDVI_AFRICA_WINDOW = 2;
inline const NdviMap& ndvi_map(int window) {
    return window == NDVI_EUROPE_WINDOW ? NDVI_EUROPE : NDVI_AFRICA;
}

constexpr std::int32_t NDVI_NO_DATA = 100; // counts up to this are no data

// The NDVI bounds of a window (NDVbnd: 1 Europe lower, 2 Africa lower, 3 Europe upper, 4 Africa upper).
inline float ndvi_lower(const State& st, int window) {
    return st.NDVbnd[static_cast<std::size_t>(window - 1)];
}
inline float ndvi_upper(const State& st, int window) {
    return st.NDVbnd[static_cast<std::size_t>(window + 1)];
}

// The pixel of a grid point and the half-widths of its window, from the spacing to its diagonal
// neighbour (i - 1, j - 1): half of it each way, less the centre pixel.
struct NdviPixel {
    int ix, iy; // from 1; may lie outside the map
    int nx, ny;
};
NdviPixel ndvi_pixel(const State& st, const NdviMap& m, int i, int j);

// Columns c0 .. c1 and rows r0 .. r1 (from 1, inclusive) of a window clipped to the map; empty when the
// pixel lies farther outside the map than the window reaches.
struct NdviWindow {
    int c0, c1, r0, r1;
    bool empty() const { return c0 > c1 || r0 > r1; }
};

// An open NDVI file, read-only, with the variables asked for. The map in the file may be smaller than
// the data set (its pixels keep their places from the south-west corner) but not larger; every
// variable has the same size.
class NdviFile {
public:
    NdviFile(const NdviMap& map, std::string path, std::initializer_list<std::string_view> vars);
    const NdviMap& map() const { return map_; }
    int size_x() const { return size_x_; }
    int size_y() const { return size_y_; }

    // A pixel within two pixels of the map's edge: too near it for a window.
    bool near_edge(const NdviPixel& p) const;
    // The window of the pixel, its half-widths multiplied by `widen`, clipped to the map.
    NdviWindow window(const NdviPixel& p, int widen) const;
    // Mean of the valid values (above 100) of variable v (its place in the list given) over the
    // window, read as one block; 0 when the window holds none or is empty.
    float mean(int v, const NdviWindow& w);

    void close() { nc_.close(); }

private:
    const NdviMap& map_;
    DatasetNc nc_;
    std::vector<int> ids_;
    std::vector<std::string> names_;
    int size_x_ = 0, size_y_ = 0;
    std::vector<std::int32_t> buf_;
};

// Mean of the values above 100 of a set of pixels, 0 when there are none.
float ndvi_mean(const std::vector<std::int32_t>& pixels);

} // namespace velkar
