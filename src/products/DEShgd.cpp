#include "products/DEShgd.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/lon_difference.hpp"
#include "forcing/LSCinp.hpp"
#include "forcing/LSCvar.hpp"
#include "forcing/forcing_axes.hpp"
#include "fortio/fortio.hpp"
#include "fortio/stop.hpp"
#include "grids/GEOpro.hpp"
#include "grids/ZEBhgd.hpp"
#include "products/PRCdes.hpp"

namespace velkar {

namespace {

constexpr int IMEZ_DEFAULT = 48;
constexpr int JMEZ_DEFAULT = 82;
constexpr float M_PER_DEGREE = 111111.11f; // metres per degree of latitude
constexpr float NO_DISTANCE = 1.0e30f;     // start of the centre search, degrees
constexpr float LON_FORMS_DEG = 720.0f;    // forms of one longitude lie within two turns of each other
// Above this the factor no longer fits the cell arithmetic (D x 165 stays far inside an int).
constexpr float DESFAC_LIMIT = 1.0e6f;

// Forcing points where the spacing is measured on a full forcing window.
constexpr int SPACING_I = 600;
constexpr int SPACING_J = 83;

// D = nint(max(dxL, dyL) / VKR_dx), rounding half away from zero.
int refinement_factor(State& st, float dxL, float dyL) {
    if (!(std::isfinite(dxL) && std::isfinite(dyL)) || dxL == 0.0f || dyL == 0.0f) {
        stop(st.out,
             {StopLine::cause({"The LSC grid spacing is zero or undefined: dxL, dyL (m) =", dxL, dyL}),
              StopLine::cause({"The VKR grid cannot refine it. Please check the coordinates of"}),
              StopLine::cause({st.LSCfil.trimmed()}),
              {"STOP in DEShgd"}});
    }
    const float ratio = std::max(dxL, dyL) / st.VKR_dx;
    if (!(ratio >= 0.5f && ratio < DESFAC_LIMIT)) {
        stop(st.out,
             {StopLine::cause({"The VKR grid spacing (ZEBgrd.ctr, line 12) does not refine the LSC grid:"}),
              StopLine::cause({"LSC spacing / VKR spacing =", ratio}),
              {"It must give a refinement factor of at least 1 (a VKR spacing at most"},
              {"twice the LSC spacing, and above zero)."},
              {"STOP in DEShgd"}});
    }
    return static_cast<int>(std::lround(ratio));
}

// lon - lon0 the short way round for a centre given in another form of a longitude (within two turns of
// the forcing's); a centre farther off is no longitude, and its distances find no point.
float centre_lon_difference(float lon, float lon0) {
    const float d = lon - lon0;
    return std::fabs(d) <= LON_FORMS_DEG ? lon_difference(lon, lon0) : d;
}

// The first forcing position (j outer, i inner) nearest the requested centre, in degrees, the longitude
// difference the short way round (a centre given as -5 or 355 finds the same point in either form).
bool find_centre(const State& st, float lon0, float lat0, int& ic, int& jc) {
    float best = NO_DISTANCE;
    bool found = false;
    for (int j = 1; j <= st.LSCnj; ++j) {
        for (int i = 1; i <= st.LSCni; ++i) {
            const float dx = centre_lon_difference(st.LSC__x(i, j), lon0);
            const float dy = st.LSC__y(i, j) - lat0;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d < best) {
                best = d;
                ic = i, jc = j;
                found = true;
            }
        }
    }
    return found;
}

// Cell indices and weights of every grid point.
void build_cells(State& st, int D, int imez, int jmez, int ic, int jc) {
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            // The offsets D x imez and D x jmez keep the dividends positive: the quotient is a floor.
            const int ni = D * imez + i - imez;
            const int nj = D * jmez + j - jmez;
            st.DES_ij(i, j, 1) = ic + ni / D - imez;
            st.DES_ij(i, j, 2) = jc + nj / D - jmez;
            st.DES_wt(i, j, 1) = static_cast<float>(ni % D) / static_cast<float>(D);
            st.DES_wt(i, j, 2) = static_cast<float>(nj % D) / static_cast<float>(D);
        }
    }
}

// Longitudes of the grid points, all in the -180 .. 180 form whatever form the forcing stores them in
// (0 .. 360, or folded at the date line with 179.x beside -179.x): the cell's first corner is taken in
// that form and the other three within half a turn of it, so that the rule never blends corners on either
// side of a fold, and the point is folded at the end. Where the forcing already gives that form and no
// fold, this is the DES rule as stored.
void des_longitudes(State& st) {
    const Array2<float>& F = st.LSC__x;
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            const int I = st.DES_ij(i, j, 1), J = st.DES_ij(i, j, 2);
            const float f00 = lon_near(F(I, J), 0.0f);
            const float lon =
                des_blend(st.DES_wt(i, j, 1), st.DES_wt(i, j, 2), f00, lon_near(F(I + 1, J), f00),
                          lon_near(F(I, J + 1), f00), lon_near(F(I + 1, J + 1), f00));
            st.VKRlon(i, j) = lon_near(lon, 0.0f);
        }
    }
}

void print_summary(State& st, float dxL, float dyL, int D) {
    const auto [lonmin, lonmax] = std::minmax_element(st.VKRlon.begin(), st.VKRlon.end());
    const auto [latmin, latmax] = std::minmax_element(st.VKRlat.begin(), st.VKRlat.end());
    st.out.list({"Horizontal ZEB grid created"});
    st.out.list({"~~~~~~~~~~~~~~~~~~~~~~~~~~~"});
    const float fD = static_cast<float>(D);
    st.out.fmt(
        "(' Grid points           : ',I4,' * ',I4,/,' Horizontal resol. (X) : ',F7.1,' km.',/,"
        "' Horizontal resol. (Y) : ',F7.1,' km.',/,' Domain orientation    : ',F7.0,' deg.',/,"
        "' ZEB longitude between : ',F7.2,' and ',F7.2,/,' ZEB latitude  between : ',F7.2,' and ',"
        "F7.2,/)",
        {mx, my, dxL / fD / 1000.0f, dyL / fD / 1000.0f, st.zeb_ge2, *lonmin, *lonmax, *latmin, *latmax});
}

} // namespace

void des_forcing_spacing(const State& st, float& dxL, float& dyL) {
    if (st.LSCcod == "ZEB") {
        dxL = (st.LSC1Dx(2) - st.LSC1Dx(1)) * 1000.0f;
        dyL = (st.LSC1Dy(2) - st.LSC1Dy(1)) * 1000.0f;
        return;
    }
    // A window too small for the fixed points measures between its last interior points; one point along
    // an axis leaves no spacing (0).
    const int i0 = std::max(1, std::min(SPACING_I, st.LSCni - 1));
    const int j0 = std::max(1, std::min(SPACING_J, st.LSCnj - 1));
    const float phi = st.LSC__y(i0, j0) * DEGRAD;
    // The short way round, also between two points of a curvilinear grid on either side of the date line.
    dxL = st.LSCni < 2 ? 0.0f
                       : std::abs(lon_difference(st.LSC__x(i0 + 1, j0), st.LSC__x(i0, j0))) * M_PER_DEGREE *
                             std::abs(std::cos(phi));
    dyL = st.LSCnj < 2 ? 0.0f : M_PER_DEGREE * std::abs(st.LSC__y(i0, j0 + 1) - st.LSC__y(i0, j0));
}

void des_check_cells(State& st, std::string_view routine) {
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            const int I = st.DES_ij(i, j, 1), J = st.DES_ij(i, j, 2);
            if (I < 1 || I + 1 > st.LSCni || J < 1 || J + 1 > st.LSCnj) {
                stop(st.out, {{"The VKR grid is outside the LSC grid."},
                              {"Please check the definition of the VKR domain."},
                              {i, j, I, J},
                              {"STOP in " + std::string(routine)}});
            }
        }
    }
}

void des_field(const State& st, const Array2<float>& F, Array2<float>& out) {
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            out(i, j) = des_rule(st, F, i, j);
}

void DEShgd(State& st) {
    const ZebGrdCtr g = read_zebgrd(ZEBGRD_GRID_LINES);
    st.zebmap = g.map;
    st.zeb_ge2 = g.orient;
    st.VKR_dx = g.dx_km * 1000.0f;
    const int imez = (g.imez < 1 || g.imez > mx) ? IMEZ_DEFAULT : g.imez;
    const int jmez = (g.jmez < 1 || g.jmez > my) ? JMEZ_DEFAULT : g.jmez;

    st.LSCfil = first_lscfil_path(st, "DEShgd");
    NcFile file = lsc_open(st, st.LSCfil);
    st.out.list({"Map projection: interpolation from LSC grid"});
    st.out.list({"~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~"});
    st.out.list({"Open file  : ", st.LSCfil});

    read_forcing_coordinates(st, file.id(), "DEShgd");
    // The coordinates are checked as stored; the grid is built on rows south to north.
    if (st.LSCreg)
        des_rows_south_to_north(st, {&st.LSC_sh, &st.LSC__x, &st.LSC__y});
    else
        des_rows_south_to_north(st, {&st.LSC__x, &st.LSC__y});
    float dxL = 0.0f, dyL = 0.0f;
    des_forcing_spacing(st, dxL, dyL);
    file.close(st, "ZNclose");

    const int D = refinement_factor(st, dxL, dyL);
    st.DESfac = D;
    const float fD = static_cast<float>(D);
    st.VKR_dx = dxL / fD;
    for (int i = 1; i <= mx; ++i)
        st.VKR_xx(i) = static_cast<float>(i - imez) * dxL / fD / 1000.0f;
    for (int j = 1; j <= my; ++j)
        st.VKR_yy(j) = static_cast<float>(j - jmez) * dyL / fD / 1000.0f;

    int ic = 0, jc = 0;
    if (!find_centre(st, g.lon0, g.lat0, ic, jc)) {
        stop(st.out, {{"The center of VKR grid is not included in LSC grid."}, {"STOP in DEShgd"}});
    }
    build_cells(st, D, imez, jmez, ic, jc);
    des_check_cells(st, "DEShgd");
    des_longitudes(st);
    des_field(st, st.LSC__y, st.VKRlat);
    print_summary(st, dxL, dyL, D);
}

} // namespace velkar
