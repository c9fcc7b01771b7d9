#pragma once
// The RACMO surface of the Antarctic, reached by the code "Racmo2" of USRant; the main driver never
// passes it. INPdir's "AntTOPO/RACMO-ANT27onZEB-50km.sh.nc" holds "sh" (m) and "msk" (ice fraction, 0 to
// 1) on 110 x 91 points of 50 km from (-2600, -2200) km on the polar stereographic plane, x fastest.
// Every nested point takes the point (int((X + 2600) / D) + 1, int((Y + 2200) / D) + 1), X, Y its axes
// in km and D the nested spacing in km (the file is made for a 50-km nested grid): ice fraction
// 100 msk, type 3 (land ice) where it exceeds 50 % else 1 (open water), height max(0, sh). Points
// outside -2600 .. 2850 x -2200 .. 2300 km, or whose index falls beyond the file's points, get
// height 0, ice 0, type 1. A missing file or field stops the run through libZN; a field that is not
// 110 x 91, or a value that is not a number, stops it naming the file.

#include <string_view>

#include "blocks/state.hpp"

namespace velkar {

inline constexpr std::string_view RACMO_FILE = "AntTOPO/RACMO-ANT27onZEB-50km.sh.nc";
constexpr int RACMO_NX = 110, RACMO_NY = 91;

void antracmo(State& st);

} // namespace velkar
