#pragma once
// Values read from the lines of a text file (control files, tables, the sounding) that must be numbers,
// and numbers no file of their kind can hold: gfortran reads "NaN" and "Infinity" as values, and a
// blank or mistyped field reads as a number too; either would only spread through every field
// computed from it. Every such check stops the run with one line naming the file, the line, the field
// and the value.

#include <cmath>
#include <concepts>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "fortio/fortio.hpp"
#include "fortio/stop.hpp"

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

// The line of a stop about the value of `field` on line `line` of file `path`:
// Error: file "PATH", line LINE, field FIELD: PROBLEM
inline std::string text_value_problem(const std::string& path, int line, std::string_view field,
                                      std::string_view problem) {
    return "Error: file \"" + path + "\", line " + std::to_string(line) + ", field " + std::string(field) +
           ": " + std::string(problem);
}

// Stops the run (status 1, the line on standard error) about a field of the last line `in` read.
[[noreturn]] inline void stop_text_value(const LineReader& in, std::string_view field,
                                         std::string_view problem) {
    stop(error_unit(), {StopLine::text(text_value_problem(in.path(), in.line(), field, problem))});
}

// The first list-directed value of the next lines, as LineReader::read_list_real reads it; a NaN or an
// infinity stops the run naming the file, the line and the field.
inline float read_finite_real(LineReader& in, std::string_view field) {
    const float v = in.read_list_real(field);
    if (!std::isfinite(v))
        stop_text_value(in, field, std::string(non_finite_word(v)) + " is not a finite real");
    return v;
}

// The values a field can hold, both bounds included; an absent bound is not checked.
struct ValueBounds {
    std::optional<double> lo, hi;
};

// Why v, read from a text line, cannot be a value of its field, or "": not finite ("NaN is not a finite
// real"), or beyond its bounds ("V lies outside LO to HI", "V is below LO", "V is above HI").
template <class T> std::string out_of_bounds(T v, ValueBounds b) {
    if constexpr (!std::integral<T>) {
        if (!std::isfinite(v))
            return std::string(non_finite_word(static_cast<float>(v))) + " is not a finite real";
    }
    const double d = static_cast<double>(v);
    const bool low = b.lo && d < *b.lo, high = b.hi && d > *b.hi;
    if (!low && !high)
        return "";
    const std::string value = message_value(v);
    auto bound = [](double x) { return message_number(static_cast<float>(x)); };
    if (b.lo && b.hi)
        return value + " lies outside " + bound(*b.lo) + " to " + bound(*b.hi);
    return value + (low ? " is below " + bound(*b.lo) : " is above " + bound(*b.hi));
}

// v, a value of `field` on the last line `in` read; a value outside b, or a real that is not finite,
// stops the run naming the file, the line, the field and the value.
template <class T> T require_within(const LineReader& in, std::string_view field, T v, ValueBounds b) {
    const std::string problem = out_of_bounds(v, b);
    if (!problem.empty())
        stop_text_value(in, field, problem);
    return v;
}

// read_finite_real of a value that must also lie within b.
inline float read_real_within(LineReader& in, std::string_view field, ValueBounds b) {
    return require_within(in, field, read_finite_real(in, field), b);
}

} // namespace velkar
