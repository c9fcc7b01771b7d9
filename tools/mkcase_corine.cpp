// CORINE land cover of the synthetic case: the raster ./input/CORINE/CORINE250.nc and its class table
// ./input/CORINE/CORINEtab.txt. The case's control file leaves CORINE off; a run that switches CORdat on
// (with VEGdat) reads them.
//
// Raster: a coarse test raster in place of the 250 m one (the reader takes the size from the file), on
// the CORINE plane (spherical Lambert azimuthal equal-area centred at 9 E, 48 N, radius 6378388 m), 5 km
// pixels, NX x NY = 520 x 860; pixel (c, r), from 1, centred at x = -1597.5 km + (c - 1) 5 km,
// y = -2497.5 km + (r - 1) 5 km, so the raster spans x -1600 .. 1000 km and y -2500 .. 1800 km. The
// nested grid reaches past its east and north edges. The code of a pixel at (x, y) in km, tried in order:
//   300 < x < 500 and -1000 < y < -800: 0, no data below the codes (cells there hold no pixel);
//   -300 < x < -100 and -1000 < y < -800: 49, no data;
//   x < -900: 44, sea and ocean;
//   y > 1200: 24, coniferous forest;
//   y < -1500: 12, non-irrigated arable land;
//   x >= 0: 18, pastures;
//   else stripes of four columns: (c - 1) mod 4 < 3: 12, else 18.
// Class table (shares in percent of the surface-scheme classes 0 .. 12, roughness in m): 12 arable: class
// 2, z0 0.05; 18 pastures: class 4, z0 0.03; 23 broad-leaved forest: class 9; 24 coniferous forest:
// class 12, z0 1.0; 25 mixed forest: classes 8 and 11 half each; other codes 12 .. 22: class 1; other
// codes 26 .. 34: class 5; 35 .. 37: class 6; 1 .. 11 and the water codes 38 .. 50: class 0; z0 0.1 for
// land codes not named, 0.001 for water codes. The record of code 50 runs over two lines.

#include <netcdf.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "mkcase.hpp"
#include "tools/nc_writer.hpp"

namespace velkar::mkcase {

namespace {

constexpr int RASTER_NX = 520, RASTER_NY = 860;
constexpr double PIXEL_M = 5000.0;
constexpr double X1_M = -1597.5e3, Y1_M = -2497.5e3; // centre of pixel (1, 1)

int corine_code(int c, double x_km, double y_km) {
    if (x_km > 300 && x_km < 500 && y_km > -1000 && y_km < -800)
        return 0;
    if (x_km > -300 && x_km < -100 && y_km > -1000 && y_km < -800)
        return 49;
    if (x_km < -900)
        return 44;
    if (y_km > 1200)
        return 24;
    if (y_km < -1500)
        return 12;
    if (x_km >= 0)
        return 18;
    return (c - 1) % 4 < 3 ? 12 : 18;
}

void write_raster(const std::string& path) {
    NcWriter w(path, 0);
    const int dx = w.dim("x", RASTER_NX);
    const int dy = w.dim("y", RASTER_NY);
    const int vx = w.var("x", NC_FLOAT, {dx});
    w.text(vx, "units", "m");
    const int vy = w.var("y", NC_FLOAT, {dy});
    w.text(vy, "units", "m");
    const int vl = w.var("luse", NC_SHORT, {dy, dx});
    w.text(vl, "long_name", "CORINE land-cover code, 1 to 50");
    w.text(NC_GLOBAL, "title", "CORINE land cover, synthetic case (5 km test raster)");
    w.text(NC_GLOBAL, "projection", "spherical Lambert azimuthal equal-area, 9E 48N, R = 6378388 m");
    w.end_definitions();

    std::vector<float> xs(RASTER_NX), ys(RASTER_NY);
    for (int c = 1; c <= RASTER_NX; ++c)
        xs[static_cast<std::size_t>(c - 1)] = static_cast<float>(X1_M + (c - 1) * PIXEL_M);
    for (int r = 1; r <= RASTER_NY; ++r)
        ys[static_cast<std::size_t>(r - 1)] = static_cast<float>(Y1_M + (r - 1) * PIXEL_M);
    w.put(vx, xs.data());
    w.put(vy, ys.data());
    std::vector<int> codes(static_cast<std::size_t>(RASTER_NX) * RASTER_NY);
    for (int r = 1; r <= RASTER_NY; ++r)
        for (int c = 1; c <= RASTER_NX; ++c)
            codes[static_cast<std::size_t>(r - 1) * RASTER_NX + static_cast<std::size_t>(c - 1)] =
                corine_code(c, (X1_M + (c - 1) * PIXEL_M) / 1000.0, (Y1_M + (r - 1) * PIXEL_M) / 1000.0);
    w.put(vl, {0, 0}, {RASTER_NY, RASTER_NX}, codes.data());
    w.close();
}

struct TableRow {
    std::vector<int> share; // percent, classes 0 .. 12
    double z0;
};

TableRow table_row(int code) {
    TableRow t{std::vector<int>(13, 0), code >= 38 ? 0.001 : 0.1};
    auto only = [&](int cls) { t.share[static_cast<std::size_t>(cls)] = 100; };
    if (code <= 11 || code >= 38)
        only(0);
    else if (code == 12)
        only(2), t.z0 = 0.05;
    else if (code == 18)
        only(4), t.z0 = 0.03;
    else if (code <= 22)
        only(1);
    else if (code == 23)
        only(9);
    else if (code == 24)
        only(12), t.z0 = 1.0;
    else if (code == 25)
        t.share[8] = 50, t.share[11] = 50;
    else if (code <= 34)
        only(5);
    else
        only(6);
    return t;
}

void write_table(const std::string& path) {
    std::ofstream f(path);
    f << "CORINE land-cover codes and the surface-scheme classes (synthetic case)\n"
      << "code, shares of classes 0 .. 12 (%), no-vegetation, urban and water shares (%), z0 (m)\n"
      << "  n   c0  c1  c2  c3  c4  c5  c6  c7  c8  c9 c10 c11 c12  nov urb wat   z0\n"
      << "-----------------------------------------------------------------------------\n";
    for (int code = 1; code <= 50; ++code) {
        const TableRow t = table_row(code);
        f << code;
        for (int s : t.share)
            f << ' ' << s;
        if (code == 50)
            f << '\n'; // a record may run over several lines
        f << ' ' << (code <= 11 ? 100 : 0) << ", " << (code <= 11 ? 100 : 0) << ", " << (code >= 38 ? 100 : 0)
          << ' ' << t.z0 << '\n';
    }
    if (!f)
        throw std::runtime_error(path + ": cannot be written");
}

} // namespace

void write_corine(const CaseOptions& opt) {
    const std::filesystem::path dir = std::filesystem::path(opt.dir) / "input" / "CORINE";
    std::filesystem::create_directories(dir);
    write_raster((dir / "CORINE250.nc").string());
    write_table((dir / "CORINEtab.txt").string());
}

} // namespace velkar::mkcase
