#pragma once
// The stop of the run. A fatal condition prints its lines through the one stop routine of the text
// layer (`stop` in fortio/stop.hpp), which throws a Stop; only main catches it. Files owned by objects
// on the way are closed by their destructors, so records already written stay readable. A run stopped
// from outside by a signal (core/stop_signals.hpp) takes the same way; main then ends the process by
// that signal.

namespace velkar {

// Exit status after a fatal stop of the run.
constexpr int STOP_FATAL = 1;
// Exit status after a failure of a data-set reader that calls netCDF directly.
constexpr int STOP_NETCDF_READER = 3;
// A run stopped by signal n ends by that signal; should the signal not end the process, its exit status
// is 128 + n, the status a shell reports for a process ended by signal n.
constexpr int STOP_SIGNAL_BASE = 128;

struct Stop {
    int status;
};

} // namespace velkar
