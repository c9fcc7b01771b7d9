#pragma once
// Parcel ascent beside the Sinclair scheme: a parcel from the mixed layer of a column lifted dry to its
// condensation level, then along the reversible saturated adiabat, with its levels of free convection and
// equilibrium and two buoyancy integrals. The Sinclair scheme lifts the parcel inline and keeps only the
// condensation level; no step of the run calls this routine.

#include <span>

namespace velkar {

// n levels, 1 the top and n the lowest (n at least 4): temperature T (K), specific humidity q (kg/kg),
// height above the surface h (m) and pressure p (kPa) of the column; the parcel comes from the levels less
// than `depth` m above the surface. Returns the condensation level kLCL (clamped into 3..n-1, 3 when the
// parcel never condenses) and its height zLCL, the heights of the level of free convection zLFC and of
// the equilibrium level zEL (both zLCL when the parcel never crosses the environment's temperature), the
// buoyancy integrals (J/kg) from zLCL to zEL (negative layers above zLFC left out) in CAPE1 and from zLFC
// to zEL in CAPE2, and the parcel temperature of every level in Tp. Spans shorter than n, or n below 4,
// stop the run.
void cvadia(int n, int& kLCL, float depth, float& zLCL, float& zLFC, float& zEL, float& CAPE1, float& CAPE2,
            std::span<float> Tp, std::span<const float> T, std::span<const float> q, std::span<const float> h,
            std::span<const float> p);

} // namespace velkar
