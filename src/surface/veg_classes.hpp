#pragma once
// The vegetation classes of the nested model's surface scheme (DUNSAR) and the IGBP land-cover legend,
// shared by the land-cover readers (IGBP maps, CORINE, GlobCover, the Belgian map) and the region hooks.
//
// Surface-scheme classes 0 .. 12: 0 bare soil, then four groups of three, 1-3, 4-6, 7-9 and 10-12, each
// in increasing order of maximum leaf area index. In the class members -1 marks permanent ice and 13
// urban; neither has an entry in the tables below.
//
// IGBP classes 1 .. 17: 1 evergreen needleleaf forest, 2 evergreen broadleaf forest, 3 deciduous
// needleleaf forest, 4 deciduous broadleaf forest, 5 mixed forest, 6 closed shrublands, 7 open
// shrublands, 8 woody savannas, 9 savannas, 10 grasslands, 11 permanent wetlands, 12 croplands,
// 13 urban and built-up, 14 cropland and natural vegetation mosaic, 15 snow and ice, 16 barren or
// sparsely vegetated, 17 water bodies. In the land-cover class members -1 means no class.

#include <array>

#include "blocks/state.hpp"

namespace velkar {

constexpr int SVT_CLASSES = 13; // surface-scheme classes 0 .. 12
constexpr int SVT_BARE_SOIL = 0;
constexpr int SVT_ICE = -1;
constexpr int SVT_URBAN = 13;

constexpr int IGBP_CLASSES = 17;
constexpr int IGBP_SAVANNAS = 9;
constexpr int IGBP_SNOW_ICE = 15;
constexpr int IGBP_BARREN = 16;
constexpr int IGBP_WATER = 17;
constexpr int IGBP_NONE = -1;

// Maximum leaf area index of the surface-scheme classes 0 .. 12, m2/m2.
inline constexpr std::array<float, SVT_CLASSES> SVT_LAI_MAX = {0.0f, 0.6f, 0.9f, 1.2f, 0.7f, 1.4f, 2.0f,
                                                               3.0f, 4.5f, 6.0f, 3.0f, 4.5f, 6.0f};

// The maximum leaf area index of class c into lmx; a class outside 0 .. 12 (ice, urban) leaves lmx as
// it was.
inline void set_max_lai(float& lmx, int c) {
    if (c >= 0 && c < SVT_CLASSES)
        lmx = SVT_LAI_MAX[static_cast<std::size_t>(c)];
}

// Roughness length of the IGBP classes 1 .. 17 (index class - 1), m.
inline constexpr std::array<float, IGBP_CLASSES> IGBP_Z0 = {0.94f, 0.94f,  0.86f,  0.86f,  0.76f,  0.44f,
                                                            0.33f, 0.64f,  0.38f,  0.016f, 0.047f, 0.047f,
                                                            1.0f,  0.074f, 0.001f, 0.022f, 0.001f};

// Shares of the surface-scheme classes in one land-cover class or one point, percent, by class 0 .. 12.
using SvtShares = std::array<float, SVT_CLASSES>;

// CONVERT: the share (percent) of each IGBP class 1 .. 17 that goes to each surface-scheme class 0 .. 12.
struct ConvertTable {
    std::array<SvtShares, IGBP_CLASSES> row{};
    float& operator()(int igbp, int svt) {
        return row[static_cast<std::size_t>(igbp - 1)][static_cast<std::size_t>(svt)];
    }
    float operator()(int igbp, int svt) const {
        return row[static_cast<std::size_t>(igbp - 1)][static_cast<std::size_t>(svt)];
    }
};

// The IGBP legend's table as given: each row sums to 100, rows 15 (snow and ice) and 17 (water) to 0.
ConvertTable igbp_convert_table();

// Folds every row by height group: of each group of three classes with shares a, b, c (in class order)
// the dominant member gets a + b + c and the two others 0. The dominant member is the third when c > a
// and c > b, else the first when a > b and a > c, else the middle one, so ties go to the middle
// member. Class 0 is not folded; every row keeps its sum.
void fold_height_groups(ConvertTable& t);

// The two dominant classes of a set of shares: the class of the largest share (the lowest class on
// ties), then, with that share set to 0, the largest again. With all shares 0 both are class 0.
struct TwoClasses {
    std::array<int, 2> cls;
    std::array<float, 2> share;
};
TwoClasses two_largest_shares(SvtShares shares);

// Values of a point that is not land, as the land-cover readers leave them: slot 2 takes the whole cell
// as bare soil without an IGBP class, both slots lose their leaves; slot 1 keeps what it had.
void non_land_slots(State& st, int i, int j);

} // namespace velkar
