#pragma once
// A real of a control file that must be a number: gfortran reads "NaN" and "Infinity" as values, but
// in a control value they only spread through every field computed from it.

#include <cmath>
#include <string>
#include <string_view>

#include "fortio/fortio.hpp"
#include "fortio/stop.hpp"

namespace velkar {

// The first list-directed value of the next lines, as LineReader::read_list_real reads it; a NaN or an
// infinity stops the run naming the file, the line and the field.
inline float read_finite_real(LineReader& in, std::string_view field) {
    const float v = in.read_list_real(field);
    if (!std::isfinite(v)) {
        const char* what = std::isnan(v) ? "NaN" : v > 0 ? "Infinity" : "-Infinity";
        stop(error_unit(),
             {StopLine::text("Error: file \"" + in.path() + "\", line " + std::to_string(in.line()) +
                             ", field " + std::string(field) + ": " + what + " is not a finite real")});
    }
    return v;
}

} // namespace velkar
