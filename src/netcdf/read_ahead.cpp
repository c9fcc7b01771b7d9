#include "netcdf/read_ahead.hpp"

#include <hdf5.h>

#include <algorithm>
#include <system_error>

#include "core/text.hpp"

namespace velkar {

ReadAhead::ReadAhead(const ZnReadSettings& settings, int FILEid, std::vector<PlannedRead> plan, int depth)
    : settings_(settings), file_(FILEid), plan_(std::move(plan)),
      slots_(static_cast<std::size_t>(std::max(depth, 1))) {
    if (plan_.empty()) {
        ended_ = true;
        return;
    }
    helpers_ = helpers_answering();
    if (!helpers_.empty()) {
        std::vector<std::string> names;
        for (const PlannedRead& r : plan_) {
            if (std::find(names.begin(), names.end(), r.name) == names.end())
                names.push_back(r.name);
        }
        if (helpers_worth_it(file_, names))
            helper_file_ = helper_file(file_);
    }
    if (helper_file_) {
        const std::size_t ahead = helpers_.size() * READ_HELPER_SLOTS;
        ids_.assign(ahead, 0);
        posted_.assign(ahead, 0);
        for (std::size_t i = 0; i < std::min(ahead, plan_.size()); ++i)
            post(i);
        return;
    }
    helpers_.clear();
    // The windows are allocated here, by the caller's thread, so that their memory comes back to it
    // (and to the next read-ahead) rather than to the arena of a thread that is gone.
    const PlannedRead& first = plan_.front();
    for (Slot& s : slots_) {
        s.field.reshape({std::max(first.Ni, 0), std::max(first.Nj, 0)});
        s.x.resize(static_cast<std::size_t>(std::max(first.Ni, 0)));
        s.y.resize(static_cast<std::size_t>(std::max(first.Nj, 0)));
    }
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        ended_ = true; // no thread: every read is made in its turn
    }
}

ReadAhead::~ReadAhead() {
    end();
}

void ReadAhead::end() {
    {
        const std::lock_guard<std::mutex> lock(m_);
        quit_ = true;
        ended_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void ReadAhead::run() {
    // HDF5 prints its error stack on standard error unless told not to, thread by thread: netCDF tells
    // it so for the run's thread only, and probes that fail by design (an attribute looked for) would
    // reach the log's neighbour from here. HDF5 is netCDF's own library, called behind the same lock.
    {
        const NetcdfLock lock;
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    }
    Text<40> units; // not handed over
    for (std::size_t i = 0; i < plan_.size(); ++i) {
        {
            std::unique_lock<std::mutex> lock(m_);
            cv_.wait(lock, [&] { return quit_ || i < next_ + slots_.size(); });
            if (quit_)
                return;
        }
        // The slot of read i is free: the run's thread has taken read i - depth and touches it no more.
        const PlannedRead& r = plan_[i];
        Slot& s = slots_[i % slots_.size()];
        float z = 0.0f;
        bool made = false;
        ZnNotes notes;
        try {
            if (r.Ni >= 1 && r.Nj >= 1) {
                if (s.field.lower(1) != 1 || s.field.lower(2) != 1 || s.field.extent(1) != r.Ni ||
                    s.field.extent(2) != r.Nj)
                    s.field.reshape({r.Ni, r.Nj});
                s.x.resize(static_cast<std::size_t>(r.Ni));
                s.y.resize(static_cast<std::size_t>(r.Nj));
                made = ZNread_ahead(settings_, file_, r.name, r.itime, r.level, r.Bi, r.Bj, r.Ni, r.Nj, 1,
                                    s.x, s.y, {&z, 1}, units, s.field.span(), notes);
            }
        } catch (...) {
            made = false; // memory short, say: the read is made in its turn, which reports it
        }
        {
            const std::lock_guard<std::mutex> lock(m_);
            s.made = made;
            s.notes = notes;
            done_ = i + 1;
        }
        cv_.notify_all();
        if (!made)
            return; // this read is made again in its turn, and so is every one after it
    }
}

void ReadAhead::post(std::size_t i) {
    const std::size_t n = helpers_.size(), k = i % ids_.size();
    ids_[k] = next_helper_request();
    posted_[k] = post_helper_read(helpers_[i % n], static_cast<int>((i / n) % READ_HELPER_SLOTS), ids_[k],
                                  *helper_file_, settings_, plan_[i])
                     ? 1
                     : 0;
}

bool ReadAhead::take_from_helper(Array2<float>& window, std::span<float> CoordX, std::span<float> CoordY,
                                 ZnNotes& notes) {
    const std::size_t i = next_;
    if (ended_ || i >= plan_.size())
        return false;
    const PlannedRead& r = plan_[i];
    const std::size_t n = helpers_.size(), k = i % ids_.size();
    const int h = helpers_[i % n], slot = static_cast<int>((i / n) % READ_HELPER_SLOTS);
    const auto ni = static_cast<std::size_t>(r.Ni), nj = static_cast<std::size_t>(r.Nj);
    // A short coordinate array is reported by ZNread in its turn.
    ZnNotes got;
    if (posted_[k] == 0 || !await_helper_read(h, ids_[k], got) || CoordX.size() < ni || CoordY.size() < nj) {
        ended_ = true;
        return false;
    }
    notes = got;
    if (window.lower(1) != 1 || window.lower(2) != 1 || window.extent(1) != r.Ni || window.extent(2) != r.Nj)
        window.reshape({r.Ni, r.Nj});
    const std::span<const float> v = helper_values(h, slot, ni * nj);
    std::copy(v.begin(), v.end(), window.span().begin());
    const std::span<const float> x = helper_x(h, slot, ni), y = helper_y(h, slot, nj);
    std::copy(x.begin(), x.end(), CoordX.begin());
    std::copy(y.begin(), y.end(), CoordY.begin());
    ++next_;
    // The slot is free again: the read that comes ids_.size() later takes it.
    if (i + ids_.size() < plan_.size())
        post(i + ids_.size());
    return true;
}

bool ReadAhead::take(Array2<float>& window, std::span<float> CoordX, std::span<float> CoordY,
                     ZnNotes& notes) {
    if (helper_file_)
        return take_from_helper(window, CoordX, CoordY, notes);
    const std::size_t i = next_;
    {
        std::unique_lock<std::mutex> lock(m_);
        if (ended_ || i >= plan_.size())
            return false;
        cv_.wait(lock, [&] { return done_ > i; });
    }
    Slot& s = slots_[i % slots_.size()];
    // A short coordinate array is reported by ZNread in its turn.
    if (!s.made || CoordX.size() < s.x.size() || CoordY.size() < s.y.size()) {
        end();
        return false;
    }
    std::swap(window, s.field); // the caller's old storage is the buffer of a later read
    std::copy(s.x.begin(), s.x.end(), CoordX.begin());
    std::copy(s.y.begin(), s.y.end(), CoordY.begin());
    notes = s.notes;
    {
        const std::lock_guard<std::mutex> lock(m_);
        ++next_;
    }
    cv_.notify_all();
    return true;
}

} // namespace velkar
