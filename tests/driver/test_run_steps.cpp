// The plan of a run: which steps a run's settings select, walked on the table without running a step.

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/VKRing.hpp"
#include "driver/run_steps.hpp"
#include "support/velkar_run.hpp"

namespace velkar {
namespace {

using Names = std::vector<std::string>;

// The switches the conditions read, as start-up leaves them. Defaults: a plain nesting run on the
// ZEB grid with ETOPO1 topography and the compulsory boundary filter.
struct Settings {
    int RUNmod = 1;
    const char* VKRmod = "ZEB";
    const char* REGpol = "";
    const char* TOPsrc = "E";
    bool TOPet1 = true;
    bool TOPgto = false;
    bool TOPcr1 = false;
    bool TOPcr4 = false;
    bool TOPfil = true;
    bool SNDing = false;
    bool SVTini = false;
    bool SSTrey = false;
    bool SLcorr = false;
    bool NDV1km = false;
    bool LAIme2 = false;
    bool VEGdat = false;
    bool CORdat = false;
    bool GLCdat = false;
    bool CHKout = false;
    int ITEmax = 5;
};

std::unique_ptr<State> state_with(const Settings& s) {
    auto st = std::make_unique<State>();
    st->RUNmod = s.RUNmod;
    st->VKRmod = s.VKRmod;
    if (*s.REGpol)
        st->REGpol = s.REGpol;
    st->TOPsrc = s.TOPsrc;
    st->TOPet1 = s.TOPet1;
    st->TOPgto = s.TOPgto;
    st->TOPcr1 = s.TOPcr1;
    st->TOPcr4 = s.TOPcr4;
    st->TOPfil = s.TOPfil;
    st->SNDing = s.SNDing;
    st->SVTini = s.SVTini;
    st->SSTrey = s.SSTrey;
    st->SLcorr = s.SLcorr;
    st->NDV1km = s.NDV1km;
    st->LAIme2 = s.LAIme2;
    st->VEGdat = s.VEGdat;
    st->CORdat = s.CORdat;
    st->GLCdat = s.GLCdat;
    st->CHKout = s.CHKout;
    st->ITEmax = s.ITEmax;
    return st;
}

Names names_of(const std::vector<std::string_view>& v) {
    return Names(v.begin(), v.end());
}

// Every step before the date loop, start-up to land cover, in run order.
Names before_dates(const State& st) {
    Names all;
    for (Phase phase : PHASES_BEFORE_DATES)
        for (std::string_view name : planned_steps(st, phase))
            all.emplace_back(name);
    return all;
}

Names at_date(State& st, int ITEnum) {
    st.ITEnum = ITEnum;
    return names_of(planned_steps(st, Phase::date));
}

const Names START = {"remove_end_marker", "start_up"};
const Names RAIN_START = {"remove_end_marker", "start_up", "check_rain_forcing"};
const Names FILTER = {"LSCinp", "VKRint", "TOPcor mode 5"};
const Names SOILS = {"GSWPsl", "HWSDsl", "SOLdom"};

Names cat(std::initializer_list<Names> parts) {
    Names all;
    for (const Names& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

struct PlanCase {
    const char* label;
    Settings settings;
    Names before;               // start-up to land cover and soils
    Names first;                // the first date
    std::optional<Names> later; // a later date; none for a run of one date
};

std::ostream& operator<<(std::ostream& os, const PlanCase& c) {
    return os << c.label;
}

class Plan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(Plan, StepsThatRun) {
    const PlanCase& c = GetParam();
    auto st = state_with(c.settings);
    EXPECT_EQ(before_dates(*st), c.before);
    EXPECT_EQ(at_date(*st, 1), c.first);
    if (c.later) {
        EXPECT_EQ(at_date(*st, 2), *c.later);
    }
    st->ITEnum = 0;
    EXPECT_EQ(names_of(planned_steps(*st, Phase::end)),
              (Names{"check_log_written", "write_end_marker", "print_end_banner"}));
}

const std::vector<PlanCase> PLAN_CASES = {
    // Run mode 1: the forcing topography of the first date is on the nested grid before the surface.
    {"nesting",
     {},
     cat({START, {"ZEBhgd", "ETOPO1", "ICEmsk"}, FILTER, SOILS}),
     {"LSCinp", "VKRint", "SOLdom", "nested_shared_fields", "ZEBout"},
     Names{"LSCinp", "VKRint", "nested_shared_fields", "ZEBout"}},
    {"nesting with every switch",
     {.TOPcr1 = true,
      .TOPcr4 = true,
      .SVTini = true,
      .SSTrey = true,
      .SLcorr = true,
      .NDV1km = true,
      .VEGdat = true,
      .CORdat = true,
      .GLCdat = true,
      .CHKout = true},
     cat({START,
          {"ZEBhgd", "ETOPO1", "ICEmsk", "TOPcor mode 1", "TOPcor mode 4"},
          FILTER,
          {"GLOveg", "CORveg", "GLOcov"},
          SOILS,
          {"GLOfrc"}}),
     {"LSCinp", "VKRint", "SSTint", "SOLdom", "SL_cor", "SVTpar", "GLOglf", "nested_shared_fields", "ZEBout",
      "VKRout"},
     Names{"LSCinp", "VKRint", "SSTint", "SL_cor", "SVTpar", "GLOglf", "nested_shared_fields", "ZEBout",
           "VKRout"}},
    // The walk goes on past the stop with what the settings would select; the run itself ends there.
    {"nesting without the boundary filter",
     {.TOPcr4 = true, .TOPfil = false},
     cat({START, {"ZEBhgd", "ETOPO1", "ICEmsk", "TOPcor mode 4", "refuse_unfiltered_topography"}, SOILS}),
     {"LSCinp", "VKRint", "SOLdom", "nested_shared_fields", "ZEBout"},
     Names{"LSCinp", "VKRint", "nested_shared_fields", "ZEBout"}},
    {"nesting the 2-D model",
     {.VKRmod = "Z2D"},
     cat({START, {"ZEBhgd", "ETOPO1", "ICEmsk"}, FILTER, SOILS}),
     {"LSCinp", "VKRint", "SOLdom", "nested_shared_fields", "ZEBout"},
     Names{"LSCinp", "VKRint", "nested_shared_fields", "ZEBout"}},
    {"regular output grid: no nested model's files",
     {.VKRmod = "GRA"},
     cat({START, {"GRAhgd", "ETOPO1", "ICEmsk"}, FILTER, SOILS}),
     {"LSCinp", "VKRint", "SOLdom"},
     Names{"LSCinp", "VKRint"}},
    {"coupling grid",
     {.VKRmod = "CPL"},
     cat({START, {"CPLhgd", "ETOPO1", "ICEmsk"}, FILTER, SOILS}),
     {"LSCinp", "VKRint", "SOLdom", "nested_shared_fields", "ZEBout"},
     Names{"LSCinp", "VKRint", "nested_shared_fields", "ZEBout"}},
    {"unknown nested-model code: no grid",
     {.VKRmod = "XYZ"},
     cat({START, {"ETOPO1", "ICEmsk"}, FILTER, SOILS}),
     {"LSCinp", "VKRint", "SOLdom"},
     Names{"LSCinp", "VKRint"}},
    // Run mode 2 builds its own grid whatever the code; at each date ZEBout writes the nested model's
    // domain file alone (at the first date), beside the precipitation file.
    {"rain disaggregation with ZEB",
     {.RUNmod = 2, .TOPcr1 = true, .SVTini = true, .SLcorr = true, .CHKout = true},
     cat({RAIN_START, {"DEShgd", "ETOPO1", "ICEmsk"}, SOILS}),
     {"LSCinp", "PRCdes", "nested_shared_fields", "ZEBout domain file", "PRCout"},
     Names{"LSCinp", "PRCdes", "nested_shared_fields", "ZEBout domain file", "PRCout"}},
    {"rain disaggregation with GRA",
     {.RUNmod = 2, .VKRmod = "GRA"},
     cat({RAIN_START, {"DEShgd", "ETOPO1", "ICEmsk"}, SOILS}),
     {"LSCinp", "PRCdes", "PRCout"},
     Names{"LSCinp", "PRCdes", "PRCout"}},
    // Run mode 3: no topography correction, no SOLdom at the first date, no ZEBout.
    {"wind gusts",
     {.RUNmod = 3,
      .TOPcr1 = true,
      .TOPcr4 = true,
      .SVTini = true,
      .SSTrey = true,
      .SLcorr = true,
      .CHKout = true},
     cat({START, {"ZEBhgd", "ETOPO1", "ICEmsk"}, SOILS}),
     {"LSCinp", "VKRint", "WGEout"},
     Names{"LSCinp", "VKRint", "WGEout"}},
    // Antarctica takes ETOPO1 and the ice mask whatever TOPet1, then its own surface, twice.
    {"Antarctic RAMP",
     {.REGpol = "ANT", .TOPsrc = "NSID", .TOPet1 = false},
     cat({START, {"ZEBhgd", "ETOPO1", "ICEmsk", "USRann"}, FILTER, SOILS, {"USRann"}}),
     {"LSCinp", "VKRint", "SOLdom", "nested_shared_fields", "ZEBout"},
     Names{"LSCinp", "VKRint", "nested_shared_fields", "ZEBout"}},
    {"Antarctic RAMP, lower-case code",
     {.REGpol = "ANT", .TOPsrc = "nsid", .TOPgto = true},
     cat({START, {"ZEBhgd", "ETOPO1", "ICEmsk", "USRann"}, FILTER, SOILS, {"USRann"}}),
     {"LSCinp", "VKRint", "SOLdom", "nested_shared_fields", "ZEBout"},
     Names{"LSCinp", "VKRint", "nested_shared_fields", "ZEBout"}},
    {"Antarctic bedmap2",
     {.REGpol = "ANT", .TOPsrc = "T", .TOPet1 = false, .TOPgto = true},
     cat({START, {"ZEBhgd", "ETOPO1", "ICEmsk", "USRant"}, FILTER, SOILS, {"USRant"}}),
     {"LSCinp", "VKRint", "SOLdom", "nested_shared_fields", "ZEBout"},
     Names{"LSCinp", "VKRint", "nested_shared_fields", "ZEBout"}},
    {"Greenland: the hooks are inside the readers",
     {.REGpol = "GRD", .TOPsrc = "NSID"},
     cat({START, {"ZEBhgd", "ETOPO1", "ICEmsk"}, FILTER, SOILS}),
     {"LSCinp", "VKRint", "SOLdom", "nested_shared_fields", "ZEBout"},
     Names{"LSCinp", "VKRint", "nested_shared_fields", "ZEBout"}},
    {"GTOPO30",
     {.TOPsrc = "T", .TOPet1 = false, .TOPgto = true},
     cat({START, {"ZEBhgd", "GTOP30"}, FILTER, SOILS}),
     {"LSCinp", "VKRint", "SOLdom", "nested_shared_fields", "ZEBout"},
     Names{"LSCinp", "VKRint", "nested_shared_fields", "ZEBout"}},
    {"ETOPO1 before GTOPO30",
     {.TOPsrc = "T", .TOPgto = true},
     cat({START, {"ZEBhgd", "ETOPO1", "ICEmsk"}, FILTER, SOILS}),
     {"LSCinp", "VKRint", "SOLdom", "nested_shared_fields", "ZEBout"},
     Names{"LSCinp", "VKRint", "nested_shared_fields", "ZEBout"}},
    {"no topography",
     {.TOPet1 = false},
     cat({START, {"ZEBhgd"}, FILTER, SOILS}),
     {"LSCinp", "VKRint", "SOLdom", "nested_shared_fields", "ZEBout"},
     Names{"LSCinp", "VKRint", "nested_shared_fields", "ZEBout"}},
    // A sounding alone reads no forcing file; it has one date, and no surface-layer correction.
    {"sounding",
     {.SNDing = true, .SSTrey = true, .SLcorr = true, .ITEmax = 1},
     cat({START, {"ZEBhgd", "ETOPO1", "ICEmsk"}, FILTER, SOILS}),
     {"SNDweb", "SOLdom", "nested_shared_fields", "ZEBout"},
     std::nullopt},
    {"sounding over an initialised soil",
     {.SNDing = true, .SVTini = true, .SSTrey = true, .SLcorr = true, .ITEmax = 1},
     cat({START, {"ZEBhgd", "ETOPO1", "ICEmsk"}, FILTER, SOILS}),
     {"LSCinp", "VKRint", "SSTint", "SNDweb", "SOLdom", "SVTpar", "nested_shared_fields", "ZEBout"},
     std::nullopt},
    {"sounding in run mode 3: no forcing read, still interpolated",
     {.RUNmod = 3, .SNDing = true, .ITEmax = 1},
     cat({START, {"ZEBhgd", "ETOPO1", "ICEmsk"}, SOILS}),
     {"VKRint", "WGEout"},
     std::nullopt},
    {"NDVI at 1 km",
     {.NDV1km = true},
     cat({START, {"ZEBhgd", "ETOPO1", "ICEmsk"}, FILTER, {"GLOveg"}, SOILS, {"GLOfrc"}}),
     {"LSCinp", "VKRint", "SOLdom", "GLOglf", "nested_shared_fields", "ZEBout"},
     Names{"LSCinp", "VKRint", "GLOglf", "nested_shared_fields", "ZEBout"}},
    {"MERRA2 leaf area in run mode 2",
     {.RUNmod = 2, .LAIme2 = true},
     cat({RAIN_START, {"DEShgd", "ETOPO1", "ICEmsk"}, SOILS}),
     {"LSCinp", "PRCdes", "MERlai", "nested_shared_fields", "ZEBout domain file", "PRCout"},
     Names{"LSCinp", "PRCdes", "MERlai", "nested_shared_fields", "ZEBout domain file", "PRCout"}},
    // Start-up refuses these modes; the table alone runs what their conditions meet.
    {"unknown run mode 0",
     {.RUNmod = 0, .TOPcr1 = true, .SVTini = true, .NDV1km = true, .CHKout = true},
     cat({START, {"ZEBhgd", "ETOPO1", "ICEmsk", "GLOveg"}, SOILS, {"GLOfrc"}}),
     {"LSCinp", "GLOglf"},
     Names{"LSCinp", "GLOglf"}},
    {"unknown run mode 4",
     {.RUNmod = 4, .SVTini = true, .LAIme2 = true, .CHKout = true},
     cat({START, {"ZEBhgd", "ETOPO1", "ICEmsk"}, SOILS}),
     {"LSCinp", "MERlai"},
     Names{"LSCinp", "MERlai"}},
};

std::string case_name(const ::testing::TestParamInfo<PlanCase>& info) {
    std::string name;
    for (const char* p = info.param.label; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(RunSteps, Plan, ::testing::ValuesIn(PLAN_CASES), case_name);

// Start-up makes the MERRA2 leaf area win over the 1-km NDVI when the file asks for both, so the plan
// read after start-up has no NDVI step at all.
TEST(RunSteps, LeafAreaWinsOverNdviAsStartUpLeavesTheSwitches) {
    test::ScratchDir dir;
    auto lines = test::control_lines();
    lines[59] = "T"; // NDV1km
    lines[60] = "T"; // LAIme2
    test::write_lines(dir.file("VKRing.ctr"), lines);
    auto st = std::make_unique<State>();
    st->out.capture();
    read_vkring(*st, dir.file("VKRing.ctr"));
    ASSERT_TRUE(st->LAIme2);

    EXPECT_EQ(names_of(planned_steps(*st, Phase::land_cover_and_soils)), SOILS);
    EXPECT_EQ(at_date(*st, 1),
              (Names{"LSCinp", "VKRint", "SOLdom", "MERlai", "nested_shared_fields", "ZEBout"}));
    EXPECT_EQ(at_date(*st, 2), (Names{"LSCinp", "VKRint", "MERlai", "nested_shared_fields", "ZEBout"}));
}

// Every row has its condition and its routine: no step of the run is skipped for want of one.
TEST(RunSteps, EveryRowHasItsConditionAndRoutine) {
    for (const RunStep& step : run_steps()) {
        EXPECT_NE(step.runs, nullptr) << step.name;
        EXPECT_NE(step.routine, nullptr) << step.name;
        EXPECT_FALSE(step.description.empty()) << step.name;
    }
}

} // namespace
} // namespace velkar
