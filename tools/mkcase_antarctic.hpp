#pragma once
// The Antarctic case of the generator (formulas at the top of mkcase_antarctic.cpp), for tests that
// compare what the program makes of its files with the fields and sites they were made from.

#include <string>
#include <vector>

#include "mkcase.hpp"

namespace velkar::mkcase {

// The grid: polar stereographic, 5 km, centred at 0 E, 75 S on point (48, 83), orientation 90.
constexpr double ANT_LON0 = 0.0, ANT_LAT0 = -75.0, ANT_DX_KM = 5.0;
constexpr int ANT_IMEZ = 48, ANT_JMEZ = 83;

// Plane coordinates (km) of the nested axes: x(i) = (i - 48) 5, y(j) = yc + (j - 83) 5 with yc the
// WGS84 polar stereographic distance of 75 S from the pole (true scale at 71 S).
double ant_axis_x(int i);
double ant_axis_y(int j);

// The spherical plane of the RAMP data (radius 6396.99 km, scale 1 + sin 71 degrees): latitude and
// longitude (degrees) to km and back.
void ant_plane(double lat, double lon, double& x, double& y);
void ant_geo(double x, double y, double& lat, double& lon);

// The synthetic Antarctica on the plane (km).
enum class AntSurface { sea, shelf, grounded, rock };
AntSurface ant_surface(double x, double y);
double ant_height(double x, double y); // m above sea level (negative: ocean depth)
// The height of the RAMP point of the 1-km cell centred at (x, y): the relief and its pinnacles.
double ant_ramp_height(double x, double y);

// One row of the station table.
struct AntSite {
    int flag;
    double lat, lon, alt;
    std::string code, name; // code 6 characters, name 16
    double x, y;            // the plane position it was made from (km)
};
// The 279 rows, in order.
std::vector<AntSite> ant_sites();

// Every file of the Antarctic case.
void write_antarctic_case(const CaseOptions& opt);

} // namespace velkar::mkcase
