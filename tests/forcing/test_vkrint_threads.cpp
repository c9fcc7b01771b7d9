// The level half of the per-date interpolation with one thread and with four: every field of the
// vertical step and the derived fields the same to the bit, the same log, every level read taken from
// the reads made ahead, and, for a column whose spline stops the run, the same stop.

#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/parallel.hpp"
#include "forcing/LSCvar.hpp"
#include "forcing/VKRint.hpp"
#include "forcing/VKRint_detail.hpp"
#include "forcing/save_forcing.hpp"
#include "forcing_test.hpp"
#include "support/test_threads.hpp"

namespace velkar::test {
namespace {

// The fields of a 4-level hybrid forcing varying from point to point, so that every nested column
// differs: a surface pressure falling eastward, a temperature and wind varying with the point and level.
ForcingFile varied_hybrid() {
    ForcingFile f;
    f.CSTp[0] = 10000.0f; // a top at 10 kPa, where the column is still warmer than 100 K
    f.SP = [](int i, int j, int, int) {
        return 101000.0f - 300.0f * static_cast<float>(i) + 80.0f * static_cast<float>(j);
    };
    f.T = [](int i, int j, int k, int) {
        return 215.0f + 18.0f * static_cast<float>(k) + 0.3f * static_cast<float>(i) -
               0.2f * static_cast<float>(j);
    };
    f.U = [](int i, int j, int k, int) {
        return 4.0f * static_cast<float>(k) + 0.5f * static_cast<float>(i - j);
    };
    f.V = [](int i, int, int k, int) {
        return 2.0f - 0.7f * static_cast<float>(k) + 0.1f * static_cast<float>(i);
    };
    f.Q = [](int, int j, int k, int) {
        return 0.001f * static_cast<float>(k) + 0.0001f * static_cast<float>(j);
    };
    return f;
}

// varied_hybrid() with the condensed water of run mode 3, varying like the humidity.
ForcingFile hybrid_with_water() {
    ForcingFile f = varied_hybrid();
    f.CLWC = [](int i, int j, int k, int) { return 1e-5f * static_cast<float>(k * k + i - j + 30); };
    f.CIWC = [](int i, int, int k, int) { return 2e-6f * static_cast<float>(5 * k + i); };
    return f;
}

// Pressure levels with moist air near saturation (a forcing without cloud water, so that the
// parameterised cloud water comes in), varying from point to point like varied_hybrid().
ForcingFile moist_pressure_levels() {
    const std::vector<float> hpa{100, 200, 300, 500, 700, 850, 925, 1000};
    ForcingFile f = ForcingFile::ncep(hpa);
    f.SP = varied_hybrid().SP;
    f.T = [hpa](int i, int, int k, int) {
        return 200.0f + 0.08f * hpa[static_cast<std::size_t>(k - 1)] + 0.2f * static_cast<float>(i);
    };
    f.U = varied_hybrid().U;
    f.Q = [hpa, T = f.T](int i, int j, int k, int) {
        const float p = hpa[static_cast<std::size_t>(k - 1)] / 10.0f;
        return (0.9f + 0.004f * static_cast<float>(j)) * qsat(T(i, j, k, 1), p) / 1.015f;
    };
    return f;
}

// Pressure levels from 500 hPa down, the lowest surface-bound, with a surface of 40 kPa on forcing
// points 11..13 x 11..13 (5 to 10 E, 40 to 45 N): the nested columns there have every fixed level below
// the ground, so the spline of their column has a single knot, and the run stops.
ForcingFile one_knot_columns() {
    ForcingFile f = ForcingFile::ncep({500, 700, 850, 925, 1000, 1000});
    f.SP = [](int i, int j, int, int) {
        return (i >= 11 && i <= 13 && j >= 11 && j <= 13) ? 40000.0f
                                                          : 100000.0f - 50.0f * static_cast<float>(i);
    };
    f.T = [](int i, int, int k, int) {
        return 250.0f + 6.0f * static_cast<float>(k) + 0.1f * static_cast<float>(i);
    };
    return f;
}

struct Case {
    const char* name;
    int VERint;
    bool CORzz6, CLDqv;
    std::function<ForcingFile()> file;
    const char* code = "ER5";
    bool stops = false;
    int RUNmod = 1;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

struct Outcome {
    bool stopped = false;
    std::string log;
    std::vector<std::vector<float>> fields;
    std::vector<unsigned char> column;  // the work column the vertical step leaves
    std::size_t planned = 0, taken = 0; // reads of the levels planned ahead, and taken from the plan
};

// One date in a fresh state of its own, on `threads` threads.
class OneRun : public VkrintTest {
public:
    void TestBody() override {}

    Outcome go(const Case& c, int threads) {
        st.LSCcod = c.code;
        st.VERint = c.VERint;
        st.CORzz6 = c.CORzz6;
        st.CLDqv = c.CLDqv;
        st.RUNmod = c.RUNmod;
        st.VKR_sh.fill(250.0f); // a nested surface above the forcing's, for the 600 hPa correction
        set_thread_count(threads);
        Outcome o;
        const StopSeen seen = run_catching_stop(st.out, [&] {
            c.file().write(dir.file("f.nc"));
            const LevelReadCount reads = vkrint_counted(st);
            o.planned = reads.planned;
            o.taken = reads.taken;
        });
        set_thread_count(test::TEST_THREADS);
        o.stopped = seen.stopped;
        if (seen.stopped) {
            EXPECT_EQ(seen.status, STOP_FATAL);
        }
        o.log = log();
        for (const Array3<float>* a : {&st.VKR_uu, &st.VKR_vv, &st.VKR_pt, &st.VKR_qq, &st.VKR_rh, &st.VKR_tt,
                                       &st.VKR_pp, &st.VKR_zc, &st.VKR_zz, &st.VKRtke, &st.VKR_qw})
            o.fields.emplace_back(a->data(), a->data() + a->size());
        const SaveForcing& w = st.saved.get<SaveForcing>();
        for (const Array2<float>* a : std::initializer_list<const Array2<float>*>{
                 &st.VKR_sp, &st.VKR_st, &st.VKRsst, &st.VKRewc, &w.VKR_Z6, &w.VKRPK6})
            o.fields.emplace_back(a->data(), a->data() + a->size());
        o.fields.emplace_back(st.VKRsig.data(), st.VKRsig.data() + st.VKRsig.size());
        const auto* bytes = reinterpret_cast<const unsigned char*>(&w.column);
        o.column.assign(bytes, bytes + sizeof w.column);
        return o;
    }
};

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

class VerticalStepThreads : public ::testing::TestWithParam<Case> {};

TEST_P(VerticalStepThreads, OneThreadAndFourGiveTheSameFieldsAndLog) {
    const Case& c = GetParam();
    Outcome one, four;
    {
        OneRun r;
        one = r.go(c, 1);
    }
    {
        OneRun r;
        four = r.go(c, 4);
    }
    EXPECT_EQ(one.stopped, c.stops) << one.log.substr(one.log.size() > 1500 ? one.log.size() - 1500 : 0);
    EXPECT_EQ(four.stopped, one.stopped);
    EXPECT_EQ(four.log, one.log);
    if (c.stops) {
        const std::string last = list_directed({"Bad XA input."});
        ASSERT_GE(one.log.size(), last.size());
        EXPECT_EQ(one.log.substr(one.log.size() - last.size()), last);
        return; // the fields of a stopped run are no result
    }
    // The steps the case is about did run.
    EXPECT_EQ(one.log.find("Z600 error after correction") != std::string::npos, c.CORzz6);
    EXPECT_EQ(one.log.find("Adding parameterized cloud water") != std::string::npos, c.CLDqv);
    ASSERT_EQ(four.fields.size(), one.fields.size());
    for (std::size_t f = 0; f < one.fields.size(); ++f)
        EXPECT_TRUE(same_bits(four.fields[f], one.fields[f])) << "field " << f;
    EXPECT_TRUE(four.column == one.column);
    // Every level read was made ahead, in the order the level loop takes them (a read the loop asks for
    // out of the plan's order is made in its turn instead, and the ones after it too).
    EXPECT_EQ(one.planned, 0u);
    EXPECT_GT(four.planned, 0u);
    EXPECT_EQ(four.taken, four.planned);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VerticalStepThreads,
    ::testing::Values(Case{"Linear", 1, true, false, varied_hybrid},
                      Case{"LinearCloudWater", 1, true, true, moist_pressure_levels, "NCP"},
                      Case{"Spline", 3, true, false, varied_hybrid},
                      Case{"SplineStops", 3, false, false, one_knot_columns, "NCP", true},
                      Case{"GustsSpline", 3, true, false, hybrid_with_water, "ER5", false, 3},
                      Case{"GustsPressureLevels", 1, false, false, moist_pressure_levels, "NCP", false, 3}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

// The source of the level loop on the small hybrid file with cloud water and ice: each planned read,
// into a field of the forcing arrays' rows or of the window's shape, is what lsc_read gives in its turn
// (the reads in their turn made with a run state of their own, which notes as the level loop's does),
// with the same log, on one thread and on four. The file's condensed water has no units: its reads
// ahead carry that note, and every planned read is taken ahead.
struct SourceCase {
    const char* name;
    int threads;
    bool CLDqv;
    std::size_t planned, taken; // of the 4 levels
};

void PrintTo(const SourceCase& c, std::ostream* os) {
    *os << c.name;
}

class LevelReadAhead : public ForcingTest, public ::testing::WithParamInterface<SourceCase> {
protected:
    void SetUp() override {
        hybrid_with_water().write(dir.file("f.nc"));
        file = lsc_open(st, "f.nc");
        st.LSCcod = "ER5";
        st.LSCtim = 2;
        st.CLDqv = GetParam().CLDqv;
        lsc_names(lsc_family(st.LSCcod), st.LSCcod, names());
        lsc_set_extent(st, file.id(), names().NAM__T, "test");
        set_thread_count(GetParam().threads);
    }
    void TearDown() override { set_thread_count(test::TEST_THREADS); }
    ForcingNames& names() { return st.saved.get<SaveForcing>().names; }

    NcFile file;
    Array1<float> x{{LSCmx}}, y{{LSCmy}}, wx{{LSCmx}}, wy{{LSCmy}};
};

TEST_P(LevelReadAhead, EveryPlannedReadIsWhatLscReadGivesInItsTurn) {
    const SourceCase& c = GetParam();
    const std::vector<PlannedRead> plan = vkrint_level_plan(st);
    // From the lowest level up, each with the winds, the humidity, cloud water and ice with CLDqv, the
    // temperature.
    const std::vector<std::string> order = c.CLDqv
                                               ? std::vector<std::string>{"U", "V", "Q", "CLWC", "CIWC", "T"}
                                               : std::vector<std::string>{"U", "V", "Q", "T"};
    ASSERT_EQ(plan.size(), 4 * order.size());
    for (std::size_t n = 0; n < plan.size(); ++n) {
        const int k = 4 - static_cast<int>(n / order.size());
        const PlannedRead want{Text<7>(order[n % order.size()]).str(), 2, k, 1, 1, 25, 21};
        EXPECT_EQ(plan[n], want) << "read " << n;
    }
    const auto in_turn_st = std::make_unique<State>();
    State& ref = *in_turn_st;
    ref.out.capture();
    zn_reset(ref); // the settings the open gave st
    ref.LSCtim = st.LSCtim;
    ref.LSCni = st.LSCni;
    ref.LSCnj = st.LSCnj;
    vkrint::LevelSource levels(st, file.id());
    for (std::size_t n = 0; n < plan.size(); ++n) {
        const PlannedRead& r = plan[n];
        Array2<float> v = n % 2 == 0 ? Array2<float>({LSCmx, LSCmy}) : Array2<float>({r.Ni, r.Nj});
        Array2<float> want = v;
        v.fill(-7.0f);
        want.fill(-7.0f);
        levels.read(st, Text<7>(r.name), r.level, v, x, y);
        lsc_read(ref, file.id(), r.name, r.level, want, wx, wy);
        EXPECT_EQ(log(), ref.out.captured()) << "read " << n;
        ref.out.clear_captured();
        ASSERT_EQ(v.extent(1), want.extent(1));
        EXPECT_TRUE(same_bits({v.begin(), v.end()}, {want.begin(), want.end()})) << "read " << n;
        EXPECT_TRUE(same_bits({x.begin(), x.begin() + r.Ni}, {wx.begin(), wx.begin() + r.Ni}));
        EXPECT_TRUE(same_bits({y.begin(), y.begin() + r.Nj}, {wy.begin(), wy.begin() + r.Nj}));
    }
    EXPECT_EQ(levels.count().planned, c.planned);
    EXPECT_EQ(levels.count().taken, c.taken);
}

// The level loop reads in the plan's order only: a read out of that order, or past the plan's end, is a
// fault of the program, never a read made quietly from the file instead.
TEST_P(LevelReadAhead, AReadOutsideThePlanIsAFaultOfTheProgram) {
    Array2<float> v({LSCmx, LSCmy});
    vkrint::LevelSource levels(st, file.id());
    EXPECT_THROW(levels.read(st, names().NAM__V, 4, v, x, y), std::logic_error) << "the plan starts with U";
    EXPECT_THROW(levels.read(st, names().NAM__U, 3, v, x, y), std::logic_error) << "at the lowest level";
    EXPECT_EQ(log(), "");
    for (const PlannedRead& r : vkrint_level_plan(st))
        levels.read(st, Text<7>(r.name), r.level, v, x, y);
    log();
    EXPECT_THROW(levels.read(st, names().NAM__T, 1, v, x, y), std::logic_error) << "past the plan's end";
    EXPECT_EQ(log(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, LevelReadAhead,
                         ::testing::Values(SourceCase{"OneThread", 1, false, 0, 0},
                                           SourceCase{"FourThreads", 4, false, 16, 16},
                                           SourceCase{"OneThreadCloudWater", 1, true, 0, 0},
                                           SourceCase{"FourThreadsCloudWater", 4, true, 24, 24}),
                         [](const ::testing::TestParamInfo<SourceCase>& p) {
                             return std::string(p.param.name);
                         });

} // namespace
} // namespace velkar::test
