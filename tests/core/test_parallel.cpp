// The shared threads of the numeric loops: every index of a loop handed out exactly once, over many
// loops in a row (the workers between loops polling or asleep), with the thread count changed between
// loops, a loop started from inside a part run whole on the thread that starts it, and a part that
// throws on any thread.

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/parallel.hpp"
#include "core/stop.hpp"
#include "support/test_threads.hpp"

namespace velkar {
namespace {

// Puts the test program's thread count back after a test.
struct ThreadCountGuard {
    ~ThreadCountGuard() { set_thread_count(test::TEST_THREADS); }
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

// What a loop whose parts throw on the workers leaves the caller: the exception caught, with every part
// started ended by then.
struct ThrowingLoop {
    std::atomic<int> started{0}, ended{0}, on_workers{0};
    int ended_when_caught = -1;
    std::thread::id caller = std::this_thread::get_id();

    // Runs parts over 0..63, where throw_at(lo, hi, on_caller) throws or not; the caller's own parts
    // wait first until a worker has taken a part.
    template <typename Throw> void run(Throw throw_at) {
        parallel_ranges(0, 63, [&](int lo, int hi) {
            ++started;
            const bool on_caller = std::this_thread::get_id() == caller;
            if (!on_caller)
                ++on_workers;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (on_caller && thread_count() > 1 && on_workers.load() == 0 &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            struct End {
                std::atomic<int>& n;
                ~End() { ++n; }
            } end{ended};
            throw_at(lo, hi, on_caller);
        });
    }
};

// A Stop thrown in a worker's part reaches the thread that started the loop, with its status, after
// every other part has ended; the pool goes on working.
TEST(parallelRanges, AStopInAWorkersPartReachesTheCaller) {
    ThreadCountGuard guard;
    set_thread_count(4);
    ThrowingLoop loop;
    std::atomic<bool> thrown{false};
    try {
        loop.run([&](int, int, bool on_caller) {
            if (!on_caller && !thrown.exchange(true))
                throw Stop{STOP_NETCDF_READER};
        });
        ADD_FAILURE() << "no exception";
    } catch (const Stop& s) {
        loop.ended_when_caught = loop.ended.load();
        EXPECT_EQ(s.status, STOP_NETCDF_READER);
    }
    EXPECT_TRUE(thrown.load()) << "a part on a worker threw";
    EXPECT_EQ(loop.ended_when_caught, loop.started.load());
    expect_each_index_once(1, 1000);
}

// Any other exception the same way; when several parts throw, the caller gets the one of the first part
// in index order: each index from 8 on throws, and the loop run whole meets index 8 first.
TEST(parallelRanges, TheFirstPartsExceptionReachesTheCallerWhicheverThreadThrows) {
    ThreadCountGuard guard;
    for (int threads : {1, 2, 4, 8}) {
        set_thread_count(threads);
        ThrowingLoop loop;
        try {
            loop.run([](int lo, int hi, bool) {
                if (hi >= 8)
                    throw std::runtime_error("index " + std::to_string(std::max(lo, 8)));
            });
            ADD_FAILURE() << "no exception on " << threads << " threads";
        } catch (const std::runtime_error& e) {
            loop.ended_when_caught = loop.ended.load();
            EXPECT_EQ(std::string(e.what()), "index 8") << threads << " threads";
        }
        EXPECT_EQ(loop.ended_when_caught, loop.started.load()) << threads << " threads";
        expect_each_index_once(1, 1000);
    }
}

// Threads the system will not start (here every new thread asks for a stack larger than the address
// space) leave the loop to the caller: every index once, on the calling thread, and no exception.
TEST(parallelRanges, ThreadsTheSystemWillNotStartLeaveTheLoopToTheCaller) {
    ThreadCountGuard guard;
    set_thread_count(1);
    pthread_attr_t usual, too_large;
    ASSERT_EQ(pthread_getattr_default_np(&usual), 0);
    ASSERT_EQ(pthread_attr_init(&too_large), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&too_large, std::size_t{1} << 60), 0);
    struct Restore {
        pthread_attr_t& usual;
        ~Restore() {
            pthread_setattr_default_np(&usual);
            pthread_attr_destroy(&usual);
        }
    } restore{usual};
    ASSERT_EQ(pthread_setattr_default_np(&too_large), 0);
    pthread_attr_destroy(&too_large);
    set_thread_count(4);
    std::mutex m;
    std::set<std::thread::id> threads;
    EXPECT_NO_THROW(parallel_ranges(1, 400, [&](int, int) {
        const std::lock_guard<std::mutex> lock(m);
        threads.insert(std::this_thread::get_id());
    }));
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
    expect_each_index_once(1, 1000);
    EXPECT_EQ(thread_count(), 4);
}

} // namespace
} // namespace velkar
