// The last guard of the nested model's files: a NaN or an infinity in a field stops the run naming the
// file, the field and the place of the first such value, before it is written; the series files keep
// their earlier dates whole and the file being written ends at the start of its group.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/stop.hpp"
#include "output/ZEBout.hpp"
#include "output/save_output.hpp"
#include "output_fixture.hpp"
#include "support/expect_stop.hpp"

namespace velkar {
namespace {

using test::lengths;
using test::read_records;
using Lengths = std::vector<std::size_t>;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

struct BadValue {
    const char* what;
    int date; // the date (from 1) whose fields hold the value
    std::function<void(State&)> spoil;
    std::string message; // the stop's line
    // Groups of each series file at the stop: ZEBglf, ZEBlbc, ZEBubc, ZEBsic.
    std::array<std::size_t, 4> groups;
};

const std::size_t GROUP_RECORDS[4] = {3, 3, 2, 2};
const char* SERIES[4] = {"ZEBglf.DAT", "ZEBlbc.DAT", "ZEBubc.DAT", "ZEBsic.DAT"};

class NonFinite : public ::testing::TestWithParam<BadValue> {
protected:
    void SetUp() override { test::write_lines("ZEBgrd.ctr", test::case_zebgrd_lines()); }
    test::InRunDir dir_;
};

TEST_P(NonFinite, StopsNamingFileFieldAndPlaceAndKeepsWholeGroups) {
    const BadValue c = GetParam();
    auto st = test::nesting_state(3);
    const test::StopSeen seen = test::run_expecting_stop([&] {
        for (int n = 1; n <= 3; ++n) {
            if (n == c.date)
                c.spoil(*st);
            test::zebout_date(*st);
            test::next_date(*st);
        }
    });
    EXPECT_EQ(seen.status, STOP_FATAL);
    EXPECT_EQ(seen.log, c.message + "\n");
    st.reset(); // closes the series files, as the unwinding of a run does
    for (int f = 0; f < 4; ++f) {
        if (c.groups[f] == 0 && !std::filesystem::exists(SERIES[f]))
            continue;
        EXPECT_EQ(read_records(SERIES[f]).size(), c.groups[f] * GROUP_RECORDS[f]) << SERIES[f];
    }
    // The domain file of the first date is whole: its last block is there.
    EXPECT_FALSE(test::read_lines("ZEBdom.dat").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Fields, NonFinite,
    ::testing::Values(
        BadValue{
            "wind_initial_state",
            1,
            [](State& st) { st.VKR_uu(5, 7, 12) = NaN; },
            "Error: file \"ZEBdyn.DAT\", field VKR_uu, level 12, point (5, 7): NaN is not a finite value",
            {0, 0, 0, 0}},
        BadValue{
            "theta_reduced",
            1,
            [](State& st) { st.VKR_pt(50, 80, 30) = INF; },
            "Error: file \"ZEBdyn.DAT\", field VKRpkt, level 30, point (50, 80): Infinity is not a finite "
            "value",
            {0, 0, 0, 0}},
        BadValue{"soil_temperature",
                 1,
                 [](State& st) { st.VKR_ts(50, 60, 2, 3) = -INF; },
                 "Error: file \"ZEBsvt.DAT\", field VKR_ts, soil layer 3, class slot 2, point (50, 60): "
                 "-Infinity is not a finite value",
                 {0, 0, 0, 0}},
        BadValue{"east_strip",
                 2,
                 [](State& st) { st.VKR_uu(92, 7, 3) = NaN; },
                 "Error: file \"ZEBlbc.DAT\", field vaxdLB, variable 1, level 3, point (92, 7): NaN is not a "
                 "finite value",
                 {2, 1, 1, 1}},
        BadValue{
            "north_strip_surface",
            3,
            [](State& st) { st.VKR_sp(40, 160) = NaN; },
            "Error: file \"ZEBlbc.DAT\", field vaysLB, variable 5, level 1, point (40, 160): NaN is not a "
            "finite value",
            {3, 2, 2, 2}},
        BadValue{"sea_ice",
                 2,
                 [](State& st) { st.VKRsic(40, 100) = INF; },
                 "Error: file \"ZEBsic.DAT\", field VKRsic, point (40, 100): Infinity is not a finite value",
                 {2, 2, 2, 1}},
        BadValue{
            "leaf_area",
            2,
            [](State& st) { st.VKRlai(10, 20, 1) = NaN; },
            "Error: file \"ZEBglf.DAT\", field VKRlai, class slot 1, point (10, 20): NaN is not a finite "
            "value",
            {1, 1, 1, 1}}),
    [](const ::testing::TestParamInfo<BadValue>& i) { return std::string(i.param.what); });

// The text form is guarded the same way.
TEST(NonFiniteText, TextFormStopsAlike) {
    test::InRunDir dir;
    test::write_lines("ZEBgrd.ctr", test::case_zebgrd_lines());
    auto st = test::nesting_state(1);
    st->DATasc = true;
    st->VKR_qq(1, 165, 30) = NaN;
    const test::StopSeen seen = test::run_expecting_stop([&] { test::zebout_date(*st); });
    EXPECT_EQ(
        seen.log,
        "Error: file \"ZEBdyn.DAT\", field VKR_qq, level 30, point (1, 165): NaN is not a finite value\n");
}

} // namespace
} // namespace velkar
