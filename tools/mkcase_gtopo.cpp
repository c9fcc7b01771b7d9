// GTOPO30 data set of the synthetic case: ./input/GTOPO/File_List and the tiles around the nested domain.
//
// File_List: six header lines, then the 33 tiles of the data set's layout, 40 x 50 degrees (4800 columns
// x 6000 rows) in three bands, 90 N .. 40 N, 40 N .. 10 S and 10 S .. 60 S, from 180 W eastwards, and five
// Antarctic tiles of 60 x 30 degrees (7200 x 3600) from 180 W; the last record is a later survey,
// E004N50 (4 E .. 14 E, 44 N .. 50 N, 1200 x 720), that overlaps W020N90 and E020N90: where two tiles
// hold a point the later one in the list wins. Only the five tiles that hold the domain are written:
// W020N90 (20 W .. 20 E, 40 N .. 90 N), E020N90, W020N40, E020N40 and E004N50, so the tile edges at 20 E
// and 40 N cross the domain. Each tile is netCDF-4, "topo" as 2-byte integers (rows, columns; column 1 at
// the west edge, row 1 at the south edge, 1/120 degree), chunked and deflated, with the fill value 9999,
// the data set's missing pixel: only the pixels of 16.5 W .. 37 E, 27 N .. 68 N are written.
// Pixel (c, r) of a tile with edges L1, A1 lies at lon = L1 + (c - 1) / 120, lat = A1 + (r - 1) / 120; its
// height is the land relief of tools/mkcase_topo.cpp plus hills, rounded to whole metres, 80 + 120 tanh(s /
// 4) + ridge + massif + hills with s = lon - 4 sin((lat - 30) pi / 18), and 9999 at sea (s < 0). The hills
// are pixel-sized, (gx 7919 + gy 104729 + (gx gy mod 9973)) mod 160 m of the global pixel numbers gx = 120
// (lon + 180), gy = 120 (lat + 90): rough enough for an orographic roughness at most land points. E004N50
// lies 250 m above the other tiles.

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "mkcase.hpp"
#include "nc_writer.hpp"

namespace velkar::mkcase {

namespace {

constexpr int PX_PER_DEG = 120;
constexpr std::int16_t MISSING = 9999;
constexpr double TILES_WEST = -16.5, TILES_EAST = 37.0, TILES_SOUTH = 27.0, TILES_NORTH = 68.0;
constexpr std::size_t CHUNK = 240; // two degrees
constexpr int OVERLAP_RAISED_M = 250;
constexpr int HILLS_M = 160;

// Pixel-sized hills (m) of global pixel numbers.
int hills(long gx, long gy) {
    return static_cast<int>((gx * 7919 + gy * 104729 + (gx * gy) % 9973) % HILLS_M);
}

struct Tile {
    std::string name;
    int lon1, lon2, lat1, lat2;
    int raised = 0; // m above the relief (the later survey)
    int rows() const { return (lat2 - lat1) * PX_PER_DEG; }
    int cols() const { return (lon2 - lon1) * PX_PER_DEG; }
};

std::string lon_name(int lon) {
    char s[16];
    std::snprintf(s, sizeof s, "%c%03d", lon < 0 ? 'W' : 'E', std::abs(lon));
    return s;
}

std::string lat_name(int lat) {
    char s[16];
    std::snprintf(s, sizeof s, "%c%02d", lat < 0 ? 'S' : 'N', std::abs(lat));
    return s;
}

std::vector<Tile> tile_layout() {
    std::vector<Tile> t;
    for (int north : {90, 40, -10})
        for (int west = -180; west < 180; west += 40)
            t.push_back({lon_name(west) + lat_name(north), west, west + 40, north - 50, north});
    for (int west = -180; west < 120; west += 60)
        t.push_back(
            {(west == 0 ? std::string("W000") : lon_name(west)) + lat_name(-60), west, west + 60, -90, -60});
    t.push_back({"E004N50", 4, 14, 44, 50, OVERLAP_RAISED_M});
    return t;
}

bool holds_domain(const Tile& t) {
    return t.lon1 < TILES_EAST && t.lon2 > TILES_WEST && t.lat1 < TILES_NORTH && t.lat2 > TILES_SOUTH;
}

void write_file_list(const std::string& path, const std::vector<Tile>& tiles) {
    std::ofstream f(path);
    f << "GTOPO30 tiles of the synthetic case\n"
      << "30 arc-second elevation, m; 9999 where no data (sea)\n"
      << "\n"
      << "name         west       east       south       north        rows     columns\n"
      << "-------------------------------------------------------------------------------\n"
      << "\n";
    for (const Tile& t : tiles) {
        char line[128];
        std::snprintf(line, sizeof line, "%-7s     %5d     %5d      %4d      %4d      %5d     %5d",
                      t.name.c_str(), t.lon1, t.lon2, t.lat1, t.lat2, t.rows(), t.cols());
        f << line << "\n";
    }
    if (!f)
        throw std::runtime_error(path + ": cannot write");
}

// Pixel index (from 1) of a coordinate, kept within the tile.
int pixel_of(double v, int edge, int size) {
    return std::clamp(static_cast<int>(std::floor((v - edge) * PX_PER_DEG)) + 1, 1, size);
}

void write_tile(const std::string& path, const Tile& t) {
    NcWriter nc(path, NC_NETCDF4);
    const int dr = nc.dim("rows", static_cast<std::size_t>(t.rows()));
    const int dc = nc.dim("columns", static_cast<std::size_t>(t.cols()));
    const int var = nc.var("topo", NC_SHORT, {dr, dc});
    nc.chunking(var, {CHUNK, CHUNK});
    nc.deflate(var, true, 1);
    const std::int16_t fill = MISSING;
    nc.check(nc_def_var_fill(nc.id(), var, 0, &fill), "fill value of topo");
    nc.text(var, "units", "m");
    nc.text(var, "long_name", "surface height, 9999 where no data");
    nc.end_definitions();

    const int c0 = pixel_of(TILES_WEST, t.lon1, t.cols()), c1 = pixel_of(TILES_EAST, t.lon1, t.cols());
    const int r0 = pixel_of(TILES_SOUTH, t.lat1, t.rows()), r1 = pixel_of(TILES_NORTH, t.lat1, t.rows());
    const auto ncols = static_cast<std::size_t>(c1 - c0 + 1);
    // The ridge and massif are products of a longitude and a latitude factor.
    std::vector<double> lon(ncols), ridge_x(ncols), massif_x(ncols);
    std::vector<long> gx(ncols);
    for (std::size_t c = 0; c < ncols; ++c) {
        gx[c] = (t.lon1 + 180L) * PX_PER_DEG + c0 - 1 + static_cast<long>(c);
        lon[c] = t.lon1 + static_cast<double>(c0 - 1 + static_cast<int>(c)) / PX_PER_DEG;
        ridge_x[c] = std::exp(-std::pow((lon[c] - 10.0) / 5.0, 2));
        massif_x[c] = std::exp(-std::pow((lon[c] - 14.0) / 2.5, 2));
    }
    std::vector<std::int16_t> rows(ncols * CHUNK);
    for (int r = r0; r <= r1; r += static_cast<int>(CHUNK)) {
        const int n = std::min(static_cast<int>(CHUNK), r1 - r + 1);
        for (int k = 0; k < n; ++k) {
            const long gy = (t.lat1 + 90L) * PX_PER_DEG + r - 1 + k;
            const double lat = t.lat1 + static_cast<double>(r - 1 + k) / PX_PER_DEG;
            const double coast = 4.0 * std::sin((lat - 30.0) * PI / 18.0);
            const double ridge_y = 3200.0 * std::exp(-std::pow((lat - 46.3) / 0.9, 2));
            const double massif_y = 1600.0 * std::exp(-std::pow((lat - 62.0) / 4.0, 2));
            std::int16_t* out = &rows[static_cast<std::size_t>(k) * ncols];
            for (std::size_t c = 0; c < ncols; ++c) {
                const double s = lon[c] - coast;
                out[c] = s < 0.0 ? MISSING
                                 : static_cast<std::int16_t>(std::lround(80.0 + 120.0 * std::tanh(s / 4.0) +
                                                                         ridge_x[c] * ridge_y +
                                                                         massif_x[c] * massif_y) +
                                                             hills(gx[c], gy) + t.raised);
            }
        }
        nc.put_raw(var, {static_cast<std::size_t>(r - 1), static_cast<std::size_t>(c0 - 1)},
                   {static_cast<std::size_t>(n), ncols}, rows.data());
    }
    nc.close();
}

} // namespace

void write_gtopo30(const CaseOptions& opt) {
    const std::filesystem::path dir = std::filesystem::path(opt.dir) / "input" / "GTOPO";
    std::filesystem::create_directories(dir);
    const std::vector<Tile> tiles = tile_layout();
    write_file_list((dir / "File_List").string(), tiles);
    for (const Tile& t : tiles)
        if (holds_domain(t))
            write_tile((dir / (t.name + ".nc")).string(), t);
}

} // namespace velkar::mkcase
