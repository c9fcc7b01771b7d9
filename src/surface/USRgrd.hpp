#pragma once
// Region hooks: a region's own surface description replaces or adjusts what the general readers made.
// The readers call them at their end with a six-character code naming the caller (compared blank-padded):
//   ETOPO1, ICEmsk  USRgrd("ETOPOg") in Greenland runs (REGpol "GRD", never Antarctic ones)
//   GLOveg          USRgrd("GLOveg") in Greenland runs, USReur("GLOveg") in Europe runs (REGcod "EUR")
//   GLOcov          USRgrd("GLOcov") in Greenland runs
// Neither hook keeps anything between calls.

#include <string_view>

#include "blocks/state.hpp"

namespace velkar {

// The Greenland surface file, relative to the working directory: "MSK" (1.0 land, anything else sea),
// "ICE" (ice fraction, 0 to 1) and "SRF" (surface height, m), each on exactly the nested grid's
// 96 x 165 points, read at record 1 and level 1.
inline constexpr std::string_view GREENLAND_FILE = "input/TOPO/GRD-20km-96x165.cdf";

// Codes "ETOPOg" and "GLOcov": the Greenland file replaces, at every point, the surface type
// (VKRsol 4 land, 1 sea), the ice fraction VKRice (%), the height VKR_sh and the class slots: slot 1
// is ice (VKRsvt -1) with the ice share, slot 2 the earlier slot-1 class limited to 1 .. 4 with the
// rest (VKRsrf). Point (1, 2) also gets its IGBP slot 1 (VKRveg, VKRvfr) from surface-scheme slot 1.
// Any other code does nothing. A file whose fields are not on 96 x 165 points stops the run naming the
// file; a value that is not finite, an ICE outside 0 .. 1.001 or an SRF outside -1000 .. 9000 m stops it
// naming the file, the field, the point and the value (status 1); a missing file or field stops it
// through libZN.
void USRgrd(State& st, std::string_view code);

// Code "GLOveg", at the interior points: land ice (VKRsol 3) becomes land; land points of the Iceland
// box (30 W to 10 W, 60 N to 70 N, bounds included) are classified from their height h alone, as snow
// and ice (IGBP 15) over h / 5000 of the cell and barren (16) over the rest, and become land ice from
// 5000 m. Then, for every code, the interior land-ice points get the all-ice values (bare-soil slot 1
// with no share, slot 2 with the whole cell and no IGBP class, no leaf area, no green leaves).
void USReur(State& st, std::string_view code);

} // namespace velkar
