// Generated cases run with the nested-model codes of the regular output grid ("GRA") and of the
// coupling grid ("CPL"). The program is built for the 96 x 165 x 30 nested grid, so both runs stop: "GRA"
// after its horizontal grid, at the first vertical step, "CPL" at its grid check, before any surface data.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e_case.hpp"

namespace velkar {
namespace {

namespace fs = std::filesystem;
using namespace test::e2e;

constexpr int VKRMOD_RECORD = 17;

CaseEdit nested_code(const std::string& code) {
    return [code](const fs::path& dir) {
        set_record(dir, VKRMOD_RECORD,
                   code + "                                                          | VKRmod");
    };
}

void expect_stopped_without_marker(const SharedRun& r) {
    EXPECT_EQ(r.run.status, 1) << r.run.out << r.run.err;
    EXPECT_FALSE(fs::exists(r.file("VKR.OK")));
    EXPECT_EQ(r.run.out.find("END    OF"), std::string::npos);
}

TEST(RegularOutputGrid, BuildsItsGridThenStopsAtTheTwelveLevelCheck) {
    const SharedRun r = shared_run("gra", "--days 1", nested_code("GRA"));
    expect_stopped_without_marker(r);
    const std::string& out = r.run.out;
    // The grid of the generated GRAgrd.ctr: 0.25 degree around 10 E, 47.25 N on point (48, 83).
    EXPECT_EQ(first_missing_in_order(out, {" Map projection: regular grid included in LSC grid\n",
                                           " Open file  : input/LSC/",
                                           " Horizontal regular grid created\n"
                                           " ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\n"
                                           " Grid points             :   96 *  165\n"
                                           " Horizontal resolution   :    0.25 degree\n"
                                           " GRADS longitude between :   -1.75 and   22.00\n"
                                           " GRADS latitude  between :   26.75 and   67.75\n",
                                           "Output for GRADS : imposed LSC topography",
                                           "\n\n GRADS output grid is valid only with 12 vertical\n"
                                           " levels. Please set mz=12 in VKRdim.inc\n\n"
                                           " --> STOP in GRAvgd\n\n"}),
              "")
        << out;
    EXPECT_EQ(out.substr(out.size() - std::string(" --> STOP in GRAvgd\n").size() - 1),
              " --> STOP in GRAvgd\n\n");
    EXPECT_FALSE(fs::exists(r.file("ZEBdyn.DAT")));
}

TEST(CouplingGrid, StopsAtItsGridCheckBeforeAnySurfaceData) {
    const SharedRun r = shared_run("cpl", "--days 1", nested_code("CPL"));
    expect_stopped_without_marker(r);
    const std::string& out = r.run.out;
    const std::string check = " CPL (SVAT coupling) is valid only when mx = 3 and\n"
                              " my = 3 in VKRdim.inc.\n"
                              " Please modify these parameters and rerun VELKAR.\n"
                              "\n"
                              " STOP in CPLhgd\n"
                              "\n";
    ASSERT_GE(out.size(), check.size()) << out;
    EXPECT_EQ(out.substr(out.size() - check.size()), check) << out;
    EXPECT_EQ(out.find("Open file"), std::string::npos) << out;
    EXPECT_NE(out.find("SVAT - Coupling"), std::string::npos);
}

} // namespace
} // namespace velkar
