// A file the run creates is a new inode: an old file of the name, a hard link that another directory
// shares (a copy made with cp -al), or a symbolic link, goes first and keeps its bytes wherever else it
// is named; a device or pipe behind the name is written to as it stands; a failure comes back as errno.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "core/new_file.hpp"
#include "support/velkar_run.hpp"

namespace velkar {
namespace {

namespace fs = std::filesystem;

void put(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

std::string bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes text through open_new_file; the errno value of a failure, 0 otherwise.
int write_new(const fs::path& p, const std::string& text) {
    const int fd = open_new_file(p.string());
    if (fd < 0)
        return -fd;
    const bool whole = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return whole ? 0 : EIO;
}

struct Case {
    const char* what;
    std::function<void(const fs::path& dir)> before; // what the name "out" holds beforehand
    std::function<void(const fs::path& dir)> after;  // checks once "new" is written to it
};

const Case CASES[] = {
    {"no file of the name", [](const fs::path&) {},
     [](const fs::path& d) { EXPECT_EQ(bytes(d / "out"), "new"); }},
    {"an old file", [](const fs::path& d) { put(d / "out", "an old and longer text"); },
     [](const fs::path& d) { EXPECT_EQ(bytes(d / "out"), "new"); }},
    {"a hard link that another directory shares",
     [](const fs::path& d) {
         fs::create_directory(d / "template");
         put(d / "template/out", "template's");
         fs::create_hard_link(d / "template/out", d / "out");
     },
     [](const fs::path& d) {
         EXPECT_EQ(bytes(d / "template/out"), "template's");
         EXPECT_EQ(fs::hard_link_count(d / "template/out"), 1u);
         EXPECT_EQ(bytes(d / "out"), "new");
     }},
    {"a link to a regular file elsewhere",
     [](const fs::path& d) {
         put(d / "target", "target's");
         fs::create_symlink(d / "target", d / "out");
     },
     [](const fs::path& d) {
         EXPECT_EQ(bytes(d / "target"), "target's");
         EXPECT_FALSE(fs::is_symlink(d / "out"));
         EXPECT_EQ(bytes(d / "out"), "new");
     }},
    {"a dangling link", [](const fs::path& d) { fs::create_symlink(d / "nowhere", d / "out"); },
     [](const fs::path& d) {
         EXPECT_FALSE(fs::exists(d / "nowhere"));
         EXPECT_FALSE(fs::is_symlink(d / "out"));
         EXPECT_EQ(bytes(d / "out"), "new");
     }},
    {"a link to a device", [](const fs::path& d) { fs::create_symlink("/dev/null", d / "out"); },
     [](const fs::path& d) {
         EXPECT_TRUE(fs::is_symlink(d / "out"));
         EXPECT_TRUE(fs::is_character_file("/dev/null"));
     }},
};

TEST(NewFile, TheNameHoldsANewFileAndWhatItNamedBeforeKeepsItsBytes) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        test::ScratchDir dir;
        c.before(dir.path());
        ASSERT_EQ(write_new(dir.path() / "out", "new"), 0);
        c.after(dir.path());
    }
}

TEST(NewFile, APipeOrADirectoryStandsAsItIs) {
    test::ScratchDir dir;
    const fs::path fifo = dir.path() / "fifo", sub = dir.path() / "sub";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(sub);
    fs::create_symlink(fifo, dir.path() / "to-fifo");
    for (const fs::path& p : {fifo, dir.path() / "to-fifo", sub}) {
        SCOPED_TRACE(p.string());
        NewFile how = NewFile::exclusive;
        EXPECT_EQ(free_name_for_new_file(p.string(), how), 0);
        EXPECT_EQ(how, NewFile::as_it_stands);
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "to-fifo"));
    EXPECT_EQ(write_new(sub, "new"), EISDIR); // as fopen would report it
    EXPECT_TRUE(fs::is_directory(sub));
}

TEST(NewFile, AFailureGivesItsErrno) {
    test::ScratchDir dir;
    put(dir.path() / "file", "a file where a directory should be");
    NewFile how = NewFile::exclusive;
    EXPECT_EQ(free_name_for_new_file((dir.path() / "file/out").string(), how), ENOTDIR);
    EXPECT_EQ(write_new(dir.path() / "no/such/dir/out", "new"), ENOENT);
    EXPECT_EQ(bytes(dir.path() / "file"), "a file where a directory should be");
}

} // namespace
} // namespace velkar
