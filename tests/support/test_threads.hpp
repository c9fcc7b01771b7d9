#pragma once
// The threads a test program takes: ctest runs several programs at once, each counted for this many
// processors, so a program's loops and the runs of the program it starts stay on that many threads
// unless a test sets its own count.

namespace velkar::test {

constexpr int TEST_THREADS = VELKAR_TEST_THREADS;

} // namespace velkar::test
