#include "core/stop_signals.hpp"

#include <signal.h>
#include <time.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "core/stop.hpp"

namespace velkar {

namespace {

// Written by the handler, read by the run: lock-free atomics are safe in both.
std::atomic<int> received{0};
// When the first signal came (CLOCK_MONOTONIC, ns), 0 while its handler has not yet noted it.
std::atomic<std::int64_t> first_at{0};
std::atomic<int> repeats{0};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<std::int64_t>::is_always_lock_free);

constexpr std::int64_t NS_PER_S = 1000000000;

std::int64_t monotonic_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t); // safe in a handler
    return static_cast<std::int64_t>(t.tv_sec) * NS_PER_S + t.tv_nsec;
}

constexpr int STOP_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

void set_default(int sig) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
}

// Only what is safe in a handler: the note, or at a signal that comes later than REPEAT_WINDOW_S after
// the first the default action and the signal again (blocked until the handler returns, then it ends
// the process). A signal within the window, or one that meets the first's handler still at work, is the
// same stop.
extern "C" void on_stop_signal(int sig) {
    const std::int64_t now = monotonic_ns();
    int none = 0;
    if (received.compare_exchange_strong(none, sig)) {
        first_at.store(now);
        return;
    }
    const std::int64_t first = first_at.load();
    if (first == 0 || now - first < REPEAT_WINDOW_S * NS_PER_S) {
        repeats.fetch_add(1);
        return;
    }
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

int stop_signal_repeats() {
    return repeats.load();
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
