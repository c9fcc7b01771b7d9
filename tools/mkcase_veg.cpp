// Land-cover data sets of the synthetic case: the two regional IGBP maps ./input/VEGE/EURveg_IGBP.nc and
// ./input/VEGE/AFRveg_IGBP.nc, and the Greenland surface file ./input/TOPO/GRD-20km-96x165.cdf on the
// case's grid.
//
// IGBP maps: the data sets' full size and place (pixel (x, y), from 1, centred at lon1 + (x - 1) 0.01,
// lat1 + (y - 1) 0.01 degrees; Europe 8500 x 6000 from 11 W, 12 N; Africa 8000 x 7500 from 20 W, 35 S),
// 16-bit classes in netCDF-4 chunks, deflated. Only the pixels around the nested domain (15.5 W to 36 E,
// 28 N to 67 N) are written; the others hold the fill value, which the reader takes for no data.
// The class of a pixel at lon, lat (degrees), with s = lon - 4 sin((lat - 30) pi / 18) the distance inland
// from the relief's coast (tools/mkcase_topo.cpp; negative at sea):
//   Europe  an island the relief does not have, ((lon + 10.5) / 1.5)^2 + ((lat - 62.5) / 0.8)^2 < 1:
//           10 grasslands (it reaches across the map's west edge, 11 W, which lies inside the domain);
//           else s < 0: 17 water;
//           else 8 <= lon <= 12 and 46 <= lat <= 46.6 (the crest of the relief's Alpine ridge): 15 snow and
//           ice; else lat >= 56: 1 evergreen needleleaf forest; else lat >= 50: stripes of five columns, x
//           mod 5 < 3: 10 grasslands, else 12 croplands; else lat >= 40: 4 deciduous broadleaf forest; else 7
//           open shrublands.
//   Africa  s < 0: 17 water; else lat < 33: 16 barren; else 9 savannas.
// Where both maps cover a point (south of 38 N) the Africa map, read last, decides.
//
// Greenland surface file (read only by runs of region "GRD"): "MSK", "ICE" and "SRF" on the nested grid's
// 96 x 165 points (x, y, time; one record), with r = sqrt(((i - 48) / 20)^2 + ((j - 90) / 40)^2):
// an ice sheet where r < 1, MSK 1, ICE min(1, 1.25 (1 - r)), SRF 3000 sqrt(1 - r^2) m; sea elsewhere,
// MSK 0, ICE 0, SRF 0.

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "mkcase.hpp"
#include "nc_writer.hpp"

namespace velkar::mkcase {

namespace {

constexpr double RESO = 0.01; // degrees per pixel

// The part of the maps around the domain that is written, degrees.
constexpr double WRITE_WEST = -15.5, WRITE_EAST = 36.0, WRITE_SOUTH = 28.0, WRITE_NORTH = 67.0;

constexpr std::size_t CHUNK_ROWS = 64, CHUNK_COLS = 256;

constexpr int NX = 96, NY = 165; // the nested grid

bool on_island(double lon, double lat) {
    return std::pow((lon + 10.5) / 1.5, 2) + std::pow((lat - 62.5) / 0.8, 2) < 1.0;
}

std::int16_t europe_class(int x, double lon, double lat) {
    if (on_island(lon, lat))
        return 10;
    if (inland(lon, lat) < 0.0)
        return 17;
    if (lon >= 8.0 && lon <= 12.0 && lat >= 46.0 && lat <= 46.6)
        return 15;
    if (lat >= 56.0)
        return 1;
    if (lat >= 50.0)
        return x % 5 < 3 ? 10 : 12;
    if (lat >= 40.0)
        return 4;
    return 7;
}

std::int16_t africa_class(int, double lon, double lat) {
    if (inland(lon, lat) < 0.0)
        return 17;
    return lat < 33.0 ? 16 : 9;
}

struct IgbpMapFile {
    double lon1, lat1;
    int size_x, size_y;
    std::function<std::int16_t(int, double, double)> cls; // of the pixel column and its centre
};

// Pixel index (from 1) of a coordinate, kept within the map.
int pixel_of(double v, double first, int size) {
    return std::clamp(static_cast<int>(std::lround((v - first) / RESO)) + 1, 1, size);
}

void write_igbp_map(const std::string& path, const IgbpMapFile& m) {
    NcWriter nc(path, NC_NETCDF4);
    const int dx = nc.dim("x", static_cast<std::size_t>(m.size_x));
    const int dy = nc.dim("y", static_cast<std::size_t>(m.size_y));
    const int var = nc.var("IGBP", NC_SHORT, {dy, dx});
    nc.chunking(var, {CHUNK_ROWS, CHUNK_COLS});
    nc.deflate(var, false, 1);
    nc.text(var, "long_name", "IGBP land-cover class, 1 to 17");
    nc.end_definitions();

    const int x0 = pixel_of(WRITE_WEST, m.lon1, m.size_x), x1 = pixel_of(WRITE_EAST, m.lon1, m.size_x);
    const int y0 = pixel_of(WRITE_SOUTH, m.lat1, m.size_y), y1 = pixel_of(WRITE_NORTH, m.lat1, m.size_y);
    const auto ncols = static_cast<std::size_t>(x1 - x0 + 1);
    std::vector<std::int16_t> rows(ncols * CHUNK_ROWS);
    for (int y = y0; y <= y1; y += static_cast<int>(CHUNK_ROWS)) {
        const int n = std::min(static_cast<int>(CHUNK_ROWS), y1 - y + 1);
        for (int r = 0; r < n; ++r) {
            const double lat = m.lat1 + (y + r - 1) * RESO;
            for (int x = x0; x <= x1; ++x) {
                const double lon = m.lon1 + (x - 1) * RESO;
                rows[static_cast<std::size_t>(r) * ncols + static_cast<std::size_t>(x - x0)] =
                    m.cls(x, lon, lat);
            }
        }
        nc.put_raw(var, {static_cast<std::size_t>(y - 1), static_cast<std::size_t>(x0 - 1)},
                   {static_cast<std::size_t>(n), ncols}, rows.data());
    }
    nc.close();
}

struct GreenlandPoint {
    float msk, ice, srf;
};

GreenlandPoint greenland_point(int i, int j) {
    const double r = std::hypot((i - 48) / 20.0, (j - 90) / 40.0);
    if (r >= 1.0)
        return {0.0f, 0.0f, 0.0f};
    return {1.0f, static_cast<float>(std::min(1.0, 1.25 * (1.0 - r))),
            static_cast<float>(3000.0 * std::sqrt(1.0 - r * r))};
}

void write_greenland_file(const std::string& path) {
    NcWriter nc(path, 0);
    const int dx = nc.dim("x", NX);
    const int dy = nc.dim("y", NY);
    const int dt = nc.dim("time", NC_UNLIMITED);
    const int vx = nc.var("x", NC_FLOAT, {dx});
    nc.text(vx, "units", "grid column");
    const int vy = nc.var("y", NC_FLOAT, {dy});
    nc.text(vy, "units", "grid row");
    const int vt = nc.var("time", NC_FLOAT, {dt});
    nc.text(vt, "units", "HOURS since 1901-01-15 00:00:00");
    struct Field {
        const char* name;
        const char* units;
        float GreenlandPoint::*value;
        int var = -1;
    };
    Field fields[] = {{"MSK", "1 land", &GreenlandPoint::msk},
                      {"ICE", "fraction", &GreenlandPoint::ice},
                      {"SRF", "m", &GreenlandPoint::srf}};
    for (Field& f : fields) {
        f.var = nc.var(f.name, NC_FLOAT, {dt, dy, dx});
        nc.text(f.var, "units", f.units);
    }
    nc.text(NC_GLOBAL, "title", "Greenland surface, synthetic case");
    nc.end_definitions();

    // Both axes count from 1: the x axis takes the first NX values.
    std::vector<float> axis(NY);
    for (int k = 0; k < NY; ++k)
        axis[static_cast<std::size_t>(k)] = static_cast<float>(k + 1);
    nc.put(vx, axis.data());
    nc.put(vy, axis.data());
    const float hour = 0.0f;
    nc.put(vt, {0}, {1}, &hour);
    std::vector<float> v(static_cast<std::size_t>(NX * NY));
    for (const Field& f : fields) {
        for (int j = 1; j <= NY; ++j)
            for (int i = 1; i <= NX; ++i)
                v[static_cast<std::size_t>((i - 1) + NX * (j - 1))] = greenland_point(i, j).*f.value;
        nc.put(f.var, {0, 0, 0}, {1, NY, NX}, v.data());
    }
    nc.close();
}

} // namespace

void write_land_cover(const CaseOptions& opt) {
    const std::filesystem::path input = std::filesystem::path(opt.dir) / "input";
    std::filesystem::create_directories(input / "VEGE");
    std::filesystem::create_directories(input / "TOPO");
    write_igbp_map((input / "VEGE" / "EURveg_IGBP.nc").string(), {-11.0, 12.0, 8500, 6000, europe_class});
    write_igbp_map((input / "VEGE" / "AFRveg_IGBP.nc").string(), {-20.0, -35.0, 8000, 7500, africa_class});
    write_greenland_file((input / "TOPO" / "GRD-20km-96x165.cdf").string());
}

} // namespace velkar::mkcase
