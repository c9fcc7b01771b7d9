#pragma once
// Checks of the values a reader takes from a data set's arrays (a netCDF variable, a file of binary
// records): a value that is not finite, or that no data set of its kind can hold, stops the run with
// status 1 and one line on standard error that names the file, the variable, the point or record and
// the value, in the form of the control files' finite-real message:
//
//   Error: file "input/SOIL/GSWP-SOIL.nc", variable "LANDMASK", point (12, 40): NaN is not a finite value
//
// Each check returns the fault as a text (empty when the value is sound), so that a reader builds the
// names of the place only for the value that stops the run.

#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "fortio/fortio.hpp"

namespace velkar {

// The parts of a place: `variable "sh"`, `point (3, 7)`, `record 12`.
std::string field_variable(std::string_view name);
std::string field_point(long i, long j);
std::string field_record(long r);

// "NaN is not a finite value" (or Infinity, -Infinity) for a value that is not finite, else "".
std::string finite_fault(float v);

// The fault of a value that must be finite and within lo .. hi (bounds included): "32767 lies outside
// -1000 to 9000", or the finite fault; "" for a sound value.
std::string range_fault(float v, float lo, float hi);

// The fault of a value that must be finite and above lo, lo itself refused (an area, a spacing):
// "0 is not above 0", or the finite fault; "" for a sound value.
std::string above_fault(float v, float lo);

// The fault of a value that must be finite and at least lo: "-5 is below -1e-06", or the finite fault;
// "" for a sound value.
std::string minimum_fault(float v, float lo);

// Values 1..n of a coordinate axis: each finite and within -limit .. limit, the values strictly
// monotonic (either way, or increasing only). The first fault, e.g. "values 4 and 5 (2 and 2) are not
// strictly monotonic", or "". Strictly monotonic values also have a non-zero spacing.
enum class AxisOrder { either, increasing };
std::string axis_fault(std::span<const float> v, float limit, AxisOrder order = AxisOrder::either);
std::string axis_fault(std::span<const double> v, double limit, AxisOrder order = AxisOrder::either);

// The stop of a value check: the log so far is flushed, then "Error: file \"FILE\", WHERE: FAULT" goes
// to standard error and the run stops with status 1.
[[noreturn]] void field_stop(OutUnit& log, std::string_view file, std::string_view where,
                             std::string_view fault);

// The values of a 2-D field read from `variable` of `file`: ni columns, i fastest, the first of them
// on row first_row of the variable. The first value that is not finite or lies outside lo .. hi stops
// the run (field_stop) naming the variable, the point (i, j) and the value. Bounds of -ANY_FINITE and
// ANY_FINITE take every finite value.
constexpr float ANY_FINITE = std::numeric_limits<float>::max();
void check_field_range(OutUnit& log, std::string_view file, std::string_view variable,
                       std::span<const float> values, int ni, int first_row, float lo, float hi);

} // namespace velkar
