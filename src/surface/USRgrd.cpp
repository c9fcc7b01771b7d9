#include "surface/USRgrd.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/lon_difference.hpp"
#include "core/text.hpp"
#include "fortio/field_checks.hpp"
#include "fortio/stop.hpp"
#include "netcdf/ZNparam.hpp"
#include "netcdf/ZNread.hpp"
#include "netcdf/cf_file.hpp"
#include "surface/surface_types.hpp"
#include "surface/veg_classes.hpp"

namespace velkar {

namespace {

constexpr float MSK_LAND = 1.0f;
constexpr int SLOT2_LOWEST = 1; // slot 2 of a Greenland point: the earlier slot-1 class within 1 .. 4
constexpr int SLOT2_HIGHEST = 4;
// The ice fraction is a fraction of the cell; packed files round it a little beyond 1.
constexpr float GREENLAND_ICE_HIGHEST = 1.001f;

// The Iceland box of the Europe hook, degrees (bounds included), and the height (m) from which a point
// of it is all snow and ice.
constexpr float ICELAND_WEST = -30.0f;
constexpr float ICELAND_EAST = -10.0f;
constexpr float ICELAND_SOUTH = 60.0f;
constexpr float ICELAND_NORTH = 70.0f;
constexpr float ICELAND_ICE_FROM_M = 5000.0f;

// ---------------------------------------------------------------------------------------------------
// Greenland

std::string shape_text(const std::vector<std::size_t>& fastest_first) {
    std::string s;
    for (std::size_t len : fastest_first)
        s += (s.empty() ? "" : " x ") + std::to_string(len);
    return s.empty() ? "no" : s;
}

// Each field present must lie on the nested grid: a window cut from a larger field, or a smaller field
// read with the rest of the grid left as it was, would give a wrong surface without a word. A missing
// field is left to the read, which reports it as every libZN read does.
void check_greenland_shapes(State& st) {
    zn_reset(st);
    NcFile f(zn_open(st, GREENLAND_FILE, false, "ZNropen"));
    for (const char* name : {"MSK", "ICE", "SRF"}) {
        const std::optional<std::vector<std::size_t>> shape = zn_find_shape(st, f.id(), name, "USRgrd");
        if (!shape)
            continue;
        const std::vector<std::size_t>& len = *shape; // fastest first
        if (len.size() < 2 || len[0] != static_cast<std::size_t>(mx) ||
            len[1] != static_cast<std::size_t>(my)) {
            stop(st.out, {StopLine::cause(
                              {"USRgrd - ERROR: the Greenland surface file " + std::string(GREENLAND_FILE)}),
                          StopLine::cause({"holds " + std::string(name) + " on " + shape_text(len) +
                                           " points, not on the nested grid's " + std::to_string(mx) + " x " +
                                           std::to_string(my)}),
                          {"STOP in USRgrd"}});
        }
    }
    f.close(st, "ZNclose");
}

// One field of the Greenland file, every value within b: a value no such file holds
// would reach the nested model's files.
void read_greenland_field(State& st, const char* name, Array2<float>& var, const ValueBounds& b) {
    cf_read2d(st, GREENLAND_FILE, name, 1, mx, my, 1, var.span());
    check_field(st.out, GREENLAND_FILE, name, var.span(), mx, 1, b);
}

// ---------------------------------------------------------------------------------------------------
// Europe

// Longitudes of any form: a grid whose centre was given one turn off (340 for 20 W) meets the box too.
bool in_iceland_box(float lon_any, float lat) {
    const float lon = lon_near(lon_any, 0.0f);
    return lon >= ICELAND_WEST && lon <= ICELAND_EAST && lat >= ICELAND_SOUTH && lat <= ICELAND_NORTH;
}

// The Europe hook's own table: snow and ice is mostly bare soil, barren land half grassland.
ConvertTable iceland_convert_table() {
    ConvertTable t;
    t(IGBP_SNOW_ICE, 0) = 90.0f;
    t(IGBP_SNOW_ICE, 4) = 10.0f;
    t(IGBP_BARREN, 0) = 50.0f;
    t(IGBP_BARREN, 4) = 50.0f;
    return t;
}

// An Iceland point from its height alone: snow and ice over h / 5000 of the cell, barren land over
// the rest; slot 1 bare soil, slot 2 the largest vegetated class.
void classify_iceland_point(State& st, int i, int j, const ConvertTable& convert) {
    const float h = st.VKR_sh(i, j);
    if (h >= ICELAND_ICE_FROM_M)
        st.VKRsol(i, j) = SOL_LAND_ICE;
    st.VKRveg(i, j, 1) = IGBP_SNOW_ICE;
    if (h > ICELAND_ICE_FROM_M) {
        st.VKRvfr(i, j, 1) = PERCENT;
        st.VKRvfr(i, j, 2) = 0.0f;
    } else {
        st.VKRveg(i, j, 2) = IGBP_BARREN;
        st.VKRvfr(i, j, 2) = PERCENT * (1.0f - h / ICELAND_ICE_FROM_M);
        st.VKRvfr(i, j, 1) = PERCENT - st.VKRvfr(i, j, 2);
    }
    const float snow = st.VKRvfr(i, j, 1) / PERCENT;
    const float barren = st.VKRvfr(i, j, 2) / PERCENT;

    SvtShares svat{};
    for (int c = 0; c < SVT_CLASSES; ++c)
        svat[static_cast<std::size_t>(c)] =
            convert(IGBP_SNOW_ICE, c) * snow + convert(IGBP_BARREN, c) * barren;

    int slot2 = 1;
    for (int c = 2; c < SVT_CLASSES; ++c) {
        if (svat[static_cast<std::size_t>(c)] > svat[static_cast<std::size_t>(slot2)])
            slot2 = c;
    }
    float share[2] = {svat[0], svat[static_cast<std::size_t>(slot2)]};
    const int total = static_cast<int>(share[1] + std::trunc(share[0]));
    if (total != 0) {
        share[0] /= static_cast<float>(total);
        share[1] /= static_cast<float>(total);
    }
    st.VKRsvt(i, j, 1) = SVT_BARE_SOIL;
    st.VKRsvt(i, j, 2) = slot2;
    for (int k = 1; k <= nvx; ++k) {
        st.VKRsrf(i, j, k) = static_cast<float>(std::lround(PERCENT * share[k - 1]));
        st.VKRglf(i, j, k) = 1.0f;
        set_max_lai(st.VKRlmx(i, j, k), st.VKRsvt(i, j, k));
        set_max_lai(st.VKRlai(i, j, k), st.VKRsvt(i, j, k));
    }
}

void all_ice_values(State& st, int i, int j) {
    st.VKRsvt(i, j, 1) = SVT_BARE_SOIL;
    st.VKRveg(i, j, 1) = 0;
    st.VKRsrf(i, j, 1) = 0.0f;
    st.VKRvfr(i, j, 1) = 0.0f;
    non_land_slots(st, i, j);
}

} // namespace

void USRgrd(State& st, std::string_view code) {
    const Text<6> c(code);
    if (!(c == "ETOPOg") && !(c == "GLOcov"))
        return;
    st.out.list({"Special topo for Greenland Simulation"});
    st.out.list({});
    check_greenland_shapes(st);

    Array2<float> VAR1({mx, my});
    read_greenland_field(st, "MSK", VAR1, {}); // any number but 1.0 is sea
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i)
            st.VKRsol(i, j) = VAR1(i, j) == MSK_LAND ? SOL_LAND : SOL_WATER;
    }

    read_greenland_field(st, "ICE", VAR1, {0.0f, GREENLAND_ICE_HIGHEST});
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            const float ice = PERCENT * VAR1(i, j);
            st.VKRice(i, j) = ice;
            st.VKRsrf(i, j, 1) = ice;
            st.VKRsrf(i, j, 2) = std::min(PERCENT, std::max(0.0f, PERCENT - ice));
            st.VKRsvt(i, j, 2) = std::clamp(st.VKRsvt(i, j, 1), SLOT2_LOWEST, SLOT2_HIGHEST);
            st.VKRsvt(i, j, 1) = SVT_ICE;
        }
    }

    read_greenland_field(st, "SRF", VAR1, SURFACE_HEIGHTS_M);
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i)
            st.VKR_sh(i, j) = VAR1(i, j);
    }

    // Only this one point carries the ice tile in its IGBP slot.
    st.VKRveg(1, 2, 1) = st.VKRsvt(1, 2, 1);
    st.VKRvfr(1, 2, 1) = st.VKRsrf(1, 2, 1);
}

void USReur(State& st, std::string_view code) {
    const Text<6> c(code);
    if (c == "GLOveg") {
        const ConvertTable convert = iceland_convert_table();
        for (int j = 2; j <= my - 1; ++j) {
            for (int i = 2; i <= mx - 1; ++i) {
                if (st.VKRsol(i, j) == SOL_LAND_ICE)
                    st.VKRsol(i, j) = SOL_LAND;
                if (st.VKRsol(i, j) < SOL_LAND_ICE || !in_iceland_box(st.VKRlon(i, j), st.VKRlat(i, j)))
                    continue;
                classify_iceland_point(st, i, j, convert);
            }
        }
    }
    for (int j = 2; j <= my - 1; ++j) {
        for (int i = 2; i <= mx - 1; ++i) {
            if (st.VKRsol(i, j) == SOL_LAND_ICE)
                all_ice_values(st, i, j);
        }
    }
}

} // namespace velkar
