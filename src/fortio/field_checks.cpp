#include "fortio/field_checks.hpp"

#include <cmath>

#include "fortio/finite_real.hpp"
#include "fortio/stop.hpp"

namespace velkar {

namespace {

std::string axis_number(double v) {
    return message_double(v);
}

std::string axis_number(float v) {
    return message_number(v);
}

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

std::string finite_fault(float v) {
    if (std::isfinite(v))
        return "";
    return std::string(non_finite_word(v)) + " is not a finite value";
}

std::string range_fault(float v, float lo, float hi) {
    if (!std::isfinite(v))
        return finite_fault(v);
    if (v >= lo && v <= hi)
        return "";
    return message_number(v) + " lies outside " + message_number(lo) + " to " + message_number(hi);
}

std::string above_fault(float v, float lo) {
    if (!std::isfinite(v))
        return finite_fault(v);
    if (v > lo)
        return "";
    return message_number(v) + " is not above " + message_number(lo);
}

std::string minimum_fault(float v, float lo) {
    if (!std::isfinite(v))
        return finite_fault(v);
    if (v >= lo)
        return "";
    return message_number(v) + " is below " + message_number(lo);
}

std::string axis_fault(std::span<const float> v, float limit, AxisOrder order) {
    return axis_fault_of(v, limit, order);
}

std::string axis_fault(std::span<const double> v, double limit, AxisOrder order) {
    return axis_fault_of(v, limit, order);
}

void field_stop(OutUnit& log, std::string_view file, std::string_view where, std::string_view fault) {
    log.flush();
    stop(error_unit(), {StopLine::text("Error: file \"" + std::string(file) + "\", " + std::string(where) +
                                       ": " + std::string(fault))});
}

void check_field_range(OutUnit& log, std::string_view file, std::string_view variable,
                       std::span<const float> values, int ni, int first_row, float lo, float hi) {
    for (std::size_t m = 0; m < values.size(); ++m) {
        const float v = values[m];
        if (v >= lo && v <= hi)
            continue;
        const auto n = static_cast<std::size_t>(ni);
        const long i = static_cast<long>(m % n) + 1, j = static_cast<long>(m / n) + first_row;
        field_stop(log, file, field_variable(variable) + ", " + field_point(i, j), range_fault(v, lo, hi));
    }
}

} // namespace velkar
