// A nesting run of five dates stopped from outside, as a batch scheduler's time limit (SIGTERM), Ctrl-C
// (SIGINT) or a closed terminal (SIGHUP) stops it, at several moments, also under coreutils `timeout`
// and by one stop that arrives twice: the process ends by that signal (a scheduler and a calling shell
// see it), after one line naming the signal on standard error and at the end of the log; no end marker
// is left (an earlier run's is gone); every nested-model file ends at a whole record of a whole date,
// and the check file opens.

#include <gtest/gtest.h>
#include <netcdf.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <numeric>
#include <string>
#include <thread>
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

// What a run stopped by the signal named `name` leaves: the signal's line on standard error alone and at
// the end of the log (every line written before it there too), no end banner and no end marker, every
// nested-model file at a whole record of a whole date, and the check file readable once it is there.
void expect_stopped_whole(const fs::path& dir, const std::string& out, const std::string& err,
                          const char* name) {
    const std::string line = std::string("Error: the run was stopped by signal ") + name +
                             ": the files written end at their last whole record; no end marker\n";
    EXPECT_EQ(err, line);
    // On a line of its own: the first, when the signal came before the banner.
    const std::string log = "\n" + out;
    ASSERT_GE(log.size(), line.size() + 1) << log;
    EXPECT_EQ(log.substr(log.size() - line.size() - 1), "\n" + line) << log;
    EXPECT_EQ(count_of(log, "END    OF"), 0u);
    EXPECT_FALSE(fs::exists(dir / "VKR.OK"));

    if (!fs::exists(dir / "ZEBlbc.DAT")) {
        expect_whole_groups(dir, 0);
        return;
    }
    expect_whole_groups(dir, -1);
    const std::uint64_t series = size_or_zero(dir / "ZEBlbc.DAT");
    EXPECT_LT(series, 5 * file_bytes(LBC_GROUP));
    // The check file follows the nested-model files at each date: there once a second date was
    // written, and then readable.
    if (series < 2 * file_bytes(LBC_GROUP) && !fs::exists(dir / CHECK_FILE))
        return;
    int id = -1;
    EXPECT_EQ(nc_open((dir / CHECK_FILE).c_str(), NC_NOWRITE, &id), NC_NOERR);
    if (id >= 0)
        nc_close(id);
}

// A copy of the generated case with an earlier run's end marker, which the run must remove.
void prepare(const fs::path& made, const ScratchDir& dir) {
    copy_inputs(made, dir.path());
    fs::copy_file(made / "VKRvou.dat", dir.path() / "VKRvou.dat");
    test::write_lines(dir.file("VKR.OK"), {"VELKAR execution stopped normaly the 1/ 1/1999 at  0h."});
}

TEST(SignalledRun, EndsByTheSignalWithWholeFiles) {
    const std::vector<Stopped> cases = {
        {SIGTERM, "SIGTERM", START_UP}, {SIGTERM, "SIGTERM", FIRST_DATE}, {SIGTERM, "SIGTERM", SECOND_DATE},
        {SIGINT, "SIGINT", FIRST_DATE}, {SIGINT, "SIGINT", SECOND_DATE},  {SIGHUP, "SIGHUP", SECOND_DATE},
    };
    const fs::path made = generated_case(SIGNALS_CASE);
    for (const Stopped& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + c.moment.name);
        ScratchDir dir;
        prepare(made, dir);
        test::BackgroundRun run("velkar", dir.path().string());
        ASSERT_TRUE(run.wait_until([&] { return c.moment.reached(dir.path()); }, WAIT_SECONDS))
            << run.out() << run.err();
        run.send(c.sig);
        const int status = run.wait(WAIT_SECONDS);

        ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status << "\n" << run.err();
        EXPECT_EQ(WTERMSIG(status), c.sig);
        expect_stopped_whole(dir.path(), run.out(), run.err(), c.name);
    }
}

// coreutils `timeout` sends its signal to the run and then to the run's process group: one stop that
// arrives twice. The timer's expiry is timeout's SIGALRM, sent here when the run has gone so far, so
// that the moment does not depend on the machine's speed. --preserve-status passes on the run's end
// (128 + the signal's number).
TEST(SignalledRun, UnderTimeoutTheTwoSignalsAreOneStop) {
    const std::vector<Stopped> cases = {
        {SIGTERM, "SIGTERM", START_UP}, {SIGTERM, "SIGTERM", FIRST_DATE}, {SIGTERM, "SIGTERM", SECOND_DATE},
        {SIGINT, "SIGINT", FIRST_DATE}, {SIGHUP, "SIGHUP", SECOND_DATE},
    };
    const fs::path made = generated_case(SIGNALS_CASE);
    for (const Stopped& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + c.moment.name);
        ScratchDir dir;
        prepare(made, dir);
        const std::string sig = std::string(c.name).substr(3);
        test::BackgroundRun run("velkar", dir.path().string(),
                                {"timeout", "--preserve-status", "-s", sig, "3600"});
        ASSERT_TRUE(run.wait_until([&] { return c.moment.reached(dir.path()); }, WAIT_SECONDS))
            << run.out() << run.err();
        run.send(SIGALRM);
        const int status = run.wait(WAIT_SECONDS);

        ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status << "\n" << run.err();
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.sig);
        expect_stopped_whole(dir.path(), run.out(), run.err(), c.name);
    }
}

// Two signals 0.2 s apart, as a wrapper that forwards what it gets sends them: the run stops once, by
// the first.
TEST(SignalledRun, TwoSignalsCloseTogetherAreOneStop) {
    struct Pair {
        int first, second;
        const char* name; // of the first
    };
    const Pair cases[] = {
        {SIGTERM, SIGTERM, "SIGTERM"}, {SIGHUP, SIGHUP, "SIGHUP"}, {SIGINT, SIGTERM, "SIGINT"}};
    const fs::path made = generated_case(SIGNALS_CASE);
    for (const Pair& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " twice");
        ScratchDir dir;
        prepare(made, dir);
        test::BackgroundRun run("velkar", dir.path().string());
        ASSERT_TRUE(run.wait_until([&] { return FIRST_DATE.reached(dir.path()); }, WAIT_SECONDS))
            << run.out() << run.err();
        run.send(c.first);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        run.send(c.second);
        const int status = run.wait(WAIT_SECONDS);

        ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status << "\n" << run.err();
        EXPECT_EQ(WTERMSIG(status), c.first);
        expect_stopped_whole(dir.path(), run.out(), run.err(), c.name);
    }
}

} // namespace
} // namespace velkar
