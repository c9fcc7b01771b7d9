#include "fortio/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "core/new_file.hpp"
#include "fortio/stop.hpp"

namespace velkar::fortio_detail {

std::FILE* create_file(const std::string& path, const char* mode, std::size_t buffer_bytes) {
    const int fd = open_new_file(path);
    std::FILE* f = fd < 0 ? nullptr : ::fdopen(fd, mode);
    if (f == nullptr) {
        const int err = fd < 0 ? -fd : errno;
        if (fd >= 0)
            ::close(fd);
        stop(output_unit(), {StopLine::text("Error: file \"" + path + "\": cannot be created (" +
                                            std::strerror(err) + ")")});
    }
    std::setvbuf(f, nullptr, _IOFBF, buffer_bytes);
    return f;
}

namespace {

// The line "Error: file ...: cannot be written (reason)" for errno value err, without its line end.
std::string write_failure(const std::string& path, int err) {
    return "Error: file \"" + path + "\": cannot be written (" + std::strerror(err) + ")";
}

// Closes f; returns 0, or the errno value of the failure. A write that failed earlier (in any flush,
// even one made by fflush(nullptr) elsewhere) counts too: fclose alone would not tell.
int close_stream(std::FILE* f) {
    // The reason of an earlier failure is gone with its errno; EIO says what is known.
    const bool failed_before = std::ferror(f) != 0;
    errno = 0;
    if (std::fclose(f) != 0)
        return errno != 0 ? errno : EIO;
    return failed_before ? EIO : 0;
}

// The report of a write failure on stderr without stopping, for destructors.
void report_write_failure(const std::string& path, int err) {
    std::fprintf(stderr, "%s\n", write_failure(path, err).c_str());
}

// Where a file was cut back to after a failed write: `whole` pieces (records, groups of lines) had
// reached it whole, `kept` of them stay (fewer when the last whole one lies inside an unfinished
// group), ending at byte `bytes`; `err` is the errno value of a cut that failed, 0 otherwise.
struct CutBack {
    std::size_t whole = 0;
    std::size_t kept = 0;
    std::uint64_t bytes = 0;
    int err = 0;
};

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

// Stops the run after a failed write of path: the line of write_failure, then the note of the cut
// when there is one.
[[noreturn]] void stop_write_failure(const std::string& path, int err, const std::string& note) {
    const std::string line = write_failure(path, err);
    if (note.empty())
        stop(output_unit(), {StopLine::text(line)});
    stop(output_unit(), {StopLine::text(line), StopLine::text(note)});
}

} // namespace

void WrittenPieces::handed(std::uint64_t bytes, std::uint64_t units) {
    bytes_handed_ += bytes;
    units_handed_ += units;
}

void WrittenPieces::end_piece() {
    ends_.push_back(bytes_handed_);
    units_after_.push_back(units_handed_);
    may_end_.push_back(!in_group_);
}

void WrittenPieces::keep_first(std::size_t n) {
    if (n >= ends_.size())
        return;
    bytes_handed_ = bytes_after(n);
    units_handed_ = n == 0 ? 0 : units_after_[n - 1];
    ends_.resize(n);
    units_after_.resize(n);
    may_end_.resize(n);
}

void WrittenPieces::begin_group() {
    end_group();
    in_group_ = true;
}

void WrittenPieces::end_group() {
    if (in_group_ && !may_end_.empty())
        may_end_.back() = true;
    in_group_ = false;
}

// The note: "Note : file "P" cut back to WHERE (N UNITS, B bytes)", or, when the cut failed,
// "Error: file "P": cannot be cut back to WHERE (reason)".
int WrittenPieces::close(std::FILE* f, const std::string& path, std::string& note) const {
    const int fd = fcntl(fileno(f), F_DUPFD_CLOEXEC, 0); // still open once the stream is closed
    const int err = close_stream(f);
    if (fd < 0)
        return err;
    const std::optional<CutBack> cut = err == 0 ? std::nullopt : cut_to_last_end(fd, ends_, may_end_);
    ::close(fd);
    if (!cut)
        return err;
    const std::string where(cut->kept == cut->whole ? at_whole_ : at_group_);
    if (cut->err != 0) {
        note = "Error: file \"" + path + "\": cannot be cut back to " + where + " (" +
               std::strerror(cut->err) + ")";
    } else {
        const std::uint64_t count = cut->kept == 0 ? 0 : units_after_[cut->kept - 1];
        note = "Note : file \"" + path + "\" cut back to " + where + " (" + std::to_string(count) + " " +
               std::string(units_) + ", " + std::to_string(cut->bytes) + " bytes)";
    }
    return err;
}

void WrittenPieces::close_or_stop(std::FILE* f, const std::string& path) {
    end_group();
    std::string note;
    const int err = close(f, path, note);
    if (err != 0)
        stop_write_failure(path, err, note);
}

void WrittenPieces::close_quietly(std::FILE* f, const std::string& path) const {
    std::string note;
    const int err = close(f, path, note);
    if (err == 0)
        return;
    report_write_failure(path, err);
    if (!note.empty())
        std::fprintf(stderr, "%s\n", note.c_str());
}

void WrittenPieces::stop_after_failure(std::FILE* f, const std::string& path, int err) const {
    std::string note;
    if (f != nullptr)
        close(f, path, note);
    stop_write_failure(path, err, note);
}

} // namespace velkar::fortio_detail
