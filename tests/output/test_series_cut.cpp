// A series file whose write fails in the middle of a date (a full disk; here a file-size limit, in a
// forked child that carries it) ends with its last whole date: the date record of the unfinished date
// goes too, so the nested model never reads a date without its fields.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/stop.hpp"
#include "output/save_output.hpp"
#include "support/velkar_run.hpp"

namespace velkar {
namespace {

constexpr std::size_t SERIES_FIELD = 300000;                                     // floats, past the buffer
constexpr std::size_t SERIES_GROUP_BYTES = (3 * 4 + 8) + (4 * SERIES_FIELD + 8); // date record, field

// Child: five dates, each a date record (three integers) and one field record, under the limit.
[[noreturn]] void write_series_under_limit(const std::string& path, const std::string& log_path,
                                           rlim_t limit) {
    const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(log, STDOUT_FILENO);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit r{limit, limit};
    setrlimit(RLIMIT_FSIZE, &r);
    int status = 0;
    try {
        NestedFile f(path, false);
        std::vector<float> v(SERIES_FIELD, 2.5f);
        for (std::int32_t d = 1; d <= 5; ++d) {
            f.begin_group();
            const std::int32_t date[3] = {2000, 1, d};
            f.add(std::span<const std::int32_t>(date)).end_record();
            f.add(std::span<const float>(v), "field").end_record();
            f.end_group();
        }
        f.close();
    } catch (const Stop& s) {
        status = 10 + s.status;
    }
    std::fflush(stdout);
    _exit(status);
}

TEST(SeriesCut, DiskFullWithinADateKeepsTheWholeDatesBefore) {
    test::ScratchDir dir;
    const std::string path = dir.file("ZEBlbc.DAT");
    const std::string log = dir.file("log");
    // The third date's record is written whole, its field only in part.
    const rlim_t limit = 2 * SERIES_GROUP_BYTES + (3 * 4 + 8) + 1000;
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
        write_series_under_limit(path, log, limit);
    int wstatus = 0;
    ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 10 + STOP_FATAL);
    const std::string bytes = test::read_text_file(path);
    EXPECT_EQ(bytes.size(), 2 * SERIES_GROUP_BYTES);
    EXPECT_EQ(test::read_text_file(log),
              "Error: file \"" + path + "\": cannot be written (File too large)\n" + "Note : file \"" + path +
                  "\" cut back to its last whole group of records (4 records, " +
                  std::to_string(2 * SERIES_GROUP_BYTES) + " bytes)\n");
}

} // namespace
} // namespace velkar
