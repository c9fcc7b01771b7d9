// Order-3 vertical interpolation on the generated pressure-level forcing, whose surface-bound lowest
// level repeats the surface knot: the rain disaggregation of run mode 2 ends normally with its
// precipitation file, as the nesting path does.

#include <gtest/gtest.h>

#include <string>

#include "e2e_case.hpp"

namespace velkar {
namespace {

using namespace test::e2e;

const char* const SPLINE_ORDER =
    "3                                                            | VERint : 1 linear, 3 spline";

SharedRun spline_rain_run() {
    return shared_run("spline-dsg-NCP", "--mode 2 --forcing NCP --days 1",
                      [](const fs::path& dir) { set_record(dir, 34, SPLINE_ORDER); });
}

TEST(SplineOrder, RainDisaggregationOnPressureLevelsEndsNormally) {
    const SharedRun r = spline_rain_run();
    ASSERT_EQ(r.run.status, 0) << r.run.out << r.run.err;
    EXPECT_EQ(r.run.err, "");
    EXPECT_EQ(r.run.out.find("Bad XA input"), std::string::npos);
    EXPECT_TRUE(fs::exists(r.file("VKR.OK")));
    EXPECT_TRUE(fs::exists(r.file("ZEB_DSG_2000.01.01.00.nc"))) << r.run.out;
}

} // namespace
} // namespace velkar
