#include "core/parallel.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#if defined(__linux__)
#include <sched.h>
#endif

namespace velkar {

namespace {

int machine_cores() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

// The cores this process may run on (fewer than the machine's under taskset).
int usable_cores() {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
#endif
    return machine_cores();
}

// Tells the core that this thread is waiting on memory, so that its sibling hyper-thread (or the
// hypervisor) gets the execution units meanwhile.
inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// How long a thread polls for the next loop (a worker) or for the end of its loop (the caller) before
// it sleeps. A date runs hundreds of short loops with little sequential work between them; waking a
// sleeping thread costs a system call and, on a virtual machine, an interrupt to another core, about as
// much as a short loop itself. Polling longer than the usual gap between loops only burns a core that
// another process could use (a 2-core machine runs the tests two at a time).
constexpr auto SPIN_TIME = std::chrono::microseconds(50);
// The caller's core has nothing else to do while the others finish their parts: when the process has a
// core for each thread, the caller polls longer, and without offering its core to others.
constexpr auto CALLER_SPIN_TIME = std::chrono::microseconds(500);
constexpr int POLLS_PER_CLOCK = 64; // polls between two readings of the clock
constexpr int POLLS_PER_YIELD = 8;  // clock readings between two offers of the core to another thread

// Polls ready() for the time given at most, offering the core to other threads now and then when
// yield is set; true as soon as it holds.
template <typename Ready> bool spin_until(std::chrono::microseconds spin, bool yield, Ready ready) {
    if (spin.count() == 0)
        return ready();
    const auto until = std::chrono::steady_clock::now() + spin;
    for (int round = 1;; ++round) {
        for (int k = 0; k < POLLS_PER_CLOCK; ++k) {
            if (ready())
                return true;
            cpu_relax();
        }
        if (std::chrono::steady_clock::now() >= until)
            return ready();
        if (yield && round % POLLS_PER_YIELD == 0)
            std::this_thread::yield();
    }
}

// Set on the pool's workers, and on the caller while its loop runs: a loop started from inside a part
// runs whole on the thread that starts it.
thread_local bool inside_loop = false;

// Workers that poll briefly, then sleep, between loops; a loop starts them with a new generation number.
//
// Hand-out of parts: the ticket holds the number of parts of the current loop (high half) and the next
// part to take (low half). A thread takes part p with one fetch_add; p below the number of parts is a
// part of the loop that the ticket belongs to, whichever loop the thread came for (a worker may come
// late, when a new loop has started). The loop's description (job_, first_, n_) is written before the
// ticket is stored (release) and read only by a thread that holds a part (acquire through the
// fetch_add): as the caller waits until every part is done before it writes the next description, a
// description is never read while it is written. A thread that finds no part left reads nothing.
//
// Only as many threads poll as the process has cores (the caller and the first workers): with more
// threads than cores, the others sleep at once rather than take turns on the cores that do the work.
//
// Sleeping: a thread about to sleep counts itself in sleepers_ (or sets caller_sleeps_) and then
// checks its condition again; the other side changes the condition and then reads the count, all in
// one sequentially consistent order, so that either the sleeper sees the change or the other side
// sees the sleeper and notifies it under the mutex.
class Pool {
public:
    ~Pool() { stop_workers(); }

    int count() const { return count_; }

    void set_count(int n) {
        const int want = n < 1 ? usable_cores() : n;
        if (want == count_)
            return;
        stop_workers();
        count_ = want;
    }

    void run(int first, int last, const std::function<void(int, int)>& part) {
        const int n = last - first + 1;
        if (n <= 0)
            return;
        if (count_ == 1 || n == 1 || inside_loop) {
            part(first, last);
            return;
        }
        // More parts than threads, so that a thread the system holds back delays the loop by a small
        // part only, the others taking up the rest.
        constexpr int PARTS_PER_THREAD = 4;
        constexpr int MOST_PARTS = 1 << 16;
        const int parts = std::min({count_ * PARTS_PER_THREAD, n, MOST_PARTS});
        start_workers();
        inside_loop = true;
        job_ = &part;
        first_ = first;
        n_ = n;
        remaining_.store(parts, std::memory_order_relaxed);
        ticket_.store(static_cast<std::uint64_t>(parts) << 32, std::memory_order_release);
        generation_.fetch_add(1, std::memory_order_seq_cst);
        if (sleepers_.load(std::memory_order_seq_cst) > 0) {
            { std::lock_guard<std::mutex> lock(m_); }
            wake_.notify_all();
        }
        work();
        wait_for_parts();
        inside_loop = false;
        if (failed_part_.load(std::memory_order_relaxed) != NO_FAILURE) {
            // Every part has ended: the failure unwinds from here, as the loop run whole would have
            // thrown it.
            std::exception_ptr e;
            {
                const std::lock_guard<std::mutex> lock(m_);
                e = std::move(failure_);
                failure_ = nullptr;
            }
            failed_part_.store(NO_FAILURE, std::memory_order_relaxed);
            std::rethrow_exception(e);
        }
    }

private:
    // Parts are taken one at a time until none is left; the range of part p does not depend on which
    // thread takes it.
    void work() {
        for (;;) {
            const std::uint64_t t = ticket_.fetch_add(1, std::memory_order_acquire);
            const auto parts = static_cast<std::int64_t>(t >> 32);
            const auto p = static_cast<std::int64_t>(t & 0xffffffffu);
            if (p >= parts)
                return;
            const auto n = static_cast<std::int64_t>(n_);
            const int lo = first_ + static_cast<int>(n * p / parts);
            const int hi = first_ + static_cast<int>(n * (p + 1) / parts) - 1;
            // The parts after one that failed would not have run in the loop run whole.
            if (p < failed_part_.load(std::memory_order_relaxed)) {
                try {
                    (*job_)(lo, hi);
                } catch (...) {
                    fail(p, std::current_exception());
                }
            }
            part_done();
        }
    }

    // Keeps the failure of the first part that fails in index order: the one the loop run whole would
    // have met first, whichever thread meets it first. Parts are taken in order, so every part before
    // p has been taken and runs to its end.
    void fail(std::int64_t p, std::exception_ptr e) {
        const std::lock_guard<std::mutex> lock(m_);
        if (p < failed_part_.load(std::memory_order_relaxed)) {
            failed_part_.store(p, std::memory_order_relaxed);
            failure_ = std::move(e);
        }
    }

    void part_done() {
        if (remaining_.fetch_sub(1, std::memory_order_seq_cst) == 1 &&
            caller_sleeps_.load(std::memory_order_seq_cst)) {
            { std::lock_guard<std::mutex> lock(m_); }
            done_.notify_all();
        }
    }

    void wait_for_parts() {
        const auto all_done = [&] { return remaining_.load(std::memory_order_acquire) == 0; };
        const bool own_core = count_ <= cores_;
        if (spin_until(own_core ? CALLER_SPIN_TIME : SPIN_TIME, !own_core, all_done))
            return;
        std::unique_lock<std::mutex> lock(m_);
        caller_sleeps_.store(true, std::memory_order_seq_cst);
        done_.wait(lock, [&] { return remaining_.load(std::memory_order_seq_cst) == 0; });
        caller_sleeps_.store(false, std::memory_order_relaxed);
    }

    // Waits for a generation other than seen, or for the order to quit (false).
    bool next_generation(bool spin, std::uint64_t& seen) {
        const auto moved = [&] {
            return quit_.load(std::memory_order_acquire) ||
                   generation_.load(std::memory_order_acquire) != seen;
        };
        if (!spin_until(spin ? SPIN_TIME : std::chrono::microseconds(0), true, moved)) {
            std::unique_lock<std::mutex> lock(m_);
            sleepers_.fetch_add(1, std::memory_order_seq_cst);
            wake_.wait(lock, [&] {
                return quit_.load(std::memory_order_seq_cst) ||
                       generation_.load(std::memory_order_seq_cst) != seen;
            });
            sleepers_.fetch_sub(1, std::memory_order_relaxed);
        }
        if (quit_.load(std::memory_order_acquire))
            return false;
        seen = generation_.load(std::memory_order_acquire);
        return true;
    }

    void worker_loop(bool spin, std::uint64_t seen) {
        inside_loop = true;
        while (next_generation(spin, seen))
            work();
    }

    void start_workers() {
        if (!workers_.empty())
            return;
        quit_.store(false, std::memory_order_relaxed);
        const std::uint64_t now = generation_.load(std::memory_order_relaxed);
        cores_ = usable_cores();
        for (int t = 1; t < count_; ++t) {
            const bool spin = t < cores_;
            workers_.emplace_back([this, spin, now] { worker_loop(spin, now); });
        }
    }

    void stop_workers() {
        quit_.store(true, std::memory_order_seq_cst);
        { std::lock_guard<std::mutex> lock(m_); }
        wake_.notify_all();
        for (std::thread& t : workers_)
            t.join();
        workers_.clear();
    }

    int count_ = usable_cores();
    int cores_ = 1; // usable_cores() when the workers were started
    std::vector<std::thread> workers_;
    // The loop's description, written by the caller between loops.
    const std::function<void(int, int)>* job_ = nullptr;
    int first_ = 0, n_ = 0;
    // Each on a line of its own: every thread writes the ticket and the count of parts left, while
    // the workers poll the generation.
    alignas(64) std::atomic<std::uint64_t> ticket_{0};
    alignas(64) std::atomic<int> remaining_{0};
    alignas(64) std::atomic<std::uint64_t> generation_{0};
    alignas(64) std::atomic<int> sleepers_{0};
    std::atomic<bool> caller_sleeps_{false}, quit_{false};
    // The first part of the loop that failed (NO_FAILURE while none has) and its exception, written
    // under the mutex and read by the caller once every part is done.
    static constexpr std::int64_t NO_FAILURE = std::numeric_limits<std::int64_t>::max();
    std::atomic<std::int64_t> failed_part_{NO_FAILURE};
    std::exception_ptr failure_;
    std::mutex m_;
    std::condition_variable wake_, done_;
};

Pool& pool() {
    static Pool p; // one set of threads for the whole program
    return p;
}

} // namespace

int thread_count() {
    return pool().count();
}

void set_thread_count(int n) {
    pool().set_count(n);
}

void parallel_ranges(int first, int last, const std::function<void(int, int)>& part) {
    pool().run(first, last, part);
}

} // namespace velkar
