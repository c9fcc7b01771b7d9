#pragma once
// Land cover from the global GlobCover 2.2 map resampled to 1/120 degree (about 1 km), and in "GRD"
// runs from a global ice mask on the same grid: at every land point of the nested grid, border points
// included, one dominant surface-scheme class with its cover (slot 1), the rest as class 1 (slot 2),
// leaf area, green-leaf fraction and the ice share. It runs after the IGBP and CORINE readers and
// overwrites what they gave at every land point.

#include <array>
#include <optional>
#include <string_view>

#include "blocks/state.hpp"

namespace velkar {

// The map and the ice mask, relative to the working directory.
inline constexpr std::string_view GLOBCOVER_FILE = "input/VEGE/glcesa3a.nc";            // variable "Band1"
inline constexpr std::string_view GLOBCOVER_ICE_FILE = "input/ICEmask/ICEmask_full.nc"; // "MASK"

// Both are global: column c (1 .. 43200) lies at longitude c 0.00833333 - 180 and row r (1 .. 21600)
// at latitude r 0.00833333 - 90, dimensioned (x, y) with x fastest. A file of any other size is
// refused: the columns wrap round the globe at exactly 43200.
constexpr int GLOBCOVER_NX = 43200;
constexpr int GLOBCOVER_NY = 21600;
constexpr float GLOBCOVER_PIXEL = 0.00833333f; // degrees

// A box that finds no counted pixel grows by half in each direction; it gives up once both
// half-widths exceed this (pixels) or the box covers the whole map.
constexpr int GLOBCOVER_MAX_HALF = 600;

// The surface-scheme class of a GlobCover code, stored as a signed byte (a negative v stands for
// v + 256): none for the codes that are not counted (210 water bodies, 230 no data, and every code the
// legend does not list).
std::optional<int> globcover_class(int code);

// Pixel counts of one point's box by class -1 (ice-mask pixels) .. 13.
struct GlobCoverCounts {
    std::array<int, 15> LC{};
    int& operator[](int cls) { return LC[static_cast<std::size_t>(cls + 1)]; }
    int operator[](int cls) const { return LC[static_cast<std::size_t>(cls + 1)]; }
    int total() const;
};

// Steps from the counts (total above 0) to the class members of land point (i, j): the dominant
// class among 0 and 2 .. 13 (class 1 is slot 2's; ties go to the higher class), or ice (-1) when
// `ice_region` and the ice-mask pixels are more than a tenth of the counted ones; its share as slot
// 1's cover (0 when it is below 10 % and not ice), the rest as class 1; VKRice the ice share (0 for a
// land class); green-leaf fraction 1, leaf area the class's largest (0 for classes 0 and -1, the old
// VKRlmx for urban, 13). VKRsol is not touched.
void globcover_point(State& st, int i, int j, const GlobCoverCounts& counts, bool ice_region);

// The whole land cover: the titles, the row numbers as they go, then every point; water and sea-ice
// points (VKRsol < 3) get the non-land values of slot 2, land ice becomes land. A land point whose
// box still finds no counted pixel when it gives up keeps every value it had; one note counts such
// points. Ends with USRgrd("GLOcov") in Greenland runs. A missing file or variable, a file of another
// size or a failed read stops the run with status 3.
void GLOcov(State& st);

} // namespace velkar
