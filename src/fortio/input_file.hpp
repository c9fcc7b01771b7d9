#pragma once
// Input paths must name regular files. A FIFO blocks the open until some other process writes to it
// (for ever, in a batch job), a device reads without end or not at all, and a directory opens for
// reading on POSIX systems and then reads as an empty file; none of them is a data set or a text file
// that a run can take. Every opener of an input file asks here first, before the open.

#include <string>
#include <string_view>

namespace velkar {

// Why `path`, once links are followed, cannot be read as `wanted` (a noun: "a regular file", "a text
// file"): "is a FIFO, not a regular file", "is a directory, not a text file" (also a character or block
// device, a socket); "" for a regular file, and for a path that cannot be examined (a missing file, a
// dangling link), whose open then reports as it always has.
std::string irregular_file_fault(const std::string& path, std::string_view wanted = "a regular file");

} // namespace velkar
