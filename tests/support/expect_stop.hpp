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

// `log` must be capturing (OutUnit::capture()); its text before the call is kept there, not returned.
// A routine that returns adds a test failure and gives stopped = false.
inline StopSeen run_expecting_stop(OutUnit& log, const std::function<void()>& routine) {
    StopSeen seen;
    const std::string before = log.captured();
    ::testing::internal::CaptureStderr();
    try {
        routine();
    } catch (const Stop& s) {
        seen.stopped = true;
        seen.status = s.status;
    } catch (...) {
        seen.err = ::testing::internal::GetCapturedStderr();
        throw;
    }
    seen.err = ::testing::internal::GetCapturedStderr();
    seen.log = log.captured().substr(before.size());
    if (!seen.stopped)
        ADD_FAILURE() << "the routine did not stop the run; log:\n" << seen.log;
    return seen;
}

} // namespace velkar::test
