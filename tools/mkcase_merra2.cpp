// The MERRA2 leaf-area climatology of the synthetic case, written with --leaf merra2 (which switches
// LAIme2 on): ./input/VEGE/MERRA2-lai-glf.nc, "LAI" and "GLF" at the data set's full size, 576
// longitudes x 361 latitudes x 365 days of the year (x fastest; column k at k 0.625 - 180, row r at
// r 0.5 - 90 degrees), netCDF-4 in deflated chunks of one day and 64 x 64 cells.
//
// Only January (days 1 to 31) is written, and only the cells from 30 W to 50 E and 20 N to 75 N; every
// other cell, and every cell of the days from 1 February on, holds the fill value, which is no valid
// value. At cell lon, lat of day d, with s = lon - 4 sin((lat - 30) pi / 18) the distance inland from the
// relief's coast (tools/mkcase_topo.cpp):
//   s < 0 (sea): LAI -1 (not valid), GLF 0;
//   land: LAI = 1 + 0.05 d + 0.04 (lat - 30), GLF = 0.2 + 0.01 d.

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "mkcase.hpp"
#include "nc_writer.hpp"

namespace velkar::mkcase {

namespace {

constexpr std::size_t MER_NLON = 576, MER_NLAT = 361, MER_NDAY = 365;
constexpr int MER_DAYS_WRITTEN = 31;
constexpr int MER_K0 = 240, MER_K1 = 368; // 30 W .. 50 E
constexpr int MER_R0 = 220, MER_R1 = 330; // 20 N .. 75 N

bool mer_sea(double lon, double lat) {
    return lon - 4.0 * std::sin((lat - 30.0) * PI / 18.0) < 0.0;
}

} // namespace

void write_merra2(const CaseOptions& opt) {
    const std::filesystem::path dir = std::filesystem::path(opt.dir) / "input" / "VEGE";
    std::filesystem::create_directories(dir);
    NcWriter nc((dir / "MERRA2-lai-glf.nc").string(), NC_NETCDF4);
    const int dx = nc.dim("lon", MER_NLON);
    const int dy = nc.dim("lat", MER_NLAT);
    const int dt = nc.dim("day", MER_NDAY);
    const int lai = nc.var("LAI", NC_FLOAT, {dt, dy, dx});
    const int glf = nc.var("GLF", NC_FLOAT, {dt, dy, dx});
    for (const int v : {lai, glf}) {
        nc.chunking(v, {1, 64, 64});
        nc.deflate(v, true, 1);
    }
    nc.text(lai, "long_name", "leaf area index");
    nc.text(lai, "units", "m2/m2");
    nc.text(glf, "long_name", "green-leaf fraction");
    nc.text(NC_GLOBAL, "title", "Synthetic MERRA2 leaf area of the VELKAR case");
    nc.end_definitions();

    const auto nk = static_cast<std::size_t>(MER_K1 - MER_K0 + 1);
    const auto nr = static_cast<std::size_t>(MER_R1 - MER_R0 + 1);
    std::vector<float> l(nk * nr), g(nk * nr);
    for (int d = 1; d <= MER_DAYS_WRITTEN; ++d) {
        for (int r = MER_R0; r <= MER_R1; ++r) {
            const double lat = r * 0.5 - 90.0;
            for (int k = MER_K0; k <= MER_K1; ++k) {
                const double lon = k * 0.625 - 180.0;
                const std::size_t n =
                    static_cast<std::size_t>(r - MER_R0) * nk + static_cast<std::size_t>(k - MER_K0);
                const bool sea = mer_sea(lon, lat);
                l[n] = sea ? -1.0f : static_cast<float>(1.0 + 0.05 * d + 0.04 * (lat - 30.0));
                g[n] = sea ? 0.0f : static_cast<float>(0.2 + 0.01 * d);
            }
        }
        const std::vector<std::size_t> start = {static_cast<std::size_t>(d - 1),
                                                static_cast<std::size_t>(MER_R0 - 1),
                                                static_cast<std::size_t>(MER_K0 - 1)};
        nc.put(lai, start, {1, nr, nk}, l.data());
        nc.put(glf, start, {1, nr, nk}, g.data());
    }
    nc.close();
}

} // namespace velkar::mkcase
