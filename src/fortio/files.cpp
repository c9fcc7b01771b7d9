#include "fortio/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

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

namespace {

// The cut of a regular file fd of the given ends; nothing when the file already ends at a place
// where it may end, or cannot be cut.
std::optional<CutBack> cut_to_last_end(int fd, const std::vector<std::uint64_t>& ends,
                                       const std::vector<bool>& may_end) {
    struct stat sb {};
    if (fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode))
        return std::nullopt;
    const auto size = static_cast<std::uint64_t>(sb.st_size);
    CutBack cut;
    cut.whole = static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), size) - ends.begin());
    cut.kept = cut.whole;
    while (cut.kept > 0 && !may_end[cut.kept - 1])
        --cut.kept;
    cut.bytes = cut.kept == 0 ? 0 : ends[cut.kept - 1];
    if (cut.bytes == size)
        return std::nullopt;
    if (ftruncate(fd, static_cast<off_t>(cut.bytes)) != 0)
        cut.err = errno;
    return cut;
}

} // namespace

int close_and_cut(std::FILE* f, const std::vector<std::uint64_t>& ends, const std::vector<bool>& may_end,
                  const std::function<std::string(const CutBack&)>& say, std::string& note) {
    const int fd = fcntl(fileno(f), F_DUPFD_CLOEXEC, 0); // still open once the stream is closed
    const int err = close_stream(f);
    if (fd < 0)
        return err;
    if (err != 0) {
        if (const std::optional<CutBack> cut = cut_to_last_end(fd, ends, may_end))
            note = say(*cut);
    }
    ::close(fd);
    return err;
}

void stop_write_failure(const std::string& path, int err, const std::string& note) {
    const std::string line = write_failure(path, err);
    if (note.empty())
        stop(output_unit(), {StopLine::text(line)});
    stop(output_unit(), {StopLine::text(line), StopLine::text(note)});
}

std::string cut_note(const std::string& path, const std::string& where, std::uint64_t count,
                     const std::string& units, const CutBack& cut) {
    if (cut.err != 0)
        return "Error: file \"" + path + "\": cannot be cut back to " + where + " (" +
               std::strerror(cut.err) + ")";
    return "Note : file \"" + path + "\" cut back to " + where + " (" + std::to_string(count) + " " + units +
           ", " + std::to_string(cut.bytes) + " bytes)";
}

} // namespace velkar::fortio_detail
