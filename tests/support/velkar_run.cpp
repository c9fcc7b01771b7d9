/*
 * Helpers that prepare a run directory and start the program's executables for tests. Control and
 * grid files are written as lines of text. A command can be run to completion with its output
 * captured, or a child started in the background that a test polls, signals and stops. A body can
 * also run in a forked child under a file size limit. TestCores narrows the process's CPU affinity
 * for its lifetime and restores it afterwards, so children started while it is held inherit the
 * smaller set.
 */
#include "support/velkar_run.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/test_threads.hpp"

#include "core/stop.hpp"
#include "fortio/file_size_limit.hpp"
#include "tools/zebgrd_ctr.hpp"

namespace velkar::test {

std::vector<std::string> control_lines() {
    // Each of the 88 lines holds a placeholder label unless set below; indices are from 0, so line
    // r of the file is l[r - 1], and some lines set to F by the loop are set again after it.
    std::vector<std::string> l(88, "--- label line");
    l[6] = "   1   | RUNmod";
    l[10] = "TST";
    l[12] = "";
    l[14] = "ER5";
    l[16] = "ZEB";
    l[18] = "EUR";
    l[20] = "2000 01 01 00";
    l[21] = "         1 00";
    l[22] = "            6";
    for (int r : {26, 27, 28, 30, 37, 41, 42, 43, 44, 48, 49, 52, 55, 56, 57, 60, 61, 64, 66, 69, 72, 77})
        l[r - 1] = "  F";
    l[25] = "  T";  // BNDfil
    l[44] = "  T";  // TOPfil
    l[47] = "  T";  // CORzz6
    l[31] = "1";    // HORint
    l[33] = "1";    // VERint
    l[37] = "ETO1"; // TOPsrc
    l[64] = "50.";  // SWLimp
    l[73] = "sounding.txt";
    l[79] = "   1";
    l[84] = "   0";
    return l;
}

std::vector<std::string> zebgrd_lines() {
    return mkcase::zebgrd_lines({.projection = "1"});
}

void write_lines(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream f(path);
    if (!f)
        throw std::runtime_error("cannot write " + path);
    for (const auto& s : lines)
        f << s << '\n';
}

std::string read_text_file(const std::string& path) {
    // A file that cannot be opened gives an empty string, since nothing is read from its buffer.
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

TestCores::TestCores(int count) {
    // If the current affinity cannot be read, the process keeps it unchanged and the destructor
    // restores nothing.
    if (sched_getaffinity(0, sizeof had_, &had_) != 0)
        return;
    std::vector<int> cores;
    for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (CPU_ISSET(c, &had_))
            cores.push_back(c);
    }
    const int n = static_cast<int>(cores.size());
    // A process already limited to count cores or fewer has nothing to narrow.
    if (n <= count)
        return;
    cpu_set_t some;
    CPU_ZERO(&some);
    // The starting core depends on the process id, so programs running side by side tend to get
    // different cores: with 8 cores, pid 1003 and count 2, from is 3 and cores[3] and cores[4] are
    // taken, wrapping past the end.
    const int from = static_cast<int>(static_cast<unsigned>(::getpid()) % static_cast<unsigned>(n));
    for (int k = 0; k < count; ++k)
        CPU_SET(cores[static_cast<std::size_t>((from + k) % n)], &some);
    // Recorded so the destructor restores only an affinity it changed.
    set_ = sched_setaffinity(0, sizeof some, &some) == 0;
}

TestCores::~TestCores() {
    if (set_)
        sched_setaffinity(0, sizeof had_, &had_);
}

ProgramRun run_program(const std::string& program, const std::string& dir, const std::string& args) {
    const std::string out = dir + "/.run.out";
    const std::string err = dir + "/.run.err";
    // The arguments go to the shell unquoted, so it splits them into words; stdin comes from
    // /dev/null so a run never waits for input.
    const std::string cmd = "cd '" + dir + "' && '" + std::string(VELKAR_BIN_DIR) + "/" + program + "' " +
                            args + " > '" + out + "' 2> '" + err + "' < /dev/null";
    int raw = -1;
    {
        // Held only around std::system so that only the started command inherits the narrowed
        // cores.
        const TestCores cores;
        raw = std::system(cmd.c_str());
    }
    ProgramRun r;
    // A run ended by a signal, or a shell that could not be started, gives -1.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = read_text_file(out);
    r.err = read_text_file(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return r;
}

BackgroundRun::BackgroundRun(const std::string& program, const std::string& dir,
                             const std::vector<std::string>& wrapper, int cores)
    : dir_(dir) {
    // Everything the child needs is made before the fork: after it, the child calls only what is safe in
    // a copy of a process with threads.
    const std::string path = std::string(VELKAR_BIN_DIR) + "/" + program;
    const std::string out = dir + "/.background.out", err = dir + "/.background.err";
    std::vector<std::string> words = wrapper;
    words.push_back(path);
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    // Narrowed before the fork so the child inherits it; the parent gets its affinity back when
    // the constructor returns.
    const TestCores on(cores);
    // Flushing first keeps the child from writing the parent's buffered output a second time.
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("cannot start " + program);
    if (pid_ != 0)
        return;
    const int in = open("/dev/null", O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // 127 is the exit status a shell gives for a command it could not run.
    if (in < 0 || o < 0 || e < 0 || chdir(dir.c_str()) != 0)
        _exit(127);
    dup2(in, STDIN_FILENO);
    dup2(o, STDOUT_FILENO);
    dup2(e, STDERR_FILENO);
    // A test program started in the background may have SIGINT ignored; the run must not inherit that.
    for (const int sig : {SIGTERM, SIGINT, SIGHUP})
        std::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    // Clears any signal mask inherited from the test program, for the same reason as the handlers
    // reset above.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // execvp searches PATH for argv[0], which is the first word of the wrapper when there is one.
    execvp(argv[0], argv.data());
    _exit(127);
}

BackgroundRun::~BackgroundRun() {
    if (!ended()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
    }
}

bool BackgroundRun::ended() {
    // After the child has been reaped, status_ keeps its wait status and waitpid is not called on
    // that pid again.
    if (!reaped_ && waitpid(pid_, &status_, WNOHANG) == pid_)
        reaped_ = true;
    return reaped_;
}

bool BackgroundRun::wait_until(const std::function<bool()>& reached, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (reached())
            return true;
        if (ended())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

void BackgroundRun::send(int sig) const {
    if (!reaped_)
        kill(pid_, sig);
}

int BackgroundRun::wait(double seconds) {
    // A predicate that is never true makes wait_until simply poll until the child ends or the time
    // runs out; status_ is the raw wait status, not the exit code.
    if (wait_until([] { return false; }, seconds) || ended())
        return status_;
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
    reaped_ = true;
    return -1;
}

int exit_status_under_file_limit(const std::string& log_path, std::uint64_t limit,
                                 const std::function<void()>& body) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(log, STDOUT_FILENO);
        ignore_file_size_signal(); // as velkar's main does
        // Soft and hard limits alike, so the body cannot raise its own limit.
        const rlimit r{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        setrlimit(RLIMIT_FSIZE, &r);
        int status = 0;
        try {
            body();
        } catch (const Stop& s) {
            // A Stop is reported as 10 plus its status, which keeps it apart from a normal return
            // of 0.
            status = 10 + s.status;
        }
        std::fflush(stdout);
        _exit(status);
    }
    int wstatus = 0;
    // -1 for a failed fork, a failed wait, or a child killed by a signal.
    if (pid < 0 || waitpid(pid, &wstatus, 0) != pid || !WIFEXITED(wstatus))
        return -1;
    return WEXITSTATUS(wstatus);
}

} // namespace velkar::test
