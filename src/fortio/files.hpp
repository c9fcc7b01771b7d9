#pragma once
// Output files of the text and record units: creation and write failures stop the run with a
// line on standard output that names the file.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace velkar::fortio_detail {

// Creates or replaces `path` ("w" or "wb") with a stdio buffer of `buffer_bytes`.
std::FILE* create_file(const std::string& path, const char* mode, std::size_t buffer_bytes);

// The line "Error: file ...: cannot be written (reason)" for errno value err, without its line end.
// A write failure stops the run with it on standard output.
std::string write_failure(const std::string& path, int err);

// Closes f; returns 0, or the errno value of the failure. A write that failed earlier (in any
// flush, even one made by fflush(nullptr) elsewhere) counts too: fclose alone would not tell.
int close_stream(std::FILE* f);

// The same report on stderr without stopping, for destructors.
void report_write_failure(const std::string& path, int err);

// Where a file was cut back to after a failed write: `whole` pieces (records, groups of lines) had
// reached it whole, `kept` of them stay (fewer when the last whole one lies inside an unfinished
// group), ending at byte `bytes`; `err` is the errno value of a cut that failed, 0 otherwise.
struct CutBack {
    std::size_t whole = 0;
    std::size_t kept = 0;
    std::uint64_t bytes = 0;
    int err = 0;
};

// Closes f after a write failed, or when its close fails; returns 0 or the errno value of the
// failure. On failure the file, which holds a prefix of the bytes handed to the stream, is cut back
// to the last end of a piece (ends[n]: bytes after piece n) where it may end (may_end[n]); `note`
// becomes say(cut), or stays empty when nothing was cut. Devices and pipes cannot be cut and stay as
// they are.
int close_and_cut(std::FILE* f, const std::vector<std::uint64_t>& ends, const std::vector<bool>& may_end,
                  const std::function<std::string(const CutBack&)>& say, std::string& note);

// Stops the run after a failed write of path: the line of write_failure, then the note of the cut
// when there is one.
[[noreturn]] void stop_write_failure(const std::string& path, int err, const std::string& note);

// The line that tells a cut: "Note : file "P" cut back to WHERE (N UNITS, B bytes)", or, when the cut
// failed, "Error: file "P": cannot be cut back to WHERE (reason)".
std::string cut_note(const std::string& path, const std::string& where, std::uint64_t count,
                     const std::string& units, const CutBack& cut);

} // namespace velkar::fortio_detail
