// A record file whose write fails (a full disk; here a file-size limit, which hits root as well) is cut
// back to its last whole record before the run stops, so gfortran's reader never meets a partial one.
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

} // namespace
} // namespace velkar
