#pragma once
// Saved local state of the products routines (tables, first-call switches, caches, open files).

#include <cstdint>
#include <set>
#include <string>

#include "core/array.hpp"
#include "core/sizes.hpp"
#include "core/text.hpp"

namespace velkar {

struct SaveProducts {
    // Rain disaggregation, per date (PRCdes). Fields on the forcing grid keep the fixed 1200 x 167 shape;
    // only the window of the current forcing file is filled.
    Array2<float> LSC_SF{{LSCmx, LSCmy}};      // accumulated snowfall of the current record
    Array2<float> LSCDPR{{LSCmx, LSCmy}};      // precipitation of the forcing interval, unit of the file
    Array3<float> INT__W{{mx, my, LSCmz + 1}}; // vertical wind on the forcing levels at the grid points
    Array2<float> TMP2DU{{mx, my}}, TMP2DV{{mx, my}}; // one level of u and v at the grid points
    float dxL = 0.0f, dyL = 0.0f;      // forcing spacings of the date, m (block sizes of the conservation)
    bool previous_total_known = false; // LSC_pr holds the accumulated total of the previous date
    float previous_total_step = 0.0f;  // packing step of that total (0 unpacked), unit of its file
    std::set<std::string> falls_noted; // forcing files whose accumulated total was seen to fall
    // Forcing code handed to the vertical coordinates: the family of the control file's code, set by
    // check_rain_forcing.
    bool forcing_checked = false;
    Text<3> vertical_code;

    // Disaggregation schemes.
    Array2<float> VKRLPR{{mx, my}}; // disaggregated precipitation of the date, m
    Array2<float> US_AVG{{mx, my}}, VS_AVG{{mx, my}}, WS_AVG{{mx, my}};           // steering winds, m/s
    Array2<float> DHX1{{mx, my}}, DHX2{{mx, my}}, DHY1{{mx, my}}, DHY2{{mx, my}}; // terrain slopes
};

} // namespace velkar
