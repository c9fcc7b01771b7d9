#include "fortio/files.hpp"

#include <cerrno>
#include <cstring>

#include "core/stop.hpp"

namespace velkar::fortio_detail {

std::FILE* create_file(const std::string& path, const char* mode, std::size_t buffer_bytes) {
    std::FILE* f = std::fopen(path.c_str(), mode);
    if (f == nullptr) {
        const int err = errno;
        std::printf("Error: file \"%s\": cannot be created (%s)\n", path.c_str(), std::strerror(err));
        stop_run();
    }
    std::setvbuf(f, nullptr, _IOFBF, buffer_bytes);
    return f;
}

void write_failed(const std::string& path, int err) {
    std::printf("Error: file \"%s\": cannot be written (%s)\n", path.c_str(), std::strerror(err));
    stop_run();
}

int close_stream(std::FILE* f) {
    // The reason of an earlier failure is gone with its errno; EIO says what is known.
    const bool failed_before = std::ferror(f) != 0;
    errno = 0;
    if (std::fclose(f) != 0)
        return errno != 0 ? errno : EIO;
    return failed_before ? EIO : 0;
}

void report_write_failure(const std::string& path, int err) {
    std::fprintf(stderr, "Error: file \"%s\": cannot be written (%s)\n", path.c_str(), std::strerror(err));
}

} // namespace velkar::fortio_detail
