#pragma once
// For tests of code that must not block: a call that would wait for ever (an open of a FIFO that no
// process writes to) ends the test program with SIGALRM once the deadline passes, so that it fails
// instead of holding the suite until ctest's own timeout. The test itself opens nothing that blocks.

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace velkar::test {

class Deadline {
public:
    explicit Deadline(unsigned seconds = 60) { alarm(seconds); }
    ~Deadline() { alarm(0); }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
};

// A FIFO (named pipe) at path; returns path.
inline std::string make_fifo(const std::string& path) {
    if (mkfifo(path.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo " + path + " failed");
    return path;
}

} // namespace velkar::test
