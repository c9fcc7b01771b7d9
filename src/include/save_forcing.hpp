#pragma once
// Saved local state of the forcing routines: the field names of the forcing family, the cached
// vertical coordinates of the forcing files, the open forcing file of the per-date interpolation and
// its work planes. A fresh State starts with nothing read.

#include <array>
#include <cstdint>
#include <vector>

#include "include/array.hpp"
#include "include/sizes.hpp"
#include "include/text.hpp"

namespace velkar {

// Variable names of the forcing fields, 7 characters, blank-padded; "-" marks a field the family lacks.
struct ForcingNames {
    Text<7> NAMLON, NAMLAT, NAM_SH, NAM_SP, NAMST1, NAMST2, NAMSST, NAMSIC, NAM__U, NAM__V, NAM__Q, NAMTKE,
        NAMUTS, NAM__T, NAM_QW, NAM_QR, NAM_QS, NAM_QI;
};

// Hybrid coefficients of one family routine, read at its first call of the run.
struct HybridLevels {
    int nlev = 0;                    // values read; 0 before the first call
    std::array<float, LSCmz> CSTp{}; // kPa
    std::array<float, LSCmz> SIGp{}; // dimensionless
};

// Level values of the pressure-level families, read once per open forcing file: for "ECP" and "NCP"
// the variable "level" (hPa), for "LMD" the pressures "pres" (Pa) of the first forcing point with
// their vertical coordinate values.
struct PressureLevels {
    Text<3> family;  // "ECP" ("level", shared with "NCP") or "LMD"
    int FILEid = -1; // file they were read from; -1 before the first read
    int nlev = 0;
    std::array<float, LSCmz> values{};
    std::array<float, LSCmz> coord{}; // "LMD" only
};

struct SaveForcing {
    ForcingNames names;

    HybridLevels ecm; // ECMvgd
    HybridLevels cm3; // cm3vgd
    PressureLevels plev;

    // The forcing file that VKRint holds open during its call; -1 outside a call.
    int FILEid = -1;

    // Position work arrays handed to every horizontal interpolation of VKRint, cleared at each call.
    Array2<std::int32_t> POS_OX{{mx, my}}, POS_OY{{mx, my}};
    Array2<float> INTSST{{mx, my}}; // forcing SST on the nested grid, K
    Array2<float> INTMP1{{mx, my}}, INTMP2{{mx, my}}, INTMP3{{mx, my}};

    // Read buffer of a forcing window narrower than the forcing arrays.
    std::vector<float> window;
};

} // namespace velkar
