#pragma once
// A real of a control file that must be a number: gfortran reads "NaN" and "Infinity" as values, but
// in a control value they only spread through every field computed from it.

#include <cmath>
#include <cstdio>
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

// The first list-directed value of the next lines, as LineReader::read_list_real reads it; a NaN or an
// infinity stops the run naming the file, the line and the field.
inline float read_finite_real(LineReader& in, std::string_view field) {
    const float v = in.read_list_real(field);
    if (!std::isfinite(v)) {
        const char* what = non_finite_word(v);
        stop(error_unit(),
             {StopLine::text("Error: file \"" + in.path() + "\", line " + std::to_string(in.line()) +
                             ", field " + std::string(field) + ": " + what + " is not a finite real")});
    }
    return v;
}

} // namespace velkar
