// The Alpert (1989) scheme of PRCdes: pass 1 finds the orographic precipitation rate of every interior
// column, pass 2 spreads it downstream over the hydrometeors' lifetime.

#include "products/PRCdes_alpert.hpp"

#include <algorithm>
#include <cmath>

#include "core/constants.hpp"
#include "core/lon_difference.hpp"
#include "forcing/LSCvar.hpp"
#include "fortio/fortio.hpp"
#include "products/save_products.hpp"

namespace velkar {

namespace {

constexpr float PI_SLOPE = 3.1415925f;    // this scheme's pi in the slope cosines
constexpr float M_PER_DEG_SLOPE = 4.0e7f; // m per 360 degrees, for the slopes
constexpr float DEG_PER_TURN = 360.0f;
constexpr float EPS_WATER = 0.622f; // ratio of the gas constants of dry air and water vapour
constexpr float HALF = 0.5f;
constexpr int RATE_LEVEL = mz - 1; // level whose moisture feeds the rate

// Height difference dh (m) over the distance L (m) to a neighbour.
float slope_over(float dh, float L) {
    // Neighbours at the same place (a grid finer than the coordinates' precision) have no slope.
    return L > 0.0f ? dh / L : 0.0f;
}

void print_alpert_title(State& st) {
    st.out.list({"Rain disaggregation: Alpert (1989) model"});
    st.out.list({"~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~"});
    st.out.list({"Local conservation of precipitated water"});
    st.out.list({"Global conservation of precipitated water"});
    st.out.list({});
}

// The scale length (m) of the Gaussian weights, from the column's own layer wind and the wind read at its
// point; not a number when the product under the root is negative.
float scale_length(float US, float VS, float ustar, float vstar) {
    return std::sqrt(VS * vstar + US * ustar) * ALP_LIFETIME;
}

// VKRLPR of one column: the walk upstream from (lon0, lat0).
float column_spread(const AlpPointReader& in, const Array2<float>& US, const Array2<float>& VS,
                    const Array2<float>& RATEPR, float hours, int i, int j, float lon0, float lat0) {
    float lon = lon0, lat = lat0;
    float L = 0.0f;
    float sw = 0.0f, swp = 0.0f;
    const float cos0 = std::cos(lat0 * DEGRAD);
    for (int n = 1; n <= ALP_STEPS; ++n) {
        const NrgBox box = in.window(lon, lat);
        const float ustar = in.value(box, lon, lat, US);
        const float vstar = in.value(box, lon, lat, VS);
        if (n == 1) {
            L = scale_length(US(i, j), VS(i, j), ustar, vstar);
            // A calm column, or a wind turning against the column's own: no length to weigh by.
            if (!(std::isfinite(L) && L > 0.0f))
                return 0.0f;
        }
        lon =
            lon - ustar * ALP_LIFETIME / static_cast<float>(ALP_STEPS) / (std::cos(lat * DEGRAD) * M_PER_DEG);
        lat = lat - vstar * ALP_LIFETIME / static_cast<float>(ALP_STEPS) / M_PER_DEG;
        if (!(std::isfinite(lon) && std::isfinite(lat)))
            return 0.0f;
        const float precip = in.read(lon, lat, RATEPR);
        // The walk may step across a fold of the grid's longitudes (180 degrees): the short way round.
        const float dx = lon_difference(lon, lon0) * M_PER_DEG * cos0;
        const float dy = (lat - lat0) * M_PER_DEG;
        const float w = std::exp(-(dx * dx + dy * dy) / (2.0f * L * L));
        sw += w;
        swp += w * precip;
    }
    if (!(sw > 0.0f))
        return 0.0f;
    const float v = hours * SECONDS_PER_HOUR * HALF * swp / sw;
    return std::isfinite(v) ? v : 0.0f;
}

} // namespace

AlpLayer alp_layer_means(const State& st, int i, int j, float f) {
    const float zs = st.VKR_sh(i, j);
    float su = 0.0f, sv = 0.0f, sw = 0.0f, sz = 0.0f;
    for (int k = 1; k <= mz - 1; ++k) {
        if (!(st.VKR_zz(i, j, k) - zs < ALP_DEPTH))
            continue;
        const float dz = st.VKR_zz(i, j, k) - st.VKR_zz(i, j, k + 1);
        su += st.VKR_uu(i, j, k) * dz;
        sv += st.VKR_vv(i, j, k) * dz;
        sw += f * st.VKR_ww(i, j, k) * dz;
        sz += dz;
    }
    AlpLayer m;
    // No level in the layer (or a layer without thickness): no mean wind, so no rate either.
    if (!(sz > 0.0f))
        return m;
    m.US = su / sz;
    m.VS = sv / sz;
    m.WS = sw / sz;
    return m;
}

float alp_direction(float US, float VS) {
    if (US == 0.0f && VS == 0.0f)
        return 0.0f;
    float alpha = std::atan(VS / US);
    if (US < 0.0f)
        alpha += PI_SLOPE;
    return alpha;
}

AlpSlopes alp_slopes(const State& st, int i, int j, float US, float VS) {
    const float zs = st.VKR_sh(i, j);
    // The spacing the short way round, also between two columns on either side of the date line.
    const float Lx = std::abs(lon_difference(st.VKRlon(i, j), st.VKRlon(i - 1, j))) * M_PER_DEG_SLOPE /
                     DEG_PER_TURN * std::abs(std::cos(st.VKRlat(i, j) * PI_SLOPE / 180.0f));
    const float Ly = std::abs(st.VKRlat(i, j) - st.VKRlat(i, j - 1)) * M_PER_DEG_SLOPE / DEG_PER_TURN;
    AlpSlopes s;
    s.dhdx = US >= 0.0f ? slope_over(zs - st.VKR_sh(i - 1, j), Lx) : slope_over(st.VKR_sh(i + 1, j) - zs, Lx);
    s.dhdy = VS >= 0.0f ? slope_over(zs - st.VKR_sh(i, j - 1), Ly) : slope_over(st.VKR_sh(i, j + 1) - zs, Ly);
    return s;
}

float alp_rate(const State& st, int i, int j, const AlpLayer& m) {
    const AlpSlopes s = alp_slopes(st, i, j, m.US, m.VS);
    const float alpha = alp_direction(m.US, m.VS);
    const float ca = std::cos(alpha), sa = std::sin(alpha);
    const float T = st.VKR_tt(i, j, RATE_LEVEL);
    const float p = st.VKR_pp(i, j, RATE_LEVEL);
    const float q = st.VKR_qq(i, j, RATE_LEVEL);
    const float RH = q / qsat(T, p);
    const float es = esat(T); // hPa
    return (m.WS + m.US * s.dhdx * (ca * ca) + m.VS * s.dhdy * (sa * sa)) * EPS_WATER * es * RH / (R_AIR * T);
}

AlpPointReader::AlpPointReader(State& st, const Array2<float>& lon, const Array2<float>& lat)
    : st_(st), lon_(lon), lat_(lat) {
    nrg_index_build(index_, mx, my, lon, lat);
}

NrgBox AlpPointReader::window(float lon, float lat) const {
    const auto near = nrg_nearest(index_, lon, lat);
    float d = 0.0f;
    if (near[0] != 0) {
        const float c = std::max(std::fabs(lon_difference(lon, lon_(near[0], near[1]))),
                                 std::fabs(lat - lat_(near[0], near[1])));
        d = std::max(nrg_start_width(lat_, near[0], near[1], mx, my), c);
    }
    return nrg_point_window(st_.out, index_, lon, lat, d);
}

float AlpPointReader::value(const NrgBox& box, float lon, float lat, const Array2<float>& v) const {
    return nrg_weighted_mean(st_.out, lon_, lat_, v, box, lon, lat, 1, 1);
}

void alp_spread(State& st, const Array2<float>& US, const Array2<float>& VS, const Array2<float>& RATEPR,
                Array2<float>& VKRLPR) {
    const AlpPointReader in(st, st.VKRlon, st.VKRlat);
    const float hours = static_cast<float>(st.DATstp);
    for (int j = 2; j <= my - 1; ++j)
        for (int i = 2; i <= mx - 1; ++i)
            VKRLPR(i, j) = column_spread(in, US, VS, RATEPR, hours, i, j, st.VKRlon(i, j), st.VKRlat(i, j));
}

void alpert_scheme(State& st) {
    SaveProducts& s = st.saved.get<SaveProducts>();
    print_alpert_title(st);
    s.VKRLPR.fill(0.0f);
    s.US_AVG.fill(0.0f);
    s.VS_AVG.fill(0.0f);
    s.WS_AVG.fill(0.0f);
    const float f = st.LSCcod == "ZEB" ? 0.01f : 1.0f; // the nested model's vertical wind is in cm/s
    Array2<float> RATEPR({mx, my});
    for (int j = 2; j <= my - 1; ++j) {
        for (int i = 2; i <= mx - 1; ++i) {
            const AlpLayer m = alp_layer_means(st, i, j, f);
            s.US_AVG(i, j) = m.US;
            s.VS_AVG(i, j) = m.VS;
            s.WS_AVG(i, j) = m.WS;
            RATEPR(i, j) = alp_rate(st, i, j, m);
        }
    }
    alp_spread(st, s.US_AVG, s.VS_AVG, RATEPR, s.VKRLPR);
}

} // namespace velkar
