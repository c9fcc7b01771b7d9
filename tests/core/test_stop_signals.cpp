// The stop signals' handler, in child processes of their own (death tests): the first signal is only
// noted, and so is another soon after it; a later one ends the process at once by its default action;
// a signal left ignored by the starter stays ignored, and the end by a signal ends the process by it
// although the handler is in place.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/stop_signals.hpp"

namespace velkar {
namespace {

// Death tests start the test program again rather than fork it, since it may run threads.
class StopSignals : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The child starts as a batch script starts a run: the stop signals at their default actions.
void default_actions() {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP})
        signal(sig, SIG_DFL);
}

// One stop often arrives twice (timeout signals the run and its process group; a closed terminal sends
// SIGHUP twice): a signal soon after the first is the same stop, noted and nothing else. Under load the
// two raises may lie far apart only if the test stalls for seconds between two calls.
TEST_F(StopSignals, ASignalSoonAfterTheFirstIsTheSameStop) {
    struct Pair {
        int first, second;
    };
    for (const Pair p :
         {Pair{SIGTERM, SIGTERM}, Pair{SIGTERM, SIGINT}, Pair{SIGINT, SIGHUP}, Pair{SIGHUP, SIGHUP}}) {
        SCOPED_TRACE(std::string(stop_signal_name(p.first)) + " then " + stop_signal_name(p.second));
        EXPECT_EXIT(
            {
                default_actions();
                catch_stop_signals();
                if (stop_signal_received() != 0)
                    _exit(2);
                raise(p.first);
                if (stop_signal_received() != p.first)
                    _exit(3);
                raise(p.second);
                raise(p.second);
                _exit(stop_signal_received() == p.first && stop_signal_repeats() == 2 ? 0 : 4);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// A signal later than the window after the first ends the process at once, as a user's second Ctrl-C
// means it to. The wait is longer than the window by far; nothing is timed.
TEST_F(StopSignals, ALaterSignalEndsTheProcessAtOnce) {
    EXPECT_EXIT(
        {
            default_actions();
            catch_stop_signals();
            raise(SIGINT);
            std::this_thread::sleep_for(std::chrono::milliseconds(REPEAT_WINDOW_S * 1000 + 500));
            raise(SIGTERM);
            _exit(4);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

// nohup leaves SIGHUP ignored: a closed terminal must not stop a run started that way.
TEST_F(StopSignals, SignalIgnoredAtTheStartStaysIgnored) {
    EXPECT_EXIT(
        {
            default_actions();
            signal(SIGHUP, SIG_IGN);
            catch_stop_signals();
            raise(SIGHUP);
            raise(SIGHUP);
            _exit(stop_signal_received() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Once the run has stopped for the signal, main ends the process by it: the handler in place and the
// signal blocked do not keep the process alive.
TEST_F(StopSignals, EndBySignalEndsTheProcessByIt) {
    EXPECT_EXIT(
        {
            default_actions();
            catch_stop_signals();
            raise(SIGINT);
            sigset_t blocked;
            sigemptyset(&blocked);
            sigaddset(&blocked, SIGINT);
            sigprocmask(SIG_BLOCK, &blocked, nullptr);
            end_by_signal(SIGINT);
        },
        ::testing::KilledBySignal(SIGINT), "");
}

} // namespace
} // namespace velkar
