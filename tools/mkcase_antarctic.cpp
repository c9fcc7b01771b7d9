// The Antarctic case (velkar-mkcase DIR --region ANT): a polar stereographic grid of 5 km on the coast of
// a synthetic Antarctica, with the RAMP points, bedmap2, the precomputed file of the grid, the station
// table of synthetic sites, ETOPO1 and the ice mask around the domain, and the forcing of the region.
//
// Plane: the RAMP sphere, x = rho sin(lon), y = rho cos(lon), rho = 6396.99 km (1 + sin 71) tan(45 + lat/2)
// (km). The nested grid lies at x = -235 .. 240 km and y = yc - 410 .. yc + 410 km, yc = 1638.9 km (75 S),
// about 71.4 S to 79.1 S and 11 W to 11 E.
//
// Surface (x, y in km on the plane):
//   coast    y_c(x) = 1900 + 60 sin(x / 80): land towards the pole (y < y_c);
//   grounded ice  h = 60 + 2800 tanh((y_c - y) / 350) + 900 exp(-((x - 80)/25)^2 - ((y - 1550)/35)^2),
//            rock where the second term (a nunatak) exceeds 450 m;
//   shelf    floating ice for x < -60 and y_c <= y < y_c + 70, h = 15 + 45 (y_c + 70 - y) / 70 (3.2 m per
//            5-km cell: no pit to fill);
//   sea      depth -(200 + 3000 tanh((y - y_c) / 150)).
// RAMP points: one per 1-km cell centre of x = -250 .. 250, y = 1220 .. 2060 km on land and shelf, then
// three points at 20 S, outside the 1-km grid. Their heights add to the relief pinnacles of 60 m on the
// grounded ice and rock of every cell whose floor(x) and floor(y) are both even (a lattice of 2 km): a
// nested point whose own cell has both odd sees four of them inside its 5-km window, enough peaks and
// spread for an orographic roughness. The 1-km check file's variable list ANToro.dat names LON, LAT
// and ANT1km. bedmap2: 6667 x 6667 cells of 1 km from -3333 km, netCDF-4
// chunked, only the cells around the domain written ("sh" missing -9999 at sea, "icemask" 0 grounded,
// 1 shelf, "rockmask" 0 on rock, -9999 elsewhere). Precomputed file AntTOPO/ZEBcst-AN5km-96x165.cdf: the
// surface at the nested points (SH, ICE 100 - rock, SOL 4 on ice and 1 at sea, GROUND 100 on grounded
// ice, AREA 1, ROCK 100 on rock).
// Station table: 279 rows, flag 0 except five sites (rows 1 to 5) and two stakes (rows 189, 190); rows
// 1, 2 (flag 2), 3 (longitude in the 0 .. 360 form), 189 and 190 lie 1.2 km east and 0.9 km north of
// a nested point inside the domain; row 4 is nearest to column 1, row 5 lies at 30 S.

#include "mkcase_antarctic.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "nc_writer.hpp"
#include "zebgrd_ctr.hpp"

namespace velkar::mkcase {

namespace {

namespace fs = std::filesystem;

constexpr double ANT_DEG = PI / 180.0;
constexpr double ANT_R_KM = 6396.99 * 1.945518572474132;
constexpr double ANT_WGS84_A = 6378.137, ANT_WGS84_E = 0.08181919;
constexpr int ANT_NX = 96, ANT_NY = 165;
constexpr int ANT_BED_N = 6667;
constexpr float ANT_BED_FILL = -9999.0f;
constexpr double RAMP_PINNACLE_M = 60.0;

double ant_coast(double x) {
    return 1900.0 + 60.0 * std::sin(x / 80.0);
}

double ant_nunatak(double x, double y) {
    return 900.0 * std::exp(-std::pow((x - 80.0) / 25.0, 2) - std::pow((y - 1550.0) / 35.0, 2));
}

// WGS84 polar stereographic distance from the south pole (km), true scale at 71 S.
double ant_wgs84_rho(double lat) {
    auto t = [](double phi) {
        const double es = ANT_WGS84_E * std::sin(phi);
        return std::tan(PI / 4.0 - phi / 2.0) / std::pow((1.0 - es) / (1.0 + es), ANT_WGS84_E / 2.0);
    };
    const double phic = 71.0 * ANT_DEG;
    const double mc = std::cos(phic) / std::sqrt(1.0 - std::pow(ANT_WGS84_E * std::sin(phic), 2));
    return ANT_WGS84_A * mc * t(-lat * ANT_DEG) / t(phic);
}

void write_antarctic_zebgrd(const CaseOptions& opt) {
    ZebgrdValues v;
    v.title = "synthetic case: Antarctica, 5 km";
    v.projection = "0";
    v.lon0 = "0.0";
    v.lat0 = "-75.0";
    v.dx_km = "5.";
    v.orientation_note = "90: j axis away from the pole";
    v.T0 = "250.";
    write_case_lines(fs::path(opt.dir) / "ZEBgrd.ctr", zebgrd_lines(v));
}

// ---- ETOPO1 and the ice mask around the domain ----

constexpr double ANT_MINUTE = 1.0 / 60.0;
constexpr int ANT_ETO_I0 = 9601, ANT_ETO_NI = 2401; // 20 W .. 20 E
constexpr int ANT_ETO_J0 = 361, ANT_ETO_NJ = 1081;  // 84 S .. 66 S

double ant_relief_geo(double lon, double lat) {
    double x = 0.0, y = 0.0;
    ant_plane(lat, lon, x, y);
    return ant_height(x, y);
}

double ant_ice_geo(double lon, double lat) {
    if (lat > -50.0)
        return 0.0;
    double x = 0.0, y = 0.0;
    ant_plane(lat, lon, x, y);
    return ant_surface(x, y) == AntSurface::sea ? 0.0 : 100.0;
}

std::vector<double> ant_axis(double first, double step, int k0, int n) {
    std::vector<double> a(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        a[static_cast<std::size_t>(k)] = first + step * (k0 - 1 + k);
    return a;
}

template <class F>
void write_geo_grid(const fs::path& path, const char* xn, const char* yn, const char* vn, nc_type type,
                    const std::vector<double>& xs, const std::vector<double>& ys, F value) {
    const std::size_t nx = xs.size(), ny = ys.size();
    NcWriter nc(path.string(), NC_NETCDF4);
    nc.no_fill();
    const int dx = nc.dim(xn, nx), dy = nc.dim(yn, ny);
    const int vx = nc.var(xn, NC_DOUBLE, {dx}), vy = nc.var(yn, NC_DOUBLE, {dy});
    const int vv = nc.var(vn, type, {dy, dx});
    nc.chunking(vv, {std::min<std::size_t>(16, ny), nx});
    nc.deflate(vv, false, 1);
    nc.end_definitions();
    nc.put(vx, xs.data());
    nc.put(vy, ys.data());
    std::vector<double> row(nx);
    for (std::size_t j = 0; j < ny; ++j) {
        for (std::size_t i = 0; i < nx; ++i) {
            row[i] = value(xs[i], ys[j]);
            if (type == NC_INT)
                row[i] = std::round(row[i]);
        }
        nc.put(vv, {j, 0}, {1, nx}, row.data());
    }
    nc.close();
}

void write_antarctic_topography(const CaseOptions& opt) {
    const fs::path input = fs::path(opt.dir) / "input";
    fs::create_directories(input / "ETOPO1");
    fs::create_directories(input / "ICEmask");
    write_geo_grid(input / "ETOPO1" / "etopo1.nc", "x", "y", "z", NC_INT,
                   ant_axis(-180.0, ANT_MINUTE, ANT_ETO_I0, ANT_ETO_NI),
                   ant_axis(-90.0, ANT_MINUTE, ANT_ETO_J0, ANT_ETO_NJ), ant_relief_geo);
    // The mask counts its longitudes from 180 W as 180 degrees.
    write_geo_grid(input / "ICEmask" / "ICEmask.nc", "LON", "LAT", "ICE", NC_FLOAT,
                   ant_axis(180.125, 0.25, 1, 1440), ant_axis(-89.875, 0.25, 1, 720),
                   [](double lon, double lat) { return ant_ice_geo(lon - 360.0, lat); });
}

// ---- RAMP points ----

void put_ramp_record(std::ofstream& f, float lat, float lon, float h) {
    const std::uint32_t len = 12;
    const float v[3] = {lat, lon, h};
    f.write(reinterpret_cast<const char*>(&len), 4);
    f.write(reinterpret_cast<const char*>(v), 12);
    f.write(reinterpret_cast<const char*>(&len), 4);
}

void write_ramp_points(const CaseOptions& opt) {
    const fs::path path = fs::path(opt.dir) / "ramp1kmdem_wgsosu_v2.bin";
    std::ofstream f(path, std::ios::binary);
    for (int cy = 1220; cy < 2060; ++cy) {
        for (int cx = -250; cx < 250; ++cx) {
            const double x = cx + 0.5, y = cy + 0.5;
            if (ant_surface(x, y) == AntSurface::sea)
                continue;
            double lat = 0.0, lon = 0.0;
            ant_geo(x, y, lat, lon);
            put_ramp_record(f, static_cast<float>(lat), static_cast<float>(lon),
                            static_cast<float>(ant_ramp_height(x, y)));
        }
    }
    for (float lon : {0.0f, 60.0f, 120.0f})
        put_ramp_record(f, -20.0f, lon, 100.0f); // beyond the 1-km grid
    if (!f.flush())
        throw std::runtime_error("cannot write " + path.string());
}

// ---- bedmap2 and the precomputed file ----

void write_bedmap2(const CaseOptions& opt) {
    const fs::path dir = fs::path(opt.dir) / "input" / "AntTOPO";
    fs::create_directories(dir);
    NcWriter nc((dir / "bedmap2.nc").string(), NC_NETCDF4);
    const int dx = nc.dim("x", ANT_BED_N), dy = nc.dim("y", ANT_BED_N);
    const int vx = nc.var("x", NC_DOUBLE, {dx}), vy = nc.var("y", NC_DOUBLE, {dy});
    nc.text(vx, "units", "m");
    nc.text(vy, "units", "m");
    int vars[3];
    const char* names[3] = {"sh", "icemask", "rockmask"};
    for (int k = 0; k < 3; ++k) {
        vars[k] = nc.var(names[k], NC_FLOAT, {dy, dx});
        nc.text(vars[k], "units", k == 0 ? "m" : "-");
        nc.chunking(vars[k], {256, 256});
        nc.deflate(vars[k], true, 1);
        nc.fill_value(vars[k], ANT_BED_FILL);
    }
    nc.end_definitions();
    std::vector<double> axis(ANT_BED_N);
    for (int k = 0; k < ANT_BED_N; ++k)
        axis[static_cast<std::size_t>(k)] = 1000.0 * (-3333.0 + k);
    nc.put(vx, axis.data());
    nc.put(vy, axis.data());
    // Cells (from 0) around the domain.
    const std::size_t c0 = 3080, nc_ = 510, r0 = 4550, nr = 850;
    std::vector<float> sh(nc_ * nr), ice(nc_ * nr), rock(nc_ * nr);
    for (std::size_t r = 0; r < nr; ++r) {
        for (std::size_t c = 0; c < nc_; ++c) {
            const double x = -3333.0 + static_cast<double>(c0 + c), y = -3333.0 + static_cast<double>(r0 + r);
            const AntSurface s = ant_surface(x, y);
            const std::size_t p = r * nc_ + c;
            sh[p] = s == AntSurface::sea ? ANT_BED_FILL : static_cast<float>(ant_height(x, y));
            ice[p] = s == AntSurface::sea ? ANT_BED_FILL : s == AntSurface::shelf ? 1.0f : 0.0f;
            rock[p] = s == AntSurface::rock ? 0.0f : ANT_BED_FILL;
        }
    }
    nc.put(vars[0], {r0, c0}, {nr, nc_}, sh.data());
    nc.put(vars[1], {r0, c0}, {nr, nc_}, ice.data());
    nc.put(vars[2], {r0, c0}, {nr, nc_}, rock.data());
    nc.close();
}

void write_precomputed(const CaseOptions& opt) {
    const fs::path path = fs::path(opt.dir) / "input" / "AntTOPO" / "ZEBcst-AN5km-96x165.cdf";
    NcWriter nc(path.string(), 0);
    const int dx = nc.dim("x", ANT_NX), dy = nc.dim("y", ANT_NY);
    const int vx = nc.var("x", NC_FLOAT, {dx}), vy = nc.var("y", NC_FLOAT, {dy});
    nc.text(vx, "units", "km");
    nc.text(vy, "units", "km");
    const char* names[6] = {"SH", "ICE", "SOL", "GROUND", "AREA", "ROCK"};
    const char* units[6] = {"m", "%", "-", "%", "-", "%"};
    int vars[6];
    for (int k = 0; k < 6; ++k) {
        vars[k] = nc.var(names[k], NC_FLOAT, {dy, dx});
        nc.text(vars[k], "units", units[k]);
    }
    nc.end_definitions();
    std::vector<float> ax(ANT_NX), ay(ANT_NY);
    for (int i = 1; i <= ANT_NX; ++i)
        ax[static_cast<std::size_t>(i - 1)] = static_cast<float>(ant_axis_x(i));
    for (int j = 1; j <= ANT_NY; ++j)
        ay[static_cast<std::size_t>(j - 1)] = static_cast<float>(ant_axis_y(j));
    nc.put(vx, ax.data());
    nc.put(vy, ay.data());
    std::vector<std::vector<float>> f(6, std::vector<float>(ANT_NX * ANT_NY));
    for (int j = 1; j <= ANT_NY; ++j) {
        for (int i = 1; i <= ANT_NX; ++i) {
            const double x = ant_axis_x(i), y = ant_axis_y(j);
            const AntSurface s = ant_surface(x, y);
            const std::size_t p = static_cast<std::size_t>((j - 1) * ANT_NX + (i - 1));
            const bool sea = s == AntSurface::sea;
            f[0][p] = sea ? 0.0f : static_cast<float>(ant_height(x, y));
            f[1][p] = sea ? 0.0f : s == AntSurface::rock ? 0.0f : 100.0f;
            f[2][p] = sea ? 1.0f : 4.0f;
            f[3][p] = s == AntSurface::grounded ? 100.0f : 0.0f;
            f[4][p] = 1.0f;
            f[5][p] = s == AntSurface::rock ? 100.0f : 0.0f;
        }
    }
    for (int k = 0; k < 6; ++k)
        nc.put(vars[k], f[static_cast<std::size_t>(k)].data());
    nc.close();
}

// ---- Station table and the variable list of the nested check file ----

void write_station_table(const CaseOptions& opt) {
    std::vector<std::string> lines;
    for (const AntSite& s : ant_sites()) {
        char line[96];
        std::snprintf(line, sizeof line, "%2d %9.4f %9.4f %7.1f %-6.6s %-16.16s", s.flag, s.lat, s.lon, s.alt,
                      s.code.c_str(), s.name.c_str());
        lines.emplace_back(line);
    }
    write_case_lines(fs::path(opt.dir) / "input" / "stations_ant.txt", lines);
}

void write_1km_list(const CaseOptions& opt) {
    write_case_lines(fs::path(opt.dir) / "ANToro.dat",
                     {"    LON      x        y        -        -        degrees     longitude",
                      "    LAT      x        y        -        -        degrees     latitude",
                      "    ANT1km   x        y        -        -        m           surface height"});
}

void write_oro_list(const CaseOptions& opt) {
    write_case_lines(fs::path(opt.dir) / "ZEBoro.dat",
                     {"    LON      x        y        -        -        degrees     longitude",
                      "    LAT      x        y        -        -        degrees     latitude",
                      "    ANTxkm   x        y        -        -        m           surface height",
                      "    z0_oro   x        y        -        -        m           orographic roughness",
                      "    SOL      x        y        -        -        -           surface type"});
}

AntSite ant_site_near(int flag, int i, int j, const std::string& code, const std::string& name) {
    AntSite s{flag, 0, 0, 0, code, name, ant_axis_x(i) + 1.2, ant_axis_y(j) + 0.9};
    ant_geo(s.x, s.y, s.lat, s.lon);
    s.alt = std::max(0.0, std::round(ant_height(s.x, s.y)));
    return s;
}

} // namespace

double ant_axis_x(int i) {
    return ANT_DX_KM * (i - ANT_IMEZ);
}

double ant_axis_y(int j) {
    return ant_wgs84_rho(ANT_LAT0) + ANT_DX_KM * (j - ANT_JMEZ);
}

void ant_plane(double lat, double lon, double& x, double& y) {
    const double rho = ANT_R_KM * std::tan((45.0 + 0.5 * lat) * ANT_DEG);
    x = rho * std::sin(lon * ANT_DEG);
    y = rho * std::cos(lon * ANT_DEG);
}

void ant_geo(double x, double y, double& lat, double& lon) {
    const double rho = std::sqrt(x * x + y * y);
    lat = 2.0 * std::atan(rho / ANT_R_KM) / ANT_DEG - 90.0;
    lon = std::atan2(x, y) / ANT_DEG;
}

AntSurface ant_surface(double x, double y) {
    const double yc = ant_coast(x);
    if (y < yc)
        return ant_nunatak(x, y) > 450.0 ? AntSurface::rock : AntSurface::grounded;
    if (x < -60.0 && y < yc + 70.0)
        return AntSurface::shelf;
    return AntSurface::sea;
}

double ant_height(double x, double y) {
    const double yc = ant_coast(x);
    switch (ant_surface(x, y)) {
    case AntSurface::grounded:
    case AntSurface::rock:
        return 60.0 + 2800.0 * std::tanh((yc - y) / 350.0) + ant_nunatak(x, y);
    case AntSurface::shelf:
        return 15.0 + 45.0 * (yc + 70.0 - y) / 70.0;
    case AntSurface::sea:
        break;
    }
    return -(200.0 + 3000.0 * std::tanh((y - yc) / 150.0));
}

double ant_ramp_height(double x, double y) {
    const AntSurface s = ant_surface(x, y);
    const bool lattice =
        static_cast<long>(std::floor(x)) % 2 == 0 && static_cast<long>(std::floor(y)) % 2 == 0;
    const bool pinnacle = lattice && (s == AntSurface::grounded || s == AntSurface::rock);
    return ant_height(x, y) + (pinnacle ? RAMP_PINNACLE_M : 0.0);
}

std::vector<AntSite> ant_sites() {
    std::vector<AntSite> rows;
    rows.push_back(ant_site_near(1, 50, 90, "AWS001", "Synthetic dome A"));
    rows.push_back(ant_site_near(2, 30, 40, "AWS002", "Trace station  B"));
    AntSite east = ant_site_near(1, 20, 130, "AWS003", "Longitude 360  C");
    east.lon += 360.0; // the 0 .. 360 form
    rows.push_back(east);
    AntSite edge = ant_site_near(1, 1, 100, "AWS004", "Western edge   D");
    edge.x = ant_axis_x(1) - 1.0;
    ant_geo(edge.x, edge.y, edge.lat, edge.lon);
    rows.push_back(edge);
    rows.push_back({1, -30.0, 100.0, 10.0, "SYN005", "Far away       E", 0.0, 0.0});
    for (int k = 6; k <= 188; ++k) {
        char code[8], name[24];
        std::snprintf(code, sizeof code, "SYN%03d", k);
        std::snprintf(name, sizeof name, "Site left out%3d", k);
        const double lat = -65.0 - (k % 20), lon = -180.0 + (k * 37) % 360;
        rows.push_back({0, lat, lon, 100.0 + k, code, name, 0.0, 0.0});
    }
    for (int b = 1; b <= 91; ++b) {
        char code[8], name[24];
        std::snprintf(code, sizeof code, "B%5d", b);
        for (char* c = code; *c == ' ' || *c == 'B'; ++c)
            if (*c == ' ')
                *c = '_';
        std::snprintf(name, sizeof name, "Stake line    %02d", b);
        if (b <= 2) {
            rows.push_back(ant_site_near(1, 60 + b, 60, code, name));
        } else {
            rows.push_back({0, -70.0 - b * 0.01, 5.0, 50.0, code, name, 0.0, 0.0});
        }
    }
    return rows;
}

void write_antarctic_case(const CaseOptions& opt) {
    fs::create_directories(opt.dir);
    write_vkring(opt);
    write_antarctic_zebgrd(opt);
    write_antarctic_topography(opt);
    write_ramp_points(opt);
    write_bedmap2(opt);
    write_precomputed(opt);
    write_station_table(opt);
    write_oro_list(opt);
    write_1km_list(opt);
    write_soils(opt); // every run reads the soil data sets
    write_forcing(opt);
}

} // namespace velkar::mkcase
