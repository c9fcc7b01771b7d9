// Where the run looks for a stop signal: nothing before one came; after it, the line naming the signal
// on a line of its own in the log (a progress line left open by $ is ended first) and on standard
// error, and the stop with status 128 + the signal's number. In a child process of its own.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "core/stop.hpp"
#include "core/stop_signals.hpp"
#include "fortio/stop.hpp"

namespace velkar {
namespace {

TEST(StopIfSignalled, StopsOnceASignalCameNamingIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the test program may run threads
    const std::string line =
        "Error: the run was stopped by signal SIGINT: the files written end at their last whole record; no "
        "end marker";
    EXPECT_EXIT(
        {
            signal(SIGINT, SIG_DFL);
            catch_stop_signals();
            OutUnit log;
            log.capture();
            stop_if_signalled(log); // no signal yet: nothing
            log.fmt("(A,I3,I3,$)", {" 3-D fields :", 40, 39});
            raise(SIGINT);
            try {
                stop_if_signalled(log);
            } catch (const Stop& s) {
                _exit(s.status == 128 + SIGINT && log.captured() == " 3-D fields : 40 39\n" + line + "\n"
                          ? 0
                          : 2);
            }
            _exit(1);
        },
        ::testing::ExitedWithCode(0), "^" + line + "\n$");
}

} // namespace
} // namespace velkar
