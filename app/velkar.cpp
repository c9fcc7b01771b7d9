// velkar: runs the pre-processor in the current directory. Exit status 0 after a normal end, 1 after
// a fatal stop, 3 after a failure of a data-set reader that calls netCDF directly.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "driver/VELKAR.hpp"
#include "blocks/state.hpp"
#include "core/stop.hpp"

int main() {
    velkar::set_flush_to_zero();
    try {
        auto st = std::make_unique<velkar::State>();
        velkar::VELKAR(*st);
        // The end banner follows the end marker: a log that fails there still fails the run.
        errno = 0;
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            const int err = errno;
            std::remove(velkar::END_MARKER_FILE);
            std::fprintf(stderr, "Error: the log (standard output) could not be written%s%s%s: no end marker\n",
                         err != 0 ? " (" : "", err != 0 ? std::strerror(err) : "", err != 0 ? ")" : "");
            return velkar::STOP_FATAL;
        }
    } catch (const velkar::Stop& s) {
        std::fflush(stdout);
        return s.status;
    } catch (const std::exception& e) {
        // A fault of the program itself: the State is gone, so every file it held is closed.
        std::fflush(stdout);
        std::fprintf(stderr, "velkar: internal error: %s\n", e.what());
        return velkar::STOP_FATAL;
    }
    return 0;
}
