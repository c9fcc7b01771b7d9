#include "core/parallel.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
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
// the range of part p does not depend on which thread takes it.
struct Loop {
    const std::function<void(int, int)>& part;
    int first, n, parts;
    std::atomic<int> ticket{0};
    // The first part that failed, in index order (parts while none has), and its exception (written
    // under the pool's mutex).
    std::atomic<int> failed{parts};
    std::exception_ptr failure{};
    int workers_inside = 0; // under the pool's mutex
};

// The workers sleep between loops. The caller hands a loop to them under the mutex with a new
// generation number, and withdraws it once its own work is done: a worker that wakes later finds none.
// A worker ends when its jthread is asked to stop: the threads are replaced, or the program ends (the
// workers are declared last, so they are joined first).
struct Pool {
    std::mutex m;
    std::condition_variable_any wake;
    std::condition_variable done;
    Loop* loop = nullptr; // under the mutex, as generation; written by the caller only
    unsigned long generation = 0;
    int count = usable_cores();
    bool started = false; // the workers for count were started, as many as the system gave
    std::vector<std::jthread> workers;
} pool;

// The parts after one that failed would not have run in the loop run whole, and the failure kept is
// the one the loop run whole meets first: parts are taken in order, so every part before p has been
// taken and runs to its end.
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

void worker(const std::stop_token& stop, unsigned long seen) {
    inside_loop = true;
    std::unique_lock<std::mutex> lock(pool.m);
    for (;;) {
        if (!pool.wake.wait(lock, stop, [&] { return pool.loop && pool.generation != seen; }))
            return;
        seen = pool.generation;
        Loop& loop = *pool.loop;
        ++loop.workers_inside;
        lock.unlock();
        work(loop);
        lock.lock();
        if (--loop.workers_inside == 0)
            pool.done.notify_one();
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
        try {
            while (static_cast<int>(pool.workers.size()) < pool.count - 1)
                pool.workers.emplace_back(
                    [seen = pool.generation](const std::stop_token& stop) { worker(stop, seen); });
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
    std::unique_lock<std::mutex> lock(pool.m);
    pool.loop = &loop;
    ++pool.generation;
    lock.unlock();
    pool.wake.notify_all();
    inside_loop = true;
    work(loop);
    inside_loop = false;
    lock.lock();
    pool.loop = nullptr;
    pool.done.wait(lock, [&] { return loop.workers_inside == 0; });
    // Every part has ended: the failure unwinds from here, as the loop run whole would have thrown it.
    if (loop.failure)
        std::rethrow_exception(loop.failure);
}

} // namespace velkar
