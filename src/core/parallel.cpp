#include "core/parallel.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace velkar {

namespace {

int machine_cores() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

// Workers that sleep between loops; a loop wakes them with a new generation number.
class Pool {
public:
    ~Pool() { stop_workers(); }

    int count() const { return count_; }

    void set_count(int n) {
        const int want = n < 1 ? machine_cores() : n;
        if (want == count_)
            return;
        stop_workers();
        count_ = want;
    }

    void run(int first, int last, const std::function<void(int, int)>& part) {
        const int n = last - first + 1;
        if (n <= 0)
            return;
        if (count_ == 1 || n == 1) {
            part(first, last);
            return;
        }
        // More parts than threads, so that a thread the system holds back delays the loop by a small
        // part only, the others taking up the rest.
        constexpr int PARTS_PER_THREAD = 4;
        const int parts = std::min(count_ * PARTS_PER_THREAD, n);
        start_workers();
        {
            std::lock_guard<std::mutex> lock(m_);
            job_ = &part;
            first_ = first;
            n_ = n;
            parts_ = parts;
            next_ = 0;
            remaining_ = parts;
            ++generation_;
        }
        wake_.notify_all();
        work();
        std::unique_lock<std::mutex> lock(m_);
        done_.wait(lock, [&] { return remaining_ == 0; });
        job_ = nullptr;
    }

private:
    // Parts are taken one at a time until none is left; the range of part p does not depend on which
    // thread takes it.
    void work() {
        for (;;) {
            int p = 0;
            {
                std::lock_guard<std::mutex> lock(m_);
                if (job_ == nullptr || next_ >= parts_)
                    return;
                p = next_++;
            }
            const auto n = static_cast<std::int64_t>(n_);
            const int lo = first_ + static_cast<int>(n * p / parts_);
            const int hi = first_ + static_cast<int>(n * (p + 1) / parts_) - 1;
            (*job_)(lo, hi);
            std::lock_guard<std::mutex> lock(m_);
            if (--remaining_ == 0)
                done_.notify_all();
        }
    }

    void worker_loop() {
        std::uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_);
                wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
                if (quit_)
                    return;
                seen = generation_;
            }
            work();
        }
    }

    void start_workers() {
        if (!workers_.empty())
            return;
        quit_ = false;
        for (int t = 1; t < count_; ++t)
            workers_.emplace_back([this] { worker_loop(); });
    }

    void stop_workers() {
        {
            std::lock_guard<std::mutex> lock(m_);
            quit_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : workers_)
            t.join();
        workers_.clear();
    }

    int count_ = machine_cores();
    std::vector<std::thread> workers_;
    std::mutex m_;
    std::condition_variable wake_, done_;
    std::uint64_t generation_ = 0;
    const std::function<void(int, int)>* job_ = nullptr;
    int first_ = 0, n_ = 0, parts_ = 0, next_ = 0, remaining_ = 0;
    bool quit_ = false;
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
