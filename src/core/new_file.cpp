/*
 * Prepares a name for a new file and then opens it. free_name_for_new_file unlinks what the name
 * holds, except devices, pipes, sockets and directories (directly or through a link), which are
 * kept and marked as_it_stands. open_new_file then creates the file exclusively, or truncates the
 * kept file.
 */
#include "core/new_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace velkar {

namespace {

// What a name may lead to that is no file of data to replace.
bool kept_as_it_stands(mode_t mode) {
    return S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISDIR(mode);
}

} // namespace

int free_name_for_new_file(const std::string& path, NewFile& how) {
    how = NewFile::exclusive;
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0)
        return errno == ENOENT ? 0 : errno;
    struct stat target {};
    // stat follows a link, so a link to /dev/null is kept; a dangling link fails stat and is
    // unlinked.
    if (::stat(path.c_str(), &target) == 0 && kept_as_it_stands(target.st_mode)) {
        how = NewFile::as_it_stands;
        return 0;
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return errno;
    return 0;
}

int open_new_file(const std::string& path) {
    NewFile how = NewFile::exclusive;
    if (const int err = free_name_for_new_file(path, how); err != 0)
        return -err;
    // O_EXCL makes open fail if something takes the name between the unlink and the open.
    const int flags = O_WRONLY | O_CLOEXEC | (how == NewFile::exclusive ? O_CREAT | O_EXCL : O_TRUNC);
    const int fd = ::open(path.c_str(), flags, 0666);
    return fd >= 0 ? fd : -errno;
}

} // namespace velkar
