// A rain-disaggregation run (run mode 2) on the nested model's own output whose sigma levels hold a bad
// value, or are stored bottom-up: the run stops at the first date's read naming the file and the
// variable, on a line of its own, with status 1 and no end marker.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "e2e_case.hpp"

namespace velkar {
namespace {

namespace fs = std::filesystem;
using namespace test::e2e;
using test::ScratchDir;

constexpr const char* LEVELS_FORCING = "input/LSC/ZEB_2000.nc";

TEST(ForcingLevelsRun, NotANumberInTheSigmaLevelsStops) {
    static const SharedRun c = shared_run("levels-mode2", "--mode 2 --days 1", {}, false);
    ScratchDir dir;
    copy_inputs(c.dir, dir.path());
    test::write_lines(dir.file("VKR.OK"), {"VELKAR execution stopped normaly the 1/ 1/1999 at  0h."});
    int id = -1, v = -1;
    const std::string forcing = dir.file(LEVELS_FORCING);
    ASSERT_EQ(nc_open(forcing.c_str(), NC_WRITE, &id), NC_NOERR);
    ASSERT_EQ(nc_inq_varid(id, "level", &v), NC_NOERR);
    const std::size_t index[1] = {4};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ASSERT_EQ(nc_put_var1_float(id, v, index, &nan), NC_NOERR);
    ASSERT_EQ(nc_close(id), NC_NOERR);

    const test::ProgramRun run = run_velkar(dir.path());
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_FALSE(fs::exists(dir.file("VKR.OK")));
    EXPECT_EQ(count_of(run.out, "END    OF"), 0u);
    EXPECT_EQ(run.err, "Error: file \"" + std::string(LEVELS_FORCING) +
                           "\", variable \"level\", level 5: NaN is not a finite value\n")
        << run.out;
}

// Levels stored bottom-up: the stop comes while the progress line " 3-D fields :" is open, which is
// ended; standard error gets the one line naming the file, the variable and the values.
TEST(ForcingLevelsRun, LevelsStoredBottomUpStopOnALineOfTheirOwn) {
    static const SharedRun c = shared_run("levels-mode2", "--mode 2 --days 1", {}, false);
    ScratchDir dir;
    copy_inputs(c.dir, dir.path());
    int id = -1, v = -1, dim = -1;
    std::size_t n = 0;
    const std::string forcing = dir.file(LEVELS_FORCING);
    ASSERT_EQ(nc_open(forcing.c_str(), NC_WRITE, &id), NC_NOERR);
    ASSERT_EQ(nc_inq_varid(id, "level", &v), NC_NOERR);
    ASSERT_EQ(nc_inq_vardimid(id, v, &dim), NC_NOERR);
    ASSERT_EQ(nc_inq_dimlen(id, dim, &n), NC_NOERR);
    std::vector<float> levels(n);
    ASSERT_EQ(nc_get_var_float(id, v, levels.data()), NC_NOERR);
    std::reverse(levels.begin(), levels.end());
    ASSERT_EQ(nc_put_var_float(id, v, levels.data()), NC_NOERR);
    ASSERT_EQ(nc_close(id), NC_NOERR);

    const test::ProgramRun run = run_velkar(dir.path());
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    const std::string error =
        "Error: file \"" + std::string(LEVELS_FORCING) + "\", variable \"level\": values ";
    EXPECT_EQ(run.err.rfind(error, 0), 0u) << run.err;
    EXPECT_NE(run.err.find(") are not strictly increasing: the sigma levels must increase downward\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(count_of(run.err, "\n"), 1u) << run.err;
    const std::size_t progress = run.out.rfind(" 3-D fields :");
    ASSERT_NE(progress, std::string::npos) << run.out;
    EXPECT_EQ(run.out.back(), '\n') << run.out;
}

} // namespace
} // namespace velkar
