#pragma once
// Saved local state of the forcing routines: the field names of the forcing family, the cached
// vertical coordinates of the forcing files and the work planes of the per-date interpolation. A fresh
// State starts with nothing read.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/array.hpp"
#include "core/sizes.hpp"
#include "core/text.hpp"

namespace velkar {

// A field the family does not provide is named "-" (blank-padded where the name is a Text).
inline bool named(std::string_view name) {
    return name.substr(0, name.find_last_not_of(' ') + 1) != "-";
}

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

// The work of one nested column in the vertical step. The columns are independent, so each part of
// a parallel loop over them works in one of its own.
struct VerticalColumn {
    // The forcing levels and the surface (LSCmz + 1 points at most): winds, potential temperature, humidity,
    // pressure (kPa), relative humidity, turbulent kinetic energy, condensed water and the interpolation
    // coordinate, with the spline second derivatives.
    using Column = std::array<float, LSCmz + 1>;
    Column INT1DU{}, INT1DV{}, INT1DT{}, INT1DQ{}, INT1DP{}, INT1DH{}, INT1DE{}, INT1DW{}, INT1DZ{};
    Column WK1DU{}, WK1DV{}, WK1DT{}, WK1DQ{}, WK1DH{}, WK1DE{}, WK1DW{};
    Column LSC1_P{}, LSC1HP{}; // forcing levels of one nested point from VERgrd
    // The knots of the column's splines: their places in the column, coordinates and values, count.
    std::array<std::int32_t, LSCmz + 1> SPLidx{};
    Column SPLz{}, SPLf{};
    int SPLn = 0;
    std::array<float, mz + 1> VKR1_P{}, VKR1HP{}; // nested levels of one point: kPa, coordinate
    std::array<float, LSCmz> sig{};               // sigma levels handed back by VERgrd
    Column wk1{}, wk2{}, wk3{};                   // VERgrd's work columns
    // Per nested column: air density (kg/m3), layer thickness (m), saturation humidity, 0.999 of it,
    // and the parameterised cloud-water ratio.
    std::array<float, mz> RHOAIR{}, DELTAZ{}, QV_SAT{}, QV_MAX{}, QCLOUD{};
};

struct SaveForcing {
    ForcingNames names;
    // The forcing code of the control file and the family code it became in LSCcod: the first
    // per-date interpolation replaces LSCcod by its family, and the names of a family member that has
    // names of its own ("GFS") are chosen from the control file's code at every call.
    Text<3> control_code, family_code;

    HybridLevels ecm; // ECMvgd
    HybridLevels cm3; // cm3vgd
    PressureLevels plev;

    // Position work arrays handed to every horizontal interpolation of VKRint, cleared at each call.
    Array2<std::int32_t> POS_OX{{mx, my}}, POS_OY{{mx, my}};
    Array2<float> INTSST{{mx, my}}; // forcing SST on the nested grid, K
    Array2<float> INTMP1{{mx, my}}, INTMP2{{mx, my}}, INTMP3{{mx, my}};

    // Read buffer of a forcing window narrower than the forcing arrays.
    std::vector<float> window;
    bool margin_noted = false; // the note of a window narrower than its margin is printed

    // 600 hPa height on the forcing grid and the running state of its integration (VKRzz6), in the
    // order passed: LSCPK1 the virtual-temperature term at the last level reached, LSCPX1 1004 p^kappa
    // there, LSCLP1 ln p there, LSCIZP the column has reached 60 kPa. INT_Z6 is LSC_Z6 on the nested grid.
    Array2<float> LSC_Z6{{LSCmx, LSCmy}}, LSCPK1{{LSCmx, LSCmy}}, LSCPX1{{LSCmx, LSCmy}},
        LSCLP1{{LSCmx, LSCmy}};
    Array2<bool> LSCIZP{{LSCmx, LSCmy}};
    bool LSCZ6done = false;
    Array2<float> INT_Z6{{mx, my}};
    // The same integration over the nested levels: VKRPK6 the virtual-temperature term (at 60 kPa once
    // passed), VKRPX1, VKRLP1, VKRIZP as above, VKR_Z6 the 600 hPa height of the nested columns (m).
    Array2<float> VKRPK6{{mx, my}}, VKRPX1{{mx, my}}, VKRLP1{{mx, my}}, VKR_Z6{{mx, my}};
    Array2<bool> VKRIZP{{mx, my}};
    bool VKRZ6done = false;

    // The work columns of the vertical step as the sequential loop leaves them (its last column).
    VerticalColumn column;
};

} // namespace velkar
