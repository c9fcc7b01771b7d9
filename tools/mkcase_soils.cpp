// Soil data sets of the synthetic case, in ./input/SOIL/: the GSWP soils GSWP-SOIL.nc, the Africa albedo
// file AFRmax-alb.nc and the HWSD texture raster HWSDglob.nc. Every run reads them.
//
// With s = lon - 4 sin((lat - 30) pi / 18) the distance inland from the relief's coast (degrees,
// tools/mkcase_topo.cpp; negative at sea):
//
// GSWP: the one-degree globe, cells centred at LON = -179.5 .. 179.5 and LAT = -59.5 .. 89.5 (360 x 150,
// 4-byte reals, longitude fastest). A cell is land (LANDMASK 1) where s >= 0 at its centre, with
//   ALBEDO_SOIL 0.55 - 0.01 (lat - 28), above the land limit 0.5 south of 33 N, below 0.15 north of 68 N;
//   SOILCLASS   1 + (floor(lon + 180) mod 12), the classes 1 to 12 in stripes one degree wide;
// and sea (LANDMASK 0, ALBEDO_SOIL 0.06, SOILCLASS 0) elsewhere.
//
// Africa albedo: "lon" = -20 + 0.25 k and "lat" = -40 + 0.25 k (k = 0 .. 319), "alb" (lon, lat) =
// 0.2 + 0.2 exp(-((lat - 20) / 10)^2), the bright Sahara.
//
// HWSD: the raster's full size (43200 x 17760 pixels of 1/120 degree, pixel (x, y) from 1 at
// lon = -180 + x / 120, lat = -58 + y / 120), 16-bit codes in netCDF-4 chunks, deflated. Only the pixels
// from 17 W to 38 E and 26 N to 69 N are written (the nested domain with a margin); the others hold the
// fill value, which is no code. Codes: at sea (s < 0) 0 (not a texture: the land pixels of a window
// decide); on land by latitude, 13 (sand, class 1) south of 34 N, 9 (loam, 5) to 42 N, 4 (silty clay
// loam, 7) to 50 N, 6 (silt loam, 4) to 57 N, 11 (sandy loam, 3) to 64 N, and -1 (no data: the GSWP
// texture stays) from 64 N.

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

constexpr int GSWP_NI = 360, GSWP_NJ = 150;
constexpr int AFR_N = 320;
constexpr int HWSD_NI = 43200, HWSD_NJ = 17760;
constexpr int HWSD_PX_PER_DEG = 120;
constexpr double HWSD_WEST = -17.0, HWSD_EAST = 38.0, HWSD_SOUTH = 26.0, HWSD_NORTH = 69.0;
constexpr std::size_t HWSD_CHUNK_ROWS = 120, HWSD_CHUNK_COLS = 480;

void write_gswp(const std::string& path) {
    NcWriter nc(path, NC_NETCDF4);
    const int dx = nc.dim("LON", GSWP_NI);
    const int dy = nc.dim("LAT", GSWP_NJ);
    const int vx = nc.var("LON", NC_FLOAT, {dx});
    nc.text(vx, "units", "degrees_east");
    const int vy = nc.var("LAT", NC_FLOAT, {dy});
    nc.text(vy, "units", "degrees_north");
    const int valb = nc.var("ALBEDO_SOIL", NC_FLOAT, {dy, dx});
    nc.text(valb, "long_name", "dry soil albedo");
    const int vcls = nc.var("SOILCLASS", NC_FLOAT, {dy, dx});
    nc.text(vcls, "long_name", "soil texture class, 1 sand to 11 clay, 12 other");
    const int vmsk = nc.var("LANDMASK", NC_FLOAT, {dy, dx});
    nc.text(vmsk, "long_name", "1 land, 0 sea");
    for (int v : {valb, vcls, vmsk})
        nc.deflate(v, true, 1);
    nc.text(NC_GLOBAL, "title", "GSWP soils, synthetic case");
    nc.end_definitions();

    std::vector<float> lon(GSWP_NI), lat(GSWP_NJ);
    for (int k = 0; k < GSWP_NI; ++k)
        lon[static_cast<std::size_t>(k)] = static_cast<float>(-179.5 + k);
    for (int k = 0; k < GSWP_NJ; ++k)
        lat[static_cast<std::size_t>(k)] = static_cast<float>(-59.5 + k);
    const std::size_t n = static_cast<std::size_t>(GSWP_NI) * GSWP_NJ;
    std::vector<float> alb(n), cls(n), msk(n);
    for (int j = 0; j < GSWP_NJ; ++j) {
        for (int i = 0; i < GSWP_NI; ++i) {
            const double x = lon[static_cast<std::size_t>(i)], y = lat[static_cast<std::size_t>(j)];
            const std::size_t p = static_cast<std::size_t>(i) + GSWP_NI * static_cast<std::size_t>(j);
            const bool land = inland(x, y) >= 0.0;
            msk[p] = land ? 1.0f : 0.0f;
            alb[p] = land ? static_cast<float>(0.55 - 0.01 * (y - 28.0)) : 0.06f;
            cls[p] = land ? static_cast<float>(1 + static_cast<int>(std::floor(x + 180.0)) % 12) : 0.0f;
        }
    }
    nc.put(vx, lon.data());
    nc.put(vy, lat.data());
    nc.put(valb, alb.data());
    nc.put(vcls, cls.data());
    nc.put(vmsk, msk.data());
    nc.close();
}

void write_africa_albedo(const std::string& path) {
    NcWriter nc(path, NC_NETCDF4);
    const int dx = nc.dim("lon", AFR_N);
    const int dy = nc.dim("lat", AFR_N);
    const int vx = nc.var("lon", NC_FLOAT, {dx});
    nc.text(vx, "units", "degrees_east");
    const int vy = nc.var("lat", NC_FLOAT, {dy});
    nc.text(vy, "units", "degrees_north");
    const int va = nc.var("alb", NC_FLOAT, {dy, dx});
    nc.text(va, "long_name", "largest surface albedo");
    nc.deflate(va, true, 1);
    nc.end_definitions();
    std::vector<float> axis_x(AFR_N), axis_y(AFR_N), alb(static_cast<std::size_t>(AFR_N) * AFR_N);
    for (int k = 0; k < AFR_N; ++k) {
        axis_x[static_cast<std::size_t>(k)] = static_cast<float>(-20.0 + 0.25 * k);
        axis_y[static_cast<std::size_t>(k)] = static_cast<float>(-40.0 + 0.25 * k);
    }
    for (int j = 0; j < AFR_N; ++j)
        for (int i = 0; i < AFR_N; ++i)
            alb[static_cast<std::size_t>(i) + AFR_N * static_cast<std::size_t>(j)] = static_cast<float>(
                0.2 + 0.2 * std::exp(-std::pow((axis_y[static_cast<std::size_t>(j)] - 20.0) / 10.0, 2)));
    nc.put(vx, axis_x.data());
    nc.put(vy, axis_y.data());
    nc.put(va, alb.data());
    nc.close();
}

std::int16_t hwsd_code(double lon, double lat) {
    if (inland(lon, lat) < 0.0)
        return 0;
    if (lat < 34.0)
        return 13;
    if (lat < 42.0)
        return 9;
    if (lat < 50.0)
        return 4;
    if (lat < 57.0)
        return 6;
    if (lat < 64.0)
        return 11;
    return -1;
}

void write_hwsd(const std::string& path) {
    NcWriter nc(path, NC_NETCDF4);
    const int dx = nc.dim("lon", HWSD_NI);
    const int dy = nc.dim("lat", HWSD_NJ);
    const int v = nc.var("HWS", NC_SHORT, {dy, dx});
    nc.chunking(v, {HWSD_CHUNK_ROWS, HWSD_CHUNK_COLS});
    nc.deflate(v, false, 1);
    nc.text(v, "long_name", "HWSD soil texture code");
    nc.text(NC_GLOBAL, "title", "HWSD soil texture, synthetic case");
    nc.end_definitions();

    // Whole chunks around the domain.
    const auto chunk_down = [](int px, std::size_t chunk) {
        return static_cast<int>((static_cast<std::size_t>(px) / chunk) * chunk);
    };
    const int x0 = chunk_down(static_cast<int>((HWSD_WEST + 180.0) * HWSD_PX_PER_DEG), HWSD_CHUNK_COLS);
    const int x1 = std::min(HWSD_NI, static_cast<int>((HWSD_EAST + 180.0) * HWSD_PX_PER_DEG));
    const int y0 = chunk_down(static_cast<int>((HWSD_SOUTH + 58.0) * HWSD_PX_PER_DEG), HWSD_CHUNK_ROWS);
    const int y1 = std::min(HWSD_NJ, static_cast<int>((HWSD_NORTH + 58.0) * HWSD_PX_PER_DEG));
    const auto ncols = static_cast<std::size_t>(x1 - x0);
    std::vector<std::int16_t> rows(ncols * HWSD_CHUNK_ROWS);
    for (int y = y0; y < y1; y += static_cast<int>(HWSD_CHUNK_ROWS)) {
        const int n = std::min(static_cast<int>(HWSD_CHUNK_ROWS), y1 - y);
        for (int r = 0; r < n; ++r) {
            // Pixel (x, y) from 1 is centred at -180 + x / 120, -58 + y / 120; here x and y count from 0.
            const double lat = -58.0 + static_cast<double>(y + r + 1) / HWSD_PX_PER_DEG;
            for (int x = x0; x < x1; ++x)
                rows[static_cast<std::size_t>(r) * ncols + static_cast<std::size_t>(x - x0)] =
                    hwsd_code(-180.0 + static_cast<double>(x + 1) / HWSD_PX_PER_DEG, lat);
        }
        nc.put_raw(v, {static_cast<std::size_t>(y), static_cast<std::size_t>(x0)},
                   {static_cast<std::size_t>(n), ncols}, rows.data());
    }
    nc.close();
}

} // namespace

void write_soils(const CaseOptions& opt) {
    const std::filesystem::path soil = std::filesystem::path(opt.dir) / "input" / "SOIL";
    std::filesystem::create_directories(soil);
    write_gswp((soil / "GSWP-SOIL.nc").string());
    write_africa_albedo((soil / "AFRmax-alb.nc").string());
    write_hwsd((soil / "HWSDglob.nc").string());
}

} // namespace velkar::mkcase
