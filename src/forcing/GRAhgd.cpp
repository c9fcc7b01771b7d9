/*
 * Builds the regular longitude-latitude output grid from GRAgrd.ctr and checks that it lies inside
 * the forcing grid. GRAhgd reads the control values and rejects a spacing that is not positive. It
 * then fills the 1-D axes and the 2-D coordinates around the centre cell, and reads the forcing
 * coordinates of the first listed forcing file. The containment check must come after both,
 * because it reads VKR_xx, VKR_yy, LSC__x and LSC__y. The summary prints only once every check has
 * passed.
 */
#include "forcing/GRAhgd.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "forcing/LSCinp.hpp"
#include "forcing/LSCvar.hpp"
#include "forcing/forcing_axes.hpp"
#include "fortio/finite_real.hpp"
#include "fortio/fortio.hpp"
#include "fortio/stop.hpp"

namespace velkar {

GraGrdCtr read_gragrd(const std::string& path) {
    GraGrdCtr g;
    LineReader in(path, "regular grid control file");
    for (int line = 1; line <= 11; ++line) {
        switch (line) {
        case 5:
            g.lon0 = read_finite_real(in, "longitude of the grid centre");
            break;
        case 6:
            g.imez = in.read_list_int("column of the grid centre (imez)");
            break;
        case 7:
            g.lat0 = read_finite_real(in, "latitude of the grid centre");
            break;
        case 8:
            g.jmez = in.read_list_int("row of the grid centre (jmez)");
            break;
        case 10:
            g.res = read_finite_real(in, "resolution (degrees)");
            break;
        default:
            in.skip("label line");
            break;
        }
    }
    return g;
}

namespace {

constexpr int IMEZ_DEFAULT = 48;
constexpr int JMEZ_DEFAULT = 82;
constexpr float KM_PER_DEGREE = 111.11111f;

// A spacing of zero or less collapses the grid and leaves the suggested sizes undefined.
void check_resolution(State& st, float res) {
    // Written as a negation so that zero and every negative spacing both stop here.
    if (!(res > 0.0f)) {
        stop(st.out,
             {{"ERROR in GRAhgd: the resolution in GRAgrd.ctr (line 10) must be positive; res =", res},
              {"--> STOP in GRAhgd"}});
    }
}

void build_grid(State& st, const GraGrdCtr& g, int imez, int jmez) {
    // At 111.11111 km per degree, a spacing of 0.5 degree gives VKR_dx of about 55.56 km.
    st.VKR_dx = g.res * KM_PER_DEGREE;
    for (int i = 1; i <= mx; ++i)
        st.VKR_xx(i) = g.lon0 + static_cast<float>(i - imez) * g.res;
    for (int j = 1; j <= my; ++j)
        st.VKR_yy(j) = g.lat0 + static_cast<float>(j - jmez) * g.res;
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            st.VKRlon(i, j) = st.VKR_xx(i);
            st.VKRlat(i, j) = st.VKR_yy(j);
        }
    }
}

struct Range {
    float lonmin, lonmax, latmin, latmax;
};

// The part of the forcing grid that every row and column covers, however the grid bends. Reanalyses
// store their latitudes north to south: the western and southern edges are taken where they lie.
Range inner_range(const State& st) {
    const int ni = st.LSCni, nj = st.LSCnj;
    // Column 1 is west when longitudes grow along the first row, otherwise column ni is; rows are
    // handled the same way for latitude.
    const int west = st.LSC__x(1, 1) <= st.LSC__x(ni, 1) ? 1 : ni, east = west == 1 ? ni : 1;
    const int south = st.LSC__y(1, 1) <= st.LSC__y(1, nj) ? 1 : nj, north = south == 1 ? nj : 1;
    Range r{st.LSC__x(west, 1), st.LSC__x(east, 1), st.LSC__y(1, south), st.LSC__y(1, north)};
    // Over the rows, the western edge is taken at its most eastern point and the eastern edge at
    // its most western, so every row covers the range left.
    for (int j = 1; j <= nj; ++j) {
        r.lonmin = std::max(r.lonmin, st.LSC__x(west, j));
        r.lonmax = std::min(r.lonmax, st.LSC__x(east, j));
    }
    for (int i = 1; i <= ni; ++i) {
        r.latmin = std::max(r.latmin, st.LSC__y(i, south));
        r.latmax = std::min(r.latmax, st.LSC__y(i, north));
    }
    return r;
}

bool outside(float v, float lo, float hi) {
    return v < lo || v > hi;
}

// trunc() of a suggested size, held inside the integers so that a tiny resolution cannot overflow.
int truncated(float v) {
    constexpr double LIMIT = std::numeric_limits<std::int32_t>::max();
    // The clamp happens in double before the cast, because a float quotient beyond the int range
    // would make the conversion undefined.
    return static_cast<int>(std::clamp(std::trunc(static_cast<double>(v)), -LIMIT, LIMIT));
}

void check_inside_forcing(State& st, const GraGrdCtr& g, const Range& r) {
    if (outside(g.lon0, r.lonmin, r.lonmax) || outside(g.lat0, r.latmin, r.latmax)) {
        stop(st.out, {{},
                      StopLine::cause({"The center of the VKR grid is not included"}),
                      StopLine::cause({"in the LSC grid. Please check and modify"}),
                      {"the GRAgrd.ctr file."},
                      {},
                      {"--> STOP in GRAhgd"},
                      {}});
    }
    const float x1 = st.VKR_xx(1), xn = st.VKR_xx(mx), y1 = st.VKR_yy(1), yn = st.VKR_yy(my);
    if (outside(x1, r.lonmin, r.lonmax) || outside(xn, r.lonmin, r.lonmax) ||
        outside(y1, r.latmin, r.latmax) || outside(yn, r.latmin, r.latmax)) {
        // The suggestions count whole spacings from the inner edges; with lonmin = -10, lon0 = 5,
        // lonmax = 20 and res = 0.5, imez = 30 and mxs = 30 + 30 = 60.
        const int imez = truncated((g.lon0 - r.lonmin) / g.res);
        const int jmez = truncated((g.lat0 - r.latmin) / g.res);
        const int mxs = truncated((r.lonmax - g.lon0) / g.res) + imez;
        const int mys = truncated((r.latmax - g.lat0) / g.res) + jmez;
        stop(st.out, {{"VKR grid is not fully included in LSC grid"},
                      {"Characteristics of the LSC grid :"},
                      {"- MinLon = ", r.lonmin},
                      {"- MaxLon = ", r.lonmax},
                      {"- MinLat = ", r.latmin},
                      {"- MaxLat = ", r.latmax},
                      {"Characteristics of the VKR grid :"},
                      {"- MinLon = ", x1},
                      {"- MaxLon = ", xn},
                      {"- MinLat = ", y1},
                      {"- MaxLat = ", yn},
                      {"Please try the following parameters : "},
                      {"mx   (in VKRdim.inc) = ", mxs},
                      {"my   (in VKRdim.inc) = ", mys},
                      {"imez (in GRAgrd.ctr) = ", imez},
                      {"jmez (in GRAgrd.ctr) = ", jmez},
                      {"--> STOP in GRAhgd"}});
    }
}

void print_summary(State& st, const GraGrdCtr& g) {
    st.out.list({"Horizontal regular grid created"});
    st.out.list({"~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~"});
    // The sizes print with I4 and the degrees with F7.2.
    st.out.fmt("(' Grid points             : ',I4,' * ',I4,/,' Horizontal resolution   : ',F7.2,' degree',/,"
               "' GRADS longitude between : ',F7.2,' and ',F7.2,/,"
               "' GRADS latitude  between : ',F7.2,' and ',F7.2,/)",
               {mx, my, g.res, st.VKR_xx(1), st.VKR_xx(mx), st.VKR_yy(1), st.VKR_yy(my)});
    st.out.list({});
    st.out.list({});
}

} // namespace

void GRAhgd(State& st) {
    // The default path GRAgrd.ctr is read.
    const GraGrdCtr g = read_gragrd();
    check_resolution(st, g.res);
    // The fallback is applied before build_grid, so the axes are laid out around the default
    // centre.
    const int imez = g.imez > mx ? IMEZ_DEFAULT : g.imez;
    const int jmez = g.jmez > my ? JMEZ_DEFAULT : g.jmez;
    build_grid(st, g, imez, jmez);

    st.LSCfil = first_lscfil_path(st, "GRAhgd");
    st.out.list({"Map projection: regular grid included in LSC grid"});
    st.out.list({"~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~"});
    st.out.list({"Open file  : ", st.LSCfil});
    NcFile file = lsc_open(st, st.LSCfil);
    read_forcing_coordinates(st, file.id(), "GRAhgd");
    // The file can be closed at this point because the checks that follow read only the
    // coordinates already copied into the State.
    file.close(st, "ZNclose");

    // The range is computed after read_forcing_coordinates has filled LSCni, LSCnj, LSC__x and
    // LSC__y.
    check_inside_forcing(st, g, inner_range(st));
    print_summary(st, g);
}

} // namespace velkar
