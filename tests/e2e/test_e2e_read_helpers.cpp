// The program on four cores, where it forks read helpers for its deflated forcing: every file and the
// log the same byte for byte as on one core (no helpers), also when a helper is killed in the middle of
// the run; and whatever way the run ends (a scheduler's SIGTERM to its process group, a fatal stop) it
// leaves no helper behind. This process takes in orphans (PR_SET_CHILD_SUBREAPER), so a helper that
// outlived its run would be found among its children.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/stop.hpp"
#include "e2e_case.hpp"

// A namespace of its own: the folder's tests are compiled together.
namespace velkar::test::e2e::read_helpers_run {
namespace {

constexpr const char* HELPERS_CASE = "--forcing ER5 --days 1 --check"; // five dates, deflated forcing
constexpr int CORES = 4;                                               // two helpers
constexpr double WAIT_SECONDS = 600.0; // bounds a run that does not end (sanitizer builds are slow)

std::vector<pid_t> children_of(pid_t pid) {
    std::vector<pid_t> c;
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    for (const auto& t : fs::directory_iterator(tasks, ec)) {
        std::ifstream f(t.path() / "children");
        for (pid_t p; f >> p;)
            c.push_back(p);
    }
    return c;
}

int cores_here() {
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// The bytes of every file the run wrote, a netCDF file's creation time (the end of its "history")
// blotted out, with the run's standard output and error.
std::map<std::string, std::string> outputs(const fs::path& dir) {
    std::map<std::string, std::string> all = files_below(dir);
    for (auto& [name, bytes] : all)
        bytes = without_creation_time(bytes);
    return all;
}

class ReadHelpersRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (cores_here() < CORES)
            GTEST_SKIP() << "the machine gives this test fewer than " << CORES << " cores";
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    }
    // The case run in dir on `cores` cores; `during` is called once the run's helpers are there.
    static int run(const fs::path& dir, int cores, const std::function<void(pid_t)>& during = {},
                   const std::vector<std::string>& wrapper = {}) {
        BackgroundRun r("velkar", dir.string(), wrapper, cores);
        if (during) {
            pid_t velkar = 0;
            EXPECT_TRUE(r.wait_until(
                [&] {
                    const std::vector<pid_t> c = children_of(r.pid());
                    velkar = wrapper.empty() ? r.pid() : (c.empty() ? 0 : c.front());
                    return velkar != 0 && !children_of(velkar).empty();
                },
                WAIT_SECONDS))
                << "no helpers seen";
            during(velkar);
        }
        const int status = r.wait(WAIT_SECONDS);
        EXPECT_TRUE(children_of(getpid()).empty()) << "a helper outlived its run";
        return status;
    }
};

TEST_F(ReadHelpersRun, FourCoresAndAKilledHelperWriteWhatOneCoreWrites) {
    ScratchDir one, four, killed;
    for (const ScratchDir* d : {&one, &four, &killed})
        make_case(d->path(), HELPERS_CASE);
    ASSERT_EQ(run(one.path(), 1), 0);
    ASSERT_EQ(run(four.path(), CORES, [](pid_t) {}), 0);
    ASSERT_EQ(run(killed.path(), CORES,
                  [&](pid_t velkar) {
                      // In the middle of the dates, while the helpers are reading.
                      const fs::path dyn = killed.path() / "ZEBdyn.DAT";
                      while (!fs::exists(dyn) && !children_of(velkar).empty())
                          usleep(1000);
                      const std::vector<pid_t> helpers = children_of(velkar);
                      if (!helpers.empty())
                          kill(helpers.front(), SIGKILL);
                  }),
              0);
    const auto want = outputs(one.path());
    for (const ScratchDir* d : {&four, &killed}) {
        const auto got = outputs(d->path());
        EXPECT_EQ(got.size(), want.size());
        for (const auto& [name, bytes] : want) {
            const auto it = got.find(name);
            EXPECT_TRUE(it != got.end() && it->second == bytes) << d->path() << ": " << name << " differs";
        }
    }
}

// coreutils `timeout` signals the run and then its process group, the helpers with it: one stop, its
// one line on standard error, and no helper left. A run killed outright, or a fatal stop (the forcing
// file gone), leaves none either.
TEST_F(ReadHelpersRun, NoHelperOutlivesASignalStopAKillOrAFatalStop) {
    ScratchDir signalled, failed;
    make_case(signalled.path(), HELPERS_CASE);
    const int status = run(signalled.path(), CORES,
                           [&](pid_t velkar) {
                               const fs::path dyn = signalled.path() / "ZEBdyn.DAT";
                               while (!fs::exists(dyn) && !children_of(velkar).empty())
                                   usleep(1000);
                               kill(children_of(getpid()).front(), SIGALRM); // timeout's timer runs out
                           },
                           {"timeout", "--preserve-status", "-s", "TERM", "3600"});
    // --preserve-status passes the run's end on as 128 + the signal's number.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
    const std::string err = read_text_file((signalled.path() / ".background.err").string());
    EXPECT_EQ(count_of(err, "\n"), 1u) << err;
    EXPECT_NE(err.find("SIGTERM"), std::string::npos) << err;

    // Killed outright, the run has no way out of its own: its helpers go with it all the same.
    ScratchDir killed;
    make_case(killed.path(), HELPERS_CASE);
    std::vector<pid_t> helpers;
    {
        BackgroundRun r("velkar", killed.path().string(), {}, CORES);
        ASSERT_TRUE(r.wait_until([&] { return !(helpers = children_of(r.pid())).empty(); }, WAIT_SECONDS));
        r.send(SIGKILL);
        const int status = r.wait(WAIT_SECONDS);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (const pid_t h : helpers) {
        pid_t got = 0;
        while ((got = waitpid(h, nullptr, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
            usleep(1000);
        EXPECT_EQ(got, h) << "helper " << h << " still running";
    }
    EXPECT_TRUE(children_of(getpid()).empty());

    make_case(failed.path(), HELPERS_CASE);
    for (const auto& e : fs::directory_iterator(failed.path() / "input" / "LSC"))
        fs::remove(e.path());
    const int fatal = run(failed.path(), CORES);
    EXPECT_TRUE(WIFEXITED(fatal) && WEXITSTATUS(fatal) == STOP_FATAL) << fatal;
}

} // namespace
} // namespace velkar::test::e2e::read_helpers_run
