#pragma once
// A file-size limit (ulimit -f, as batch schedulers set it) makes the kernel send SIGXFSZ at the first
// write past it, and by default that signal ends the process at once: no message, the log cut, a file
// left in the middle of a number. With the signal ignored the write fails with EFBIG instead, as on a
// full disk, and the writers' failed-write path runs: the message naming the file, the file cut back to
// its last whole record or group, the stop with status 1 and no end marker.

#include <csignal>

namespace velkar {

// For the whole process; set once at the start of the run.
inline void ignore_file_size_signal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace velkar
