#include "products/cvadia.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "forcing/LSCvar.hpp"
#include "fortio/stop.hpp"

namespace velkar {

namespace {

constexpr float GRAVIT = 9.81f;   // m/s2
constexpr float CPD = 1005.7f;    // J/(kg K), dry air
constexpr float CPV = 1870.0f;    // J/(kg K), water vapour
constexpr float CL = 4190.0f;     // J/(kg K), liquid water
constexpr float RD = 287.04f;     // J/(kg K), dry air, in the saturated lapse rate
constexpr float RV = 461.5f;      // J/(kg K), water vapour, in the saturated lapse rate
constexpr float LV = 2.5e6f;      // J/kg
constexpr float SAME_DT = 0.001f; // K: a layer whose two ends differ less takes its mid-height
constexpr int MIN_LEVELS = 4;

struct Column {
    int n;
    std::span<const float> T, q, h, p;
    float Tk(int k) const { return T[static_cast<std::size_t>(k - 1)]; }
    float qk(int k) const { return q[static_cast<std::size_t>(k - 1)]; }
    float hk(int k) const { return h[static_cast<std::size_t>(k - 1)]; }
    float pk(int k) const { return p[static_cast<std::size_t>(k - 1)]; }
};

// Mixed-layer means of temperature, humidity and height, weighted by the levels' thicknesses below them;
// the lowest level's values when no level lies in the layer.
void mixed_layer(const Column& c, float depth, float& Tm, float& qm, float& hm) {
    float sw = 0.0f, sT = 0.0f, sq = 0.0f, sh = 0.0f;
    for (int k = 2; k <= c.n; ++k) {
        if (c.hk(k) < depth) {
            const float dh = c.hk(k - 1) - c.hk(k);
            sw += dh;
            sT += c.Tk(k) * dh;
            sq += c.qk(k) * dh;
            sh += c.hk(k) * dh;
        }
    }
    Tm = c.Tk(c.n), qm = c.qk(c.n), hm = c.hk(c.n);
    if (sw > 0.0f) {
        Tm = sT / sw;
        qm = sq / sw;
        hm = sh / sw;
    }
}

float saturation_ratio(float T, float p) {
    const float qs = qsat(T, p);
    return qs / (1.0f - qs);
}

// Lapse rate (K/m) of the reversible saturated adiabat at parcel temperature T and pressure p, for a total
// water mixing ratio rT.
float saturated_lapse(float T, float p, float rT) {
    const float rs = saturation_ratio(T, p);
    const float cp = CPD + CPV * rs;
    return (GRAVIT / CPD) * (1.0f + rT) / (1.0f + CPV * rs / CPD) * (1.0f + LV * rs / (RD * T)) /
           (1.0f + std::max(0.0f, rT - rs) * CL / cp +
            LV * LV * rs * (1.0f + rs * RV / RD) / (RV * T * T * cp));
}

// Height where the parcel's excess d crosses zero in the layer from lower level kl to upper level ku.
float crossing(const Column& c, int kl, int ku, float dl, float du) {
    if (std::abs(du - dl) <= SAME_DT)
        return 0.5f * (c.hk(kl) + c.hk(ku));
    return c.hk(kl) + (c.hk(ku) - c.hk(kl)) * (0.0f - dl) / (du - dl);
}

// Depth of the layer from kl up to ku inside [lo, hi].
float depth_inside(const Column& c, int kl, int ku, float lo, float hi) {
    return std::max(0.0f, std::min(hi, c.hk(ku)) - std::max(lo, c.hk(kl)));
}

} // namespace

void cvadia(int n, int& kLCL, float depth, float& zLCL, float& zLFC, float& zEL, float& CAPE1, float& CAPE2,
            std::span<float> Tp, std::span<const float> T, std::span<const float> q, std::span<const float> h,
            std::span<const float> p) {
    const std::size_t need = static_cast<std::size_t>(std::max(n, 0));
    if (n < MIN_LEVELS || Tp.size() < need || T.size() < need || q.size() < need || h.size() < need ||
        p.size() < need)
        stop(error_unit(),
             {{"cvadia: a column of", n, "levels needs at least", MIN_LEVELS, "levels and arrays"},
              {"of that many values.                    --- STOP"}});
    const Column c{n, T, q, h, p};
    const auto tp = [&](int k) -> float& { return Tp[static_cast<std::size_t>(k - 1)]; };

    float Tm = 0.0f, qm = 0.0f, hm = 0.0f;
    mixed_layer(c, depth, Tm, qm, hm);
    const float rT = qm / (1.0f - qm);
    const float gamma = (GRAVIT / CPD) * (1.0f + rT) / (1.0f + rT * CPV / CPD);
    tp(n) = Tm + gamma * hm;
    for (int k = n; k >= 2; --k)
        tp(k - 1) = tp(k) - gamma * (c.hk(k - 1) - c.hk(k));
    kLCL = 3;
    for (int k = n - 1; k >= 2; --k) {
        if (qsat(tp(k), c.pk(k)) <= qm) {
            kLCL = k;
            break;
        }
    }
    kLCL = std::clamp(kLCL, 3, n - 1);
    zLCL = c.hk(kLCL);

    // Saturated above the condensation level, each level from the parcel of the level below it.
    for (int k = kLCL; k >= 2; --k)
        tp(k - 1) = tp(k) - saturated_lapse(tp(k), c.pk(k), rT) * (c.hk(k - 1) - c.hk(k));

    // The layers from the one just below kLCL to the top: lower end k + 1, upper end k.
    const auto excess = [&](int k) { return tp(k) - c.Tk(k); };
    zLFC = zLCL;
    zEL = zLCL;
    for (int k = kLCL; k >= 1; --k) {
        const float dl = excess(k + 1), du = excess(k);
        if (dl <= 0.0f && du >= 0.0f)
            zLFC = crossing(c, k + 1, k, dl, du);
        if (dl >= 0.0f && du <= 0.0f)
            zEL = crossing(c, k + 1, k, dl, du);
    }
    CAPE1 = 0.0f;
    CAPE2 = 0.0f;
    for (int k = kLCL; k >= 1; --k) {
        const float b = 0.5f * GRAVIT * (excess(k + 1) / c.Tk(k + 1) + excess(k) / c.Tk(k));
        const bool above_lfc = c.hk(k) > zLFC;
        CAPE1 += (b < 0.0f && above_lfc ? 0.0f : b) * depth_inside(c, k + 1, k, zLCL, zEL);
        if (above_lfc)
            CAPE2 += b * depth_inside(c, k + 1, k, zLFC, zEL);
    }
}

} // namespace velkar
