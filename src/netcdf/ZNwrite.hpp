#pragma once
// Writing records, ranges and attributes into files created by ZNscreate.

#include <span>

#include "netcdf/ZNparam.hpp"

namespace velkar {

// Writes var (Ni x Nj x Nlev, first index fastest) into VARname at record itime, by the variable's
// dimensions in the file, fastest first:
//   4: (x, y, level, record)     3 and Nlev = 1: (x, y, record)     3 otherwise: (x, y, level)
//   2, Nj = 1 and a second dimension named "time...": (x, record)   2 otherwise: (x, y)
//   1 and Ni = 1: (record)       1 otherwise: (x)
// A name the file lacks is skipped without a word. A field larger than a fixed dimension is cut with a
// warning, a smaller one leaves the rest of the file as it was (with a warning). "actual_range" and the
// per-level "<name>_range" variable, when the file has them, are widened with the values written.
void ZNwrite(State& st, int FILEid, TextArg VARname, int itime, int Ni, int Nj, int Nlev,
             std::span<const float> var);

// Opens an existing file for writing.
void ZNwopen(State& st, TextArg FILEnc, int& FILEid);

// Writes one level of record itime of a (x, y, level, record) or (x, level, record) variable.
void ZNlwrite(State& st, int FILEid, TextArg VARname, int itime, int level, int Ni, int Nj,
              std::span<const float> var);

// Writes the text attribute ATTname of VARname ("GLOBAL_ATT": of the file).
void ZNwcatt(State& st, int FILEid, TextArg VARname, TextArg ATTname, TextArg ATTtext);

// Writes the float attribute ATTname of VARname from Nval values, without entering define mode.
void ZNwratt(State& st, int FILEid, TextArg VARname, TextArg ATTname, int Nval,
             std::span<const float> ATTvalues);

} // namespace velkar
