#pragma once
// Sizes fixed when the program is built. The nested model's generated include files repeat them.

namespace velkar {

constexpr int mx = 96;  // nested grid points west to east
constexpr int my = 165; // nested grid points south to north
constexpr int mz = 30;  // nested levels, level 1 at the top
constexpr int nvx = 2;  // vegetation classes per point
constexpr int llx = 7;  // soil layers

// Largest forcing window a forcing file may offer; the per-date code works on the extent the file has.
constexpr int LSCmx = 1200;
constexpr int LSCmy = 167;
constexpr int LSCmz = 40;

} // namespace velkar
