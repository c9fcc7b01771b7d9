#pragma once
// Helpers of the tests that run whole programs or build control files: the scratch directory, the
// lines of a control file to edit record by record, and a run of a built program with its output.

#include <sched.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/scratch_dir.hpp"
#include "support/test_threads.hpp"

namespace velkar::test {

// The 88 lines of a valid nesting control file (run mode 1, ER5 forcing, ZEB grid, Europe, start
// 2000-01-01 00h, one day, 6-hourly); index r - 1 holds record r.
std::vector<std::string> control_lines();
// The 28 lines of a valid ZEBgrd.ctr: the generated case's grid (10 E 48 N on point (48, 83), 25 km, 30
// levels built from heights) on the oblique stereographic projection; index n - 1 holds line n.
std::vector<std::string> zebgrd_lines();
void write_lines(const std::string& path, const std::vector<std::string>& lines);
std::string read_text_file(const std::string& path);

struct ProgramRun {
    int status = -1; // exit status
    std::string out; // standard output
    std::string err; // standard error
};

// While it lives, the calling thread (and so a program it starts, whose thread count follows its cores)
// may run on `count` of the cores it had (TEST_THREADS unless given), picked by the process id so that
// the test programs ctest runs side by side mostly take different cores.
class TestCores {
public:
    explicit TestCores(int count = TEST_THREADS);
    ~TestCores();
    TestCores(const TestCores&) = delete;
    TestCores& operator=(const TestCores&) = delete;

private:
    cpu_set_t had_{};
    bool set_ = false;
};

// Runs build/bin/<program> with the arguments in directory dir, on TEST_THREADS cores (test_threads.hpp).
ProgramRun run_program(const std::string& program, const std::string& dir, const std::string& args = "");

// A run of build/bin/<program> in directory dir, started in the background as a batch script starts
// it (no arguments, standard input /dev/null, the stop signals at their default actions, on TEST_THREADS
// cores), its standard output and error going to dir/.background.out and dir/.background.err. With a
// wrapper (a command found on PATH and its arguments, as {"timeout", "-s", "TERM", "600"}) the wrapper
// is started with the program's path after its arguments, and the process is the wrapper's. `cores`:
// the run's cores when not TEST_THREADS. A run still going when the object goes is killed.
class BackgroundRun {
public:
    BackgroundRun(const std::string& program, const std::string& dir,
                  const std::vector<std::string>& wrapper = {}, int cores = TEST_THREADS);
    ~BackgroundRun();
    BackgroundRun(const BackgroundRun&) = delete;
    BackgroundRun& operator=(const BackgroundRun&) = delete;

    // Polls `reached` until it holds (true), or the run ends or `seconds` pass (false).
    bool wait_until(const std::function<bool()>& reached, double seconds);
    void send(int sig) const;
    pid_t pid() const { return pid_; }
    // The run's wait status (as waitpid gives it) once it ends within `seconds`; else it is killed and
    // the result is -1.
    int wait(double seconds);
    std::string out() const { return read_text_file(dir_ + "/.background.out"); }
    std::string err() const { return read_text_file(dir_ + "/.background.err"); }

private:
    bool ended(); // reaps the run when it has ended
    std::string dir_;
    int pid_ = -1;
    int status_ = -1;
    bool reaped_ = false;
};

// Runs `body` in a forked child whose files may grow to `limit` bytes at most (a full disk, for root
// as well), its standard output going to the file log_path; SIGXFSZ is ignored there as velkar's main
// ignores it, so a write past the limit fails with EFBIG.
// Returns 10 + the status of the stop that ended the body, 0 when it ran to its end, -1 when the child
// did not exit normally.
int exit_status_under_file_limit(const std::string& log_path, std::uint64_t limit,
                                 const std::function<void()>& body);

} // namespace velkar::test
