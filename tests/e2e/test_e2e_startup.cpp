// Runs the built program the way a batch script does: in a case directory, no arguments.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e_case.hpp"
#include "support/velkar_run.hpp"

namespace velkar {
namespace {

using test::control_lines;
using test::read_text_file;
using test::run_program;
using test::ScratchDir;
using test::write_lines;

// A small case (one day of the 1-degree NCEP forcing) copied into the test's directory; `edit` changes
// records of its control file, record r at index r - 1. The tests here are about the run's frame, so
// the relief is switched off (record 37) to keep them quick.
void make_case(const ScratchDir& dir, const std::function<void(std::vector<std::string>&)>& edit = {}) {
    test::e2e::make_case(dir.path(), "--forcing NCP --days 1");
    std::vector<std::string> lines;
    std::istringstream in(read_text_file(dir.file("VKRing.ctr")));
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    lines[36] = "  F"; // TOPet1
    if (edit)
        edit(lines);
    write_lines(dir.file("VKRing.ctr"), lines);
}

TEST(Startup, BannerSummaryAndEndMarker) {
    ScratchDir dir;
    make_case(dir);
    const auto run = run_program("velkar", dir.path().string());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(read_text_file(dir.file("VKR.OK")), "VELKAR execution stopped normaly the 2/ 1/2000 at  6h.\n");

    const std::string banner_top = "\n\n"
                                   "     ***********************************************\n"
                                   "     *                                             *\n"
                                   "     *         V    E    L    K    A    R          *\n";
    EXPECT_EQ(run.out.substr(0, banner_top.size()), banner_top);
    EXPECT_NE(run.out.find("\n               ---   Version  4.1.8   ---           \n"
                           "               ---     20/06/2004     ---           \n\n\n"),
              std::string::npos);
    EXPECT_NE(run.out.find(" Forcing fields  (LSC) :  NCEP\n"), std::string::npos);
    // The nested grid's summary, then the level report at the first vertical step.
    const auto grid = run.out.find(" Grid points           :   96 *  165\n");
    const auto levels = run.out.find(" ZEB vertical grid created\n ~~~~~~~~~~~~~~~~~~~~~~~~~\n\n");
    EXPECT_NE(grid, std::string::npos);
    EXPECT_NE(levels, std::string::npos);
    EXPECT_LT(grid, levels);
    EXPECT_NE(run.out.find("END    OF    V  E  L  K  A  R"), std::string::npos);
    EXPECT_TRUE(run.err.empty()) << run.err;
}

TEST(Startup, FailedRunRemovesAnEarlierEndMarker) {
    struct Case {
        const char* what;
        int record; // 0: 87 lines
        const char* text;
    };
    for (const Case c : {Case{"87 lines", 0, ""}, Case{"letters in an integer", 23, "   six"},
                         Case{"logical without T or F", 26, " yes"}, Case{"zero step", 23, "0"}}) {
        ScratchDir dir;
        auto lines = control_lines();
        if (c.record == 0) {
            lines.pop_back();
        } else {
            lines[c.record - 1] = c.text;
        }
        write_lines(dir.file("VKRing.ctr"), lines);
        write_lines(dir.file("VKR.OK"), {"VELKAR execution stopped normaly the 1/ 1/1999 at  0h."});
        const auto run = run_program("velkar", dir.path().string());
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir.file("VKR.OK"))) << c.what;
    }
}

TEST(Startup, MissingControlFileStops) {
    ScratchDir dir;
    const auto run = run_program("velkar", dir.path().string());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("VKRing.ctr"), std::string::npos) << run.err;
}

TEST(Startup, NestingWithoutBoundaryFilterStops) {
    ScratchDir dir;
    make_case(dir, [](auto& lines) { lines[44] = "  F"; }); // TOPfil
    const auto run = run_program("velkar", dir.path().string());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(" Are you sure to not filter the topo at the boundaries ???\n"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file("VKR.OK")));
}

// Damaged control files stop at start-up naming the file, the line and the field (on standard error
// for the readers' field errors, in the log for the settings), with status 1 and no end marker.
TEST(Startup, DamagedControlFilesStopNamingTheField) {
    struct Case {
        const char* what;
        const char* file; // the control file edited
        int line;         // 0: the file is replaced by a directory
        std::string text;
        std::string message;
        bool in_log; // the message is in the log, else on standard error
    };
    const std::vector<Case> cases = {
        {"impossible repeat count", "VKRing.ctr", 65, "99999999999*1",
         "VKRing.ctr\", line 65, field SWLimp (imposed relative soil wetness): \"99999999999*1\": the repeat "
         "count 99999999999 is not a count from 1 to 2147483647\n",
         false},
        {"NUL byte", "VKRing.ctr", 17, std::string("ZE\0B", 4),
         "VKRing.ctr\", line 17, field VKRmod (nested model code): a NUL byte in column 3: not a text line\n",
         false},
        {"directory", "VKRing.ctr", 0, "",
         "VKRing.ctr\", field run control file: is a directory, not a text file\n", false},
        {"run length beyond the hour count", "VKRing.ctr", 22, " 100000000 00",
         " Run length RUNday, RUNhou =   100000000           0  does not fit the hour count\n STOP in "
         "VKRing.ctr\n",
         true},
        {"blank forcing code", "VKRing.ctr", 15, "",
         " Forcing model code LSCcod = \"   \" is not a known forcing code (the known codes: ECM E15 "
         "E40 E20 ER5 EIN ECP ZEB LMD LMz NCP GFS ALA CAN CM3 EM5 NOR CSI BCC 20C MIR CM5 CM6 AC3 NC1 NC2 "
         "JRA "
         "ME2 GCM)\n STOP in VKRing.ctr\n",
         true},
        {"unknown forcing code", "VKRing.ctr", 15, "NCQ",
         " Forcing model code LSCcod = \"NCQ\" is not a known forcing code (the known codes: ECM E15 "
         "E40 E20 ER5 EIN ECP ZEB LMD LMz NCP GFS ALA CAN CM3 EM5 NOR CSI BCC 20C MIR CM5 CM6 AC3 NC1 NC2 "
         "JRA "
         "ME2 GCM)\n STOP in VKRing.ctr\n",
         true},
        {"NaN imposed wetness", "VKRing.ctr", 65, "NaN",
         "VKRing.ctr\", line 65, field SWLimp (imposed relative soil wetness): NaN is not a finite real\n",
         false},
        {"start day beyond its month", "VKRing.ctr", 21, "1999 12 32 00",
         "VKRing.ctr\", line 21, field start date (year, month, day, hour): day 32 lies outside 1 to 31, the "
         "days of month 12 of 1999 in the Gregorian calendar\n",
         false},
        {"infinite model top", "ZEBgrd.ctr", 16, "Inf",
         "ZEBgrd.ctr\", line 16, field pressure at the model top (kPa): Infinity is not a finite real\n",
         false},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        make_case(dir);
        const std::string path = dir.file(c.file);
        if (c.line == 0) {
            std::filesystem::remove(path);
            std::filesystem::create_directory(path);
        } else {
            std::vector<std::string> lines;
            std::istringstream in(read_text_file(path));
            for (std::string l; std::getline(in, l);)
                lines.push_back(l);
            lines[c.line - 1] = c.text;
            write_lines(path, lines);
        }
        write_lines(dir.file("VKR.OK"), {"VELKAR execution stopped normaly the 1/ 1/1999 at  0h."});
        const auto run = run_program("velkar", dir.path().string());
        EXPECT_EQ(run.status, 1) << c.what << run.err;
        const std::string& seen = c.in_log ? run.out : run.err;
        EXPECT_NE(seen.find(c.message), std::string::npos) << c.what << "\n" << seen;
        EXPECT_FALSE(std::filesystem::exists(dir.file("VKR.OK"))) << c.what;
    }
}

// An end marker of an earlier run that cannot be removed (here a directory that is not empty) stops
// the run before anything else: it would tell a script that this run ended normally.
TEST(Startup, EndMarkerThatCannotBeRemovedStops) {
    ScratchDir dir;
    make_case(dir);
    std::filesystem::create_directory(dir.file("VKR.OK"));
    write_lines(dir.file("VKR.OK") + "/kept", {"x"});
    const auto run = run_program("velkar", dir.path().string());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(
        run.err,
        "Error: file \"VKR.OK\": the end marker of an earlier run cannot be removed (Directory not empty)\n");
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(dir.file("ZEBdom.DAT")));
}

// velkar in dir, a directory it cannot write, its output going to files of log_dir: dir mounted
// read-only (in a mount namespace of its own), or, by its permissions, not writable for the user of the
// run (a root test drops to the user nobody for it). Nothing where the machine cannot mount it so.
std::optional<test::ProgramRun> run_in_unwritable(const ScratchDir& dir, const ScratchDir& log_dir,
                                                  bool read_only_mount) {
    const std::string d = dir.path().string(), out = log_dir.file("out"), err = log_dir.file("err");
    test::ProgramRun run;
    int raw = -1;
    if (read_only_mount) {
        const std::string mount = "unshare -rm sh -c \"mount --bind '" + d + "' '" + d +
                                  "' && mount -o remount,bind,ro '" + d + "' '" + d + "'";
        if (std::system((mount + "\" > /dev/null 2>&1").c_str()) != 0)
            return std::nullopt;
        const test::TestCores cores;
        raw = std::system((mount + " && cd '" + d + "' && exec '" + std::string(VELKAR_BIN_DIR) +
                           "/velkar' > '" + out + "' 2> '" + err + "' < /dev/null\"")
                              .c_str());
    } else {
        constexpr uid_t NOBODY = 65534;
        const bool root = geteuid() == 0;
        if (!root)
            std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::remove);
        const std::string program = std::string(VELKAR_BIN_DIR) + "/velkar";
        const test::TestCores cores;
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (o < 0 || e < 0 || chdir(d.c_str()) != 0 ||
                (root && (setgid(NOBODY) != 0 || setuid(NOBODY) != 0)))
                _exit(127);
            dup2(o, STDOUT_FILENO);
            dup2(e, STDERR_FILENO);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        waitpid(pid, &raw, 0);
        if (!root)
            std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add);
    }
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = read_text_file(out);
    run.err = read_text_file(err);
    return run;
}

// A working directory that cannot be written stops the run at once, saying so; the end marker of an
// earlier run is named only when there is one.
TEST(Startup, UnwritableWorkingDirectoryStops) {
    struct Case {
        const char* what;
        bool read_only_mount;
        bool earlier_marker;
        std::string err; // after "Error: "
    };
    const std::string none = "the working directory cannot be written (";
    const std::vector<Case> cases = {
        {"no write permission", false, false,
         none + "Permission denied): the run can write none of its files there"},
        {"read-only file system", true, false,
         none + "Read-only file system): the run can write none of its files there"},
        {"read-only file system with a marker", true, true,
         "file \"VKR.OK\": the end marker of an earlier run cannot be removed (Read-only file system)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir, logs;
        make_case(dir);
        if (c.earlier_marker)
            write_lines(dir.file("VKR.OK"), {"VELKAR execution stopped normaly the 1/ 1/1999 at  0h."});
        const std::optional<test::ProgramRun> ran = run_in_unwritable(dir, logs, c.read_only_mount);
        if (!ran)
            GTEST_SKIP() << "this machine cannot mount a directory read-only";
        const test::ProgramRun& run = *ran;
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        const std::string at =
            c.earlier_marker ? "" : "directory \"" + std::filesystem::canonical(dir.path()).string() + "\": ";
        EXPECT_EQ(run.err, "Error: " + at + c.err + "\n");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(std::filesystem::exists(dir.file("VKR.OK")), c.earlier_marker);
    }
}

// A log that cannot be written (standard output on a full device) fails the run: status 1 and no
// end marker, whatever the steps did.
TEST(Startup, FailedLogWriteEndsWithoutEndMarker) {
    ScratchDir dir;
    make_case(dir);
    const std::string err = dir.file("err.txt");
    const std::string cmd = "cd '" + dir.path().string() + "' && '" + std::string(VELKAR_BIN_DIR) +
                            "/velkar' > /dev/full 2> '" + err + "' < /dev/null";
    int raw = -1;
    {
        const test::TestCores cores;
        raw = std::system(cmd.c_str());
    }
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    // The cause is named when the failing write left it behind.
    const std::string message = read_text_file(err);
    EXPECT_EQ(message.rfind("Error: the log (standard output) could not be written", 0), 0u) << message;
    EXPECT_NE(message.find(": no end marker\n"), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_FALSE(std::filesystem::exists(dir.file("VKR.OK")));
}

// A first run in dir, held still (SIGSTOP) once it has begun (the earlier run's end marker put there is
// gone), so that it holds its directory while the test goes on; killed at the end.
class HeldRun {
public:
    explicit HeldRun(const ScratchDir& dir) : run_("velkar", dir.path().string()) {
        const bool began =
            run_.wait_until([&] { return !std::filesystem::exists(dir.file("VKR.OK")); }, 600.0);
        run_.send(SIGSTOP);
        EXPECT_TRUE(began) << run_.out() << run_.err();
    }

private:
    test::BackgroundRun run_;
};

std::vector<std::string> names_in(const ScratchDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// While a run holds its directory, a second run there stops at once naming the directory, and leaves
// the directory as it was; once the first has ended a run goes ahead.
TEST(Startup, SecondRunInTheSameDirectoryStops) {
    ScratchDir dir;
    make_case(dir);
    write_lines(dir.file("VKR.OK"), {"an earlier run"});
    {
        const HeldRun first(dir);
        const std::vector<std::string> before = names_in(dir);
        const auto second = run_program("velkar", dir.path().string());
        EXPECT_EQ(second.status, 1);
        EXPECT_EQ(second.err, "Error: directory \"" + std::filesystem::canonical(dir.path()).string() +
                                  "\": another run holds this directory; this run stops\n");
        EXPECT_EQ(second.out, "");
        EXPECT_EQ(names_in(dir), before);
    }
    const auto after = run_program("velkar", dir.path().string());
    EXPECT_EQ(after.status, 0) << after.err;
}

// Copies of a case made with hard links (cp -al) share every file, the control file among them, but not
// their directory: a run in one goes ahead while a run in the other holds its own.
TEST(Startup, RunsInHardLinkedCopiesGoSideBySide) {
    ScratchDir dir, copies;
    make_case(dir);
    write_lines(dir.file("VKR.OK"), {"an earlier run"});
    const std::filesystem::path copy = copies.path() / "case";
    ASSERT_EQ(std::system(("cp -al '" + dir.path().string() + "' '" + copy.string() + "'").c_str()), 0);
    const HeldRun first(dir);
    const auto second = run_program("velkar", copy.string());
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(read_text_file((copy / "VKR.OK").string()),
              "VELKAR execution stopped normaly the 2/ 1/2000 at  6h.\n");
}

} // namespace
} // namespace velkar
