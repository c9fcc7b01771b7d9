#pragma once
// A fatal condition prints its own lines and then calls stop_run, which unwinds to main. Files owned
// by objects on the way are closed by their destructors, so records already written stay readable.

namespace velkar {

// Exit status after a fatal stop of the run.
constexpr int STOP_FATAL = 1;
// Exit status after a failure of a data-set reader that calls netCDF directly.
constexpr int STOP_NETCDF_READER = 3;

struct Stop {
    int status;
};

[[noreturn]] void stop_run(int status = STOP_FATAL);

}  // namespace velkar
