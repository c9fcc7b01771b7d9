// Creating files: the header of a created file, the description checks made before the file is
// touched, and the conventions of its attributes.

#include <gtest/gtest.h>

#include <netcdf.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <vector>

#include "fortio/stop.hpp"
#include "netcdf/ZNscreate.hpp"
#include "netcdf/classic_size.hpp"
#include "support/velkar_run.hpp"
#include "zn_test.hpp"

namespace velkar::test {
namespace {

// The check file of a nested grid in small: x, y, sigma levels, unlimited time.
Tables check_file() {
    Tables t;
    t.dim("time", "HOURS since 1901-01-15 00:00:00", {})
        .dim("x", "km", {0, 25, 50})
        .dim("y", "km", {0, 25})
        .dim("level", "[sigma]", {0.5f, 1.0f})
        .var("TT", {"x", "y", "level", "time"}, "K", "Temperature (3D)")
        .var("SP", {"x", "y", "-", "time"}, "kPa", "Surf. pressure")
        .var("SH", {"x", " ", "y", ""}, "m", "Surface height/topo")
        .var("SIG", {"level", "-", "-", "-"}, "sigma_level", "s")
        .att("actual_range", 2)
        .att("[var]_range", 2);
    return t;
}

// The note of a file created in the 64-bit offset format because `var` would start past the classic
// offsets, as a pattern whose group 1 is the byte where it would start.
std::string sixty_four_bit_note(const std::string& path, const std::string& var) {
    return " Note : ZNscreate: file \"" + path +
           "\" created in the 64-bit offset format: in the classic netCDF format variable \"" + var +
           "\" would start at byte ([0-9]+), but a classic file's variables must all start within its first "
           "2147483647 bytes\n";
}

using ZNscreateTest = ZnTest;

TEST_F(ZNscreateTest, HeaderOfACheckFile) {
    Tables t = check_file();
    int id = -1;
    const std::string path = file("check.nc");
    t.create(st, path, id);
    EXPECT_EQ(nc_close(id), NC_NOERR);
    EXPECT_EQ(log(), "");
    EXPECT_EQ(ncdump(path, "-k"), "classic\n");
    EXPECT_EQ(test::stable_header(path), test::expected_header("netcdf/znscreate_check_file.cdl"));
    // The global attributes that vary, and their order.
    const std::string h = ncdump(path);
    EXPECT_TRUE(std::regex_search(
        h, std::regex(
               "\t\t:institution = .*\n\t\t:history = \"libZN \\(2005\\.04\\.08\\) - "
               "(Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z][a-z] [ 1-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] "
               "[0-9]{4}\" ;\n\t\t:netcdf = \"")))
        << h;
    EXPECT_EQ(nc_att_text(path, "", "netcdf"), std::string(cut(nc_inq_libvers())));
    EXPECT_EQ(nc_values(path, "x"), (std::vector<float>{0, 25, 50}));
    EXPECT_EQ(nc_values(path, "level"), (std::vector<float>{0.5f, 1.0f}));
    // The caller's long names now hold the standard names.
    EXPECT_EQ(t.LNAMNC(1).trimmed(), "Temperature__3D_");
    EXPECT_EQ(t.LNAMNC(3).trimmed(), "Surface_height_topo");
}

TEST_F(ZNscreateTest, FixedTimeAndLongTimeName) {
    Tables t;
    t.dim("time_counter", "days", ramp(1, 1, 12))
        .dim("x", "m", {1, 2})
        .var("v", {"x", "time", "", ""}, "1", "v");
    t.att("valid_range", 2).att("actual_range", 2);
    int id = -1;
    const std::string path = file("fixed.nc");
    t.create(st, path, id, "   ");
    nc_close(id);
    EXPECT_EQ(nc_dim_len(path, "time"), 12u);
    EXPECT_EQ(nc_values(path, "time"), ramp(1, 1, 12));
    EXPECT_EQ(nc_att_text(path, "time", "long_name"), "time_counter");
    EXPECT_EQ(nc_att_text(path, "time", "standard_name"), "time_counter");
    EXPECT_EQ(nc_att_floats(path, "v", "valid_range"), (std::vector<float>{-1.0E20f, 1.0E20f}));
    EXPECT_EQ(nc_att_floats(path, "v", "actual_range"), (std::vector<float>{0, 0}));
    EXPECT_EQ(nc_att_text(path, "", "title"), "");
    EXPECT_FALSE(nc_has_var(path, "v_range"));
    EXPECT_THROW(nc_dim_len(path, "MinMax"), std::runtime_error);
}

TEST_F(ZNscreateTest, SecondCreationWritesTheChangedLongName) {
    Tables t = check_file();
    int id = -1;
    const std::string path = file("twice.nc");
    t.create(st, path, id);
    nc_close(id);
    t.create(st, path, id);
    nc_close(id);
    EXPECT_EQ(nc_att_text(path, "SP", "long_name"), "Surf__pressure");
}

// Two record variables of 2048 x 1024 x `levels` floats a record. Created without a record, the file
// stays small on disk.
Tables two_winds(int levels) {
    Tables t;
    t.dim("time", "hours", {})
        .dim("x", "m", {}, 2048)
        .dim("y", "m", {}, 1024)
        .dim("level", "[sigma]", {}, levels)
        .var("UU", {"x", "y", "level", "time"}, "m/s", "Wind (x)")
        .var("VV", {"x", "y", "level", "time"}, "m/s", "Wind (y)")
        .att("actual_range", 2);
    return t;
}

// Two record variables of 2.5 GB a record: the classic format cannot place the second one after the
// first, the 64-bit offset format can.
TEST_F(ZNscreateTest, FileBeyondTheClassicFormatGetsSixtyFourBitOffsets) {
    constexpr std::uint64_t RECORD_VAR_BYTES = 4ull * 2048 * 1024 * 300;
    Tables t = two_winds(300);
    int id = -1;
    const std::string path = file("VKR.2000.01.01.00.EXP.nc");
    t.create(st, path, id);
    EXPECT_EQ(nc_close(id), NC_NOERR);

    EXPECT_EQ(ncdump(path, "-k"), "64-bit offset\n");
    const std::string h = ncdump(path);
    EXPECT_NE(h.find("\t\tUU:long_name = \"Wind (x)\" ;\n\t\tUU:standard_name = \"Wind__x_\" ;\n"),
              std::string::npos)
        << h;
    EXPECT_NE(h.find("\t\tVV:actual_range = 0.f, 0.f ;\n"), std::string::npos) << h;
    EXPECT_NE(h.find(":institution = \"Ovl (Kestrune)\""), std::string::npos) << h;
    EXPECT_EQ(t.LNAMNC(1).trimmed(), "Wind__x_"); // as after a classic creation

    // What the classic format cannot do is start VV after UU's first record.
    std::smatch m;
    const std::string note = log();
    ASSERT_TRUE(std::regex_match(note, m, std::regex(sixty_four_bit_note(path, "VV")))) << note;
    const std::uint64_t begin = std::stoull(m[1].str());
    EXPECT_GT(begin, RECORD_VAR_BYTES);
    EXPECT_LT(begin, RECORD_VAR_BYTES + 4 * (2048 + 1024 + 300) + 2000); // the coordinates, the header
}

// Where the variables start decides, not the size of the file: with 255 levels VV starts within the
// classic offsets and the file stays classic, though its first record takes it past 4 GB; with a level
// more VV would start past them.
TEST_F(ZNscreateTest, ClassicFormatWhileEveryVariableStartsWithinItsOffsets) {
    struct Case {
        int levels;
        const char* format;
        bool note;
    };
    for (const Case& c : {Case{255, "classic\n", false}, Case{256, "64-bit offset\n", true}}) {
        SCOPED_TRACE(c.levels);
        Tables t = two_winds(c.levels);
        int id = -1;
        const std::string path = file("levels.nc");
        t.create(st, path, id);
        EXPECT_EQ(nc_close(id), NC_NOERR);
        EXPECT_EQ(ncdump(path, "-k"), c.format);
        const std::string note = log();
        if (c.note) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(note, m, std::regex(sixty_four_bit_note(path, "VV")))) << note;
            EXPECT_GT(std::stoull(m[1].str()), 4ull * 2048 * 1024 * 256);
        } else {
            EXPECT_EQ(note, "");
            EXPECT_GT(classic_size(path, 1)->need, 4ull * 1000 * 1000 * 1000);
        }
    }
}

// A description fault stops the run before the file is created, so an older file of that name stays.
TEST_F(ZNscreateTest, DescriptionFaultsLeaveTheOldFile) {
    const std::string path = file("old.nc");
    std::ofstream(path) << "precious";
    struct Case {
        std::function<void(Tables&)> spoil;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[](Tables& t) { t.NAMDIM(0) = "Time"; }, " Sorry, NAMdim(0) must be 'time' .\n"},
        {[](Tables& t) { t.SDIMNC(2, 2) = "lat"; }, " ZNscreate-ERROR: Dimension not found:lat          \n"},
        {[](Tables& t) { t.nd = 101; }, " ZNscreate - Error: so much dimensions ?         101\n"},
        {[](Tables& t) { t.NDFDIM(1) = Tables::MXDIM + 1; },
         " ZNscreate - Error: coordinate values out of the table for x        2049\n"},
        {[](Tables& t) { t.nv = 11; }, " ZNscreate - Error: the tables do not hold          11 variables\n"},
    };
    for (const Case& c : cases) {
        Tables t = check_file();
        c.spoil(t);
        int id = -1;
        // Standard error: the message's one line, its blank runs one blank.
        EXPECT_EQ(expect_stop([&] { t.create(st, path, id); }),
                  cause_line({StopLine::text(c.message)}) + "\n");
        EXPECT_EQ(log(), c.message);
        std::ifstream in(path);
        std::string kept;
        in >> kept;
        EXPECT_EQ(kept, "precious");
    }
}

// Only trailing blanks leave the file name: a run of blanks inside it is part of the name.
TEST_F(ZNscreateTest, FileNameLosesTrailingBlanksOnly) {
    Tables t = check_file();
    int id = -1;
    t.create(st, file("a   b.nc") + "     ", id);
    EXPECT_EQ(nc_close(id), NC_NOERR);
    EXPECT_TRUE(std::filesystem::exists(file("a   b.nc")));
    EXPECT_FALSE(std::filesystem::exists(file("a")));
}

TEST_F(ZNscreateTest, FailedExtraAttributeStopsAfterCreation) {
    Tables t;
    t.dim("time", "h", {}).dim("x", "m", {1}).var("v", {"x", "", "", ""}, "1", "v").att("bad/name", 1);
    int id = -1;
    const std::string path = file("extra.nc");
    EXPECT_EQ(expect_stop([&] { t.create(st, path, id); }), "STOP ZNscreate : Sorry, an error occured.\n");
    EXPECT_EQ(log(), "");
    EXPECT_TRUE(nc_has_var(path, "v")); // the file was completed and closed
}

// A check file of a case copied with hard links (cp -al): the new file has a name of its own, and the
// template's file keeps its bytes.
TEST_F(ZNscreateTest, AHardLinkedTemplateKeepsItsFile) {
    Tables t = check_file();
    const std::string kept = file("template.nc"), path = file("check.nc");
    write_lines(kept, {"the template's check file"});
    std::filesystem::create_hard_link(kept, path);
    int id = -1;
    t.create(st, path, id);
    EXPECT_EQ(nc_close(id), NC_NOERR);
    EXPECT_EQ(log(), "");
    EXPECT_EQ(read_text_file(kept), "the template's check file\n");
    EXPECT_EQ(std::filesystem::hard_link_count(kept), 1u);
    EXPECT_EQ(ncdump(path, "-k"), "classic\n");
}

TEST_F(ZNscreateTest, FailedCreateGivesTheReport) {
    Tables t = check_file();
    int id = -1;
    expect_stop([&] { t.create(st, file("no/such/dir.nc"), id); });
    EXPECT_EQ(log(), " IN ROUTINE ZNscreate\n" + report_line(ENOENT));
}

// No room for the new file, on a full disk (at its creation) or past a file-size limit (as its header
// is written): a line naming the file comes before the library's report.
TEST_F(ZNscreateTest, NoRoomForTheFileNamesItFirst) {
    const std::string full = file("full.nc");
    std::filesystem::create_symlink("/dev/full", full);
    int id = -1;
    Tables t = check_file();
    expect_stop([&] { t.create(st, full, id); });
    EXPECT_EQ(log(), " Error creating file: " + full + "\n IN ROUTINE ZNscreate\n" + report_line(ENOSPC));

    const std::string limited = file("limited.nc"), child_log = file("child.log");
    const std::string expected =
        " Error creating file: " + limited + "\n IN ROUTINE ZNscreate\n" + report_line(EFBIG);
    // The limit holds the log's lines, not the file's header (its attributes alone take more).
    EXPECT_EQ(exit_status_under_file_limit(child_log, expected.size(),
                                           [&] {
                                               const auto s = std::make_unique<State>(); // its log on stdout
                                               t.create(*s, limited, id);
                                           }),
              10 + STOP_FATAL);
    EXPECT_EQ(read_text_file(child_log), expected);
}

TEST_F(ZNscreateTest, FailedFieldDefinitionHasItsLabel) {
    Tables t = check_file();
    t.NAMENC(2) = "TT"; // defined twice
    int id = -1;
    expect_stop([&] { t.create(st, file("dup.nc"), id); });
    EXPECT_EQ(log(), " IN ROUTINE ZNscreate (field)\n" + report_line(NC_ENAMEINUSE));
}

} // namespace
} // namespace velkar::test
