#pragma once
// The standard atmosphere and the saturation humidity of the synthetic forcings. The generator keeps
// its own, so that its cases stay a source of test data independent of the program; the saturation
// humidity is the nesting's formula, so that a generated relative humidity is the one the program
// computes back from the generated specific humidity.

#include "core/constants.hpp"

namespace velkar::mkcase {

constexpr int STEP_HOURS = 6;           // hours between two forcing dates
constexpr float LAPSE = 0.0065f;        // K/m, of the standard atmosphere
constexpr float TROPOPAUSE_T = 216.65f; // K, the coldest the standard atmosphere gets

// Saturation vapour pressure (hPa) at T (K): over water from 273.16 K up, over ice below.
float esat(float T);
// Saturation specific humidity (kg/kg) at T (K) and p (kPa).
float qsat(float T, float p);

} // namespace velkar::mkcase
