/*
 * Builds the messages of the field and axis checks, and stops the run with one line of the form
 * "Error: file "f", where: fault". axis_fault gives "" for a good axis, or else its first fault: a
 * value that is not finite, one beyond plus or minus limit, or a break in strict order.
 * check_field runs check_value over a plane of values and names a failing value's point by column
 * and row. The field_* helpers build the "where" part.
 */
#include "fortio/field_checks.hpp"

#include <cmath>

#include "fortio/stop.hpp"

namespace velkar {

namespace {

std::string axis_number(double v) {
    return message_double(v);
}

std::string axis_number(float v) {
    return message_number(v);
}

// All values go through the finiteness and limit checks before any order check, so a NaN at value
// 6 is reported even when the order already breaks at value 3.
template <class T> std::string axis_fault_of(std::span<const T> v, T limit, AxisOrder order) {
    for (std::size_t k = 0; k < v.size(); ++k) {
        if (!std::isfinite(v[k]))
            return "value " + std::to_string(k + 1) + " is " + axis_number(v[k]) + "; an axis must be finite";
        if (std::fabs(v[k]) > limit)
            return "value " + std::to_string(k + 1) + " (" + axis_number(v[k]) + ") lies outside " +
                   axis_number(-limit) + " to " + axis_number(limit);
    }
    if (v.size() < 2)
        return "";
    // Unless increasing is required, the first two values set the direction. {10, 20, 15} runs
    // upward and fails at "values 2 and 3 (20 and 15)"; equal first values count as downward and
    // then fail at values 1 and 2.
    const bool up = order == AxisOrder::increasing || v[1] > v[0];
    for (std::size_t k = 1; k < v.size(); ++k) {
        if (up ? !(v[k] > v[k - 1]) : !(v[k] < v[k - 1]))
            return "values " + std::to_string(k) + " and " + std::to_string(k + 1) + " (" +
                   axis_number(v[k - 1]) + " and " + axis_number(v[k]) + ") are not strictly " +
                   (order == AxisOrder::increasing ? "increasing" : "monotonic");
    }
    return "";
}

} // namespace

std::string field_variable(std::string_view name) {
    return "variable \"" + std::string(name) + "\"";
}

std::string field_point(long i, long j) {
    return "point (" + std::to_string(i) + ", " + std::to_string(j) + ")";
}

std::string field_record(long r) {
    return "record " + std::to_string(r);
}

std::string field_line(int line, std::string_view field) {
    return "line " + std::to_string(line) + ", field " + std::string(field);
}

// A NaN mark matches a NaN value, since == never holds for NaN.
bool ValueBounds::is_mark(float a) const {
    for (const float m : marks)
        if (a == m || (std::isnan(m) && std::isnan(a)))
            return true;
    return false;
}

// With both bounds finite and neither refused, the message gives the whole range. Otherwise it
// names the side that was broken, the low side first: lo = 0 refused and v = 0 give "is not above
// 0". Every other case falls to the high side.
std::string ValueBounds::range_words(const std::string& value, double v) const {
    const bool has_lo = std::isfinite(lo), has_hi = std::isfinite(hi);
    if (has_lo && has_hi && !lo_refused && !hi_refused)
        return value + " lies outside " + message_number(lo) + " to " + message_number(hi);
    if (has_lo && (lo_refused ? !(v > lo) : !(v >= lo)))
        return value + (lo_refused ? " is not above " : " is below ") + message_number(lo);
    return value + (hi_refused ? " is not below " : " is above ") + message_number(hi);
}

std::string axis_fault(std::span<const float> v, float limit, AxisOrder order) {
    return axis_fault_of(v, limit, order);
}

std::string axis_fault(std::span<const double> v, double limit, AxisOrder order) {
    return axis_fault_of(v, limit, order);
}

// Ends a record left open by $ on the log and flushes it, so the log's last line is whole before
// the stop message.
void field_stop(OutUnit& log, std::string_view file, std::string_view where, std::string_view fault) {
    log.end_record();
    log.flush();
    field_stop(file, where, fault);
}

void field_stop(std::string_view file, std::string_view where, std::string_view fault) {
    stop(error_unit(), {StopLine::text("Error: file \"" + std::string(file) + "\", " + std::string(where) +
                                       ": " + std::string(fault))});
}

void check_field(OutUnit& log, std::string_view file, std::string_view variable,
                 std::span<const float> values, int ni, int first_row, const ValueBounds& b) {
    const auto n = static_cast<std::size_t>(ni);
    for (std::size_t m = 0; m < values.size(); ++m) {
        // Value m lies in column m % ni + 1 and row m / ni + first_row: with ni = 4 and first_row
        // = 3, m = 9 is point (2, 5).
        check_value(log, file, values[m], b, [&] {
            return field_variable(variable) + ", " +
                   field_point(static_cast<long>(m % n) + 1, static_cast<long>(m / n) + first_row);
        });
    }
}

} // namespace velkar
