#include "core/stop_signals.hpp"

#include <signal.h>

#include <atomic>
#include <cstdlib>

#include "core/stop.hpp"

namespace velkar {

namespace {

// Written by the handler, read by the run: a lock-free atomic is safe in both.
std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int STOP_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

void set_default(int sig) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
}

// Only what is safe in a handler: the note, or at a second signal the default action and the signal
// again (blocked until the handler returns, then it ends the process).
extern "C" void on_stop_signal(int sig) {
    int none = 0;
    if (received.compare_exchange_strong(none, sig))
        return;
    set_default(sig);
    raise(sig);
}

} // namespace

void catch_stop_signals() {
    for (const int sig : STOP_SIGNALS) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
            continue;
        struct sigaction act {};
        act.sa_handler = on_stop_signal;
        sigemptyset(&act.sa_mask);
        // Reads and writes under way go on rather than fail with EINTR: the run stops at its next step.
        act.sa_flags = SA_RESTART;
        sigaction(sig, &act, nullptr);
    }
}

int stop_signal_received() {
    return received.load();
}

const char* stop_signal_name(int sig) {
    switch (sig) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

void end_by_signal(int sig) {
    set_default(sig);
    sigset_t only{};
    sigemptyset(&only);
    sigaddset(&only, sig);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
    // Not reached for the stop signals, whose default action ends the process.
    std::_Exit(STOP_SIGNAL_BASE + sig);
}

} // namespace velkar
