/*
 * Saturation vapour pressure over water or ice, and the saturation specific humidity derived from
 * it.
 */
#include "mkcase_atmosphere.hpp"

#include <cmath>

namespace velkar::mkcase {

namespace {

constexpr float T_TRIPLE = 273.16f;
constexpr float INV_T_TRIPLE = 0.0036608581f; // 1 / 273.16, K-1

} // namespace

float esat(float T) {
    const float a = INV_T_TRIPLE - 1.0f / T;
    if (T >= T_TRIPLE)
        return 6.1078f * std::exp(5.138f * std::log(T_TRIPLE / T)) * std::exp(6827.0f * a);
    return 6.107f * std::exp(6150.0f * a);
}

float qsat(float T, float p) {
    const float es = esat(T);
    // Multiplying p by 10 turns kPa into hPa, the unit of es, so the ratio stays dimensionless.
    return 0.622f * es / (10.0f * p - 0.378f * es);
}

} // namespace velkar::mkcase
