#pragma once
// Searching a 1-D variable of a file opened for reading, one value read per step. A packed variable is
// unpacked as ZNread unpacks it (a stored value equal to a missing mark reads 1e21); ZNgindx, which
// searches dates, takes its values as whole numbers: each is rounded to the nearest one, and one that
// lies farther than a packing step from it stops the run naming the file. A date cannot be missing: in
// a series of whole numbers a value at one of its variable's missing marks (packed: as stored; not
// packed: as read) stops the run naming the file, the variable and the mark.

#include <optional>
#include <string_view>
#include <vector>

#include "netcdf/ZNparam.hpp"

namespace velkar {

// Bracketing binary search of an increasing variable: Ibefore is the last index whose value is at most
// Value, Vbefore its value, Vafter the next value; at or beyond the last value Ibefore is the length and
// Vafter -1.0; below the first value Ibefore is 1 with Vbefore above Value.
void ZNgindx(State& st, int FILEid, TextArg VARname, float Value, float& Vbefore, float& Vafter,
             int& Ibefore);

// ZNgindx on the variable "time", its length that of the dimension "time".
void ZNgtime(State& st, int FILEid, float Value, float& Vbefore, float& Vafter, int& Ibefore);

// Nearest value (the first of equal distances): Ifound, Vfound and Vnext, the value after it (-1.0 at the
// last index). A nearest value farther than 1.0E9 gives Ifound = -1 and Vnext = -1.0.
void ZNfindx(State& st, int FILEid, TextArg VARname, float Value, float& Vfound, float& Vnext, int& Ifound);

// Every value of a 1-D variable as ZNgindx reads it, for a reader that checks a series before it
// searches it: nothing when the file holds no variable of this name (taken as given) or it is not 1-D.
// Reading it, a failure gives the fatal report with the label.
std::optional<std::vector<float>> zn_series(State& st, int FILEid, std::string_view name,
                                            std::string_view label);

// Value `index` of variable `name` as ZNread unpacked it, taken as a whole number as ZNgindx takes the
// dates: the nearest one when the variable is packed; any other value as it is. A value at one of the
// variable's missing marks stops as in ZNgindx.
float zn_whole_number(State& st, int FILEid, std::string_view name, int index, float value);

} // namespace velkar
