#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "product_fixture.hpp"
#include "products/WGEout.hpp"
#include "support/expect_stop.hpp"

namespace velkar {
namespace {

using test::ProductRun;

// Three dates six hours apart from 2000-01-01 12h.
TEST(WGEout, OneZeroRecordPerDateWithTheAxesOfTheGrid) {
    ProductRun run(2000, 1, 1, 12, 6, 3);
    State& st = *run.st;
    for (int n = 1; n <= 3; ++n) {
        WGEout(st);
        if (n == 1) {
            // The first date leaves the shared date words at the last date of the run.
            EXPECT_EQ(st.iyrDAT, 2000);
            EXPECT_EQ(st.mmaDAT, 1);
            EXPECT_EQ(st.jdaDAT, 2);
            EXPECT_EQ(st.jhuDAT, 0);
        }
        st.DAT_H += st.DATstp;
    }
    const std::string path = run.file("ZEB_WGE_2000.01.01.12.nc");
    EXPECT_EQ(test::stable_header(path), test::expected_header("products/wgeout_header.cdl"));
    EXPECT_EQ(test::nc_values(path, "time"), (std::vector<float>{12, 18, 24}));
    EXPECT_EQ(test::nc_values(path, "date"), (std::vector<float>{10112, 10118, 10200}));
    const std::vector<float> classes = test::nc_values(path, "classes");
    ASSERT_EQ(classes.size(), 14u);
    EXPECT_FLOAT_EQ(classes.front(), 10.0f / 3.6f);
    EXPECT_FLOAT_EQ(classes.back(), 140.0f / 3.6f);
    // The axes as the grid stored them: metres for the nested model's grid.
    const std::vector<float> x = test::nc_values(path, "x");
    EXPECT_EQ(x.front(), 12500.0f);
    EXPECT_EQ(x.back(), 2387500.0f);
    // Every gust field is zero in every record (written, not left at the fill value).
    for (const char* v : {"WGEest", "WGElwb", "WGEupb", "WGE_zi", "WNDsta", "WGEsta"}) {
        const std::vector<float> all = test::nc_values(path, v);
        const std::size_t planes = std::string(v).find("sta") != std::string::npos ? 14u : 1u;
        ASSERT_EQ(all.size(), 3u * planes * mx * my) << v;
        EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](float f) { return f == 0.0f; })) << v;
    }
    EXPECT_EQ(test::nc_values(path, "WNDsta_range"), std::vector<float>(28, 0.0f));
    // Later dates leave the shared date words at the last date of the run.
    EXPECT_EQ(st.iyrDAT, 2000);
    EXPECT_EQ(st.jdaDAT, 2);
    const std::string log = st.out.captured();
    EXPECT_EQ(std::count(log.begin(), log.end(), '~'), 3 * 14);
    EXPECT_NE(log.find(" File : ZEB_WGE_2000.01.01.12.nc "), std::string::npos);
}

// A run across the turn of the year: after every date the shared date words hold the run's last date,
// 2000-01-01 06h, the year included.
TEST(WGEout, SharedDateWordsStayAtTheLastDateOfTheRun) {
    ProductRun run(1999, 12, 31, 12, 6, 4);
    State& st = *run.st;
    for (int n = 1; n <= 4; ++n) {
        WGEout(st);
        EXPECT_EQ(st.iyrDAT, 2000) << "date " << n;
        EXPECT_EQ(st.mmaDAT, 1) << "date " << n;
        EXPECT_EQ(st.jdaDAT, 1) << "date " << n;
        EXPECT_EQ(st.jhuDAT, 6) << "date " << n;
        st.DAT_H += st.DATstp;
    }
    EXPECT_EQ(test::nc_values(run.file("ZEB_WGE_1999.12.31.12.nc"), "date"),
              (std::vector<float>{123112, 123118, 10100, 10106}));
}

// The 2-D version of the nested grid keeps its axes in km, and its file says so.
TEST(WGEout, AxesOfATwoDimensionalGridInKm) {
    ProductRun run(2000, 1, 1, 0, 6, 1, 25.0f);
    run.st->VKRmod = "Z2D";
    WGEout(*run.st);
    const std::string path = run.file("Z2D_WGE_2000.01.01.00.nc");
    EXPECT_EQ(test::nc_att_text(path, "x", "units"), "km");
    EXPECT_EQ(test::nc_att_text(path, "y", "units"), "km");
    EXPECT_EQ(test::nc_values(path, "x").front(), 12.5f);
    EXPECT_EQ(test::nc_values(path, "time"), std::vector<float>{0});
}

TEST(WGEout, MoreThan900DatesStopBeforeTheFileIsCreated) {
    ProductRun run(2000, 1, 1, 0, 6, 901);
    const test::StopSeen s = test::run_expecting_stop(run.st->out, [&] { WGEout(*run.st); });
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.err, "STOP *** PRCout - ERROR : MXdim to low (temporally)***\n");
    EXPECT_FALSE(std::filesystem::exists("ZEB_WGE_2000.01.01.00.nc"));
}

TEST(WGEout, ALongOutputDirectoryStopsTheRun) {
    ProductRun run(2000, 1, 1, 0, 6, 1);
    run.st->VKRdir = std::string(57, 'g') + "/";
    const test::StopSeen s = test::run_expecting_stop(run.st->out, [&] { WGEout(*run.st); });
    EXPECT_NE(s.log.find(" " + std::string(57, 'g') + "/ZEB_WGE_2000.01.01.00.nc\n"), std::string::npos)
        << s.log;
    EXPECT_NE(s.log.find("STOP in WGEout"), std::string::npos) << s.log;
}

} // namespace
} // namespace velkar
