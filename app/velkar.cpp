// velkar: runs the pre-processor in the current directory. Exit status 0 after a normal end, 1 after
// a fatal stop, 3 after a failure of a data-set reader that calls netCDF directly.

#include <cstdio>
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
