#include "grids/ZEBhgd.hpp"

#include <algorithm>
#include <cmath>

#include "blocks/state.hpp"
#include "fortio/finite_real.hpp"
#include "fortio/fortio.hpp"
#include "fortio/stop.hpp"
#include "grids/GEOpro.hpp"

namespace velkar {

namespace {

// A top pressure below 1e-10 kPa only warns when the levels are used; a negative one is no pressure. T0
// places the levels in a standard atmosphere: it must be a surface temperature.
constexpr ValueBounds ZEBGRD_PTOP_KPA{.lo = 0.0f};
constexpr ValueBounds ZEBGRD_T0_K{150.0, 350.0};
// An orientation is an angle: a turn either way covers every domain.
constexpr ValueBounds ZEBGRD_ORIENT_DEG{-360.0, 360.0};
// The override replaces the selectivities of the nested model's filter, whose implicit form couples a
// point to its neighbours by 1 - selectivity: beyond 1 the coupling changes sign. Below 1e-4 (0 and
// negative values too) it overrides nothing.
constexpr ValueBounds ZEBGRD_FILSEL{.hi = 1.0f};

} // namespace

ZebGrdCtr read_zebgrd(int last_line, const std::string& path) {
    ZebGrdCtr g;
    LineReader in(path, "grid control file");
    for (int line = 1; line <= last_line; ++line) {
        switch (line) {
        case 5:
            g.map = in.read_list_int("map projection");
            break;
        case 7:
            g.lon0 = read_finite_real(in, "longitude of the grid centre");
            break;
        case 8:
            g.imez = in.read_list_int("column of the grid centre (imez)");
            break;
        case 9:
            g.lat0 = read_finite_real(in, "latitude of the grid centre");
            break;
        case 10:
            g.jmez = in.read_list_int("row of the grid centre (jmez)");
            break;
        case 12:
            g.dx_km = read_finite_real(in, "grid spacing (km)");
            break;
        case 14:
            g.orient = read_real_within(in, "domain orientation", ZEBGRD_ORIENT_DEG);
            break;
        case 16:
            g.ptop = read_real_within(in, "pressure at the model top (kPa)", ZEBGRD_PTOP_KPA);
            break;
        case 18:
            g.zlev1 = read_finite_real(in, "height of the first level (zlev1)");
            break;
        case 19:
            g.aavu = read_finite_real(in, "vertical grid parameter aavu");
            break;
        case 20:
            g.bbvu = read_finite_real(in, "vertical grid parameter bbvu");
            break;
        case 21:
            g.ccvu = read_finite_real(in, "vertical grid parameter ccvu");
            break;
        case 23:
            g.heights = in.read_logical(4, "vertical grid type (L4)");
            break;
        case 25:
            g.T0 = read_real_within(in, "temperature T0 of the vertical grid (K)", ZEBGRD_T0_K);
            break;
        case 27:
            g.FILsel = read_real_within(in, "filter selectivity (FILsel)", ZEBGRD_FILSEL);
            break;
        default:
            in.skip("label line");
            break;
        }
        g.lines_read = line;
    }
    return g;
}

namespace {

constexpr int IMEZ_DEFAULT = 48;
constexpr int JMEZ_DEFAULT = 82;
constexpr float KM_PER_DEGREE_2D = 111.11111f;

// Values the grid cannot be built from: an unknown projection would leave every point at 0 N, 0 E, and a
// spacing of zero or less collapses the grid (and divides by zero in the wind rotation).
void check_grid_values(State& st, const ZebGrdCtr& g, bool three_d) {
    if (!(g.dx_km > 0.0f)) {
        stop(st.out,
             {{"ERROR in ZEBhgd: the grid spacing in ZEBgrd.ctr (line 12) must be positive; dx =", g.dx_km},
              {"STOP in ZEBhgd"}});
    }
    if (three_d && (g.map < 0 || g.map > 2)) {
        stop(st.out, {{"ERROR in ZEBhgd: unknown map projection in ZEBgrd.ctr (line 5):", g.map},
                      {"Choose 0 (polar stereographic), 1 (oblique stereographic) or 2 (Lambert conformal)."},
                      {"STOP in ZEBhgd"}});
    }
}

void print_projection(State& st, std::int32_t map) {
    static constexpr std::string_view names[] = {" Polar Stereographic Projection",
                                                 " Stereographic Oblique Projection",
                                                 " Lambert Conformal, 2 Std. Par. Projection"};
    st.out.fmt("(A,$)", {" Map projection        :"});
    if (map >= 0 && map <= 2)
        st.out.list({names[map]});
    st.out.list({});
}

void grid_3d(State& st, const ZebGrdCtr& g) {
    print_projection(st, g.map);
    const std::int32_t imez = (g.imez < 1 || g.imez > mx) ? IMEZ_DEFAULT : g.imez;
    const std::int32_t jmez = (g.jmez < 1 || g.jmez > my) ? JMEZ_DEFAULT : g.jmez;
    for (int i = 1; i <= mx; ++i)
        st.VKR_xx(i) = static_cast<float>(i - imez) * st.VKR_dx;
    for (int j = 1; j <= my; ++j)
        st.VKR_yy(j) = static_cast<float>(j - jmez) * st.VKR_dx;

    // Polar stereographic axes are absolute plane coordinates, whole metres.
    if (g.map == 0) {
        float xc = 0.0f, yc = 0.0f;
        stereosouth_inverse(g.lon0, g.lat0, st.zeb_ge2, xc, yc);
        for (int i = 1; i <= mx; ++i)
            st.VKR_xx(i) = std::round(st.VKR_xx(i) + 1000.0f * xc);
        for (int j = 1; j <= my; ++j)
            st.VKR_yy(j) = std::round(st.VKR_yy(j) + 1000.0f * yc);
    }

    st.VKRrcl = 0.0f;
    grdgeo(st.out, g.map, imez, jmez, st.VKR_dx, st.VKR_dx, g.lon0, g.lat0, st.VKRrcl, st.zeb_ge2, st.VKRlon,
           st.VKRlat);
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            st.VKRlon(i, j) = st.VKRlon(i, j) * 15.0f;
            st.VKRlat(i, j) = std::clamp(st.VKRlat(i, j) / DEGRAD, -90.0f, 90.0f);
        }
    }
}

// The 2-D model's grid: plane offsets in km turned into degrees with one scale for both directions.
void grid_2d(State& st, const ZebGrdCtr& g) {
    for (int i = 1; i <= mx; ++i)
        st.VKR_xx(i) = static_cast<float>(i - g.imez) * g.dx_km;
    for (int j = 1; j <= my; ++j)
        st.VKR_yy(j) = static_cast<float>(j - g.jmez) * g.dx_km;
    const float k = KM_PER_DEGREE_2D * std::abs(std::cos(g.lat0 * DEGRAD));
    const float a = (90.0f - st.zeb_ge2) * DEGRAD;
    const float ca = std::cos(a), sa = std::sin(a);
    st.VKRrcl = 0.0f;
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            const float x = st.VKR_xx(i), y = st.VKR_yy(j);
            st.VKRlon(i, j) = g.lon0 + (x * ca + y * sa) / k;
            st.VKRlat(i, j) = g.lat0 + (x * sa + y * ca) / k;
        }
    }
}

void print_summary(State& st, const ZebGrdCtr& g) {
    const auto [lonmin, lonmax] = std::minmax_element(st.VKRlon.begin(), st.VKRlon.end());
    const auto [latmin, latmax] = std::minmax_element(st.VKRlat.begin(), st.VKRlat.end());
    st.out.fmt("(' Grid points           : ',I4,' * ',I4,/,' Horizontal resolution : ',F7.0,' km.',/,"
               "' Domain orientation    : ',F7.0,' deg.',/,' ZEB longitude between : ',F7.2,' and ',F7.2,/,"
               "' ZEB latitude  between : ',F7.2,' and ',F7.2,/)",
               {mx, my, g.dx_km, st.zeb_ge2, *lonmin, *lonmax, *latmin, *latmax});
    st.out.fmt("(' Number of grid points : ',I4,/,' Pressure at the top   : ',F9.4,' kPa.')", {mz, g.ptop});
    st.out.fmt("(' First level height    : ',F6.1,/,' aavu, bbvu, ccvu      : ',F6.1,', ',F6.1,', ',F6.1,/)",
               {g.zlev1, g.aavu, g.bbvu, g.ccvu});
}

} // namespace

void ZEBhgd(State& st) {
    const ZebGrdCtr g = read_zebgrd(ZEBGRD_GRID_LINES);
    st.zebmap = g.map;
    st.zeb_ge2 = g.orient;
    const bool three_d = st.VKRmod == "ZEB";
    check_grid_values(st, g, three_d);
    st.VKR_dx = g.dx_km * 1000.0f;
    if (three_d) {
        grid_3d(st, g);
    } else if (st.VKRmod == "Z2D") {
        grid_2d(st, g);
    }
    print_summary(st, g);
}

} // namespace velkar
