#pragma once
// Vegetation cover fraction from the yearly minimum and maximum of the 1-km NDVI maps over Europe and
// Africa ("EURndv.nc", "AFRndv.nc" in EUNdir and AFNdir; variables "NDVImin" and "NDVImax"), once at
// the end of the surface set-up, on the coverage masks VKRdsm and the class slots of the land-cover
// readers. Sets the NDVI bounds NDVbnd that the green-leaf fraction (GLOglf) scales with at every date.

#include "blocks/state.hpp"

namespace velkar {

// VKRdv1, VKRdv2 (the point's NDVI minimum and maximum, clamped to its map's bounds) and VKRfrc at
// every interior point whose pixel lies at least two pixels inside each map that covers it, 0 at the
// other points; then at the land points among them the non-vegetated share 1 - VKRfrc folded into the
// class slots (VKRveg, VKRvfr, VKRsvt(2), VKRsrf). A land point without NDVI data, or outside both
// maps, gets the cover fraction 0.01. Converts DAT_H into the shared date words. With no point in
// either mask it prints a caution block and changes nothing.
void GLOfrc(State& st);

// The cover fraction of a scaled NDVI maximum x in [0, 1]: x (2 - x - exp(-2.5 x)), at least 0.01
// (0.918 at x = 1).
float vegetation_cover(float x);

// The non-vegetated share nv = NINT(100 (1 - VKRfrc)) of land point (i, j) into its slots: the slot
// of the smaller IGBP fraction becomes class -1 with nv, the other keeps its class with the rest in
// proportion; slot 1 ends with the larger IGBP fraction; the surface-scheme slot 2 becomes class 1
// with nv, slot 1 the rest.
void fold_non_vegetated(State& st, int i, int j);

} // namespace velkar
