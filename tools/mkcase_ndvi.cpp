// The 1-km NDVI maps of the synthetic case, written with --leaf ndvi (which switches NDV1km on): in
// ./input/NDVI01/ the yearly extremes EURndv.nc and AFRndv.nc ("NDVImin", "NDVImax") and the monthly
// maps EURn01.nc .. EURn12.nc and AFRn01.nc .. AFRn12.nc ("NDVI"), 16-bit raw counts, x fastest, in
// netCDF-4 chunks, deflated.
//
// The maps are smaller than the data sets and cover most of the domain's land; their pixels keep the data
// sets' places (pixel (x, y), from 1, centred at lon1 + (x - 1) 0.01, lat1 + (y - 1) 0.01 degrees):
//   Europe  4100 x 5000 pixels from 11 W, 12 N (to 29.99 E, 61.99 N): the map's west, east and north
//           edges lie inside the domain; only the rows from 27.5 N are written.
//   Africa  5700 x 7150 pixels from 20 W, 35 S (to 36.99 E, 36.49 N): its north edge lies inside the
//           domain; only the pixels from 16 W and 27.5 N are written.
// Pixels not written hold the fill value, which is no data (a count of 100 or less).
// The values at lon, lat (degrees), with s = lon - 4 sin((lat - 30) pi / 18) the distance inland from the
// relief's coast (tools/mkcase_topo.cpp), blocks of 2 x 2 degrees bx = floor((lon + 20) / 2),
// by = floor((lat + 40) / 2), and b = bx mod 2 stripes of 2 degrees:
//   s < 0 (sea): 0, no data, in every map;
//   NDVImin 102 + (3 bx + 5 by) mod 23 and NDVImax 130 + (7 bx + 11 by) mod 67 in both maps, so that the
//   yearly extremes (and the cover fraction) change from block to block;
//   NDVI of month m (1 .. 12): 115 + 5 m + 20 b in Europe, 105 + 5 m + 20 b in Africa.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "mkcase.hpp"
#include "nc_writer.hpp"

namespace velkar::mkcase {

namespace {

constexpr double NDVI_RESO = 0.01; // degrees per pixel
constexpr std::size_t NDVI_CHUNK_ROWS = 100, NDVI_CHUNK_COLS = 500;

struct NdviMapFile {
    const char* region; // "EUR", "AFR"
    double lon1, lat1;
    int size_x, size_y;
    int x0, y0;     // first pixel written (from 1); the rest of the map from there on is written
    int month_base; // NDVI of month m: month_base + 5 m + 20 b
};

constexpr NdviMapFile NDVI_EUROPE_FILE{"EUR", -11.0, 12.0, 4100, 5000, 1, 1551, 115};
constexpr NdviMapFile NDVI_AFRICA_FILE{"AFR", -20.0, -35.0, 5700, 7150, 401, 6251, 105};

bool ndvi_sea(double lon, double lat) {
    return lon - 4.0 * std::sin((lat - 30.0) * PI / 18.0) < 0.0;
}

int ndvi_block_x(double lon) {
    return static_cast<int>(std::floor((lon + 20.0) / 2.0));
}

int ndvi_block_y(double lat) {
    return static_cast<int>(std::floor((lat + 40.0) / 2.0));
}

int ndvi_stripe(double lon) {
    return ndvi_block_x(lon) % 2;
}

int ndvi_yearly_min(double lon, double lat) {
    return 102 + (3 * ndvi_block_x(lon) + 5 * ndvi_block_y(lat)) % 23;
}

int ndvi_yearly_max(double lon, double lat) {
    return 130 + (7 * ndvi_block_x(lon) + 11 * ndvi_block_y(lat)) % 67;
}

using NdviValue = std::function<int(double lon, double lat)>; // of a land pixel

void write_ndvi_file(const std::string& path, const NdviMapFile& m,
                     const std::vector<std::pair<std::string, NdviValue>>& vars) {
    NcWriter nc(path, NC_NETCDF4);
    const int dx = nc.dim("x", static_cast<std::size_t>(m.size_x));
    const int dy = nc.dim("y", static_cast<std::size_t>(m.size_y));
    std::vector<int> ids;
    for (const auto& v : vars) {
        const int id = nc.var(v.first, NC_SHORT, {dy, dx});
        nc.chunking(id, {NDVI_CHUNK_ROWS, NDVI_CHUNK_COLS});
        nc.deflate(id, true, 1);
        nc.text(id, "long_name", "NDVI, raw counts (100 or less: no data)");
        ids.push_back(id);
    }
    nc.text(NC_GLOBAL, "title", "Synthetic 1-km NDVI of the VELKAR case");
    nc.end_definitions();

    const auto ncols = static_cast<std::size_t>(m.size_x - m.x0 + 1);
    std::vector<short> rows(ncols * NDVI_CHUNK_ROWS);
    for (std::size_t k = 0; k < vars.size(); ++k) {
        for (int y = m.y0; y <= m.size_y; y += static_cast<int>(NDVI_CHUNK_ROWS)) {
            const int n = std::min(static_cast<int>(NDVI_CHUNK_ROWS), m.size_y - y + 1);
            for (int r = 0; r < n; ++r) {
                const double lat = m.lat1 + (y + r - 1) * NDVI_RESO;
                for (int x = m.x0; x <= m.size_x; ++x) {
                    const double lon = m.lon1 + (x - 1) * NDVI_RESO;
                    rows[static_cast<std::size_t>(r) * ncols + static_cast<std::size_t>(x - m.x0)] =
                        static_cast<short>(ndvi_sea(lon, lat) ? 0 : vars[k].second(lon, lat));
                }
            }
            nc.put_raw(ids[k], {static_cast<std::size_t>(y - 1), static_cast<std::size_t>(m.x0 - 1)},
                       {static_cast<std::size_t>(n), ncols}, rows.data());
        }
    }
    nc.close();
}

void write_ndvi_region(const std::filesystem::path& dir, const NdviMapFile& m) {
    const std::string region = m.region;
    write_ndvi_file((dir / (region + "ndv.nc")).string(), m,
                    {{"NDVImin", ndvi_yearly_min}, {"NDVImax", ndvi_yearly_max}});
    for (int month = 1; month <= 12; ++month) {
        std::string mm = std::to_string(month);
        if (mm.size() < 2)
            mm.insert(mm.begin(), '0');
        write_ndvi_file((dir / (region + "n" + mm + ".nc")).string(), m,
                        {{"NDVI", [&m, month](double lon, double) {
                              return m.month_base + 5 * month + 20 * ndvi_stripe(lon);
                          }}});
    }
}

} // namespace

void write_ndvi(const CaseOptions& opt) {
    const std::filesystem::path dir = std::filesystem::path(opt.dir) / "input" / "NDVI01";
    std::filesystem::create_directories(dir);
    write_ndvi_region(dir, NDVI_EUROPE_FILE);
    write_ndvi_region(dir, NDVI_AFRICA_FILE);
}

} // namespace velkar::mkcase
