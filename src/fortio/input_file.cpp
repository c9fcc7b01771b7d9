#include "fortio/input_file.hpp"

#include <sys/stat.h>

namespace velkar {

namespace {

// What a file of mode `mode` is, for a message: "a FIFO".
const char* file_kind(mode_t mode) {
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "a special file";
}

} // namespace

std::string irregular_file_fault(const std::string& path, std::string_view wanted) {
    struct stat info {};
    // stat follows links and, unlike an open, never waits on a FIFO.
    if (stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode))
        return "";
    return "is " + std::string(file_kind(info.st_mode)) + ", not " + std::string(wanted);
}

} // namespace velkar
