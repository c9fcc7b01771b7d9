#include "fortio/files.hpp"

#include <cerrno>
#include <cstring>

#include "fortio/stop.hpp"

namespace velkar::fortio_detail {

std::FILE* create_file(const std::string& path, const char* mode, std::size_t buffer_bytes) {
    std::FILE* f = std::fopen(path.c_str(), mode);
    if (f == nullptr) {
        const int err = errno;
        stop(output_unit(), {StopLine::text("Error: file \"" + path + "\": cannot be created (" +
                                            std::strerror(err) + ")")});
    }
    std::setvbuf(f, nullptr, _IOFBF, buffer_bytes);
    return f;
}

std::string write_failure(const std::string& path, int err) {
    return "Error: file \"" + path + "\": cannot be written (" + std::strerror(err) + ")";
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
    std::fprintf(stderr, "%s\n", write_failure(path, err).c_str());
}

} // namespace velkar::fortio_detail
