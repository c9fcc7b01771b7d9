// Faults of input and output that once ended as a success or left broken files, as a user meets them
// in a nesting run: a classic-format forcing file cut short, a bad value in a forcing axis or in a soil
// data set, and a write that fails for want of space (a file-size limit here). Each run stops with its
// message and status 1, leaves no end marker, and every nested-model file it wrote holds whole records.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "e2e_case.hpp"
#include "netcdf/classic_size.hpp"

namespace velkar {
namespace {

namespace fs = std::filesystem;
using namespace test::e2e;
using test::read_records;
using test::read_text_file;
using test::ScratchDir;
using test::write_lines;

constexpr const char* FAULTS_FORCING = "input/LSC/NCP_200001.nc";
constexpr const char* STALE_OK = "VELKAR execution stopped normaly the 1/ 1/1999 at  0h.";

const SharedRun& faults_case() {
    static const SharedRun c = shared_run("faults-NCP", "--forcing NCP --days 1", {}, false);
    return c;
}

// A copy of the case's inputs with a stale end marker, to be broken by the test.
void faults_prepare(const ScratchDir& dir) {
    copy_inputs(faults_case().dir, dir.path());
    write_lines(dir.file("VKR.OK"), {STALE_OK});
}

void faults_expect_failed(const ScratchDir& dir, const test::ProgramRun& run) {
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_FALSE(fs::exists(dir.file("VKR.OK")));
    EXPECT_EQ(count_of(run.out, "END    OF"), 0u);
}

TEST(FaultsRun, TruncatedClassicForcingFileStopsWithBothSizes) {
    ScratchDir dir;
    faults_prepare(dir);
    const fs::path forcing = dir.path() / FAULTS_FORCING;
    copy_forcing(forcing.string(), dir.file("classic.nc"), 5); // 64-bit offset format
    fs::rename(dir.file("classic.nc"), forcing);
    const std::optional<ClassicSize> whole = classic_size(forcing.string());
    ASSERT_TRUE(whole.has_value());
    fs::resize_file(forcing, whole->have - 3);

    const test::ProgramRun run = run_velkar(dir.path());
    faults_expect_failed(dir, run);
    EXPECT_EQ(first_missing_in_order(run.out, {" Error opening file: \"" + std::string(FAULTS_FORCING) + "\"",
                                               "Error: file \"" + std::string(FAULTS_FORCING) +
                                                   "\": the file holds " + std::to_string(whole->have - 3) +
                                                   " bytes but its netCDF header requires " +
                                                   std::to_string(whole->need) + " bytes (truncated)"}),
              "")
        << run.out;
    EXPECT_FALSE(fs::exists(dir.file("ZEBdyn.DAT")));
}

TEST(FaultsRun, NotANumberInTheForcingLongitudesStops) {
    ScratchDir dir;
    faults_prepare(dir);
    int id = -1, v = -1;
    const std::string forcing = dir.file(FAULTS_FORCING);
    ASSERT_EQ(nc_open(forcing.c_str(), NC_WRITE, &id), NC_NOERR);
    ASSERT_EQ(nc_inq_varid(id, "lon", &v), NC_NOERR);
    const std::size_t index[1] = {3};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ASSERT_EQ(nc_put_var1_float(id, v, index, &nan), NC_NOERR);
    ASSERT_EQ(nc_close(id), NC_NOERR);

    const test::ProgramRun run = run_velkar(dir.path());
    faults_expect_failed(dir, run);
    EXPECT_NE(run.out.find("Error: forcing file \"" + std::string(FAULTS_FORCING) +
                           "\", variable \"lon\": value 4 is NaN; an axis must be finite\n"),
              std::string::npos)
        << run.out;
    EXPECT_FALSE(fs::exists(dir.file("ZEBdyn.DAT")));
}

// A value read from a surface data set's array is checked as the forcing's are: a land mask that is
// not a number stops the run naming the cell, with status 1 and no end marker.
TEST(FaultsRun, NotANumberInTheSoilLandMaskStops) {
    ScratchDir dir;
    faults_prepare(dir);
    int id = -1, v = -1;
    const std::string soils = dir.file("input/SOIL/GSWP-SOIL.nc");
    // The copy links the shared case's data sets: this one becomes a file of its own.
    const fs::path shared = fs::read_symlink(soils);
    fs::remove(soils);
    fs::copy_file(shared, soils);
    ASSERT_EQ(nc_open(soils.c_str(), NC_WRITE, &id), NC_NOERR);
    ASSERT_EQ(nc_inq_varid(id, "LANDMASK", &v), NC_NOERR);
    const std::size_t index[2] = {10, 20}; // latitude 11, longitude 21
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ASSERT_EQ(nc_put_var1_float(id, v, index, &nan), NC_NOERR);
    ASSERT_EQ(nc_close(id), NC_NOERR);

    const test::ProgramRun run = run_velkar(dir.path());
    faults_expect_failed(dir, run);
    EXPECT_NE(
        run.err.find("Error: file \"input/SOIL/GSWP-SOIL.nc\", variable \"LANDMASK\", point (21, 11): NaN "
                     "is not a finite value\n"),
        std::string::npos)
        << run.err;
}

// Values of the grid control file and of the check file's list that no run can use: each stops with
// its message and status 1, before the first date ends or as the check file would be created.
TEST(FaultsRun, ImpossibleValuesOfTheControlFilesStop) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> zebgrd; // line, new text
        std::vector<std::string> check_list;             // with CHKout set when not empty
        std::string out, err;
    };
    const std::string ptop = " is not above the pressure at the model top, ";
    const std::vector<Case> cases = {
        {"top 200 kPa", {{16, "200."}}, {}, ptop + "200 kPa (ZEBgrd.ctr, line 16).\n", ""},
        {"top 1e30 kPa", {{16, "1e30"}}, {}, ptop + "1e+30 kPa (ZEBgrd.ctr, line 16).\n", ""},
        {"negative top",
         {{16, "-0.5"}},
         {},
         "",
         "Error: file \"ZEBgrd.ctr\", line 16, field pressure at the model top (kPa): -0.5 is below 0\n"},
        {"first level below the ground",
         {{18, "-1e6"}},
         {},
         " ERROR in ZEBvgd: the height of level 1 from the ground, -1e+06 m, is not positive.\n",
         ""},
        {"T0 1e30",
         {{25, "1e30"}},
         {},
         "",
         "Error: file \"ZEBgrd.ctr\", line 25, field temperature T0 of the vertical grid (K): 1e+30 lies "
         "outside 150 to 350\n"},
        {"a variable listed twice",
         {},
         {"    SP       x        y        time     -        kPa         Surface pressure",
          "    SP       x        y        time     -        kPa         Surface pressure"},
         "",
         "Error: file \"VKRvou.dat\", line 2, field variable name: \"SP\" is listed twice (first on line "
         "1)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        faults_prepare(dir);
        std::vector<std::string> grd = test::read_lines(dir.file("ZEBgrd.ctr"));
        for (const auto& [line, text] : c.zebgrd)
            grd[static_cast<std::size_t>(line - 1)] = text;
        write_lines(dir.file("ZEBgrd.ctr"), grd);
        if (!c.check_list.empty()) {
            std::vector<std::string> ctl = test::read_lines(dir.file("VKRing.ctr"));
            ctl[27] = "T   | CHKout";
            write_lines(dir.file("VKRing.ctr"), ctl);
            write_lines(dir.file("VKRvou.dat"), c.check_list);
        }
        const test::ProgramRun run = run_velkar(dir.path());
        faults_expect_failed(dir, run);
        EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        for (const auto& e : fs::directory_iterator(dir.path()))
            EXPECT_NE(e.path().extension(), ".nc") << e.path();
    }
}

// velkar in dir with every file it writes limited to `bytes`, as `ulimit -f` limits a batch job, and
// SIGXFSZ left to its default action (which ends the process), as a user's shell leaves it: the run
// itself must see to it that a write past the limit fails with EFBIG, as on a full disk.
test::ProgramRun faults_run_with_limit(const ScratchDir& dir, rlim_t bytes) {
    const std::string out = dir.file(".run.out"), err = dir.file(".run.err");
    const std::string cmd = "cd '" + dir.path().string() + "' && exec '" + bin("velkar") + "' > '" + out +
                            "' 2> '" + err + "' < /dev/null";
    const test::TestCores cores;
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_DFL);
        const rlimit r{bytes, bytes};
        setrlimit(RLIMIT_FSIZE, &r);
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int raw = 0;
    waitpid(pid, &raw, 0);
    test::ProgramRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = read_text_file(out);
    run.err = read_text_file(err);
    return run;
}

// The initial state is the largest file of the first date (about 10.9 MB): the limit stops it within its last
// records.
TEST(FaultsRun, FailedWriteLeavesTheFileAtItsLastWholeRecord) {
    ScratchDir dir;
    faults_prepare(dir);
    const test::ProgramRun run = faults_run_with_limit(dir, 10000000);
    faults_expect_failed(dir, run);
    EXPECT_EQ(
        first_missing_in_order(run.out, {"Error: file \"ZEBdyn.DAT\": cannot be written (File too large)",
                                         "Note : file \"ZEBdyn.DAT\" cut back to its last whole record ("}),
        "")
        << run.out;
    const std::vector<std::size_t> kept = test::lengths(read_records(dir.file("ZEBdyn.DAT")));
    ASSERT_LT(kept.size(), DYN_LENGTHS.size());
    EXPECT_EQ(kept,
              Lengths(DYN_LENGTHS.begin(), DYN_LENGTHS.begin() + static_cast<std::ptrdiff_t>(kept.size())));
    std::size_t bytes = 0;
    for (std::size_t n : kept)
        bytes += n + 8;
    EXPECT_EQ(fs::file_size(dir.file("ZEBdyn.DAT")), bytes);
    EXPECT_NE(
        run.out.find("(" + std::to_string(kept.size()) + " records, " + std::to_string(bytes) + " bytes)"),
        std::string::npos);
    EXPECT_FALSE(test::read_lines(dir.file("ZEBdom.dat")).empty()); // written before, whole
}

// The same with the nested files in their text form (DATasc): the limit falls within ZEBdyn.DAT, which
// then ends with its last whole line, its size and line count those of the note.
TEST(FaultsRun, FailedWriteLeavesATextFileAtItsLastWholeLines) {
    ScratchDir dir;
    faults_prepare(dir);
    set_record(dir.path(), 27, "  T "); // DATasc
    const test::ProgramRun run = faults_run_with_limit(dir, 10000000);
    faults_expect_failed(dir, run);
    const std::string text = read_text_file(dir.file("ZEBdyn.DAT"));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    EXPECT_EQ(
        first_missing_in_order(
            run.out, {"Error: file \"ZEBdyn.DAT\": cannot be written (File too large)",
                      "Note : file \"ZEBdyn.DAT\" cut back to its last whole group of lines (" +
                          std::to_string(lines) + " lines, " + std::to_string(text.size()) + " bytes)"}),
        "")
        << run.out;
    EXPECT_LT(text.size(), 10000000u);
}

} // namespace
} // namespace velkar
