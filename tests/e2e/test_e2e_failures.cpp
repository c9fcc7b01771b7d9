// Failed nesting runs as a user meets them: forcing files missing, cut short, corrupt or out of range,
// a date no listed file holds, a missing surface data set, an output directory that cannot be written
// and a disk that fills up. Each run stops with its message and exit status 1 (3 for a data-set reader
// that calls netCDF directly), leaves no end marker (an earlier run's is removed), and every file it
// had written holds whole records and whole date groups.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_case.hpp"

namespace velkar {
namespace {

namespace fs = std::filesystem;
using namespace test::e2e;
using test::read_records;
using test::read_text_file;
using test::ScratchDir;
using test::write_lines;

constexpr const char* FORCING = "input/LSC/NCP_200001.nc";
constexpr int CASE_DATES = 5; // one day, 6-hourly

// The generated case every failure starts from: NCEP forcing, one day.
const SharedRun& base_case() {
    static const SharedRun c = shared_run("failures-NCP", "--forcing NCP --days 1", {}, false);
    return c;
}

struct Failure {
    std::string name;
    std::function<void(const fs::path&)> breakage;
    int status;
    std::vector<std::string> out; // lines of standard output, in this order
    std::vector<std::string> err; // lines of standard error, in this order
    int dates_written;            // whole date groups left behind; < 0 any number
};
void PrintTo(const Failure& f, std::ostream* os) {
    *os << f.name;
}

// Line n (from 1) of a text file replaced by text.
void set_line(const fs::path& file, int n, const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(read_text_file(file.string()));
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    lines.at(static_cast<std::size_t>(n - 1)) = text;
    write_lines(file.string(), lines);
}

void truncate_to_half(const fs::path& file) {
    fs::resize_file(file, fs::file_size(file) / 2);
}

// Bytes of the file's middle overwritten, as a damaged copy would have them.
void damage_middle(const fs::path& file) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(fs::file_size(file) / 2));
    f.write(std::string(256, '\xff').data(), 256);
}

const std::vector<Failure> FAILURES{
    {"MissingForcingFile",
     [](const fs::path& d) { fs::remove(d / FORCING); },
     1,
     {" Error opening file: \"input/LSC/NCP_200001.nc\"", " IN ROUTINE ZNropen",
      " No such file or directory"},
     {"Error opening file: \"input/LSC/NCP_200001.nc\": IN ROUTINE ZNropen: No such file or directory\n"},
     0},
    {"TruncatedForcingFile",
     [](const fs::path& d) { truncate_to_half(d / FORCING); },
     1,
     {" Error opening file: \"input/LSC/NCP_200001.nc\"", " IN ROUTINE ZNropen"},
     {"Error opening file: \"input/LSC/NCP_200001.nc\": IN ROUTINE ZNropen: "},
     0},
    {"ForcingFileEndingAfterTwoDates",
     [](const fs::path& d) {
         copy_forcing((d / FORCING).string(), (d / "short.nc").string(), 2);
         fs::rename(d / "short.nc", d / FORCING);
     },
     1,
     {" Year,month,day,hour :  2000,  1,  1, 12", " No LSC data file found for the following date :",
      "        2000           1           1          12", "               --- STOP in LSCinp ---"},
     {"No LSC data file found for the following date : 2000 1 1 12\n"},
     2},
    {"StartDateNoFileHolds",
     [](const fs::path& d) { set_record(d, 21, "2000 02 01 00"); },
     1,
     {" No LSC data file found for the following date :", "        2000           2           1           0"},
     {"No LSC data file found for the following date : 2000 2 1 0\n"},
     0},
    {"NotANetcdfFile",
     [](const fs::path& d) { write_lines((d / FORCING).string(), {"<html>404 Not Found</html>"}); },
     1,
     {" Error opening file: \"input/LSC/NCP_200001.nc\"", " IN ROUTINE ZNropen",
      " NetCDF: Unknown file format"},
     {"Error opening file: \"input/LSC/NCP_200001.nc\": IN ROUTINE ZNropen: NetCDF: Unknown file format\n"},
     0},
    {"DamagedForcingData",
     [](const fs::path& d) { damage_middle(d / FORCING); },
     1,
     {" IN ROUTINE ZN"},
     {"IN ROUTINE ZN", ": NetCDF: "},
     -1},
    {"MissingTopographyDataSet",
     [](const fs::path& d) { fs::remove(d / "input/ETOPO1/etopo1.nc"); },
     3,
     {" Topography : ETOPO1 data set (1 minutes)"},
     {"./input/ETOPO1/etopo1.nc"},
     0},
    {"SurfacePressureOutOfRange",
     [](const fs::path& d) { put_forcing_value((d / FORCING).string(), "SP", 3, 50, 30, 5000.0f); },
     1,
     {" Year,month,day,hour :  2000,  1,  1, 12", " The range of values for the variable",
      "   SP      in large-scale fields", " is probably incorrect (out of specified",
      " Error is found on           1 points", " such as (i,j)=          50          30",
      " value        =   5000.00000", " VELKAR.                        --- STOP"},
     {"The range of values for the variable SP in large-scale fields is probably incorrect: error found on 1 "
      "points such as (i,j)= 50 30 value = 5000.00000\n"},
     2},
    {"SeaIceInPercent",
     [](const fs::path& d) { put_forcing_value((d / FORCING).string(), "CI", 1, 50, 30, 45.0f); },
     1,
     {" The range of values for the variable", "   CI      in large-scale fields",
      " Error is found on           1 points", " such as (i,j)=          50          30",
      " value        =   45.0000000", " The field must be a fraction (0 to 1), not percent.",
      " VELKAR.                        --- STOP"},
     {"The range of values for the variable CI in large-scale fields"},
     0},
    {"OutputDirectoryUnderAFile",
     [](const fs::path& d) {
         write_lines((d / "runs").string(), {"a file where the output directory should be"});
         set_record(d, 13, "runs/DEM/");
     },
     1,
     {" Write  files :", "Error: file \"runs/DEM/ZEBdim.inc\": cannot be created (Not a directory)"},
     {"Error: file \"runs/DEM/ZEBdim.inc\": cannot be created (Not a directory)\n"},
     0},
    {"MissingOutputDirectory",
     [](const fs::path& d) { set_record(d, 13, "nowhere/"); },
     1,
     {" Write  files :", "Error: file \"nowhere/ZEBdim.inc\": cannot be created (No such file or directory)"},
     {"Error: file \"nowhere/ZEBdim.inc\": cannot be created (No such file or directory)\n"},
     0},
    {"UnknownForcingCode",
     [](const fs::path& d) { set_record(d, 15, "XYZ"); },
     1,
     {" Forcing model code LSCcod = \"XYZ\" is not a known forcing code", " STOP in VKRing.ctr"},
     {"Forcing model code LSCcod = \"XYZ\" is not a known forcing code (the known codes: ECM "},
     0},
    // Refused at start-up, before any step that the step table chooses by run mode.
    {"RunMode0",
     [](const fs::path& d) { set_record(d, 7, "   0   | RUNmod"); },
     1,
     {" Run mode RUNmod =           0  must be 1 (nesting), 2 (rain disaggregation) or 3 (wind gusts)",
      " STOP in VKRing.ctr"},
     {"Run mode RUNmod = 0 must be 1 (nesting), 2 (rain disaggregation) or 3 (wind gusts)\n"},
     0},
    {"StartMonth13",
     [](const fs::path& d) { set_record(d, 21, "2000 13 01 00"); },
     1,
     {" Start month =          13  must lie between 1 and 12", " STOP in VKRing.ctr"},
     {"Start month = 13 must lie between 1 and 12 in the start date of VKRing.ctr, line 21: \"2000 13 01 "
      "00\"\n"},
     0},
    {"DomainTheTopographyDoesNotCover",
     [](const fs::path& d) { set_line(d / "ZEBgrd.ctr", 7, "150.     : lon0"); },
     1,
     {" Output domain is not (fully) included in", " --- STOP in INTsimple ---"},
     {"Output domain is not (fully) included in the input domain.\n"},
     0},
    // The topography folds the longitudes, the forcing without LSCsph does not.
    {"ForcingOfAGridGivenPast180WithoutFolding",
     [](const fs::path& d) { set_line(d / "ZEBgrd.ctr", 7, "371.     : lon0"); },
     1,
     {" Output domain is not (fully) included in", " The longitudes of the output grid lie past 180 degrees",
      "or set LSCsph (VKRing.ctr, record 30) to T.", " --- STOP in INTbil ---"},
     {"Output domain is not (fully) included in the input domain. The longitudes of the output grid lie past "
      "180 "
      "degrees: give the centre of the grid within -180..180, or set LSCsph (VKRing.ctr, record 30) to T.\n"},
     0},
    {"DiskFullAtTheUpperBoundary",
     [](const fs::path& d) { fs::create_symlink("/dev/full", d / "ZEBubc.DAT"); },
     1,
     {" Boundary forcing file ZEBlbc.DAT appended", " Boundary forcing file ZEBubc.DAT created",
      "Error: file \"ZEBubc.DAT\": cannot be written (No space left on device)"},
     {"Error: file \"ZEBubc.DAT\": cannot be written (No space left on device)\n"},
     -2},
};

class FailedRun : public ::testing::TestWithParam<Failure> {};

TEST_P(FailedRun, StopsWithItsMessageAndLeavesWholeFiles) {
    const Failure& f = GetParam();
    ScratchDir dir;
    copy_inputs(base_case().dir, dir.path());
    f.breakage(dir.path());
    write_lines(dir.file("VKR.OK"), {"VELKAR execution stopped normaly the 1/ 1/1999 at  0h."});

    const test::ProgramRun run = run_velkar(dir.path());
    EXPECT_EQ(run.status, f.status) << run.out << run.err;
    EXPECT_FALSE(fs::exists(dir.file("VKR.OK")));
    EXPECT_EQ(count_of(run.out, "END    OF"), 0u);
    EXPECT_EQ(first_missing_in_order(run.out, f.out), "") << run.out;
    EXPECT_EQ(first_missing_in_order(run.err, f.err), "") << run.err;
    // Whatever the cause, standard error holds the one line that names it.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    if (f.dates_written == -2) {
        // The disk filled up at the first date: the files before the full one are whole.
        EXPECT_EQ(test::lengths(read_records(dir.file("ZEBdyn.DAT"))), DYN_LENGTHS);
        EXPECT_EQ(test::lengths(read_records(dir.file("ZEBsol.DAT"))), SOL_LENGTHS);
        EXPECT_EQ(test::lengths(read_records(dir.file("ZEBlbc.DAT"))), LBC_GROUP);
        EXPECT_FALSE(fs::exists(dir.file("ZEBsic.DAT")));
    } else {
        expect_whole_groups(dir.path(), f.dates_written);
    }
}

INSTANTIATE_TEST_SUITE_P(Nesting, FailedRun, ::testing::ValuesIn(FAILURES),
                         [](const auto& p) { return p.param.name; });

// A write that fails is reported once on the log and once on standard error, with its cause: the
// boundary file's writer, closed while the stop unwinds, does not report the same file again.
TEST(FailedRunReport, DiskFullIsReportedOnceWithItsCause) {
    ScratchDir dir;
    copy_inputs(base_case().dir, dir.path());
    fs::create_symlink("/dev/full", dir.path() / "ZEBubc.DAT");
    const test::ProgramRun run = run_velkar(dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(count_of(run.out, "cannot be written"), 1u) << run.out;
    EXPECT_EQ(run.err, "Error: file \"ZEBubc.DAT\": cannot be written (No space left on device)\n");
}

// The log sent to a full device: the run leaves its cause on standard error, whether it stops for a
// reason of its own or only for the log.
TEST(FailedRunReport, LogOnAFullDeviceStillNamesTheCause) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> breakage;
        std::string err;
    };
    const Case cases[] = {
        {"a run that would end normally", [](const fs::path&) {},
         "Error: the log (standard output) could not be written (No space left on device): no end marker\n"},
        {"a missing forcing file", [](const fs::path& d) { fs::remove(d / FORCING); },
         "Error opening file: \"input/LSC/NCP_200001.nc\": IN ROUTINE ZNropen: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        copy_inputs(base_case().dir, dir.path());
        c.breakage(dir.path());
        const std::string cmd =
            "cd '" + dir.path().string() + "' && '" + bin("velkar") + "' > /dev/full 2> .run.err < /dev/null";
        int raw = -1;
        {
            const test::TestCores cores;
            raw = std::system(cmd.c_str());
        }
        ASSERT_TRUE(WIFEXITED(raw)) << raw;
        EXPECT_EQ(WEXITSTATUS(raw), 1);
        EXPECT_EQ(read_text_file(dir.file(".run.err")), c.err);
        EXPECT_FALSE(fs::exists(dir.file("VKR.OK")));
    }
}

} // namespace
} // namespace velkar
