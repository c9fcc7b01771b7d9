// A record file whose write fails (a full disk; here a file-size limit, which hits root as well) is cut
// back to its last whole record before the run stops, so gfortran's reader never meets a partial one;
// a record of an unfinished group (one date of a series file) goes with its whole group.
// The writer runs in a child process that carries the limit.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/stop.hpp"
#include "fortio/fortio.hpp"
#include "support/velkar_run.hpp"

namespace velkar {
namespace {

struct CutCase {
    std::size_t floats; // values per record
    rlim_t limit;       // largest file size allowed, bytes
};

// Child: writes 100 records of `floats` values, the first value of record n being n, under the limit;
// its log goes to log_path. Exits with 10 + the stop's status, or 0 when every record was written.
[[noreturn]] void write_under_limit(const std::string& path, const std::string& log_path, CutCase c) {
    const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(log, STDOUT_FILENO);
    signal(SIGXFSZ, SIG_IGN); // the write then fails with EFBIG instead of killing the process
    const rlimit r{c.limit, c.limit};
    setrlimit(RLIMIT_FSIZE, &r);
    int status = 0;
    try {
        RecordWriter w(path);
        std::vector<float> v(c.floats, 1.5f);
        for (int n = 0; n < 100; ++n) {
            v[0] = static_cast<float>(n);
            w.add(std::span<const float>(v)).end_record();
        }
        w.close();
    } catch (const Stop& s) {
        status = 10 + s.status;
    }
    std::fflush(stdout);
    _exit(status);
}

std::uint32_t le32(const std::string& b, std::size_t at) {
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i)
        u = (u << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return u;
}

class RecordCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(RecordCut, FailedWriteLeavesOnlyWholeRecords) {
    const CutCase c = GetParam();
    test::ScratchDir dir;
    const std::string path = dir.file("ZEBlbc.DAT");
    const std::string log = dir.file("log");
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
        write_under_limit(path, log, c);
    int wstatus = 0;
    ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 10 + STOP_FATAL);

    const std::size_t rec_bytes = 4 * c.floats + 8;
    const std::size_t whole = c.limit / rec_bytes;
    const std::string bytes = test::read_text_file(path);
    ASSERT_EQ(bytes.size(), whole * rec_bytes);
    for (std::size_t n = 0; n < whole; ++n) { // the framing as gfortran reads it, record by record
        const std::size_t at = n * rec_bytes;
        EXPECT_EQ(le32(bytes, at), 4 * c.floats);
        EXPECT_EQ(le32(bytes, at + rec_bytes - 4), 4 * c.floats);
        float first = 0.0f;
        std::memcpy(&first, bytes.data() + at + 4, 4);
        EXPECT_EQ(first, static_cast<float>(n));
    }
    EXPECT_EQ(test::read_text_file(log),
              "Error: file \"" + path + "\": cannot be written (File too large)\n" + "Note : file \"" + path +
                  "\" cut back to its last whole record (" + std::to_string(whole) + " records, " +
                  std::to_string(whole * rec_bytes) + " bytes)\n");
}

// Small records fail when the stream's buffer goes out at the close; records larger than the buffer
// fail within a record; a limit two bytes past a record's end cuts the next record's length marker.
INSTANTIATE_TEST_SUITE_P(Sizes, RecordCut,
                         ::testing::Values(CutCase{300, 10000}, CutCase{300000, 3000000},
                                           CutCase{998, 4 * (4 * 998 + 8) + 2}));

// ---- groups of records ----

struct GroupCutCase {
    const char* what;
    std::size_t floats; // values per record
    rlim_t limit;       // largest file size allowed, bytes
    std::size_t kept;   // records left: the two lone records, then whole groups of three
};

constexpr std::size_t LONE_RECORDS = 2;
constexpr std::size_t GROUP_SIZE = 3;

// Child: two records outside any group, then ten groups of three records, each group closed by
// end_group(); the first value of record n is n. Exits as write_under_limit does.
[[noreturn]] void write_groups_under_limit(const std::string& path, const std::string& log_path,
                                           GroupCutCase c) {
    const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(log, STDOUT_FILENO);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit r{c.limit, c.limit};
    setrlimit(RLIMIT_FSIZE, &r);
    int status = 0;
    try {
        RecordWriter w(path);
        std::vector<float> v(c.floats, 1.5f);
        int n = 0;
        const auto record = [&] {
            v[0] = static_cast<float>(n++);
            w.add(std::span<const float>(v)).end_record();
        };
        for (std::size_t k = 0; k < LONE_RECORDS; ++k)
            record();
        for (int g = 0; g < 10; ++g) {
            w.begin_group();
            for (std::size_t k = 0; k < GROUP_SIZE; ++k)
                record();
            w.end_group();
        }
        w.close();
    } catch (const Stop& s) {
        status = 10 + s.status;
    }
    std::fflush(stdout);
    _exit(status);
}

class GroupCut : public ::testing::TestWithParam<GroupCutCase> {};

TEST_P(GroupCut, FailedWriteLeavesOnlyWholeGroups) {
    const GroupCutCase c = GetParam();
    test::ScratchDir dir;
    const std::string path = dir.file("ZEBlbc.DAT");
    const std::string log = dir.file("log");
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
        write_groups_under_limit(path, log, c);
    int wstatus = 0;
    ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 10 + STOP_FATAL);

    const std::size_t rec_bytes = 4 * c.floats + 8;
    const std::size_t whole = c.limit / rec_bytes;
    const std::string bytes = test::read_text_file(path);
    ASSERT_EQ(bytes.size(), c.kept * rec_bytes);
    for (std::size_t n = 0; n < c.kept; ++n) {
        float first = 0.0f;
        std::memcpy(&first, bytes.data() + n * rec_bytes + 4, 4);
        EXPECT_EQ(first, static_cast<float>(n));
    }
    const std::string where = c.kept == whole ? "its last whole record" : "its last whole group of records";
    EXPECT_EQ(test::read_text_file(log),
              "Error: file \"" + path + "\": cannot be written (File too large)\n" + "Note : file \"" + path +
                  "\" cut back to " + where + " (" + std::to_string(c.kept) + " records, " +
                  std::to_string(c.kept * rec_bytes) + " bytes)\n");
}

// Records larger than the stream's buffer fail within the group being written; small records fail at
// the close, when the buffer goes out, and the cut falls inside a group finished long before; a failure
// among the lone records, or just after a group's end, keeps every whole record.
INSTANTIATE_TEST_SUITE_P(
    Sizes, GroupCut,
    ::testing::Values(GroupCutCase{"within_second_group", 300000, 6 * (4 * 300000 + 8) + 100, 5},
                      GroupCutCase{"within_first_group", 300000, 3 * (4 * 300000 + 8) + 100, 2},
                      GroupCutCase{"at_the_close", 300, 11000, 8},
                      GroupCutCase{"among_lone_records", 300, 1208 + 10, 1},
                      GroupCutCase{"after_a_group", 300, 5 * 1208 + 2, 5}),
    [](const ::testing::TestParamInfo<GroupCutCase>& i) { return std::string(i.param.what); });

} // namespace
} // namespace velkar
