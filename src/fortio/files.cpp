#include "fortio/files.hpp"

#include <cerrno>
#include <cstring>

#include "include/stop.hpp"

namespace velkar::fortio_detail {

std::FILE *create_file(const std::string &path, const char *mode, std::size_t buffer_bytes) {
    std::FILE *f = std::fopen(path.c_str(), mode);
    if (f == nullptr) {
        const int err = errno;
        std::printf(" Error: cannot create file \"%s\": %s\n", path.c_str(), std::strerror(err));
        stop_run();
    }
    std::setvbuf(f, nullptr, _IOFBF, buffer_bytes);
    return f;
}

void write_failed(const std::string &path, int err) {
    std::printf(" Error: cannot write file \"%s\": %s\n", path.c_str(), std::strerror(err));
    stop_run();
}

void report_write_failure(const std::string &path, int err) {
    std::fprintf(stderr, " Error: cannot write file \"%s\": %s\n", path.c_str(), std::strerror(err));
}

} // namespace velkar::fortio_detail
