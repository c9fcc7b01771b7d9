#pragma once
// Output files of the text and record units: creation and write failures stop the run with a
// line on standard output that names the file.

#include <cstdio>
#include <string>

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

} // namespace velkar::fortio_detail
