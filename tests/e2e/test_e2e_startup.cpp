// Runs the built program the way a batch script does: in a case directory, no arguments.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "support/velkar_run.hpp"

namespace velkar {
namespace {

using test::control_lines;
using test::read_text_file;
using test::run_program;
using test::ScratchDir;
using test::write_lines;

// A small case (one day of the 1-degree NCEP forcing), generated once per program and copied into the
// test's directory; `edit` changes records of its control file, record r at index r - 1. The tests
// here are about the run's frame, so the relief is switched off (record 37) to keep them quick.
const ScratchDir& case_template() {
    static const ScratchDir dir;
    static const bool made = [] {
        const auto run = run_program("velkar-mkcase", dir.path().string(), ". --forcing NCP --days 1");
        EXPECT_EQ(run.status, 0) << run.err;
        return run.status == 0;
    }();
    EXPECT_TRUE(made);
    return dir;
}

void make_case(const ScratchDir& dir, const std::function<void(std::vector<std::string>&)>& edit = {}) {
    std::filesystem::copy(case_template().path(), dir.path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    std::vector<std::string> lines;
    std::istringstream in(read_text_file(dir.file("VKRing.ctr")));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    lines[36] = "  F";  // TOPet1
    if (edit) edit(lines);
    write_lines(dir.file("VKRing.ctr"), lines);
}

TEST(Startup, BannerSummaryAndEndMarker) {
    ScratchDir dir;
    make_case(dir);
    const auto run = run_program("velkar", dir.path().string());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(read_text_file(dir.file("VKR.OK")), "VELKAR execution stopped normaly the 2/ 1/2000 at  6h.\n");

    const std::string banner_top =
        "\n\n"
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
        int record;  // 0: 87 lines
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
    make_case(dir, [](auto& lines) { lines[44] = "  F"; });  // TOPfil
    const auto run = run_program("velkar", dir.path().string());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(" Are you sure to not filter the topo at the boundaries ???\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file("VKR.OK")));
}


}  // namespace
}  // namespace velkar
