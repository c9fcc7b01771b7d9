#pragma once
// The one check of the values a reader takes from a data set's arrays (a netCDF variable, a file of
// binary records) or from the lines of a text file: a value that is not finite, or that no data set of
// its kind can hold, stops the run with status 1 and one line on standard error that names the file,
// the place and the value:
//
//   Error: file "input/SOIL/GSWP-SOIL.nc", variable "LANDMASK", point (12, 40): NaN is not a finite value
//   Error: file "ZEBgrd.ctr", line 16, field pressure at the model top (kPa): -1 is below 0
//
// A reader gives the bounds of its values (ValueBounds) and its way of naming the place; the place is
// built only for the value that stops the run.

#include <cmath>
#include <concepts>
#include <cstdio>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "core/missing.hpp"
#include "fortio/fortio.hpp"

namespace velkar {

// How a message names a real that is not finite: "NaN", "Infinity" or "-Infinity".
inline const char* non_finite_word(float v) {
    return std::isnan(v) ? "NaN" : v > 0.0f ? "Infinity" : "-Infinity";
}

// A real in a message: as %g prints it, or its word when it is not finite.
inline std::string message_number(float v) {
    if (!std::isfinite(v))
        return non_finite_word(v);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

// A double in a message with up to `digits` significant digits (a time axis in days needs ten: 723180.5,
// not 723180), or its word when it is not finite.
inline std::string message_double(double v, int digits = 10) {
    if (!std::isfinite(v))
        return non_finite_word(static_cast<float>(v));
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

// A value in a message: an integer as it reads, a real as message_number gives it.
template <class T> std::string message_value(T v) {
    if constexpr (std::integral<T>)
        return std::to_string(v);
    else
        return message_number(static_cast<float>(v));
}

// The values a datum can hold: finite and within lo .. hi, a bound itself included unless it is
// refused (an area or a spacing must lie above 0). An infinite bound is no bound: ValueBounds{} takes
// every finite value. Marks pass as well: the program's missing marks (MISSING_MARKS_FROM up to
// MISSING_STORED) where missing_marks is set, and the file's own marks, each matched exactly (a NaN
// mark matches NaN). `after` follows the fault of a finite value: its unit or why it cannot be.
struct ValueBounds {
    float lo = -std::numeric_limits<float>::infinity();
    float hi = std::numeric_limits<float>::infinity();
    bool lo_refused = false, hi_refused = false;
    bool missing_marks = false;
    std::span<const float> marks{};
    std::string_view after{};

    template <class T> bool holds(T v) const {
        if constexpr (std::integral<T>) {
            const double d = static_cast<double>(v);
            return (lo_refused ? d > lo : d >= lo) && (hi_refused ? d < hi : d <= hi);
        } else {
            const float a = static_cast<float>(v);
            if (std::isfinite(a) && (lo_refused ? a > lo : a >= lo) && (hi_refused ? a < hi : a <= hi))
                return true;
            return (missing_marks && a >= MISSING_MARKS_FROM && a <= MISSING_STORED) || is_mark(a);
        }
    }

    // Why v is not a value within these bounds, or "": "NaN is not a finite NOUN" (NOUN "value" for a
    // field, "real" for a text line), "32767 lies outside -1000 to 9000", "-5 is below -1e-06",
    // "0 is not above 0", "120 is above 100", "1e+20 is not below 1e+20".
    template <class T> std::string fault(T v, std::string_view noun = "value") const {
        if (holds(v))
            return "";
        if constexpr (!std::integral<T>) {
            if (!std::isfinite(static_cast<float>(v)))
                return std::string(non_finite_word(static_cast<float>(v))) + " is not a finite " +
                       std::string(noun);
        }
        return range_words(message_value(v), static_cast<double>(v)) + std::string(after);
    }

    // v is one of the file's own marks.
    bool is_mark(float v) const;

private:
    std::string range_words(const std::string& value, double v) const;
};

// The parts of a place: `variable "sh"`, `point (3, 7)`, `record 12`; of a text file's value,
// `line 16, field NAME`.
std::string field_variable(std::string_view name);
std::string field_point(long i, long j);
std::string field_record(long r);
std::string field_line(int line, std::string_view field);

// The one stop of a value check: a progress line left open on the log is ended and the log so far is
// flushed (when there is one), then "Error: file
// \"FILE\", WHERE: FAULT" goes to standard error and the run stops with status 1.
[[noreturn]] void field_stop(OutUnit& log, std::string_view file, std::string_view where,
                             std::string_view fault);
[[noreturn]] void field_stop(std::string_view file, std::string_view where, std::string_view fault);

// The one check of a value: a v outside b stops the run (field_stop) naming the file, the place that
// where() gives and the value.
template <class T, class Where>
void check_value(OutUnit& log, std::string_view file, T v, const ValueBounds& b, Where&& where) {
    if (!b.holds(v))
        field_stop(log, file, where(), b.fault(v));
}

// A 2-D field of `variable` laid out i fastest, ni columns to a row, its first row being row first_row
// of the variable: check_value of each value, the place named `variable "NAME", point (i, j)`.
void check_field(OutUnit& log, std::string_view file, std::string_view variable,
                 std::span<const float> values, int ni, int first_row, const ValueBounds& b);

// Values 1..n of a coordinate axis: each finite and within -limit .. limit, the values strictly
// monotonic (either way, or increasing only). The first fault, e.g. "values 4 and 5 (2 and 2) are not
// strictly monotonic", or "". Strictly monotonic values also have a non-zero spacing.
enum class AxisOrder { either, increasing };
std::string axis_fault(std::span<const float> v, float limit, AxisOrder order = AxisOrder::either);
std::string axis_fault(std::span<const double> v, double limit, AxisOrder order = AxisOrder::either);

} // namespace velkar
