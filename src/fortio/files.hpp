#pragma once
// Output files of the text and record units: creation and write failures stop the run with a
// line on standard output that names the file, "Error: file ...: cannot be written (reason)".

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace velkar::fortio_detail {

// Creates `path` as a new file (core/new_file.hpp: an old file of that name is removed first) for
// writing ("w" or "wb") with a stdio buffer of `buffer_bytes`.
std::FILE* create_file(const std::string& path, const char* mode, std::size_t buffer_bytes);

// The pieces (records, or writes that end a line) handed to the stream of a file that the run writes,
// kept so that after a failed write (a full disk, a file-size limit) a regular file is cut back to the
// end of the last piece that reached it whole, and a reader never meets a partial one at its end. The
// pieces from begin_group() to end_group() (or to the next begin_group(), or a normal close) belong
// together, as one date of a series file: the file then ends at the last whole piece outside such a
// group, or where the unfinished group began. Devices and pipes cannot be cut and stay as they are.
class WrittenPieces {
public:
    // How the note of a cut names what stays (texts that live as long as the object: literals):
    // `units` counted ("records", "lines"), and where the file ends, at its last whole piece
    // (`at_whole`) or where an unfinished group began (`at_group`).
    WrittenPieces(std::string_view units, std::string_view at_whole, std::string_view at_group)
        : units_(units), at_whole_(at_whole), at_group_(at_group) {}

    // Bytes and units (records, lines) handed to the stream; end_piece() ends a piece after them.
    void handed(std::uint64_t bytes, std::uint64_t units);
    void end_piece();
    std::size_t count() const { return ends_.size(); }
    std::uint64_t bytes_after(std::size_t n) const { return n == 0 ? 0 : ends_[n - 1]; }
    void keep_first(std::size_t n); // the pieces after the first n are gone from the file
    void begin_group();
    void end_group();

    // A normal close of f: the last group is whole; a failure stops the run naming path, with the note
    // of the cut.
    void close_or_stop(std::FILE* f, const std::string& path);
    // A close at unwinding: a failure is reported on standard error, with the note of the cut.
    void close_quietly(std::FILE* f, const std::string& path) const;
    // Closes f (when open) after write failure err, cuts the file back, and stops the run.
    [[noreturn]] void stop_after_failure(std::FILE* f, const std::string& path, int err) const;

private:
    // Closes f; returns 0 or the errno value of the failure, and sets `note` when the file was cut.
    int close(std::FILE* f, const std::string& path, std::string& note) const;

    std::string_view units_, at_whole_, at_group_;
    // After each piece: the bytes and units handed to the stream, and whether the file may end there (a
    // piece outside a group, or the last of a finished group).
    std::vector<std::uint64_t> ends_, units_after_;
    std::vector<bool> may_end_;
    std::uint64_t bytes_handed_ = 0, units_handed_ = 0;
    bool in_group_ = false;
};

} // namespace velkar::fortio_detail
