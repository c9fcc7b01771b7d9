#pragma once
// The initial state of the nested model's soil-vegetation scheme at the current date.

#include <cstdint>

#include "blocks/state.hpp"
#include "core/array.hpp"
#include "core/sizes.hpp"

namespace velkar {

// Work storage of SVTpar, rewritten at every call that reads the forcing's soil water: the soil water
// of layers 1 and 2 on the nested grid and on the forcing grid, the forcing's coordinates, and the
// position work arrays of the horizontal interpolation (cleared at each reading).
struct SaveSoilInit {
    Array2<float> INT_SW{{mx, my}}, INTDSW{{mx, my}};
    Array2<float> LSC__XS{{LSCmx, LSCmy}}, LSC__YS{{LSCmx, LSCmy}};
    Array2<float> LSC_SWS{{LSCmx, LSCmy}}, LSCDSWS{{LSCmx, LSCmy}};
    Array1<float> LSC1DXS{{LSCmx}}, LSC1DYS{{LSCmy}};
    Array2<std::int32_t> POS_OX{{mx, my}}, POS_OY{{mx, my}};
};

// Volumetric soil water of a texture class (VKRtex 0 .. 12, class 0 taking the row of class 2): dry
// and saturated.
struct SoilWaterLimits {
    float dry, wet;
};
SoilWaterLimits soil_water_limits(int texture);

// At every point: the class fields made consistent (land: free drainage, green-leaf fraction 1, two
// coverages summing to 100 %; other points: no drainage, no classes, the first slot covering all), the
// soil temperature VKR_ts of the 7 layers of both classes (from the surface and deep temperatures of
// the date, or with a sounding from the lowest level's temperature at point (1, 1) lowered 6 K per km
// of height) and the soil wetness VKR_sw (saturated off land; on land between the texture's dry and
// saturated values by the relative wetness of the forcing's soil water, SWLlsc, or the imposed SWLimp
// percent, clamped to 0 .. 1). Reads the forcing file LSCfil, record LSCtim, that VKRint read for the
// date. A land point of a texture outside 0 .. 12 stops the run, and so does forcing soil water that is
// not finite or a missing mark (1e20 and more, the variable's _FillValue or missing_value) at a forcing
// point that the interpolation takes into a nested land point, naming the file, variable, record and
// point.
void SVTpar(State& st);

} // namespace velkar
