#pragma once
// Creating a netCDF file from a description held in parallel tables. Every created file follows the
// same conventions: a "time" dimension (the record dimension when its length is 0), one float coordinate
// variable per dimension, float data variables with "units", "positive", "long_name", "standard_name"
// and the extra attributes named, per-level "<name>_range" variables when the last extra attribute name
// is "[var]_range", and the global attributes "title", "institution", "history", "netcdf".

#include <cstdint>
#include <span>
#include <string_view>

#include "netcdf/ZNparam.hpp"

namespace velkar {

// Tables, Fortran-style:
//   NDFDIM[j], NAMDIM(j), UNIDIM(j)  for dimensions j = 0 (time) .. NdimNC: NAMDIM and UNIDIM indexed from 0
//   VALDIM[(i - 1) + MXdim * j]      coordinate value i of dimension j (NDFDIM[j] <= MXdim values)
//   NAMENC(i), UNITNC(i), LNAMNC(i), SDIMNC(slot, i) for variables i = 1 .. NvarNC, four dimension slots
//                                    each, fastest first; a slot starting with a blank or "-" is unused
//   NAMRAT(l), NVATNC[l - 1]         for extra attributes l = 1 .. NattNC
// LNAMNC is changed in place: its blanks, ".", "(", ")" and "/" become "_" (the "standard_name").
// The description is checked before the file is created, so a faulty one leaves an existing file alone.
// The file is a new one: an old file of that name is removed first (core/new_file.hpp).
// The file is left open in data mode; FILEid is the caller's to write and close. It is classic unless a
// variable would start past the classic offsets (2 GiB), then 64-bit offset, with a note on the log
// naming the variable. A failure for want of room (a full disk, a quota, a file-size limit) names the
// file on the log before the library's report. A time_calendar given ("360_day", say) becomes the CF
// "calendar" attribute of the time variable, which then follows its "units".
void ZNscreate(State& st, TextArg FNAMNC, TextArg TIT_NC, int NdimNC, std::span<const std::int32_t> NDFDIM,
               int MXdim, TextTable NAMDIM, TextTable UNIDIM, std::span<const float> VALDIM, int MX_var,
               int NvarNC, TextTable NAMENC, TextTable SDIMNC, TextTable UNITNC, TextTable LNAMNC, int NattNC,
               TextTable NAMRAT, std::span<const std::int32_t> NVATNC, int& FILEid,
               std::string_view time_calendar = {});

// The local date and time as the C library's 24-character text, e.g. "Wed Jun 30 21:49:08 1993".
std::string local_time_text();

} // namespace velkar
