/*
 * Gives each point of the grid a soil texture class (VKRtex) and a dry-soil albedo (VKRdsa). It
 * reads the texture table into a map from unit to class, then reads the axes of the soil-unit map.
 * For each land point it builds a window of map pixels, and those windows fix the band of rows
 * that is read. The band is then read in one call and the file is closed, before any counting.
 * Each land point takes the class most common among the pixels of its window, while water and ice
 * get fixed values.
 */
#include "surface/FAOsol.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "fortio/stop.hpp"
#include "netcdf/dataset_nc.hpp"
#include "surface/surface_types.hpp"

namespace velkar {

namespace {

constexpr int FAO_CLASS_MEDIUM = 2;
// Indexed by class minus 1, so class 1 takes 0.4 and class 3 takes 0.15.
constexpr std::array<float, 3> FAO_ALBEDO = {0.4f, 0.25f, 0.15f}; // coarse, medium, fine
constexpr int FAO_TEXTURE_WATER = 0, FAO_TEXTURE_LAND_ICE = 3;
constexpr float FAO_ALBEDO_WATER = 0.15f, FAO_ALBEDO_WATER_POLAR = 0.2f, FAO_ALBEDO_LAND_ICE = 0.85f;
constexpr const char* FAO_TABLE_FORMAT = "(I5,1X,A20,3F7.0)";
constexpr int FAO_TITLE_TILDES = 16;

// The map's geometry: pixel centres first + (k - 1) step along each axis.
struct FaoMap {
    int ni = 0, nj = 0;
    float lon1 = 0.0f, dlon = 0.0f, lat1 = 0.0f, dlat = 0.0f;
};

// Gives the mean spacing between the two ends of the axis. An axis with one value gives 0/0, which
// is NaN, and the check in FAOsol rejects that as it rejects a zero step.
float fao_step(const std::vector<double>& axis) {
    return static_cast<float>((axis.back() - axis.front()) / static_cast<double>(axis.size() - 1));
}

// A land point's window on the map, columns and rows from 1, inclusive.
struct FaoWindow {
    int c0, c1, r0, r1;
};

// Indices are clamped to the grid, so a border point compares with itself on the clamped side and
// adds a difference of 0 there.
float fao_largest_difference(const Array2<float>& a, int i, int j) {
    const float v = a(i, j);
    return std::max({std::fabs(a(std::max(i - 1, 1), j) - v), std::fabs(a(std::min(i + 1, mx), j) - v),
                     std::fabs(a(i, std::max(j - 1, 1)) - v), std::fabs(a(i, std::min(j + 1, my)) - v)});
}

FaoWindow fao_window(State& st, const FaoMap& m, int i, int j) {
    const LonLat p = folded(true, st.VKRlon(i, j), st.VKRlat(i, j));
    // Finds the nearest pixel centre, counting from 1. For example, with lon1 0, dlon 0.5 and a
    // longitude of 1.2, the value is 2.4, which rounds to 2, so ix is 3.
    const int ix = static_cast<int>(std::lround((p.lon - m.lon1) / m.dlon)) + 1;
    const int iy = static_cast<int>(std::lround((p.lat - m.lat1) / m.dlat)) + 1;
    if (ix < 1 || ix > m.ni || iy < 1 || iy > m.nj)
        stop(st.out, {StopLine::cause({"VKR grid point (i,j)= ", i, j, " out of global"}),
                      StopLine::cause({"FAO domain."}),
                      {"STOP in FAOsol."}});
    // The half-width is half the neighbour difference measured in pixels. A difference of 0.5
    // degrees over pixels of 0.08333 degrees gives 6 / 2 = 3, so the window spans 7 columns. fabs
    // keeps the count positive on a descending axis.
    const int nx =
        static_cast<int>(std::lround(fao_largest_difference(st.VKRlon, i, j) / std::fabs(m.dlon) / 2.0f));
    const int ny =
        static_cast<int>(std::lround(fao_largest_difference(st.VKRlat, i, j) / std::fabs(m.dlat) / 2.0f));
    // The window is clipped to the map and does not wrap in longitude.
    return {std::max(1, ix - nx), std::min(m.ni, ix + nx), std::max(1, iy - ny), std::min(m.nj, iy + ny)};
}

void fao_water_and_ice(State& st, int i, int j) {
    // Only points below SOL_LAND arrive here, so the else branch covers the codes between sea ice
    // and land, which are given land-ice values.
    if (st.VKRsol(i, j) <= SOL_SEA_ICE) {
        st.VKRtex(i, j) = FAO_TEXTURE_WATER;
        st.VKRdsa(i, j) = st.REGcod == "GRD" ? FAO_ALBEDO_WATER_POLAR : FAO_ALBEDO_WATER;
    } else {
        st.VKRtex(i, j) = FAO_TEXTURE_LAND_ICE;
        st.VKRdsa(i, j) = FAO_ALBEDO_LAND_ICE;
    }
}

} // namespace

int FaoTable::class_of(int u) const {
    const auto it = cls.find(u);
    return it == cls.end() ? 0 : it->second;
}

// Ties go to the earlier field: coarse wins any tie it is part of, and medium beats fine.
int fao_class(float coarse, float medium, float fine) {
    if (coarse >= medium && coarse >= fine)
        return 1;
    return medium >= fine ? 2 : 3;
}

FaoTable read_fao_table(const std::string& path) {
    FaoTable t;
    LineReader in(path, "FAO texture table");
    for (int k = 1; k <= FAO_UNITS; ++k) {
        const std::vector<FIn> v = in.read_values(FAO_TABLE_FORMAT, "record " + std::to_string(k));
        // emplace leaves an existing key unchanged, so when a unit appears twice its first record
        // stands.
        t.cls.emplace(v[0].i, fao_class(v[2].r, v[3].r, v[4].r));
    }
    return t;
}

void FAOsol(State& st) {
    st.out.list({"FAO Soil Texture"});
    st.out.list({std::string(FAO_TITLE_TILDES, '~')});
    // The file names are appended directly to the trimmed directory string.
    const std::string dir(st.FAOdir.trimmed());
    const FaoTable table = read_fao_table(dir + "TEXUNIT.ASC");

    DatasetNc nc(dir + "FAO_SOIL.nc");
    const DatasetNc::Grid g = nc.grid("lon", "lat", "SOIL", FAO_NX, FAO_NY);
    const std::vector<double> lon = nc.read_doubles(g.x, "lon"), lat = nc.read_doubles(g.y, "lat");
    const FaoMap m{
        g.ni,         g.nj, static_cast<float>(lon.front()), fao_step(lon), static_cast<float>(lat.front()),
        fao_step(lat)};
    for (const auto& [name, step] : {std::pair{"lon", m.dlon}, std::pair{"lat", m.dlat}}) {
        if (!(std::fabs(step) > 0.0f)) {
            nc.fail("ncvarget", "variable \"" + std::string(name) + "\"",
                    "its first and last values are equal");
        }
    }

    // The windows of the land points, and the band of rows they need.
    Array2<FaoWindow> windows({mx, my});
    // The starting values are reversed on purpose: with no land points row1 stays below row0, and
    // the read is skipped.
    int row0 = m.nj + 1, row1 = 0;
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            if (st.VKRsol(i, j) < SOL_LAND)
                continue;
            windows(i, j) = fao_window(st, m, i, j);
            row0 = std::min(row0, windows(i, j).r0);
            row1 = std::max(row1, windows(i, j).r1);
        }
    }
    if (row1 - row0 + 1 > FAO_ny)
        stop(st.out, {StopLine::cause({"Extent of the simulation domain in latitude"}),
                      StopLine::cause({"is too large. Please choose a larger value "}),
                      StopLine::cause({"for the FAO_ny parameter.           - STOP "})});
    std::vector<std::int32_t> band;
    if (row1 >= row0) {
        band.resize(static_cast<std::size_t>(row1 - row0 + 1) * static_cast<std::size_t>(m.ni));
        // The read covers map rows row0 to row1 (starting at row0 - 1 because the file counts from
        // 0), with m.ni values per row. This gives the band indexing (r - row0) * ni + (c - 1)
        // used below.
        nc.read_rows(g.field, "SOIL", static_cast<std::size_t>(row0 - 1),
                     static_cast<std::size_t>(row1 - row0 + 1), static_cast<std::size_t>(m.ni), band);
    }
    nc.close();

    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            if (st.VKRsol(i, j) < SOL_LAND) {
                fao_water_and_ice(st, i, j);
                continue;
            }
            const FaoWindow& w = windows(i, j);
            std::array<int, 3> count{};
            for (int r = w.r0; r <= w.r1; ++r) {
                for (int c = w.c0; c <= w.c1; ++c) {
                    const std::size_t at =
                        static_cast<std::size_t>(r - row0) * static_cast<std::size_t>(m.ni) +
                        static_cast<std::size_t>(c - 1);
                    // A unit that is not in the table returns class 0 and is not counted.
                    if (const int k = table.class_of(band[at]); k > 0)
                        ++count[static_cast<std::size_t>(k - 1)];
                }
            }
            int cls = FAO_CLASS_MEDIUM;
            if (count[0] + count[1] + count[2] > 0)
                cls = static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin()) + 1;
            st.VKRtex(i, j) = cls;
            st.VKRdsa(i, j) = FAO_ALBEDO[static_cast<std::size_t>(cls - 1)];
        }
    }

    // Only VKRtex is overwritten here, so VKRdsa keeps the albedo of the class found from the map.
    if (st.REGcod == "GRD") {
        st.out.list({"Special Texture for Polar region"});
        for (int j = 1; j <= my; ++j)
            for (int i = 1; i <= mx; ++i)
                if (st.VKRsol(i, j) >= SOL_LAND)
                    st.VKRtex(i, j) = FAO_CLASS_MEDIUM;
    }
}

} // namespace velkar
