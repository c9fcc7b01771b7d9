#include "surface/GSWPsl.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>

#include "core/lon_difference.hpp"
#include "fortio/field_checks.hpp"
#include "fortio/stop.hpp"
#include "netcdf/dataset_nc.hpp"
#include "surface/surface_types.hpp"
#include "surface/veg_classes.hpp"

namespace velkar {

namespace {

constexpr float GSWP_NEAR_DEG = 0.6f;    // land cells this close in both directions give the mean albedo
constexpr float GSWP_FAR_DEG = 10000.0f; // distance of "no cell found yet"
constexpr int GSWP_TEXTURE_NO_LAND = 5;  // loam, when the data set has no land at all
constexpr float GSWP_ALBEDO_NO_LAND = 0.2f;
constexpr int GSWP_TEXTURE_WATER = 0;
constexpr int GSWP_TEXTURE_LAND_ICE = 3;
constexpr int GSWP_TEXTURE_FIRST = 1, GSWP_TEXTURE_LAST = 12;
constexpr float GSWP_ALBEDO_WATER = 0.15f, GSWP_ALBEDO_WATER_POLAR = 0.2f;
constexpr float GSWP_ALBEDO_LAND_ICE = 0.85f;
constexpr float GSWP_ALBEDO_AFRICA_MIN = 0.1f, GSWP_ALBEDO_AFRICA_MAX = 0.45f;
constexpr float GSWP_ALBEDO_LAND_MIN = 0.15f, GSWP_ALBEDO_LAND_MAX = 0.5f;
constexpr float GSWP_ALBEDO_URBAN = 0.1f;
constexpr float GSWP_LON_LIMIT = 360.0f; // degrees either way, as the forcing's axes
constexpr float GSWP_LAT_LIMIT = 90.0f;

// The one distance of the search, computed alike wherever two cells are compared.
float gswp_distance(float dlon_abs, float cell_lat, float lat) {
    return dlon_abs + std::fabs(cell_lat - lat);
}

// `reason`: the netCDF library's, as the data-set readers give it; a file that is there but corrupt
// reads "not provided" too.
[[noreturn]] void gswp_file_missing(State& st, std::string_view file, const std::string& reason) {
    const std::string border(33, '+');
    stop(st.out,
         {{border},
          {"Routine GSWPsl -----> Warning !!!"},
          {"File " + std::string(file) + " not provided"},
          {reason},
          {"Check the directory input/SOIL/"},
          {"VELKAR stopped NOW !!!"},
          {border},
          StopLine::summary("Routine GSWPsl: file " + std::string(file) + " not provided (" + reason + ")")});
}

std::vector<float> gswp_axis(DatasetNc& nc, int var, std::string_view name) {
    const std::vector<double> v = nc.read_doubles(var, name);
    return {v.begin(), v.end()}; // 4-byte reals in the file: the conversion is exact
}

std::vector<float> gswp_field(DatasetNc& nc, std::string_view name, std::size_t ni, std::size_t nj) {
    const int var = nc.var(name);
    nc.expect_grid(var, name, ni, nj);
    std::vector<float> v(ni * nj);
    nc.read_rows(var, name, 0, nj, ni, v);
    return v;
}

// The land mask holds 0 at sea and, on land, 1 or the land's share of the cell (a mask made from a relief
// data set gives coasts their fraction). A value below 0 or above 1 is neither, though the search would
// take it as land: a no-data mark of a converted file (-9999 at sea) would put the nearest soil in the
// sea.
constexpr ValueBounds GSWP_LAND_MASK{.lo = 0.0f, .hi = 1.0f, .after = ": 0 is sea, above 0 up to 1 land"};

// The axes as the forcing's are checked, and the land mask; the class and albedo are used at land cells
// only, so the fill that sea cells may hold (NaN) is accepted.
void gswp_check(State& st, const std::string& path, const GswpSoil& d) {
    std::string fault = axis_fault(d.lon, GSWP_LON_LIMIT);
    if (!fault.empty())
        field_stop(st.out, path, field_variable("LON"), fault);
    fault = axis_fault(d.lat, GSWP_LAT_LIMIT);
    if (!fault.empty())
        field_stop(st.out, path, field_variable("LAT"), fault);
    for (std::size_t iy = 0; iy < d.lat.size(); ++iy) {
        for (std::size_t ix = 0; ix < d.lon.size(); ++ix) {
            const auto at = [&](const char* name) {
                return [=] {
                    return field_variable(name) + ", " +
                           field_point(static_cast<long>(ix) + 1, static_cast<long>(iy) + 1);
                };
            };
            const float land = d.at(d.landmask, ix, iy);
            check_value(st.out, path, land, GSWP_LAND_MASK, at("LANDMASK"));
            if (land == 0.0f)
                continue;
            check_value(st.out, path, d.at(d.soilclass, ix, iy), ValueBounds{}, at("SOILCLASS"));
            check_value(st.out, path, d.at(d.albedo, ix, iy), ValueBounds{}, at("ALBEDO_SOIL"));
        }
    }
}

GswpSoil read_gswp(State& st) {
    const std::string path(GSWP_FILE);
    if (const std::string failure = DatasetNc::open_failure(path); !failure.empty())
        gswp_file_missing(st, "GSWP-SOIL.nc", failure);
    DatasetNc nc(path);
    const DatasetNc::Grid g = nc.grid("LON", "LAT", "ALBEDO_SOIL", GSWP_NLON, GSWP_NLAT);
    GswpSoil d;
    d.lon = gswp_axis(nc, g.x, "LON");
    d.lat = gswp_axis(nc, g.y, "LAT");
    const auto ni = static_cast<std::size_t>(g.ni), nj = static_cast<std::size_t>(g.nj);
    d.albedo = gswp_field(nc, "ALBEDO_SOIL", ni, nj);
    d.soilclass = gswp_field(nc, "SOILCLASS", ni, nj);
    d.landmask = gswp_field(nc, "LANDMASK", ni, nj);
    nc.close();
    gswp_check(st, path, d);
    return d;
}

// The Africa albedo file: required in region "AFW", read whenever it is there.
void gswp_read_africa_albedo(State& st) {
    const std::string path(AFRICA_ALBEDO_FILE);
    if (const std::string failure = DatasetNc::open_failure(path); !failure.empty()) {
        if (st.REGcod == "AFW")
            gswp_file_missing(st, "AFRmax-alb.nc", failure);
        return;
    }
    DatasetNc nc(path);
    const DatasetNc::Grid g = nc.grid("lon", "lat", "alb", AFRICA_ALBEDO_N, AFRICA_ALBEDO_N);
    SaveGswp& s = st.saved.get<SaveGswp>();
    const std::vector<float> lon = gswp_axis(nc, g.x, "lon"), lat = gswp_axis(nc, g.y, "lat");
    const std::vector<float> alb =
        gswp_field(nc, "alb", static_cast<std::size_t>(g.ni), static_cast<std::size_t>(g.nj));
    nc.close();
    s.afr_lon.reshape({g.ni});
    s.afr_lat.reshape({g.nj});
    s.afr_alb.reshape({g.ni, g.nj});
    std::copy(lon.begin(), lon.end(), s.afr_lon.begin());
    std::copy(lat.begin(), lat.end(), s.afr_lat.begin());
    std::copy(alb.begin(), alb.end(), s.afr_alb.begin());
}

// Texture limited to the soil classes; the class is truncated from a real, so values far outside the
// classes (a fill value) end at a bound rather than overflowing the integer.
int gswp_land_texture(float soilclass) {
    const float t = std::trunc(soilclass);
    if (!(t >= static_cast<float>(GSWP_TEXTURE_FIRST)))
        return GSWP_TEXTURE_FIRST;
    if (t > static_cast<float>(GSWP_TEXTURE_LAST))
        return GSWP_TEXTURE_LAST;
    return static_cast<int>(t);
}

void gswp_base_values(State& st, const GswpSoil& d) {
    const bool polar = st.REGcod == "GRD";
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            const int sol = st.VKRsol(i, j);
            if (sol <= SOL_SEA_ICE) {
                st.VKRtex(i, j) = GSWP_TEXTURE_WATER;
                st.VKRdsa(i, j) = polar ? GSWP_ALBEDO_WATER_POLAR : GSWP_ALBEDO_WATER;
            } else if (sol == SOL_LAND_ICE) {
                st.VKRtex(i, j) = GSWP_TEXTURE_LAND_ICE;
                st.VKRdsa(i, j) = GSWP_ALBEDO_LAND_ICE;
            } else {
                const GswpLandPoint p = gswp_land_point(d, st.VKRlon(i, j), st.VKRlat(i, j));
                st.VKRtex(i, j) = p.any_land ? p.texture : GSWP_TEXTURE_NO_LAND;
                st.VKRdsa(i, j) = p.any_land ? p.albedo : GSWP_ALBEDO_NO_LAND;
            }
        }
    }
}

void gswp_africa_limits(State& st) {
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            if (st.VKRsol(i, j) >= SOL_LAND)
                st.VKRdsa(i, j) = std::clamp(st.VKRdsa(i, j), GSWP_ALBEDO_AFRICA_MIN, GSWP_ALBEDO_AFRICA_MAX);
}

void gswp_land_limits(State& st) {
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            if (st.VKRsol(i, j) < SOL_LAND)
                continue;
            st.VKRdsa(i, j) = std::clamp(st.VKRdsa(i, j), GSWP_ALBEDO_LAND_MIN, GSWP_ALBEDO_LAND_MAX);
            st.VKRalb(i, j) = st.VKRdsa(i, j);
            st.VKRtex(i, j) = std::clamp(st.VKRtex(i, j), GSWP_TEXTURE_FIRST, GSWP_TEXTURE_LAST);
        }
    }
}

// A point of urban slot 1 without any cover would divide by zero: it keeps its soil albedo.
void gswp_urban_albedo(State& st) {
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            if (st.VKRsvt(i, j, 1) != SVT_URBAN)
                continue;
            const float f1 = st.VKRsrf(i, j, 1), f2 = st.VKRsrf(i, j, 2);
            const float cover = f1 + f2;
            if (!(cover > 0.0f))
                continue;
            st.VKRdsa(i, j) = (GSWP_ALBEDO_URBAN * f1 + st.VKRdsa(i, j) * f2) / cover;
            st.VKRalb(i, j) = st.VKRdsa(i, j);
        }
    }
}

} // namespace

// Longitude differences are taken the short way round (reduced into [-180, 180)), so that a point east
// of the date line finds the cells there, whether the grid stores it as 180.5 or as -179.5; for cells
// within 180 degrees of the point that is the plain difference.
// The data set's scan (longitude index upward, for each latitude index upward, a cell replacing the
// nearest so far only when strictly nearer) ends on the first cell in that order at the least
// distance. That cell is found here in two cheap passes, which give the same cell: the least distance
// over the columns taken in order of their longitude difference (a column whose difference alone
// exceeds the best so far holds no nearer cell, as adding a non-negative float never gives less), then
// the first cell in the scan's order at that distance. The albedo sum runs in the scan's order.
GswpLandPoint gswp_land_point(const GswpSoil& d, float lon, float lat) {
    const std::size_t ni = d.lon.size(), nj = d.lat.size();
    std::vector<float> dlon(ni);
    for (std::size_t ix = 0; ix < ni; ++ix)
        dlon[ix] = std::fabs(lon_difference(d.lon[ix], lon));
    std::vector<std::size_t> by_dlon(ni);
    std::iota(by_dlon.begin(), by_dlon.end(), std::size_t{0});
    std::stable_sort(by_dlon.begin(), by_dlon.end(),
                     [&](std::size_t a, std::size_t b) { return dlon[a] < dlon[b]; });

    float best = GSWP_FAR_DEG;
    for (const std::size_t ix : by_dlon) {
        if (dlon[ix] > best)
            break;
        for (std::size_t iy = 0; iy < nj; ++iy)
            if (d.at(d.landmask, ix, iy) != 0.0f)
                best = std::min(best, gswp_distance(dlon[ix], d.lat[iy], lat));
    }

    GswpLandPoint p;
    std::size_t near_x = 0, near_y = 0;
    float sum = 0.0f;
    int n = 0;
    for (std::size_t ix = 0; ix < ni; ++ix) {
        const bool close = dlon[ix] <= GSWP_NEAR_DEG;
        if (!close && (p.any_land || dlon[ix] > best))
            continue;
        for (std::size_t iy = 0; iy < nj; ++iy) {
            if (d.at(d.landmask, ix, iy) == 0.0f)
                continue;
            if (!p.any_land && best < GSWP_FAR_DEG && gswp_distance(dlon[ix], d.lat[iy], lat) == best) {
                p.any_land = true;
                near_x = ix;
                near_y = iy;
            }
            if (close && std::fabs(d.lat[iy] - lat) <= GSWP_NEAR_DEG) {
                sum += d.at(d.albedo, ix, iy);
                ++n;
            }
        }
    }
    if (!p.any_land)
        return p;
    p.texture = gswp_land_texture(d.at(d.soilclass, near_x, near_y));
    p.albedo = n > 0 ? sum / static_cast<float>(n) : d.at(d.albedo, near_x, near_y);
    return p;
}

void GSWPsl(State& st) {
    const GswpSoil d = read_gswp(st);
    gswp_read_africa_albedo(st);
    gswp_base_values(st, d);
    if (st.REGcod == "AFW")
        gswp_africa_limits(st);
    gswp_land_limits(st);
    gswp_urban_albedo(st);
}

} // namespace velkar
