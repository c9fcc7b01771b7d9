#pragma once
// Reads of an open file made ahead of their turn by a thread of their own, while the run's thread works
// on the fields read before: the reads a loop is about to make, planned in their order, a few ahead.
//
// What the run's thread sees does not change: a read it takes in its turn holds the values and
// coordinates ZNread would give it there, and nothing is printed ahead of its turn. The reads are taken
// in the order planned, one after the other. A read with a note (a variable without units) carries it,
// and the run's thread prints it as it takes the read (zn_print_notes). A read that would print anything
// else or stop (a warning, a missing variable, a failing library call) is not taken: the run's thread
// makes it again with ZNread and reports as always, and reading ahead ends there. The reads of the two
// threads take turns on the netCDF lock (see netcdf_mutex).
//
// Where the run has read helpers (netcdf/read_helpers.hpp), the reads go to them instead of a thread,
// shared out in turn, a few ahead each: they decompress side by side, each in a process of its own,
// and what they do not give back is made in its turn as above.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/array.hpp"
#include "netcdf/ZNread.hpp"
#include "netcdf/read_helpers.hpp"

namespace velkar {

// A read as ZNread takes it: the window (Bi, Bj) .. of Ni x Nj points and one level (level > 0, or
// 0 for a field without levels) of record itime of the variable.
struct PlannedRead {
    std::string name; // as the caller passes it to ZNread (blank padding included)
    int itime = 1, level = 1, Bi = 1, Bj = 1, Ni = 1, Nj = 1;
    bool operator==(const PlannedRead&) const = default;
};

class ReadAhead {
public:
    // Starts reading plan[0], plan[1], ... of file FILEid with the settings given, at most depth reads
    // ahead of the ones taken (depth of at least 1; each read ahead holds one window).
    ReadAhead(const ZnReadSettings& settings, int FILEid, std::vector<PlannedRead> plan, int depth);
    // Stops the thread, waiting for the read under way.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next planned read, once made, when it was made ahead (ZNread_ahead): its values in `window`,
    // which becomes an array of Ni x Nj points (from 1) by giving its storage to a later read, its
    // coordinates into CoordX (Ni) and CoordY (Nj), its notes into `notes` for the caller to print, and
    // true. Otherwise false and nothing written: the caller makes this read, and every one after it, in
    // its turn (false past the end of the plan).
    bool take(Array2<float>& window, std::span<float> CoordX, std::span<float> CoordY, ZnNotes& notes);

    // Reads taken so far.
    std::size_t taken() const { return next_; }

private:
    struct Slot {
        Array2<float> field; // Ni x Nj
        std::vector<float> x, y;
        ZnNotes notes;
        bool made = false; // made ahead
    };
    void run();
    void end(); // no more reads ahead; the thread joined
    // Read i to its helper, in the slot that read i - ahead (taken by now) held.
    void post(std::size_t i);
    bool take_from_helper(Array2<float>& window, std::span<float> CoordX, std::span<float> CoordY,
                          ZnNotes& notes);

    ZnReadSettings settings_;
    int file_;
    std::vector<PlannedRead> plan_;
    std::vector<Slot> slots_; // read i in slots_[i % depth]
    std::size_t next_ = 0;    // the next read to take
    std::size_t done_ = 0;    // reads finished by the thread, in order
    bool quit_ = false;       // the thread is to stop
    bool ended_ = false;      // no more reads are handed over
    std::mutex m_;
    std::condition_variable cv_;
    std::thread thread_;

    // With read helpers: read i goes to helpers_[i % helpers], in slot (i / helpers) % READ_HELPER_SLOTS,
    // as request ids_[i % ahead], handed over when posted_ says so.
    std::optional<HelperFile> helper_file_;
    std::vector<int> helpers_;
    std::vector<std::uint64_t> ids_;
    std::vector<char> posted_;
};

} // namespace velkar
