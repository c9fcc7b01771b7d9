#pragma once
// Runs a routine that must stop the run, and returns what the stop left: its exit status, the log
// written on the given unit (captured) since the call began, and standard error.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/stop.hpp"
#include "fortio/fortio.hpp"

namespace velkar::test {

struct StopSeen {
    bool stopped = false; // false: the routine returned
    int status = -1;
    std::string log; // what the routine wrote on the log unit
    std::string err; // what it wrote on standard error
};

namespace detail {

// The log is the text added to `log`, or, without a unit, what was written on standard output.
inline StopSeen run_catching(OutUnit* log, const std::function<void()>& routine) {
    StopSeen seen;
    const std::string before = log != nullptr ? log->captured() : std::string();
    if (log == nullptr)
        ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const auto release = [&] {
        seen.err = ::testing::internal::GetCapturedStderr();
        if (log == nullptr)
            seen.log = ::testing::internal::GetCapturedStdout();
        else
            seen.log = log->captured().substr(before.size());
    };
    try {
        routine();
    } catch (const Stop& s) {
        seen.stopped = true;
        seen.status = s.status;
    } catch (...) {
        release();
        throw;
    }
    release();
    return seen;
}

inline StopSeen expect_stopped(StopSeen seen) {
    if (!seen.stopped)
        ADD_FAILURE() << "the routine did not stop the run; log:\n" << seen.log;
    return seen;
}

} // namespace detail

// `log` must be capturing (OutUnit::capture()); its text before the call is kept there, not returned.
// A routine that returns adds a test failure and gives stopped = false.
inline StopSeen run_expecting_stop(OutUnit& log, const std::function<void()>& routine) {
    return detail::expect_stopped(detail::run_catching(&log, routine));
}

// The same for a routine that reports on standard output itself rather than on a log unit (the text
// layer's file errors): `log` is what it wrote on standard output.
inline StopSeen run_expecting_stop(const std::function<void()>& routine) {
    return detail::expect_stopped(detail::run_catching(nullptr, routine));
}

// For a routine that may stop the run or return (stopped = false, and no failure added).
inline StopSeen run_catching_stop(OutUnit& log, const std::function<void()>& routine) {
    return detail::run_catching(&log, routine);
}

} // namespace velkar::test
