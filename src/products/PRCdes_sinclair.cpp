// The Sinclair (1994) scheme of PRCdes: per interior column, condensation from the large-scale and the
// orographic vertical wind, drift of the condensate while it forms and falls, deposit where it lands.

#include <algorithm>
#include <cmath>

#include "core/constants.hpp"
#include "forcing/LSCvar.hpp"
#include "fortio/fortio.hpp"
#include "grids/GEOpro.hpp"
#include "products/PRCdes.hpp"

namespace velkar {

namespace {

constexpr float GRAVIT = 9.81f;            // m/s2
constexpr float CP = 1004.0f;              // J/(kg K), heat capacity in the condensation factor
constexpr float RV = 461.0f;               // J/(kg K), water vapour
constexpr float H2OLV = 2.5e6f;            // J/kg, latent heat
constexpr float RHCRHY = 1.0f;             // humidity at which the humidity factors reach 1
constexpr float RH_ONSET = 0.8f;           // humidity below which nothing condenses
constexpr float TFREEZE = 273.15f;         // K
constexpr float VRAIN = 5.0f;              // m/s, fall speed of the lowest level
constexpr float SNOW_FALL = 6.0f;          // fall-speed factor of the levels below the freezing level
constexpr float CPD = 1005.7f;             // J/(kg K), dry air, parcel lapse rate
constexpr float CPV = 1870.0f;             // J/(kg K), water vapour, parcel lapse rate
constexpr float MIXED_LAYER = 200.0f;      // m, parcel source layer
constexpr float STEER_CAP = 1500.0f;       // m, steering depth cap
constexpr double EARTH_RADIUS = 6371229.0; // m
constexpr double DEG_TO_RAD = 3.14159265358979323846 / 180.0;
constexpr float TFORM = 1000.0f;          // s, formation-time scale
constexpr float TFORM_DP = 5.0f;          // kPa, formation-time pressure scale
constexpr float MELT_P = 85.0f;           // kPa, melting level of a column warm at the ground
constexpr int DT_CAP = 300;               // s, trajectory step cap
constexpr double FALL_LIMIT = 6000.0;     // s, longer falls are given up
constexpr double TIMEF_MAX = TFORM;       // s, formation times lie in [0, TFORM]
constexpr float MIN_RATIO = 1.0e-8f;      // floor of 1 - q in the mixing ratios
constexpr float MIN_WIND = 1.0e-5f;       // m/s, floor of the column's largest wind in the time step
constexpr float FAR_CELLS = 1.0e8f;       // a drift this many cells away has left every grid
constexpr float M_WATER_PER_KG = 0.001f;  // m of water per kg/m2
constexpr float HALF_PA_PER_KPA = 500.0f; // half the layer, kPa to Pa

// Index of level k (1..30) in a column array.
constexpr std::size_t L(int k) {
    return static_cast<std::size_t>(k - 1);
}

float mixing_ratio(float q) {
    return q / std::max(MIN_RATIO, 1.0f - q);
}

float saturation_ratio(float T, float p) {
    return mixing_ratio(qsat(T, p));
}

SinColumn load_column(const State& st, int i, int j) {
    SinColumn c;
    for (int k = 1; k <= SIN_NZ; ++k) {
        c.T[L(k)] = st.VKR_tt(i, j, k);
        c.q[L(k)] = st.VKR_qq(i, j, k);
        c.p[L(k)] = st.VKR_pp(i, j, k);
        c.z[L(k)] = st.VKR_zz(i, j, k);
        c.theta[L(k)] = st.VKR_pt(i, j, k);
        c.u[L(k)] = st.VKR_uu(i, j, k);
        c.v[L(k)] = st.VKR_vv(i, j, k);
        c.w[L(k)] = st.VKR_ww(i, j, k);
    }
    c.ps = st.VKR_sp(i, j);
    c.zs = st.VKR_sh(i, j);
    return c;
}

// Slope over a distance; neighbours at the same place have no slope.
float slope(float dh, double d) {
    return d > 0.0 ? static_cast<float>(dh / d) : 0.0f;
}

float column_max_wind(const SinColumn& c) {
    float umax = MIN_WIND;
    for (int k = 1; k <= SIN_NZ; ++k)
        umax = std::max({umax, std::abs(c.u[L(k)]), std::abs(c.v[L(k)])});
    return umax;
}

void print_sinclair_title(State& st) {
    st.out.list({"Rain disaggregation: Sinclair (1994) model"});
    st.out.list({"~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~"});
    st.out.list({"Local conservation of precipitated water"});
    st.out.list({"Global conservation of precipitated water"});
    st.out.list({});
}

} // namespace

int sin_lcl_level(const SinColumn& c) {
    const auto h = [&](int k) { return c.z[L(k)] - c.zs; };
    float sw = 0.0f, sT = 0.0f, sq = 0.0f, sh = 0.0f;
    for (int k = 2; k <= SIN_NZ; ++k) {
        if (h(k) < MIXED_LAYER) {
            const float dh = h(k - 1) - h(k);
            sw += dh;
            sT += c.T[L(k)] * dh;
            sq += c.q[L(k)] * dh;
            sh += h(k) * dh;
        }
    }
    float Tm = c.T[L(SIN_NZ)], qm = c.q[L(SIN_NZ)], hm = h(SIN_NZ);
    if (sw > 0.0f) {
        Tm = sT / sw;
        qm = sq / sw;
        hm = sh / sw;
    }
    const float r = qm / (1.0f - qm);
    const float gamma = (GRAVIT / CPD) * (1.0f + r) / (1.0f + r * CPV / CPD);
    std::array<float, SIN_NZ> Tp{};
    Tp[L(SIN_NZ)] = Tm + gamma * hm;
    for (int k = SIN_NZ; k >= 2; --k)
        Tp[L(k - 1)] = Tp[L(k)] - gamma * (h(k - 1) - h(k));
    int kLCL = 3;
    for (int k = SIN_NZ - 1; k >= 2; --k) {
        if (qsat(Tp[L(k)], c.p[L(k)]) <= qm) {
            kLCL = k;
            break;
        }
    }
    return std::clamp(kLCL, 3, SIN_NZ - 1);
}

void sin_humidity(const SinColumn& c, SinProfiles& pr) {
    for (int k = 1; k <= SIN_NZ; ++k) {
        const float qs = qsat(c.T[L(k)], c.p[L(k)]);
        const float rst = qs / std::max(MIN_RATIO, 1.0f - qs);
        const float r = mixing_ratio(c.q[L(k)]);
        pr.RST[L(k)] = rst;
        pr.r[L(k)] = r;
        pr.RELHUM[L(k)] = std::min(1.0f, (r / (0.622f + r)) / std::max(MIN_RATIO, rst / (0.622f + rst)));
    }
}

void sin_steering(const SinColumn& c, const SinProfiles& pr, int kLCL, float& US, float& VS, float& H) {
    const auto h = [&](int k) { return c.z[L(k)] - c.zs; };
    const float D = std::max(h(SIN_NZ - 1), std::min(STEER_CAP, h(kLCL)));
    float su = 0.0f, sv = 0.0f, sr = 0.0f, sm = 0.0f;
    for (int k = 1; k <= SIN_NZ - 1; ++k) {
        const float M = std::min(D, h(k)) - std::min(D, h(k + 1));
        su += c.u[L(k + 1)] * M;
        sv += c.v[L(k + 1)] * M;
        sr += pr.RELHUM[L(k + 1)] * M;
        sm += M;
    }
    // A column without depth (levels not rising) has no steering layer.
    if (!(sm > 0.0f)) {
        US = VS = H = 0.0f;
        return;
    }
    US = su / sm;
    VS = sv / sm;
    H = sr / sm;
}

double sin_distance(float lat1, float lon1, float lat2, float lon2) {
    const double p1 = lat1 * DEG_TO_RAD, p2 = lat2 * DEG_TO_RAD;
    const double dl = (static_cast<double>(lon2) - lon1) * DEG_TO_RAD;
    const double c = std::sin(p1) * std::sin(p2) + std::cos(p1) * std::cos(p2) * std::cos(dl);
    return EARTH_RADIUS * std::acos(std::clamp(c, -1.0, 1.0));
}

float sin_stability(const SinColumn& c) {
    float sn = 0.0f, sz = 0.0f;
    for (int k = 1; k <= SIN_NZ - 1; ++k) {
        const float dz = c.z[L(k)] - c.z[L(k + 1)];
        if (!(dz > 0.0f))
            continue; // a layer without depth has no stability
        const float n2 = GRAVIT * (std::log(c.theta[L(k)]) - std::log(c.theta[L(k + 1)])) / dz;
        sn += std::sqrt(std::max(0.0f, n2)) * dz;
        sz += dz;
    }
    return sz > 0.0f ? sn / sz : 0.0f;
}

float sin_orographic_wind(float US, float VS, float DHX1, float DHX2, float DHY1, float DHY2) {
    // A calm steering layer has no direction and blows up no slope.
    if (US == 0.0f && VS == 0.0f)
        return 0.0f;
    float alpha = std::atan(VS / US);
    if (US < 0.0f)
        alpha += PI;
    const float ca = std::cos(alpha), sa = std::sin(alpha);
    return (std::max(US, 0.0f) * DHX1 + std::min(US, 0.0f) * DHX2) * (ca * ca) +
           (std::max(VS, 0.0f) * DHY1 + std::min(VS, 0.0f) * DHY2) * (sa * sa);
}

void sin_condensation(const SinColumn& c, SinProfiles& pr, float f, float w_o, float Nbar, float H) {
    const float rho = 1000.0f * c.p[L(SIN_NZ)] / (R_AIR * c.T[L(SIN_NZ)]);
    const float ul = c.u[L(SIN_NZ)], vl = c.v[L(SIN_NZ)];
    const float speed = std::sqrt(ul * ul + vl * vl);
    const float m = std::pow((std::max(H, RH_ONSET) - RH_ONSET) / (RHCRHY - RH_ONSET), 0.25f);
    for (int k = 1; k <= SIN_NZ; ++k) {
        const float p = c.p[L(k)], T = c.T[L(k)];
        // The orographic wave term needs a wind at the ground: a calm lowest level gets none.
        const float orog = speed > 0.0f ? rho * GRAVIT * w_o * std::sin((c.ps - p) * Nbar / speed) : 0.0f;
        pr.OMEGAP[L(k)] = -rho * GRAVIT * f * c.w[L(k)] - orog;
        pr.LAMBDA[L(k)] = std::sqrt((std::max(pr.RELHUM[L(k)], RH_ONSET) - RH_ONSET) / (RHCRHY - RH_ONSET));
        const float rst = pr.RST[L(k)];
        pr.FFACT[L(k)] =
            rst * T / (1000.0f * p) * (H2OLV * R_AIR - RV * CP * T) / (RV * CP * T * T + rst * H2OLV * H2OLV);
        pr.RATEQV[L(k)] = -pr.OMEGAP[L(k)] * m * pr.FFACT[L(k)] * pr.LAMBDA[L(k)];
    }
}

void sin_fall(const SinColumn& c, SinProfiles& pr) {
    const auto T = [&](int k) { return c.T[L(k)]; };
    const auto p = [&](int k) { return c.p[L(k)]; };
    float pm = T(SIN_NZ) < TFREEZE ? p(SIN_NZ) : MELT_P;
    int kF = 1;
    for (int k = 1; k <= SIN_NZ - 1; ++k) {
        if (T(k) <= TFREEZE && TFREEZE < T(k + 1))
            pm = p(k + 1); // the lowest crossing wins
        if (T(k) <= TFREEZE)
            kF = k;
    }
    const float rs_low = saturation_ratio(T(SIN_NZ), p(SIN_NZ));
    const float rs_freeze = saturation_ratio(T(kF), p(kF));
    for (int k = 1; k <= SIN_NZ - 1; ++k)
        pr.VFALL[L(k)] = k > kF ? SNOW_FALL * pr.r[L(k)] / rs_low : pr.r[L(k)] / rs_freeze;
    pr.VFALL[L(SIN_NZ)] = VRAIN;
    for (int k = 1; k <= SIN_NZ; ++k)
        pr.TIMEF[L(k)] = TFORM * (std::atan((pm - p(k)) / TFORM_DP) / PI + 0.5f);
}

int sin_time_step(State& st, double dX, double dY, float umax) {
    const double t =
        0.5 * std::min(dX, dY) / std::max(static_cast<double>(MIN_WIND), static_cast<double>(umax));
    // Compared before the conversion, so a calm column's huge ratio never reaches an int.
    if (!(t < DT_CAP))
        return DT_CAP;
    int t0 = static_cast<int>(std::trunc(t));
    if (t0 == 0) {
        st.out.list({"dt_max 0 vers 1"});
        t0 = 1;
    }
    return std::min(DT_CAP, t0);
}

double sin_fall_time(const SinColumn& c, const SinProfiles& pr, int k) {
    double tf = 0.0;
    for (int l = std::min(k, SIN_NZ - 1); l <= SIN_NZ - 1; ++l) {
        const double dz = static_cast<double>(c.z[L(l)]) - c.z[L(l + 1)];
        tf += dz / (0.5 * (static_cast<double>(pr.VFALL[L(l)]) + pr.VFALL[L(l + 1)]));
    }
    return tf;
}

SinLanding sin_trajectory(const std::array<float, 4>& uc, const std::array<float, 4>& vc, float x0, float y0,
                          int i, int j, float dx, int dt, double TIMEF, double Tf) {
    SinLanding l; // given up unless it lands
    if (!(dx > 0.0f) || dt < 1 || !std::isfinite(TIMEF) || !std::isfinite(Tf))
        return l;
    // A fall that would last too long is given up as soon as the condensate has formed.
    if (Tf > FALL_LIMIT)
        return l;
    const double t_land = TIMEF + std::max(Tf, 0.0);
    if (!(t_land <= TIMEF_MAX + FALL_LIMIT))
        return l;
    float x = x0, y = y0;
    int I = i, J = j;
    for (long n = 1;; ++n) {
        const float fx = std::clamp((x - static_cast<float>(I - 1) * dx) / dx, 0.0f, 1.0f);
        const float fy = std::clamp((y - static_cast<float>(J - 1) * dx) / dx, 0.0f, 1.0f);
        const float us =
            (1.0f - fy) * ((1.0f - fx) * uc[0] + fx * uc[1]) + fy * ((1.0f - fx) * uc[2] + fx * uc[3]);
        const float vs =
            (1.0f - fy) * ((1.0f - fx) * vc[0] + fx * vc[1]) + fy * ((1.0f - fx) * vc[2] + fx * vc[3]);
        x += us * static_cast<float>(dt);
        y += vs * static_cast<float>(dt);
        const float cx = (x + 0.5f * dx) / dx, cy = (y + 0.5f * dx) / dx;
        if (!(std::abs(cx) < FAR_CELLS && std::abs(cy) < FAR_CELLS))
            return l; // not finite, or gone far beyond the grid: nothing to deposit
        I = static_cast<int>(std::trunc(cx));
        J = static_cast<int>(std::trunc(cy));
        if (static_cast<double>(n) * dt > t_land) {
            l.landed = true;
            l.x = x, l.y = y, l.I = I, l.J = J;
            return l;
        }
    }
}

void sin_deposit(Array2<float>& LPR, const Array1<float>& xx, const Array1<float>& yy, float dx,
                 const SinLanding& l, float A) {
    const int nx = LPR.extent(1), ny = LPR.extent(2);
    for (int jj = std::max(l.J - 1, 1); jj <= std::min(l.J + 1, ny); ++jj) {
        for (int ii = std::max(l.I - 1, 1); ii <= std::min(l.I + 1, nx); ++ii) {
            const float ax = dx - std::min(std::abs(l.x - xx(ii)), dx);
            const float ay = dx - std::min(std::abs(l.y - yy(jj)), dx);
            const float w = std::max(0.0f, ax * ay) / (dx * dx);
            LPR(ii, jj) += w * A;
        }
    }
}

void sinclair_scheme(State& st) {
    SaveProducts& s = st.saved.get<SaveProducts>();
    print_sinclair_title(st);
    s.VKRLPR.fill(0.0f);
    const float f = st.LSCcod == "ZEB" ? 0.01f : 1.0f; // the nested model's vertical wind is in cm/s
    const float dx = st.VKR_dx;
    const float hours = static_cast<float>(st.DATstp);
    SinProfiles pr;
    for (int j = 2; j <= my - 1; ++j) {
        for (int i = 2; i <= mx - 1; ++i) {
            const SinColumn c = load_column(st, i, j);
            const int kLCL = sin_lcl_level(c);
            sin_humidity(c, pr);
            float H = 0.0f;
            sin_steering(c, pr, kLCL, s.US_AVG(i, j), s.VS_AVG(i, j), H);

            const double dX =
                sin_distance(st.VKRlat(i - 1, j), st.VKRlon(i - 1, j), st.VKRlat(i, j), st.VKRlon(i, j));
            const double dY =
                sin_distance(st.VKRlat(i, j - 1), st.VKRlon(i, j - 1), st.VKRlat(i, j), st.VKRlon(i, j));
            s.DHX1(i, j) = slope(c.zs - st.VKR_sh(i - 1, j), dX);
            s.DHX2(i, j) = slope(st.VKR_sh(i + 1, j) - c.zs, dX);
            s.DHY1(i, j) = slope(c.zs - st.VKR_sh(i, j - 1), dY);
            s.DHY2(i, j) = slope(st.VKR_sh(i, j + 1) - c.zs, dY);

            const float Nbar = sin_stability(c);
            const float w_o = sin_orographic_wind(s.US_AVG(i, j), s.VS_AVG(i, j), s.DHX1(i, j), s.DHX2(i, j),
                                                  s.DHY1(i, j), s.DHY2(i, j));
            sin_condensation(c, pr, f, w_o, Nbar, H);
            sin_fall(c, pr);
            const int dt = sin_time_step(st, dX, dY, column_max_wind(c));

            for (int k = 2; k <= kLCL; ++k) {
                if (!(pr.RATEQV[L(k)] > 0.0f))
                    continue;
                const std::array<float, 4> uc = {st.VKR_uu(i, j, k), st.VKR_uu(i + 1, j, k),
                                                 st.VKR_uu(i, j + 1, k), st.VKR_uu(i + 1, j + 1, k)};
                const std::array<float, 4> vc = {st.VKR_vv(i, j, k), st.VKR_vv(i + 1, j, k),
                                                 st.VKR_vv(i, j + 1, k), st.VKR_vv(i + 1, j + 1, k)};
                const SinLanding l = sin_trajectory(uc, vc, st.VKR_xx(i), st.VKR_yy(j), i, j, dx, dt,
                                                    pr.TIMEF[L(k)], sin_fall_time(c, pr, k));
                const float A = (c.p[L(k + 1)] - c.p[L(k - 1)]) * HALF_PA_PER_KPA * pr.RATEQV[L(k)] / GRAVIT *
                                hours * SECONDS_PER_HOUR * M_WATER_PER_KG;
                // An amount that is not a number is given up like a trajectory that is.
                if (l.landed && std::isfinite(A))
                    sin_deposit(s.VKRLPR, st.VKR_xx, st.VKR_yy, dx, l, A);
            }
        }
    }
}

} // namespace velkar
