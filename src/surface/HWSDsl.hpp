#pragma once
// Soil texture (VKRtex) from the global 30-arc-second HWSD texture raster, over the texture GSWPsl
// gave: at each land and land-ice point north of 58 S (three boxes of the southern ocean's islands left
// out) the dominant class of the raster's pixels in a window about as wide as the grid spacing. A
// window holding no counted code grows by half its size, up to half-widths beyond 600 pixels; a point
// whose window still holds none keeps its texture (one line of the log counts such points), and so
// does a point whose dominant class is "no data".
//
// Raster "input/SOIL/HWSDglob.nc", integer variable "HWS" of 43200 columns (longitude from 180 W) x
// 17760 rows (latitude from 58 S), 1/120 degree each, columns fastest; opened with the surface readers'
// netCDF convention (a failure stops the run with status 3) and kept open to the end of the run.
//
// Code to texture class: 13 -> 1, 12 -> 2, 11 -> 3, 6 and 7 -> 4, 9 -> 5, 10 -> 6, 4 -> 7, 5 -> 8,
// 8 -> 9, 2 -> 10, 1 and 3 -> 11, -1 -> 0 (no data); any other code is not counted.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "blocks/state.hpp"
#include "netcdf/dataset_nc.hpp"

namespace velkar {

inline constexpr std::string_view HWSD_FILE = "input/SOIL/HWSDglob.nc";
constexpr int HWSD_NX = 43200, HWSD_NY = 17760;
constexpr float HWSD_PIXEL_DEG = 0.00833333f;
constexpr float HWSD_SOUTH = -58.0f;
constexpr int HWSD_CLASSES = 12;              // 0 no data, 1 .. 11 textures
constexpr float HWSD_LAST_WINDOW_PX = 600.0f; // the window stops growing past this half-width

// The class of a code (0 .. 11), or -1 for a code that is not counted.
int hwsd_class(int code);

// Pixels of each class 0 .. 11 in a window.
using HwsdCounts = std::array<std::int64_t, HWSD_CLASSES>;

// The largest count among classes 0 .. 11, scanned upward, a later class taking over on a tie (so
// class 0 wins only with a strictly larger count).
int hwsd_dominant(const HwsdCounts& LC);

// Whether HWSDsl treats point (i, j): land ice or land, latitude -58 or more, outside the three
// southern boxes.
bool hwsd_treated(const State& st, int i, int j);

// The first window of point (i, j): the point's pixel (px, py) and the half-widths in pixels, from the
// largest longitude and latitude differences to its four direct neighbours (indices kept within the
// grid); a longitude difference of 50 degrees or more (across the date line) gives 5 pixels.
struct HwsdWindow {
    std::int64_t px, py;
    float hx, hy;
};
HwsdWindow hwsd_window(const State& st, int i, int j);

// Adds to LC the class of every pixel of columns px - nx .. px + nx and rows py - ny .. py + ny: a
// column below 1 is taken 43200 further east and one beyond 43200 as far west, then kept within the
// raster, and a row is kept within it, so edge pixels may count more than once. The window is read in
// blocks; the counts are those of reading it pixel by pixel.
// `block` is scratch space, kept by the caller from point to point.
void hwsd_count(DatasetNc& nc, int var, std::int64_t px, std::int64_t py, std::int64_t nx, std::int64_t ny,
                HwsdCounts& LC, std::vector<std::int32_t>& block);

// The texture class of the point's window, growing it while it holds no counted code; none when the
// window stopped growing without one.
struct HwsdResult {
    bool found = false;
    int cls = 0;
};
HwsdResult hwsd_point(DatasetNc& nc, int var, const HwsdWindow& w, std::vector<std::int32_t>& block);

struct SaveHwsd {
    std::unique_ptr<DatasetNc> raster; // open from the first call to the end of the run
};

void HWSDsl(State& st);

} // namespace velkar
