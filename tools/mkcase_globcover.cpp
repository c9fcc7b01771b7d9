// GlobCover data sets of the synthetic case: the land-cover map ./input/VEGE/glcesa3a.nc and the ice mask
// ./input/ICEmask/ICEmask_full.nc (read only by runs of region "GRD").
//
// Both have the data sets' full global size, 43200 columns x 21600 rows of 1/120 degree: column c, row r
// (from 1) at longitude c / 120 - 180 and latitude r / 120 - 90, "Band1" and "MASK" dimensioned (y, x),
// signed bytes in netCDF-4 chunks, deflated. Only the pixels around the nested domain are written
// (17 W to 38 E, 26 N to 69 N for the map, 6 E to 14 E, 45 N to 47.5 N for the mask); the others hold
// the fill value: 230 (no data, stored as -26) in the map, 0 (no ice) in the mask.
//
// Map: the GlobCover code of a pixel at lon, lat (degrees), with s = lon - 4 sin((lat - 30) pi / 18) the
// distance inland from the relief's coast (tools/mkcase_topo.cpp; negative at sea):
//   s < 0: 210 water bodies;
//   else 23 <= lon <= 27 and 51 <= lat <= 52 (a lake the relief does not have): 210;
//   else 8 <= lon <= 12 and 46 <= lat <= 46.6 (the crest of the relief's Alpine ridge): 220 permanent snow
//   and ice (class 0);
//   else 13 <= lon <= 14 and 52 <= lat <= 52.8 (a city): 190 urban (class 13);
//   else lat >= 56: 70 closed needleleaved evergreen forest (class 12);
//   else lat >= 50: stripes of five columns, c mod 5 < 3: 14 rain-fed croplands (class 1), else 30 mosaic
//   vegetation / croplands (class 3);
//   else lat >= 40: 50 closed broadleaved deciduous forest (class 9);
//   else lat >= 34: 140 closed to open grassland (class 5);
//   else 200 bare areas (class 0).
// Ice mask: 1 (ice) where 7 <= lon <= 13 and 45.5 <= lat <= 47, else 0.

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "mkcase.hpp"
#include "nc_writer.hpp"

namespace velkar::mkcase {

namespace {

constexpr int GC_PX_PER_DEG = 120;
constexpr int GC_NX = 43200, GC_NY = 21600;
constexpr std::size_t GC_CHUNK = 256;
constexpr signed char GC_NO_DATA = static_cast<signed char>(230 - 256);

struct GcRegion {
    double west, east, south, north;
};
constexpr GcRegion MAP_WRITTEN{-17.0, 38.0, 26.0, 69.0};
constexpr GcRegion MASK_WRITTEN{6.0, 14.0, 45.0, 47.5};

bool gc_inside(double lon, double lat, const GcRegion& r) {
    return lon >= r.west && lon <= r.east && lat >= r.south && lat <= r.north;
}

int globcover_code(int c, double lon, double lat) {
    const double s = lon - 4.0 * std::sin((lat - 30.0) * PI / 18.0);
    if (s < 0.0 || gc_inside(lon, lat, {23.0, 27.0, 51.0, 52.0}))
        return 210;
    if (gc_inside(lon, lat, {8.0, 12.0, 46.0, 46.6}))
        return 220;
    if (gc_inside(lon, lat, {13.0, 14.0, 52.0, 52.8}))
        return 190;
    if (lat >= 56.0)
        return 70;
    if (lat >= 50.0)
        return c % 5 < 3 ? 14 : 30;
    if (lat >= 40.0)
        return 50;
    return lat >= 34.0 ? 140 : 200;
}

int gc_ice_mask(int, double lon, double lat) {
    return gc_inside(lon, lat, {7.0, 13.0, 45.5, 47.0}) ? 1 : 0;
}

// Column (or row) of a coordinate, from 1, kept within the map.
int gc_index_of(double v, double origin, int size) {
    return std::clamp(static_cast<int>(std::lround((v - origin) * GC_PX_PER_DEG)), 1, size);
}

// A global byte field, `value` of the column and the pixel's centre written over `region`.
void write_global_bytes(const std::string& path, const char* name, const char* long_name, signed char fill,
                        const GcRegion& region, int (*value)(int, double, double)) {
    NcWriter nc(path, NC_NETCDF4);
    const int dy = nc.dim("y", GC_NY);
    const int dx = nc.dim("x", GC_NX);
    const int var = nc.var(name, NC_BYTE, {dy, dx});
    nc.chunking(var, {GC_CHUNK, GC_CHUNK});
    nc.deflate(var, true, 1);
    nc.check(nc_def_var_fill(nc.id(), var, 0, &fill), std::string("fill value of ") + name);
    nc.text(var, "long_name", long_name);
    nc.end_definitions();

    const int c0 = gc_index_of(region.west, -180.0, GC_NX), c1 = gc_index_of(region.east, -180.0, GC_NX);
    const int r0 = gc_index_of(region.south, -90.0, GC_NY), r1 = gc_index_of(region.north, -90.0, GC_NY);
    const auto ncols = static_cast<std::size_t>(c1 - c0 + 1);
    std::vector<signed char> rows(ncols * GC_CHUNK);
    for (int r = r0; r <= r1; r += static_cast<int>(GC_CHUNK)) {
        const int n = std::min(static_cast<int>(GC_CHUNK), r1 - r + 1);
        for (int k = 0; k < n; ++k) {
            const double lat = static_cast<double>(r + k) / GC_PX_PER_DEG - 90.0;
            signed char* out = &rows[static_cast<std::size_t>(k) * ncols];
            for (std::size_t q = 0; q < ncols; ++q) {
                const int c = c0 + static_cast<int>(q);
                const int v = value(c, static_cast<double>(c) / GC_PX_PER_DEG - 180.0, lat);
                out[q] = static_cast<signed char>(v > 127 ? v - 256 : v);
            }
        }
        nc.put_raw(var, {static_cast<std::size_t>(r - 1), static_cast<std::size_t>(c0 - 1)},
                   {static_cast<std::size_t>(n), ncols}, rows.data());
    }
    nc.close();
}

} // namespace

void write_globcover(const CaseOptions& opt) {
    const std::filesystem::path input = std::filesystem::path(opt.dir) / "input";
    std::filesystem::create_directories(input / "VEGE");
    std::filesystem::create_directories(input / "ICEmask");
    write_global_bytes((input / "VEGE" / "glcesa3a.nc").string(), "Band1", "GlobCover 2.2 land-cover code",
                       GC_NO_DATA, MAP_WRITTEN, globcover_code);
    write_global_bytes((input / "ICEmask" / "ICEmask_full.nc").string(), "MASK", "ice mask, 1 ice", 0,
                       MASK_WRITTEN, gc_ice_mask);
}

} // namespace velkar::mkcase
