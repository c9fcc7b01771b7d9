// The last guard of the nested model's text files written apart from the record files: a NaN or an
// infinity bound for ZEBdom.dat or a formatted copy stops the run naming the file, the field and its
// place. The file being written is then absent (or, for a series, ends with its last whole date), and
// the files written before it stay whole.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/stop.hpp"
#include "output/ZEBdom.hpp"
#include "output/ZEBout.hpp"
#include "output/ZEBoutp.hpp"
#include "output_fixture.hpp"
#include "support/expect_stop.hpp"

namespace velkar {
namespace {

namespace fs = std::filesystem;

constexpr float TEXT_NAN = std::numeric_limits<float>::quiet_NaN();
constexpr float TEXT_INF = std::numeric_limits<float>::infinity();

const char* const INCLUDE_FILES[] = {"ZEBdim.inc", "ZEBdim.inc_old", "ZEB_TV.inc_old",
                                     "ZEB_SV.inc", "ZEB_SV.inc_nv",  "ZEB_LB.inc_old"};

struct DomFault {
    const char* what;
    bool two_d;
    std::function<void(State&)> spoil;
    std::string message;
};

class DomNonFinite : public ::testing::TestWithParam<DomFault> {};

TEST_P(DomNonFinite, StopsBeforeTheFileIsCreated) {
    const DomFault c = GetParam();
    test::InRunDir dir;
    auto grd = test::case_zebgrd_lines();
    if (c.two_d)
        grd[9] = "  200                   | jmez outside the grid: the centre row 82";
    test::write_lines("ZEBgrd.ctr", grd);
    // The include files of a sound run, written before the domain file.
    fs::create_directories("sound");
    auto sound = test::nesting_state(1);
    sound->VKRdir = "sound/";
    if (c.two_d)
        sound->VKRmod = "Z2D";
    test::zebout_date(*sound);

    auto st = test::nesting_state(1);
    if (c.two_d)
        st->VKRmod = "Z2D";
    c.spoil(*st);
    const test::StopSeen seen = test::run_expecting_stop([&] { test::zebout_date(*st); });
    EXPECT_EQ(seen.status, STOP_FATAL);
    EXPECT_EQ(seen.log, c.message + "\n");
    EXPECT_FALSE(fs::exists("ZEBdom.dat"));
    for (const char* f : INCLUDE_FILES)
        EXPECT_EQ(test::read_text_file(f), test::read_text_file(std::string("sound/") + f)) << f;
}

INSTANTIATE_TEST_SUITE_P(
    Fields, DomNonFinite,
    ::testing::Values(
        DomFault{"latitude", false, [](State& st) { st.VKRlat(5, 7) = TEXT_NAN; },
                 "Error: file \"ZEBdom.dat\", field VKRlat, point (5, 7): NaN is not a finite value"},
        DomFault{"longitude_last_point", false, [](State& st) { st.VKRlon(96, 165) = TEXT_INF; },
                 "Error: file \"ZEBdom.dat\", field VKRlon, point (96, 165): Infinity is not a finite value"},
        DomFault{
            "roughness_mosaic", false, [](State& st) { st.VKR_z0(50, 7) = -TEXT_INF; },
            "Error: file \"ZEBdom.dat\", field SL_z0, mosaic 1, point (50, 7): -Infinity is not a finite "
            "value"},
        DomFault{"profile", true, [](State& st) { st.VKRres(3, 10) = TEXT_NAN; },
                 "Error: file \"ZEBdom.dat\", field rsur1D, index (3): NaN is not a finite value"},
        DomFault{"profile_of_two_mosaics", true, [](State& st) { st.VKR_z0(5, 1) = TEXT_NAN; },
                 "Error: file \"ZEBdom.dat\", field z0__1D, index (5, 1): NaN is not a finite value"},
        DomFault{"centre_row", true, [](State& st) { st.VKRlat(4, 82) = TEXT_NAN; },
                 "Error: file \"ZEBdom.dat\", field VKRlat, point (4, 82): NaN is not a finite value"}),
    [](const ::testing::TestParamInfo<DomFault>& i) { return std::string(i.param.what); });

// The header's reals come from checked control files; the guard covers them all the same.
TEST(DomNonFiniteHeader, NamesTheScalar) {
    test::InRunDir dir;
    test::write_lines("ZEBgrd.ctr", test::case_zebgrd_lines());
    auto st = test::nesting_state(1);
    ZebDate z;
    zebout_prepare(*st, z);
    z.filter.Kh = TEXT_NAN;
    const test::StopSeen seen = test::run_expecting_stop([&] { ZEBdom(*st, z); });
    EXPECT_EQ(seen.status, STOP_FATAL);
    EXPECT_EQ(seen.log, "Error: file \"ZEBdom.dat\", field Kh: NaN is not a finite value\n");
    EXPECT_FALSE(fs::exists("ZEBdom.dat"));
}

// ---- the formatted copies ----

const char* const COPY_SERIES[] = {"ZEBlbcp.DAT", "ZEBubcp.DAT", "ZEBsicp.DAT", "ZEBglfp.DAT"};

struct CopyFault {
    const char* what;
    int date; // the date (from 1) whose fields hold the value
    std::function<void(State&)> spoil;
    std::string message;
    std::vector<std::string> absent;   // files of the first date not written
    std::array<std::size_t, 4> groups; // dates in each series file at the stop
};

class CopyNonFinite : public ::testing::TestWithParam<CopyFault> {};

std::size_t line_count(const std::string& path) {
    return test::read_lines(path).size();
}

TEST_P(CopyNonFinite, StopsNamingTheFileAndKeepsWholeDates) {
    const CopyFault c = GetParam();
    test::InRunDir dir;
    test::write_lines("ZEBgrd.ctr", test::case_zebgrd_lines());
    // A sound run of two dates gives the length of one date of each series and the whole files.
    fs::create_directories("sound");
    auto sound = test::nesting_state(2);
    sound->VKRdir = "sound/";
    for (int n = 1; n <= 2; ++n) {
        ZEBoutp(*sound);
        test::next_date(*sound);
    }
    sound.reset();

    auto st = test::nesting_state(2);
    const test::StopSeen seen = test::run_expecting_stop([&] {
        for (int n = 1; n <= 2; ++n) {
            if (n == c.date)
                c.spoil(*st);
            ZEBoutp(*st);
            test::next_date(*st);
        }
    });
    EXPECT_EQ(seen.status, STOP_FATAL);
    EXPECT_EQ(seen.log, c.message + "\n");
    st.reset(); // closes the series files, as the unwinding of a run does
    for (const std::string& f : c.absent)
        EXPECT_FALSE(fs::exists(f)) << f;
    for (const char* f : {"ZEBtimp.DAT", "ZEBsvtp.DAT", "ZEBdynp.DAT"}) {
        if (fs::exists(f)) {
            EXPECT_EQ(test::read_text_file(f), test::read_text_file(std::string("sound/") + f)) << f;
        }
    }
    for (std::size_t f = 0; f < 4; ++f) {
        const std::string name = COPY_SERIES[f];
        if (c.groups[f] == 0) {
            EXPECT_FALSE(fs::exists(name)) << name;
            continue;
        }
        EXPECT_EQ(line_count(name), line_count("sound/" + name) / 2 * c.groups[f]) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, CopyNonFinite,
    ::testing::Values(
        CopyFault{"soil_temperature",
                  1,
                  [](State& st) { st.VKR_ts(50, 60, 2, 3) = -TEXT_INF; },
                  "Error: file \"ZEBsvtp.DAT\", field VKR_ts, soil layer 3, class slot 2, point (50, 60): "
                  "-Infinity is not a finite value",
                  {"ZEBsvtp.DAT", "ZEBdynp.DAT"},
                  {0, 0, 0, 0}},
        CopyFault{"latitude",
                  1,
                  [](State& st) { st.VKRlat(5, 7) = TEXT_NAN; },
                  "Error: file \"ZEBdynp.DAT\", field VKRlat, point (5, 7): NaN is not a finite value",
                  {"ZEBdynp.DAT"},
                  {0, 0, 0, 0}},
        CopyFault{"east_strip",
                  2,
                  [](State& st) { st.VKR_uu(92, 7, 3) = TEXT_NAN; },
                  "Error: file \"ZEBlbcp.DAT\", field vaxdLB, variable 1, level 3, point (92, 7): NaN is "
                  "not a finite value",
                  {},
                  {1, 1, 1, 1}},
        CopyFault{
            "sea_ice",
            2,
            [](State& st) { st.VKRsic(40, 100) = TEXT_INF; },
            "Error: file \"ZEBsicp.DAT\", field VKRsic, point (40, 100): Infinity is not a finite value",
            {},
            {2, 2, 1, 1}}),
    [](const ::testing::TestParamInfo<CopyFault>& i) { return std::string(i.param.what); });

} // namespace
} // namespace velkar
