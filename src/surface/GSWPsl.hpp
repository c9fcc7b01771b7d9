#pragma once
// Soil texture (VKRtex) and dry-soil albedo (VKRdsa) of every point of the grid, border included, from
// the global one-degree GSWP soil data set, and the surface albedo (VKRalb) of land points from them.
//
// Texture classes: 0 water; 1 to 11 sand, loamy sand, sandy loam, silt loam, loam, sandy clay loam,
// silty clay loam, clay loam, sandy clay, silty clay, clay; 12 other; 3 also stands for land ice.
//
//   open water and sea ice   texture 0, albedo 0.2 in polar runs (REGcod "GRD"), else 0.15
//   land ice                 texture 3, albedo 0.85
//   land                     from the nearest GSWP land cell (distance |dlon| + |dlat| in degrees, dlon
//                            the short way round across 180 degrees, the first nearest in the data
//                            set's order): its texture (truncated) and, when land cells lie within 0.6
//                            degree in both directions (dlon the same way), the mean of their albedo,
//                            else the nearest cell's; without any land cell texture 5 and albedo 0.2.
//                            Region "AFW" limits the albedo to 0.1 .. 0.45; then every land point to
//                            0.15 .. 0.5 (VKRalb the same), texture to 1 .. 12.
//   urban (slot-1 class 13)  albedo and dry-soil albedo the mean of 0.1 (urban) and the soil albedo,
//                            weighted by the two class covers.
//
// Reads "input/SOIL/GSWP-SOIL.nc" (LON, LAT, ALBEDO_SOIL, SOILCLASS, LANDMASK, longitude fastest; at
// most 360 x 150 cells) and the Africa albedo file "input/SOIL/AFRmax-alb.nc" ("lon", "lat", "alb", at
// most 320 x 320), which only region "AFW" requires and whose values are kept for later use. A data
// set that cannot be opened stops the run with a warning block naming it (status 1); any other netCDF
// failure stops it as the surface readers do (status 3). Values no soil data set holds stop the run
// (status 1, naming the variable and the cell): LON or LAT not finite, not strictly monotonic or beyond
// 360 and 90 degrees; a LANDMASK outside 0 (sea) to 1 (land: any value above 0, a coast's fraction
// among them) or not finite; SOILCLASS or ALBEDO_SOIL not finite at a land cell (sea cells may hold a
// NaN fill).

#include <span>
#include <string_view>
#include <vector>

#include "blocks/state.hpp"
#include "core/array.hpp"

namespace velkar {

inline constexpr std::string_view GSWP_FILE = "input/SOIL/GSWP-SOIL.nc";
inline constexpr std::string_view AFRICA_ALBEDO_FILE = "input/SOIL/AFRmax-alb.nc";

constexpr int GSWP_NLON = 360, GSWP_NLAT = 150; // the data set's size, the largest a file may have
constexpr int AFRICA_ALBEDO_N = 320;            // points of each axis of the Africa file, at most

// The GSWP soil data set as read: cell centres (degrees) and the three fields, longitude fastest.
struct GswpSoil {
    std::vector<float> lon, lat;
    std::vector<float> albedo, soilclass, landmask; // lon.size() x lat.size()
    float at(const std::vector<float>& f, std::size_t ix, std::size_t iy) const {
        return f[ix + lon.size() * iy];
    }
};

// What the data set gives a land point at lon, lat (degrees): no land cell at all, or the nearest land
// cell's texture (truncated, limited to 1 .. 12) and the albedo (the mean within 0.6 degree, else the
// nearest cell's, not yet limited).
struct GswpLandPoint {
    bool any_land = false;
    int texture = 0;
    float albedo = 0.0f;
};
GswpLandPoint gswp_land_point(const GswpSoil& d, float lon, float lat);

// The Africa albedo file's values, kept from the call that read them.
struct SaveGswp {
    Array1<float> afr_lon, afr_lat;
    Array2<float> afr_alb;
};

void GSWPsl(State& st);

} // namespace velkar
