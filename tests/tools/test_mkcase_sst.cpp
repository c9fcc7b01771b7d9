// The case generator's Reynolds SST: the weeks around the run, the fill value over the relief's land,
// and a seasonal cycle.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/nc_fixture.hpp"
#include "support/tmpdir.hpp"
#include "tools/mkcase.hpp"

namespace velkar {
namespace {

TEST(MkcaseSst, WeeksAroundTheRunFillOverLandAndASeason) {
    test::ScratchDir dir;
    mkcase::CaseOptions opt;
    opt.dir = dir.path().string();
    opt.days = 2;
    mkcase::write_reynolds_sst(opt);
    const std::string path = dir.file("input/SST/sst_1981-2001_hanning.nc");
    const std::vector<float> time = test::nc_values(path, "time");
    // 1 January 2000 in days since day 14 of year 1, the stamps half a week before their week's middle.
    const double jan1 = 2000.0 * 365.0 + 485.0 - 379.0;
    ASSERT_GE(time.size(), 5u);
    EXPECT_LE(time.front() + 3.5, jan1 - 14.0 + 1.0);
    EXPECT_GE(time.back() + 3.5, jan1 + 2.0 + 7.0);
    for (std::size_t k = 1; k < time.size(); ++k)
        EXPECT_EQ(time[k] - time[k - 1], 7.0f);
    EXPECT_EQ(test::nc_att_floats(path, "sst", "_FillValue"), std::vector<float>{-32768.0f});
    EXPECT_EQ(test::nc_att_floats(path, "sst", "missing_value"), std::vector<float>{-32768.0f});

    const std::vector<float> sst = test::nc_values(path, "sst"), mask = test::nc_values(path, "mask");
    const auto cell = [](double lon, double lat) {
        return static_cast<std::size_t>(std::floor(lat + 90.0)) * 360 +
               static_cast<std::size_t>(std::floor(lon));
    };
    const std::size_t plane = 360 * 180, land = cell(20.5, 50.5), sea = cell(345.5, 45.5),
                      south = cell(345.5, -45.5);
    EXPECT_EQ(mask[land], 0.0f);
    EXPECT_EQ(mask[sea], 1.0f);
    for (std::size_t r = 0; r < time.size(); ++r)
        EXPECT_EQ(sst[r * plane + land], -32768.0f) << r;
    // Northern winter: the north cools from week to week, the south warms.
    const std::size_t last = (time.size() - 1) * plane;
    EXPECT_LT(sst[last + sea], sst[sea]);
    EXPECT_GT(sst[last + south], sst[south]);
    EXPECT_GT(sst[sea], 500.0f);
    EXPECT_LT(sst[sea], 2000.0f);
}

} // namespace
} // namespace velkar
