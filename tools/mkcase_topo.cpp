// Topography data sets of the synthetic case: ./input/ETOPO1/etopo1.nc and ./input/ICEmask/ICEmask.nc.
//
// Relief (m), a function of longitude lon and latitude lat in degrees:
//   coast    lon_c(lat) = 4 sin((lat - 30) pi / 18), a wavy coast running north-south; s = lon - lon_c
//            is the distance inland in degrees of longitude (negative at sea);
//   land     80 + 120 tanh(s / 4) + ridge + massif, lowlands rising inland, with
//            ridge  = 3200 exp(-((lon - 10) / 5)^2 - ((lat - 46.3) / 0.9)^2), a west-east range in the middle
//                     of the domain (an Alpine ridge about 1000 km long),
//            massif = 1600 exp(-((lon - 14) / 2.5)^2 - ((lat - 62) / 4)^2), a north-south range in the north;
//   sea      -(150 + 3850 tanh(-s / 3)): a shelf 150 m deep at the coast, 4000 m in the open ocean.
// ETOPO1 is written as a regional subset of the 1-arc-minute globe, 30 W to 50 E and 15 N to 80 N
// (4801 x 3901 points, the global axes' own values), which the reader accepts; heights are rounded to
// whole metres as in the data set.
//
// Ice mask: the whole quarter-degree globe (1440 x 720 cells centred at LON - 360 = -179.875 ..
// 179.875 and LAT = -89.875 .. 89.875), ICE in percent: on land 100 (h - 2400) / 800 clamped to
// 0 .. 100 (glaciers above 2400 m, ice-covered above 3200 m), at sea 90 north of 60 N (sea ice, which
// the nested grid clears on its water points), else 0.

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

constexpr double MINUTE = 1.0 / 60.0;

// Regional subset of the 1-arc-minute globe: global columns and rows from 1 at 180 W and 90 S.
constexpr int ETO_I0 = 9001, ETO_NI = 4801; // 30 W .. 50 E
constexpr int ETO_J0 = 6301, ETO_NJ = 3901; // 15 N .. 80 N
constexpr int ICE_NI = 1440, ICE_NJ = 720;
constexpr std::size_t TOPO_CHUNK_ROWS = 16;

double land_height(double lon, double lat, double s) {
    const double ridge =
        3200.0 * std::exp(-std::pow((lon - 10.0) / 5.0, 2) - std::pow((lat - 46.3) / 0.9, 2));
    const double massif =
        1600.0 * std::exp(-std::pow((lon - 14.0) / 2.5, 2) - std::pow((lat - 62.0) / 4.0, 2));
    return 80.0 + 120.0 * std::tanh(s / 4.0) + ridge + massif;
}

double relief(double lon, double lat) {
    const double s = inland(lon, lat);
    return s >= 0.0 ? land_height(lon, lat, s) : -(150.0 + 3850.0 * std::tanh(-s / 3.0));
}

double ice_percent(double lon, double lat) {
    if (inland(lon, lat) < 0.0)
        return lat > 60.0 ? 90.0 : 0.0;
    return std::clamp(100.0 * (relief(lon, lat) - 2400.0) / 800.0, 0.0, 100.0);
}

// A netCDF-4 file with two 8-byte axes and one field (x fastest) filled a row at a time.
struct GridFile {
    const char* x;
    const char* y;
    const char* v;
    nc_type type;
    std::vector<double> xs, ys;
    std::function<double(double, double)> value; // of the axis values
};

void write_grid(const std::string& path, const GridFile& g) {
    const std::size_t nx = g.xs.size(), ny = g.ys.size();
    NcWriter nc(path, NC_NETCDF4);
    nc.no_fill(); // every value is written
    const int dx = nc.dim(g.x, nx);
    const int dy = nc.dim(g.y, ny);
    const int vx = nc.var(g.x, NC_DOUBLE, {dx});
    const int vy = nc.var(g.y, NC_DOUBLE, {dy});
    const int vv = nc.var(g.v, g.type, {dy, dx});
    nc.chunking(vv, {std::min(TOPO_CHUNK_ROWS, ny), nx});
    nc.deflate(vv, false, 1);
    nc.end_definitions();
    nc.put(vx, g.xs.data());
    nc.put(vy, g.ys.data());
    std::vector<double> row(nx);
    for (std::size_t j = 0; j < ny; ++j) {
        for (std::size_t i = 0; i < nx; ++i)
            row[i] = g.value(g.xs[i], g.ys[j]);
        if (g.type == NC_INT) {
            for (double& h : row)
                h = std::round(h);
        }
        nc.put(vv, {j, 0}, {1, nx}, row.data());
    }
    nc.close();
}

// Values (k - 1) step + first for k = k0 .. k0 + n - 1, as the global axis has them.
std::vector<double> axis(double first, double step, int k0, int n) {
    std::vector<double> a(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        a[static_cast<std::size_t>(k)] = first + step * (k0 - 1 + k);
    return a;
}

} // namespace

void write_topography(const CaseOptions& opt) {
    const std::filesystem::path input = std::filesystem::path(opt.dir) / "input";
    std::filesystem::create_directories(input / "ETOPO1");
    std::filesystem::create_directories(input / "ICEmask");

    write_grid((input / "ETOPO1" / "etopo1.nc").string(),
               {"x", "y", "z", NC_INT, axis(-180.0, MINUTE, ETO_I0, ETO_NI),
                axis(-90.0, MINUTE, ETO_J0, ETO_NJ), relief});
    // The mask counts its longitudes from 180 W as 180 degrees.
    write_grid((input / "ICEmask" / "ICEmask.nc").string(),
               {"LON", "LAT", "ICE", NC_FLOAT, axis(180.125, 0.25, 1, ICE_NI), axis(-89.875, 0.25, 1, ICE_NJ),
                [](double lon, double lat) { return ice_percent(lon - 360.0, lat); }});
}

} // namespace velkar::mkcase
