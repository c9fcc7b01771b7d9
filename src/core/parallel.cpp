#include "core/parallel.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <thread>
#include <vector>

namespace velkar {

namespace {

// The cores this process may run on (fewer than the machine's under taskset).
int usable_cores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// Set on the workers, and on the caller while its loop runs: a loop started from inside a part runs
// whole on the thread that starts it.
thread_local bool inside_loop = false;

// One loop, on the stack of the thread that started it. Parts are taken in index order by one ticket;
// the range of part p does not depend on which thread takes it. `failed` is the first part that failed
// in index order (parts while none has); it and `failure` are written under the pool's mutex.
struct Loop {
    const std::function<void(int, int)>& part;
    int first, n, parts;
    std::atomic<int> ticket{0};
    std::atomic<int> failed{parts};
    std::exception_ptr failure{};
};

// The workers wait between loops for a new generation, which the caller sets under the mutex as it
// hands them a loop. A worker counts itself in before it looks for the loop, and the caller withdraws
// the loop before it waits for the count to fall to 0: either the caller waits for the worker, or the
// worker finds no loop. A worker ends when its jthread is asked to stop (the workers, declared last,
// are joined first at exit).
struct Pool {
    std::mutex m;
    std::condition_variable_any wake;
    std::condition_variable done;
    std::atomic<Loop*> loop{nullptr};         // written by the caller only
    std::atomic<unsigned long> generation{0}; // written under the mutex
    std::atomic<int> inside{0};               // workers counted in
    int count = usable_cores();
    int cores = count;    // usable_cores() when the workers were started
    bool started = false; // the workers for count were started, as many as the system gave
    std::vector<std::jthread> workers;
} pool;

// The parts after one that failed would not have run in the loop run whole, and the failure kept is the
// one the loop run whole meets first: parts are taken in order, so every part before p runs to its end.
void work(Loop& loop) {
    for (int p; (p = loop.ticket.fetch_add(1, std::memory_order_relaxed)) < loop.parts;) {
        if (p > loop.failed.load(std::memory_order_relaxed))
            continue;
        try {
            loop.part(loop.first + static_cast<int>(1LL * loop.n * p / loop.parts),
                      loop.first + static_cast<int>(1LL * loop.n * (p + 1) / loop.parts) - 1);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(pool.m);
            if (p < loop.failed.load(std::memory_order_relaxed)) {
                loop.failed.store(p, std::memory_order_relaxed);
                loop.failure = std::current_exception();
            }
        }
    }
}

// A date runs hundreds of short loops with little sequential work between them, and waking a sleeping
// thread costs about as much as a short loop (a system call, and on a virtual machine an interrupt to
// another core): a worker polls for the next loop, and the caller for the end of its loop, a short while
// before it sleeps. Longer polls would only take cores from other processes (the tests run two at a time
// on a 2-core machine).
constexpr auto WORKER_POLL = std::chrono::microseconds(50), CALLER_POLL = std::chrono::microseconds(500);
// A poll reads the clock once in so many looks, and offers the core to other threads once in so many
// clock readings: a yield is a system call, dearer on a virtual machine than the look it replaces.
constexpr int LOOKS_PER_CLOCK = 64, CLOCKS_PER_YIELD = 8;

// Tells the core that this thread is spinning, so that its sibling hyper-thread (or the hypervisor) has
// the execution units meanwhile.
inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// True as soon as ready() holds, false when it still does not after the time given. offer: now and then
// the core goes to another thread of the machine.
template <typename Ready> bool poll(std::chrono::microseconds time, bool offer, Ready ready) {
    const auto until = std::chrono::steady_clock::now() + time;
    for (int clocks = 1;; ++clocks) {
        for (int k = 0; k < LOOKS_PER_CLOCK; ++k) {
            if (ready())
                return true;
            cpu_relax();
        }
        if (std::chrono::steady_clock::now() >= until)
            return ready();
        if (offer && clocks % CLOCKS_PER_YIELD == 0)
            std::this_thread::yield();
    }
}

void worker(const std::stop_token& stop, unsigned long seen) {
    inside_loop = true;
    for (;;) {
        const auto moved = [&] { return pool.generation.load() != seen; };
        if (!poll(WORKER_POLL, true, [&] { return moved() || stop.stop_requested(); })) {
            std::unique_lock<std::mutex> lock(pool.m);
            if (!pool.wake.wait(lock, stop, moved))
                return;
        }
        if (stop.stop_requested())
            return;
        seen = pool.generation.load();
        pool.inside.fetch_add(1);
        if (Loop* loop = pool.loop.load())
            work(*loop);
        if (pool.inside.fetch_sub(1) == 1) {
            const std::lock_guard<std::mutex> lock(pool.m);
            pool.done.notify_one();
        }
    }
}

} // namespace

int thread_count() {
    return pool.count;
}

void set_thread_count(int n) {
    const int want = n < 1 ? usable_cores() : n;
    if (want != pool.count) {
        pool.workers.clear(); // asks them to stop and joins them
        pool.started = false;
        pool.count = want;
    }
}

void parallel_ranges(int first, int last, const std::function<void(int, int)>& part) {
    const int n = last - first + 1;
    if (n <= 0)
        return;
    if (pool.count > 1 && !pool.started) {
        pool.started = true;
        pool.cores = usable_cores();
        try {
            while (static_cast<int>(pool.workers.size()) < pool.count - 1)
                pool.workers.emplace_back(
                    [seen = pool.generation.load()](const std::stop_token& stop) { worker(stop, seen); });
        } catch (const std::system_error&) {
            // No more threads to be had (a limit on threads, memory short): the loops run on those
            // that started, down to the caller alone.
        }
    }
    if (pool.workers.empty() || n == 1 || inside_loop) {
        part(first, last);
        return;
    }
    // More parts than threads, so that a thread the system holds back delays the loop by a small part
    // only, the others taking up the rest.
    constexpr int PARTS_PER_THREAD = 4;
    Loop loop{part, first, n, std::min(static_cast<int>(pool.workers.size() + 1) * PARTS_PER_THREAD, n)};
    pool.loop.store(&loop);
    {
        const std::lock_guard<std::mutex> lock(pool.m);
        ++pool.generation;
    }
    pool.wake.notify_all();
    inside_loop = true;
    work(loop);
    inside_loop = false;
    pool.loop.store(nullptr);
    // The caller's core has nothing else to do while the others end their parts: where the process has
    // a core for each thread, it keeps it.
    const auto ended = [] { return pool.inside.load() == 0; };
    if (!poll(CALLER_POLL, pool.count > pool.cores, ended)) {
        std::unique_lock<std::mutex> lock(pool.m);
        pool.done.wait(lock, ended);
    }
    // Every part has ended: the failure unwinds from here, as the loop run whole would have thrown it.
    if (loop.failure)
        std::rethrow_exception(loop.failure);
}

} // namespace velkar
