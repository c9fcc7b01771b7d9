#pragma once
// The size a classic-format netCDF file (CDF-1, CDF-2 with 64-bit offsets, CDF-5) must have on disk, from
// its header. The library reads a truncated classic file as zeros (or fill values) past its end without
// an error, so every opener of input files compares the two sizes before it reads. netCDF-4 (HDF5)
// files are not classic: the library reports their damage itself.

#include <cstdint>
#include <optional>
#include <string>

namespace velkar {

struct ClassicSize {
    std::uint64_t need = 0;  // bytes the header requires: its own, the fixed variables', numrecs records
    std::uint64_t have = 0;  // bytes on disk
    bool header_cut = false; // the header itself runs past the end: need is what it takes at least
};

// The sizes of a classic-format file; nothing for a file that is not classic (netCDF-4, unreadable,
// a header the parser does not understand, or a streamed file whose record count is not yet written),
// which the library's own open then judges.
// `min_records` counts the file's records as at least that many (the size a file created with an
// unlimited time dimension reaches with its first record).
std::optional<ClassicSize> classic_size(const std::string& path, std::uint64_t min_records = 0);

// For a file in the 64-bit offset format (CDF-2): why the classic format (CDF-1) cannot hold its
// variables, which is where they start, not how large the file is. Its offsets reach 2147483647 bytes,
// and every variable (a record variable with its first record) must start within them, so each one's
// size and the sizes of those placed before it decide; records beyond them are no concern. The first
// variable, in the order the library places them (fixed ones, then record ones), that would start past
// that byte, e.g. `variable "VV" would start at byte 2516584148, but a classic file's variables must
// all start within its first 2147483647 bytes`; empty when there is none, or for another file.
std::string classic_misfit(const std::string& path);

// The problem of a classic file shorter than its header requires, e.g. "the file holds 1200 bytes but
// its netCDF header requires 1600 bytes (truncated)" ("requires at least" when the header itself is
// cut); empty when the file is whole or not classic.
std::string classic_truncation(const std::string& path);

// Why the input file at path is not opened at all: a path that is no regular file once links are
// followed ("is a FIFO, not a regular file"), or the truncation of a classic file; empty otherwise.
std::string input_file_fault(const std::string& path);

} // namespace velkar
