#pragma once
// Processes that read forcing fields for the run, each with a netCDF library of its own: the library
// decompresses a field behind the one lock of a process, so on many cores the run's reads of a
// compressed date wait on each other. The helpers are forked from the run at its start, before any
// thread exists, with no command line of their own; each opens the run's forcing files by path and
// makes the quiet read of ZNread_ahead. A read goes over a socket pair to one helper, its values
// come back in a window of memory shared with it (mapped before the fork), and a one-message reply
// says whether it was made and with which notes. A helper prints nothing (its standard streams are
// /dev/null), never stops the run, and ends when the run closes its socket, when the run ends in any
// way (PR_SET_PDEATHSIG), or by the stop signals' default actions. Whatever a helper does not give
// back (a read declined, the helper gone, a message cut short) the run's thread reads in its turn, as
// with one core, so the files and the log never depend on the helpers.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "netcdf/ZNread.hpp"

namespace velkar {

struct PlannedRead;

// Reads held by each helper at a time, one window each.
constexpr int READ_HELPER_SLOTS = 2;
// How many helpers a run forks, from the cores it may run on (the scheduler's grant, as the pool sizes
// itself): none below READ_HELPERS_FROM_CORES, where a helper only takes a core from the interpolation
// that the read-ahead thread leaves it (measured: a date of a deflated 1200 x 167 x 40 forcing window on
// two cores is a third slower with helpers), then a core in four, two at least and READ_HELPERS_MAX at
// most: three helpers decompress a date's levels faster than the run interpolates them, and more only
// take cores from its loops.
constexpr int READ_HELPERS_FROM_CORES = 4;
constexpr int READ_HELPERS_MAX = 3;

// Forks `count` helpers (count < 0: as many as the cores call for, see above; at most READ_HELPERS_MAX),
// flushing standard output and error first. Starts none when the
// process already has a thread besides the caller (a fork copies only the caller, and a lock another
// thread held would stay held in the copy) or helpers are running. Returns how many run.
int start_read_helpers(int count = -1);
// Ends every helper and waits for it, so none is left behind whatever way the run ends. Safe to call
// when none was started, and again.
void stop_read_helpers();
// The helpers that still answer, and their process ids (tests watch them).
int read_helpers_alive();
std::vector<pid_t> read_helper_pids();

// Notes the file the run has just opened as ncid under `path`, so that helpers can open the same file
// by its absolute path and make sure it still is that file (device, inode, size, modification time).
void note_opened_file(int ncid, std::string_view path);

// A file the helpers can read for the run; nothing when it was not noted, or its path is too long.
struct HelperFile {
    std::string path; // absolute
    std::uint64_t dev = 0, ino = 0;
    std::int64_t size = 0, mtime_ns = 0;
};
std::optional<HelperFile> helper_file(int ncid);

// Whether any of the variables named is stored compressed (deflate or another filter) in the open file:
// only then does a read cost the decompression that helpers share out. An uncompressed field is a copy
// from the system's cache, cheaper in the run's own process than handed over.
bool helpers_worth_it(int ncid, const std::vector<std::string>& names);

// Hands read r of file f, with the settings given, to the helper at `helper` (an index below
// READ_HELPERS_MAX) as request `id` (increasing), its values into `slot`. False when the helper is gone
// or the read cannot be handed over (a window larger than the forcing window, a name too long).
bool post_helper_read(int helper, int slot, std::uint64_t id, const HelperFile& f, const ZnReadSettings& s,
                      const PlannedRead& r);
// Waits for the answer to request id of that helper: true when the read was made, its notes in
// `notes`; false when it was declined or the helper is gone (which is then ended and waited for).
bool await_helper_read(int helper, std::uint64_t id, ZnNotes& notes);
// The window of a slot: Ni x Nj values, then the Ni and Nj coordinates, of the last read made there.
std::span<const float> helper_values(int helper, int slot, std::size_t n);
std::span<const float> helper_x(int helper, int slot, std::size_t ni);
std::span<const float> helper_y(int helper, int slot, std::size_t nj);
// The indices of the helpers that still answer, in order.
std::vector<int> helpers_answering();
// A fresh request id.
std::uint64_t next_helper_request();

} // namespace velkar
