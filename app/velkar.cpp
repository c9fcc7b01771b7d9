// velkar: runs the pre-processor in the current directory. Exit status 0 after a normal end, 1 after
// a fatal stop, 3 after a failure of a data-set reader that calls netCDF directly. A run stopped by
// SIGTERM, SIGINT or SIGHUP closes its files at whole records, then ends by that signal.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include <fcntl.h>
#include <malloc.h>
#include <sys/file.h>
#include <unistd.h>

#include "blocks/state.hpp"
#include "core/stop.hpp"
#include "core/stop_signals.hpp"
#include "driver/VELKAR.hpp"
#include "fortio/file_size_limit.hpp"
#include "fortio/fortio.hpp"
#include "netcdf/read_helpers.hpp"

namespace {

// Two runs in the same directory would overwrite each other's files: a run holds an advisory lock on
// the directory itself until it ends (the system releases it with the process), and a second run that
// finds it held stops before it touches anything. The directory, not a file in it: copies of a case
// made with hard links (cp -al) share their files, never their directories.
bool hold_directory() {
    const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true; // a directory that cannot be read: the run reports what it cannot open
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true; // kept open to the end of the run
    const int err = errno;
    close(fd);
    if (err != EWOULDBLOCK)
        return true; // a file system without locks: the run goes on as before
    std::fprintf(stderr, "Error: directory \"%s\": another run holds this directory; this run stops\n",
                 velkar::working_directory().c_str());
    return false;
}

// A date reads and works on many fields of about a megabyte each, which the C library would otherwise
// hand back to the system and take again at every field (each time faulting in fresh zeroed pages).
// Blocks up to 32 MB come from the heap, and the heap keeps up to 1 GB of freed memory for reuse.
void keep_freed_memory() {
    constexpr int MMAP_THRESHOLD_BYTES = 32 * 1024 * 1024;
    constexpr int TRIM_THRESHOLD_BYTES = 1024 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, MMAP_THRESHOLD_BYTES);
    mallopt(M_TRIM_THRESHOLD, TRIM_THRESHOLD_BYTES);
}

// The way out of every run: once a stop signal has come, the process ends by it, whether the run
// stopped for it, failed or ended meanwhile, so that its caller sees it was asked to stop (a scheduler
// what ended the job, a script's loop over cases that it ends at Ctrl-C).
int ending(int status) {
    velkar::stop_read_helpers();
    std::fflush(stdout);
    if (const int sig = velkar::stop_signal_received(); sig != 0)
        velkar::end_by_signal(sig);
    return status;
}

// The log goes out line by line (a few hundred lines a run): whatever ends the process, even a late
// second stop signal that ends it at once, its lines written so far are in the log, and a log shared
// with standard error keeps the order of the two.
void log_by_lines() {
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
}

} // namespace

int main() {
    velkar::catch_stop_signals();
    log_by_lines();
    velkar::set_flush_to_zero();
    velkar::ignore_file_size_signal();
    keep_freed_memory();
    if (!hold_directory())
        return ending(velkar::STOP_FATAL);
    // Before any thread starts: the helpers are copies of this process as it is now.
    velkar::start_read_helpers();
    try {
        auto st = std::make_unique<velkar::State>();
        velkar::VELKAR(*st);
        // The end banner follows the end marker: a log that fails there still fails the run.
        errno = 0;
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            const int err = errno != 0 ? errno : velkar::standard_output_error();
            std::remove(velkar::END_MARKER_FILE);
            std::fprintf(stderr,
                         "Error: the log (standard output) could not be written%s%s%s: no end marker\n",
                         err != 0 ? " (" : "", err != 0 ? std::strerror(err) : "", err != 0 ? ")" : "");
            return ending(velkar::STOP_FATAL);
        }
    } catch (const velkar::Stop& s) {
        // The State is gone: every file it held is closed.
        return ending(s.status);
    } catch (const std::exception& e) {
        // A fault of the program itself: the State is gone, so every file it held is closed.
        std::fflush(stdout);
        std::fprintf(stderr, "velkar: internal error: %s\n", e.what());
        return ending(velkar::STOP_FATAL);
    }
    return ending(0);
}
