#pragma once
// Every file a run creates is a new file (a new inode): the name it had is removed first. Runs in copies
// of a finished case made with `cp -al` (hard links) then write only into files of their own, and the
// case they were copied from, and every other copy, keep theirs as they were. A file that the run
// extends later (a series file kept open, a netCDF file reopened at later dates) is created this way
// once, then extended.

#include <string>

namespace velkar {

// How the file of a name made ready by free_name_for_new_file is to be created.
enum class NewFile {
    exclusive,    // the name is free: create the file exclusively (O_EXCL, NC_NOCLOBBER)
    as_it_stands, // a device or a pipe (/dev/null, a FIFO), written to as it is; a directory, refused
};

// Frees the name for a new file: removes a regular file of that name, or a symbolic link that leads to
// none of the things kept as they stand (a link to a regular file goes, and the new file takes its place
// in this directory; a dangling link goes too). Returns 0, or the errno value of a removal that failed
// (in a directory without write permission, say).
int free_name_for_new_file(const std::string& path, NewFile& how);

// Opens a new file of that name for writing (a device or pipe as it stands) after
// free_name_for_new_file; returns its descriptor (close-on-exec), or minus the errno value of the
// failure.
int open_new_file(const std::string& path);

} // namespace velkar
