// Order-3 vertical interpolation on the generated pressure-level forcing, whose surface-bound lowest
// level repeats the surface knot: the rain disaggregation of run mode 2 ends normally with its
// precipitation file, as the nesting path does; over the generator's mountains, where the lower
// pressure levels lie below the ground, the nested atmosphere stays near the linear one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "e2e_case.hpp"
#include "support/nc_fixture.hpp"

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

SharedRun nesting_check_run(bool spline) {
    return shared_run(spline ? "spline-check-order3" : "spline-check-order1",
                      "--forcing NCP --days 1 --check", [spline](const fs::path& dir) {
                          if (spline)
                              set_record(dir, 34, SPLINE_ORDER);
                      });
}

// Every value of the five dates of the check file: temperatures within 3 K, winds within 3 m/s of the
// linear run's (the spline through the 1000 hPa values from under the mountains swung 22 K from it).
TEST(SplineOrder, NestingOverMountainsStaysNearTheLinearRun) {
    const SharedRun linear = nesting_check_run(false), spline = nesting_check_run(true);
    expect_normal_end(linear);
    expect_normal_end(spline);
    const std::string file = "VKR.2000.01.01.00.DEM.nc";
    for (const char* var : {"TT", "UU", "VV"}) {
        const std::vector<float> a = test::nc_values(linear.file(file), var);
        const std::vector<float> b = test::nc_values(spline.file(file), var);
        ASSERT_EQ(a.size(), b.size()) << var;
        ASSERT_GT(a.size(), 0u) << var;
        float worst = 0.0f;
        for (std::size_t n = 0; n < a.size(); ++n)
            worst = std::max(worst, std::fabs(a[n] - b[n]));
        EXPECT_LT(worst, 3.0f) << var;
        EXPECT_GT(worst, 0.0f) << var; // the spline is used
    }
}

} // namespace
} // namespace velkar
