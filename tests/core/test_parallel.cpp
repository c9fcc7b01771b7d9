// The shared threads of the numeric loops: every index of a loop handed out exactly once, over many
// loops in a row (the workers between loops polling or asleep), with the thread count changed between
// loops, and a loop started from inside a part run whole on the thread that starts it.

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/parallel.hpp"

namespace velkar {
namespace {

// Puts the machine's thread count back after a test.
struct ThreadCountGuard {
    ~ThreadCountGuard() { set_thread_count(0); }
};

// One loop over first..last: how often each index was given, and whether the parts were contiguous,
// inside the range and given in order of their indices.
void expect_each_index_once(int first, int last) {
    const int n = last - first + 1;
    std::vector<std::atomic<int>> seen(static_cast<std::size_t>(n > 0 ? n : 0));
    std::atomic<int> outside{0}, reversed{0};
    parallel_ranges(first, last, [&](int lo, int hi) {
        if (lo > hi)
            ++reversed;
        for (int k = lo; k <= hi; ++k) {
            if (k < first || k > last) {
                ++outside;
            } else {
                ++seen[static_cast<std::size_t>(k - first)];
            }
        }
    });
    EXPECT_EQ(outside.load(), 0) << first << ".." << last;
    EXPECT_EQ(reversed.load(), 0) << first << ".." << last;
    for (int k = 0; k < n; ++k)
        ASSERT_EQ(seen[static_cast<std::size_t>(k)].load(), 1) << "index " << first + k;
}

TEST(parallelRanges, EveryIndexOnceWhateverTheThreadsAndTheRange) {
    ThreadCountGuard guard;
    struct Case {
        int threads, first, last;
    };
    const Case cases[] = {
        {1, 1, 100},  {2, 1, 100}, {3, 0, 2},      {8, 1, 1},  {8, 5, 4}, {8, -7, 7}, {8, 1, 165},
        {5, 1, 1200}, {16, 1, 3},  {0, 1, 100000}, {8, 10, 9}, {3, 1, 1}, {7, 2, 8},  {4, 1, 64},
    };
    for (const Case& c : cases) {
        set_thread_count(c.threads);
        expect_each_index_once(c.first, c.last);
    }
}

// Many short loops back to back (the workers still polling from the last one), then loops after a
// pause long enough for the workers to sleep, with the thread count changed between some of them.
TEST(parallelRanges, ManySuccessiveLoopsAndChangesOfTheThreadCount) {
    ThreadCountGuard guard;
    for (int threads : {2, 4, 8, 3}) {
        set_thread_count(threads);
        EXPECT_EQ(thread_count(), threads);
        for (int loop = 0; loop < 2000; ++loop)
            expect_each_index_once(1, 1 + loop % 97);
        for (int loop = 0; loop < 5; ++loop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            expect_each_index_once(1, 50);
        }
    }
    set_thread_count(0);
    cpu_set_t cores;
    ASSERT_EQ(sched_getaffinity(0, sizeof cores, &cores), 0);
    EXPECT_EQ(thread_count(), std::max(1, CPU_COUNT(&cores))) << "the cores the process may run on";
}

// What one loop writes is seen by the next loop's parts, on whatever threads, and by the caller: each
// loop reads the mirror image of the last loop's output (written by other parts) into a new array.
TEST(parallelRanges, ResultsOfOneLoopAreSeenByTheNext) {
    ThreadCountGuard guard;
    constexpr int N = 1000, LOOPS = 300;
    const auto step = [](const std::vector<long>& in, std::vector<long>& out, int k, int loop) {
        out[static_cast<std::size_t>(k)] = (in[static_cast<std::size_t>(N - 1 - k)] * 3 + k + loop) % 1000003;
    };
    std::vector<long> want(N, 1), next(N, 0);
    for (int loop = 1; loop <= LOOPS; ++loop) {
        for (int k = 0; k < N; ++k)
            step(want, next, k, loop);
        want.swap(next);
    }
    set_thread_count(6);
    std::vector<long> got(N, 1), out(N, 0);
    for (int loop = 1; loop <= LOOPS; ++loop) {
        parallel_ranges(0, N - 1, [&](int lo, int hi) {
            for (int k = lo; k <= hi; ++k)
                step(got, out, k, loop);
        });
        got.swap(out);
    }
    EXPECT_EQ(got, want);
}

// A part that starts a loop of its own gets every index of it on its own thread, at once.
TEST(parallelRanges, LoopStartedInsideAPartRunsWholeOnItsThread) {
    ThreadCountGuard guard;
    set_thread_count(4);
    std::mutex m;
    std::vector<int> inner_count(40, 0);
    std::atomic<int> wrong_thread{0}, wrong_range{0};
    parallel_ranges(0, 39, [&](int lo, int hi) {
        for (int k = lo; k <= hi; ++k) {
            const std::thread::id me = std::this_thread::get_id();
            int parts = 0;
            parallel_ranges(1, 500, [&](int a, int b) {
                ++parts;
                if (std::this_thread::get_id() != me)
                    ++wrong_thread;
                if (a != 1 || b != 500)
                    ++wrong_range;
            });
            std::lock_guard<std::mutex> lock(m);
            inner_count[static_cast<std::size_t>(k)] += parts;
        }
    });
    EXPECT_EQ(wrong_thread.load(), 0);
    EXPECT_EQ(wrong_range.load(), 0);
    for (int k = 0; k < 40; ++k)
        EXPECT_EQ(inner_count[static_cast<std::size_t>(k)], 1) << "outer index " << k;
    expect_each_index_once(1, 1000); // the pool works on as before
}

} // namespace
} // namespace velkar
