// A nesting run of five dates stopped from outside, as a batch scheduler's time limit (SIGTERM), Ctrl-C
// (SIGINT) or a closed terminal (SIGHUP) stops it, at several moments: the process ends by that signal
// (a scheduler and a calling shell see it), after one line naming the signal on standard error and in
// the log; no end marker is left (an earlier run's is gone); every nested-model file ends at a whole
// record of a whole date, and the check file opens.

#include <gtest/gtest.h>
#include <netcdf.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "e2e_case.hpp"

namespace velkar {
namespace {

namespace fs = std::filesystem;
using namespace test::e2e;
using test::ScratchDir;

constexpr const char* SIGNALS_CASE = "--forcing NCP --days 1 --check"; // five dates, with the check file
constexpr const char* CHECK_FILE = "VKR.2000.01.01.00.DEM.nc";
constexpr double WAIT_SECONDS = 600.0; // bounds a run that does not stop (sanitizer builds are slow)

std::uint64_t file_bytes(const Lengths& records) {
    return std::accumulate(records.begin(), records.end(), std::uint64_t{0},
                           [](std::uint64_t sum, std::size_t n) { return sum + n + 8; });
}

std::uint64_t size_or_zero(const fs::path& f) {
    std::error_code ec;
    const std::uintmax_t n = fs::file_size(f, ec);
    return ec ? 0 : n;
}

// When the signal is sent: as soon as the run has gone this far (it then goes on while the signal
// comes, so the stop falls anywhere in the step that follows).
struct Moment {
    const char* name;
    std::function<bool(const fs::path&)> reached;
};
const Moment START_UP{"start-up", [](const fs::path& d) { return !fs::exists(d / "VKR.OK"); }};
const Moment FIRST_DATE{"first date written", [](const fs::path& d) {
                            return size_or_zero(d / "ZEBdyn.DAT") == file_bytes(DYN_LENGTHS);
                        }};
const Moment SECOND_DATE{"second date written", [](const fs::path& d) {
                             return size_or_zero(d / "ZEBlbc.DAT") >= 2 * file_bytes(LBC_GROUP);
                         }};

struct Stopped {
    int sig;
    const char* name;
    Moment moment;
};

TEST(SignalledRun, EndsByTheSignalWithWholeFiles) {
    const std::vector<Stopped> cases = {
        {SIGTERM, "SIGTERM", START_UP}, {SIGTERM, "SIGTERM", FIRST_DATE}, {SIGTERM, "SIGTERM", SECOND_DATE},
        {SIGINT, "SIGINT", FIRST_DATE}, {SIGINT, "SIGINT", SECOND_DATE},  {SIGHUP, "SIGHUP", SECOND_DATE},
    };
    const fs::path made = generated_case(SIGNALS_CASE);
    for (const Stopped& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + c.moment.name);
        ScratchDir dir;
        copy_inputs(made, dir.path());
        fs::copy_file(made / "VKRvou.dat", dir.path() / "VKRvou.dat");
        test::write_lines(dir.file("VKR.OK"), {"VELKAR execution stopped normaly the 1/ 1/1999 at  0h."});

        test::BackgroundRun run("velkar", dir.path().string());
        ASSERT_TRUE(run.wait_until([&] { return c.moment.reached(dir.path()); }, WAIT_SECONDS))
            << run.out() << run.err();
        run.send(c.sig);
        const int status = run.wait(WAIT_SECONDS);

        ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status << "\n" << run.err();
        EXPECT_EQ(WTERMSIG(status), c.sig);
        const std::string line = std::string("Error: the run was stopped by signal ") + c.name +
                                 ": the files written end at their last whole record; no end marker\n";
        EXPECT_EQ(run.err(), line);
        // On a line of its own: the first, when the signal came before the banner.
        const std::string log = "\n" + run.out();
        EXPECT_NE(log.find("\n" + line), std::string::npos) << log;
        EXPECT_EQ(count_of(log, "END    OF"), 0u);
        EXPECT_FALSE(fs::exists(dir.file("VKR.OK")));

        if (!fs::exists(dir.file("ZEBlbc.DAT"))) {
            expect_whole_groups(dir.path(), 0);
            continue;
        }
        expect_whole_groups(dir.path(), -1);
        const std::uint64_t series = size_or_zero(dir.file("ZEBlbc.DAT"));
        EXPECT_LT(series, 5 * file_bytes(LBC_GROUP));
        // The check file follows the nested-model files at each date: there once a second date was
        // written, and then readable.
        if (series < 2 * file_bytes(LBC_GROUP) && !fs::exists(dir.file(CHECK_FILE)))
            continue;
        int id = -1;
        EXPECT_EQ(nc_open(dir.file(CHECK_FILE).c_str(), NC_NOWRITE, &id), NC_NOERR);
        if (id >= 0)
            nc_close(id);
    }
}

} // namespace
} // namespace velkar
