/*
 * Flushes standard output, then throws the Stop that main catches.
 */
#include "core/stop.hpp"

#include <cstdio>

namespace velkar {

void stop_run(int status) {
    std::fflush(stdout);
    throw Stop{status};
}

}  // namespace velkar
