#pragma once
// Land cover from the two regional 1-km IGBP maps, Europe and Africa: the coverage masks of the maps at
// every point and, at the interior points, the surface type (open water or land), the two dominant
// IGBP classes with their cover (VKRveg, VKRvfr), the two dominant surface-scheme classes with their
// cover (VKRsvt, VKRsrf), their maximum and initial leaf area and green-leaf fraction, and with Z0_veg
// the roughness length. The later land-cover readers overwrite these point by point.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "blocks/state.hpp"
#include "surface/veg_classes.hpp"

namespace velkar {

// VKRdsm (both masks, every point) always. Then, unless REGcod is "GRD": the class members of every
// interior point whose pixel lies at least two pixels inside each map that covers it, from the pixels
// of a window as wide as the grid spacing around it (the Africa window, read last, replaces the Europe
// one where it holds a land pixel). Ends with the region hooks USRgrd("GLOveg") in Greenland runs and
// USReur("GLOveg") in Europe runs. Reads EUVdir's "EURveg_IGBP.nc" and AFVdir's "AFRveg_IGBP.nc"
// (variable "IGBP", x fastest), each only when its mask holds somewhere; a map may be smaller than the
// data set (the pixels keep their places from its south-west corner) but not larger.
void GLOveg(State& st);

// An IGBP map: pixel (x, y), from 1, is centred at lon1 + (x - 1) reso, lat1 + (y - 1) reso degrees.
struct IgbpMap {
    std::string_view file; // after the directory
    float lon1, lat1, reso;
    int size_x, size_y; // the data set's size, the largest a file may have
    // Coverage mask, strict bounds (degrees).
    float west, east, south, north;
};
inline constexpr IgbpMap IGBP_EUROPE{"EURveg_IGBP.nc", -11.0f, 12.0f, 0.01f, 8500, 6000,
                                     -11.0f,           74.0f,  12.0f, 72.0f};
inline constexpr IgbpMap IGBP_AFRICA{"AFRveg_IGBP.nc", -20.0f, -35.0f, 0.01f, 8000, 7500,
                                     -20.0f,           60.0f,  -35.0f, 38.0f};

// The pixels of a point that decide its land cover: those of the last window read that held a pixel
// of classes 1 to 16 (none when no window did).
struct IgbpCounts {
    std::array<int, IGBP_CLASSES> IGBP{}; // pixels of each class 1 .. 17 (index class - 1)
    int N = 0;                            // valid pixels, classes 1 .. 17
    int W = 0;                            // water pixels
    // Roughness length, m: the roughness summed over the valid pixels and divided by the pixels of
    // classes 1 to 16; 0 when no window held such a pixel.
    float z0 = 0.0f;
};

// Adds one window's pixel values (any value outside 1 .. 17 is no data) to the counts of a point: the
// window replaces the earlier counts when it holds a pixel of classes 1 to 16, else it changes nothing.
void add_igbp_window(IgbpCounts& counts, std::span<const std::int32_t> pixels);

// Steps from the counts to the class members of interior point (i, j): water by a water majority at
// 300 m or below, the snow warning, then the non-land values or the land classification (surface type,
// classes, cover, leaf area, green-leaf fraction, and with Z0_veg the roughness). `convert` is the
// folded IGBP table.
void igbp_point(State& st, int i, int j, IgbpCounts counts, const ConvertTable& convert);

} // namespace velkar
