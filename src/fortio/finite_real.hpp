#pragma once
// Values read from the lines of a text file (control files, tables, the sounding) that must be numbers,
// and numbers no file of their kind can hold: gfortran reads "NaN" and "Infinity" as values, and a
// blank or mistyped field reads as a number too; either would only spread through every field
// computed from it. Every such check stops the run with one line naming the file, the line, the field
// and the value.

#include <string>
#include <string_view>

#include "fortio/field_checks.hpp"
#include "fortio/fortio.hpp"
#include "fortio/stop.hpp"

namespace velkar {

// Stops the run (status 1, the line on standard error) about a field of the last line `in` read.
[[noreturn]] inline void stop_text_value(const LineReader& in, std::string_view field,
                                         std::string_view problem) {
    field_stop(in.path(), field_line(in.line(), field), problem);
}

// v, a value of `field` on the last line `in` read; a value outside b (a real that is not finite
// among them) stops the run naming the file, the line, the field and the value.
template <class T> T require_within(const LineReader& in, std::string_view field, T v, const ValueBounds& b) {
    if (!b.holds(v))
        stop_text_value(in, field, b.fault(v, "real"));
    return v;
}

// The first list-directed value of the next lines, as LineReader::read_list_real reads it; a NaN or an
// infinity stops the run naming the file, the line and the field.
inline float read_finite_real(LineReader& in, std::string_view field) {
    return require_within(in, field, in.read_list_real(field), ValueBounds{});
}

// The first list-directed value of the next lines, which must lie within b.
inline float read_real_within(LineReader& in, std::string_view field, const ValueBounds& b) {
    return require_within(in, field, in.read_list_real(field), b);
}

} // namespace velkar
