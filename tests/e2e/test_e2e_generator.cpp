// Every run mode and forcing the case generator offers makes a case that runs to its end marker, with the
// file its mode is run for (the nested model's boundary series, the precipitation file, the gust file).
// A case of run mode 2 takes the nested model's own output with precipitation whatever the forcing named.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "e2e_case.hpp"
#include "tools/mkcase.hpp"

namespace velkar::test::e2e {
namespace {

struct Pair {
    int mode;
    std::string forcing;
};

// The run mode with every forcing that the generator offers.
std::vector<Pair> pairs_of(int mode) {
    std::vector<Pair> pairs;
    for (const std::string_view f : mkcase::FORCINGS)
        pairs.push_back({mode, std::string(f)});
    return pairs;
}

// The file of the mode's results: its name, or the start of it before the start date.
std::string product_of(int mode) {
    return mode == 1 ? "ZEBlbc.DAT" : mode == 2 ? "ZEB_DSG_" : "ZEB_WGE_";
}

bool holds_file_starting(const fs::path& dir, const std::string& start) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(start, 0) == 0)
            return true;
    return false;
}

class GeneratedCase : public ::testing::TestWithParam<Pair> {};

// The options of the pair, the defaults left out: the case generated for them is then the one that
// other tests generate with the same options (once per build).
std::string options_of(const Pair& p) {
    const mkcase::CaseOptions defaults;
    std::string args;
    if (p.mode != defaults.mode)
        args += "--mode " + std::to_string(p.mode) + " ";
    if (p.forcing != defaults.forcing)
        args += "--forcing " + p.forcing + " ";
    return args + "--days 1";
}

TEST_P(GeneratedCase, RunsToTheEndMarker) {
    const Pair p = GetParam();
    ScratchDir dir;
    make_case(dir.path(), options_of(p));
    const ProgramRun run = run_velkar(dir.path());
    EXPECT_EQ(run.status, 0) << run.out.substr(run.out.size() > 3000 ? run.out.size() - 3000 : 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(fs::exists(dir.path() / "VKR.OK"));
    EXPECT_TRUE(holds_file_starting(dir.path(), product_of(p.mode))) << product_of(p.mode);
    if (p.mode == 2)
        EXPECT_NE(run.out.find(" Forcing fields  (LSC) :  ZEB\n"), std::string::npos);
}

std::string pair_name(const ::testing::TestParamInfo<Pair>& p) {
    return p.param.forcing;
}

// One suite per mode, so that the modes may run side by side (the tests of a suite run in turn).
static_assert(mkcase::RUN_MODES == 3, "a suite for each run mode");
INSTANTIATE_TEST_SUITE_P(Nesting, GeneratedCase, ::testing::ValuesIn(pairs_of(1)), pair_name);
INSTANTIATE_TEST_SUITE_P(Rain, GeneratedCase, ::testing::ValuesIn(pairs_of(2)), pair_name);
INSTANTIATE_TEST_SUITE_P(Gusts, GeneratedCase, ::testing::ValuesIn(pairs_of(3)), pair_name);

} // namespace
} // namespace velkar::test::e2e
