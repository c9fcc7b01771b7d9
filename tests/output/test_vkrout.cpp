// The nested-grid check file over a few dates: its name, dimensions and attributes, one record per date
// holding the state of that date, the static fields in record 1, the variable list deciding what the
// file holds (comments and blank names skipped, unknown names noted, a missing list created empty, a
// list too long refused), the shared date words, the 2-D version's km axes, and the stops before the
// file is created.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/stop.hpp"
#include "output/VKRout.hpp"
#include "output_fixture.hpp"
#include "support/calendar_runs.hpp"
#include "support/expect_stop.hpp"
#include "support/nc_fixture.hpp"

namespace velkar {
namespace {

namespace fs = std::filesystem;
using test::InRunDir;
using test::nc_values;

constexpr const char* CHECK_FILE = "VKR.2000.01.01.00.TST.nc";
constexpr float HOURS_2000_01_01 = 867480.0f; // 2000-01-01 00h in hours since 1901-01-15 00h
constexpr float FILL = 9.96921e36f;           // netCDF's float fill value

// One line of VKRvou.dat in its fixed columns (4X,5A9,A12,A25).
std::string list_line(const std::string& name, const std::vector<std::string>& dims, const std::string& units,
                      const std::string& long_name) {
    auto pad = [](std::string s, std::size_t w) {
        s.resize(w, ' ');
        return s;
    };
    std::string l = "    " + pad(name, 9);
    for (std::size_t d = 0; d < 4; ++d)
        l += pad(d < dims.size() ? dims[d] : "-", 9);
    return l + pad(units, 12) + pad(long_name, 25);
}

// Every field the writer offers, each on the dimensions its shape asks for.
std::vector<std::string> full_list() {
    std::vector<std::string> l = {"Check file variables (this line is a comment)", ""};
    l.push_back(list_line("DATE", {"time"}, "MMDDHH", "Date"));
    for (const char* n :
         {"LON", "LAT", "SH", "SOL", "TEX", "Z0", "R0", "ALB", "DSA", "DV1", "DV2", "RES", "FRC"})
        l.push_back(list_line(n, {"x", "y"}, "-", std::string("static ") + n));
    for (const char* n : {"VEG", "SVT", "VFR", "SFR"})
        l.push_back(list_line(n, {"x", "y", "sector"}, "-", std::string("classes ") + n));
    for (const char* n : {"TS", "SW"})
        l.push_back(list_line(n, {"x", "y", "soil"}, "-", std::string("soil ") + n));
    for (const char* n : {"UU", "VV", "TT", "PT", "RH", "QQ", "ZZ"})
        l.push_back(list_line(n, {"x", "y", "level", "time"}, "-", std::string("levels ") + n));
    for (const char* n :
         {"SP", "ST", "SST", "SIC", "EWC", "NDV", "EFRV", "ELAI", "ICE", "GROUND", "ROCK", "AREA"})
        l.push_back(list_line(n, {"x", "y", "time"}, "-", std::string("date ") + n));
    for (const char* n : {"LAI", "GLF"})
        l.push_back(list_line(n, {"x", "y", "sector", "time"}, "-", std::string("date classes ") + n));
    return l;
}

// The fixture's nesting state with the axes, the levels and every field the check file offers set to
// values that tell the point, level, class and date apart.
std::unique_ptr<State> check_state(int dates) {
    auto s = test::nesting_state(dates);
    State& st = *s;
    st.CHKout = true;
    for (int i = 1; i <= mx; ++i)
        st.VKR_xx(i) = 25000.0f * static_cast<float>(i - 48);
    for (int j = 1; j <= my; ++j)
        st.VKR_yy(j) = 25000.0f * static_cast<float>(j - 83);
    for (int k = 1; k <= mz; ++k)
        st.VKRsig(k) = static_cast<float>(k) / 30.0f;
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i) {
            const float x = static_cast<float>(i), y = static_cast<float>(j);
            st.VKRfrc(i, j) = 0.5f * x;
            st.VKRdv1(i, j) = 0.1f * y;
            st.VKRdv2(i, j) = 0.2f * y;
            st.VKRewc(i, j) = 10.0f + 0.01f * x;
            st.VKRndv(i, j) = 0.3f + 0.001f * y;
            st.VKRice(i, j) = x;
            st.VKRgro(i, j) = y;
            st.VKRroc(i, j) = x + y;
            st.VKRare(i, j) = 625.0f;
            for (int c = 1; c <= nvx; ++c) {
                st.VKRveg(i, j, c) = c == 1 ? 1 + i % 17 : -1;
                st.VKRvfr(i, j, c) = c == 1 ? 60.0f : 40.0f;
            }
            for (int c = 1; c <= nvx; ++c)
                for (int l = 1; l <= llx; ++l) {
                    st.VKR_ts(i, j, c, l) = 270.0f + 10.0f * static_cast<float>(c) + static_cast<float>(l);
                    st.VKR_sw(i, j, c, l) = 0.1f * static_cast<float>(c) + 0.01f * static_cast<float>(l);
                }
            for (int k = 1; k <= mz; ++k) {
                st.VKR_tt(i, j, k) = 220.0f + 2.0f * static_cast<float>(k);
                st.VKR_rh(i, j, k) = 0.5f + 0.01f * static_cast<float>(k);
                st.VKR_zz(i, j, k) = 300.0f * static_cast<float>(mz - k);
            }
        }
    return s;
}

// What changes from date to date in the test's run: winds and surface pressure.
void advance(State& st) {
    test::next_date(st);
    for (float& u : st.VKR_uu)
        u += 1.0f;
    for (float& p : st.VKR_sp)
        p -= 0.1f;
}

std::size_t at(int i, int j, int k = 1, int nk = 1, int rec = 1) {
    return static_cast<std::size_t>(i - 1) +
           static_cast<std::size_t>(mx) *
               (static_cast<std::size_t>(j - 1) +
                static_cast<std::size_t>(my) *
                    (static_cast<std::size_t>(k - 1) +
                     static_cast<std::size_t>(nk) * static_cast<std::size_t>(rec - 1)));
}

class VKRoutRun : public ::testing::Test {
protected:
    // Runs VKRout over every date, as the driver does.
    void run_all(State& st) {
        for (int n = 1; n <= st.ITEmax; ++n) {
            VKRout(st);
            if (n < st.ITEmax)
                advance(st);
        }
    }
    InRunDir dir_;
};

TEST_F(VKRoutRun, ThreeDatesOneRecordEachWithTheStaticFieldsInTheFirst) {
    test::write_lines("VKRvou.dat", full_list());
    auto s = check_state(3);
    State& st = *s;
    const auto first = check_state(3); // the first date's fields
    const State& ref = *first;
    run_all(st);
    ASSERT_TRUE(fs::exists(CHECK_FILE));

    EXPECT_EQ(test::nc_dim_len(CHECK_FILE, "time"), 3u);
    EXPECT_EQ(test::nc_dim_len(CHECK_FILE, "x"), 96u);
    EXPECT_EQ(test::nc_dim_len(CHECK_FILE, "y"), 165u);
    EXPECT_EQ(test::nc_dim_len(CHECK_FILE, "level"), 30u);
    EXPECT_EQ(test::nc_dim_len(CHECK_FILE, "sector"), 2u);
    EXPECT_EQ(test::nc_dim_len(CHECK_FILE, "soil"), 7u);
    EXPECT_EQ(nc_values(CHECK_FILE, "time"),
              (std::vector<float>{HOURS_2000_01_01, HOURS_2000_01_01 + 6, HOURS_2000_01_01 + 12}));
    EXPECT_EQ(nc_values(CHECK_FILE, "DATE"), (std::vector<float>{10100, 10106, 10112}));
    EXPECT_EQ(nc_values(CHECK_FILE, "x"), test::values(st.VKR_xx));
    EXPECT_EQ(nc_values(CHECK_FILE, "level"), test::values(st.VKRsig));
    EXPECT_EQ(nc_values(CHECK_FILE, "soil"), (std::vector<float>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(test::nc_att_text(CHECK_FILE, "x", "units"), "m");
    EXPECT_EQ(test::nc_att_text(CHECK_FILE, "", "title"),
              "VELKAR output - Mod: ZEB - Exp: TST - 2000/01/01/00");

    // Static fields: record 1 only, in the shapes of their blocks.
    EXPECT_EQ(nc_values(CHECK_FILE, "LON"), test::values(ref.VKRlon));
    EXPECT_EQ(nc_values(CHECK_FILE, "SOL")[at(20, 5)], 1.0f);
    EXPECT_EQ(nc_values(CHECK_FILE, "TEX")[at(40, 5)], static_cast<float>(1 + 40 % 11));
    EXPECT_EQ(nc_values(CHECK_FILE, "VEG")[at(40, 7, 2, 2)], -1.0f);
    EXPECT_EQ(nc_values(CHECK_FILE, "VEG")[at(40, 7, 1, 2)], static_cast<float>(1 + 40 % 17));
    EXPECT_EQ(nc_values(CHECK_FILE, "SVT")[at(40, 7, 2, 2)], 4.0f);
    EXPECT_EQ(nc_values(CHECK_FILE, "SFR")[at(40, 7, 1, 2)], 70.0f);
    EXPECT_EQ(nc_values(CHECK_FILE, "VFR")[at(40, 7, 2, 2)], 40.0f);
    // The soil levels are class 1's layers 1 to 7.
    const std::vector<float> ts = nc_values(CHECK_FILE, "TS"), sw = nc_values(CHECK_FILE, "SW");
    for (int l = 1; l <= llx; ++l) {
        EXPECT_EQ(ts[at(50, 60, l, llx)], ref.VKR_ts(50, 60, 1, l)) << l;
        EXPECT_EQ(sw[at(50, 60, l, llx)], ref.VKR_sw(50, 60, 1, l)) << l;
    }

    // Date fields: record n holds date n.
    const std::vector<float> uu = nc_values(CHECK_FILE, "UU"), sp = nc_values(CHECK_FILE, "SP");
    ASSERT_EQ(uu.size(), at(1, 1, 1, mz, 4));
    for (int rec = 1; rec <= 3; ++rec) {
        for (int k : {1, 15, 30})
            EXPECT_EQ(uu[at(33, 44, k, mz, rec)], ref.VKR_uu(33, 44, k) + static_cast<float>(rec - 1)) << rec;
        float p = ref.VKR_sp(70, 100);
        for (int n = 1; n < rec; ++n)
            p -= 0.1f;
        EXPECT_EQ(sp[at(70, 100, 1, 1, rec)], p) << rec;
    }
    EXPECT_EQ(nc_values(CHECK_FILE, "TT")[at(5, 6, 30, mz, 2)], ref.VKR_tt(5, 6, 30));
    EXPECT_EQ(nc_values(CHECK_FILE, "LAI")[at(50, 9, 2, nvx, 3)], ref.VKRlai(50, 9, 2));
    EXPECT_EQ(nc_values(CHECK_FILE, "AREA")[at(96, 165, 1, 1, 3)], 625.0f);

    // Effective cover and leaf area of class 1.
    const float glf = ref.VKRglf(50, 9, 1), srf = ref.VKRsrf(50, 9, 1), lai = ref.VKRlai(50, 9, 1);
    EXPECT_EQ(nc_values(CHECK_FILE, "EFRV")[at(50, 9, 1, 1, 2)], glf * srf / 100.0f);
    EXPECT_EQ(nc_values(CHECK_FILE, "ELAI")[at(50, 9, 1, 1, 2)], lai * glf * srf / 100.0f);
    EXPECT_EQ(nc_values(CHECK_FILE, "EFRV")[at(10, 9, 1, 1, 2)], 0.0f); // no cover at sea

    // The ranges grow over the records.
    float umin = 1e30f, umax = -1e30f;
    for (float u : uu) {
        umin = std::min(umin, u);
        umax = std::max(umax, u);
    }
    EXPECT_EQ(test::nc_att_floats(CHECK_FILE, "UU", "actual_range"), (std::vector<float>{umin, umax}));
    EXPECT_EQ(test::nc_att_floats(CHECK_FILE, "UU", "valid_range"), (std::vector<float>{-1.0e20f, 1.0e20f}));

    // The log of every call.
    const std::string log = st.out.captured();
    const std::string each = " Graphic output\n ~~~~~~~~~~~~~~\n File : VKR.2000.01.01.00.TST.nc\n\n";
    EXPECT_EQ(log, each + each + each);
}

// The dimension variables and a list naming only SP: nothing else in the file; lines that do not start
// with four blanks, and lines without a name, are not variables.
TEST_F(VKRoutRun, OnlyTheListedVariables) {
    test::write_lines("VKRvou.dat", {"  SP - a comment, not a variable", "",
                                     list_line("SP", {"x", "y", "time"}, "kPa", "Surface Pressure"), "    "});
    auto st = check_state(1);
    VKRout(*st);
    EXPECT_EQ(test::stable_header(CHECK_FILE), test::expected_header("output/vkrout_listed_sp.cdl"));
    EXPECT_EQ(st->out.captured().find("Note :"), std::string::npos);
}

// A missing list is created empty: the file holds the dimension variables alone. An existing list is
// left as it was.
TEST_F(VKRoutRun, MissingListIsCreatedEmpty) {
    auto st = check_state(2);
    VKRout(*st);
    ASSERT_TRUE(fs::exists("VKRvou.dat"));
    EXPECT_EQ(fs::file_size("VKRvou.dat"), 0u);
    EXPECT_TRUE(test::nc_has_var(CHECK_FILE, "soil"));
    EXPECT_FALSE(test::nc_has_var(CHECK_FILE, "UU"));
    advance(*st);
    VKRout(*st);
    EXPECT_EQ(fs::file_size("VKRvou.dat"), 0u);
    EXPECT_EQ(nc_values(CHECK_FILE, "time").size(), 2u);
}

// A listed name that the writer does not offer is noted once and stays at the fill value.
TEST_F(VKRoutRun, UnknownNamesAreNotedOnce) {
    test::write_lines("VKRvou.dat", {list_line("FOO", {"x", "y", "time"}, "-", "Nothing"),
                                     list_line("SP", {"x", "y", "time"}, "kPa", "Surface Pressure"),
                                     list_line("uu", {"x", "y", "level", "time"}, "m/s", "Wrong case")});
    auto st = check_state(2);
    VKRout(*st);
    advance(*st);
    VKRout(*st);
    const std::string note =
        " Note : VKRout: 2 variable(s) of VKRvou.dat match no field of the check file and "
        "keep the fill value: FOO uu\n";
    const std::string log = st->out.captured();
    EXPECT_NE(log.find(note), std::string::npos) << log;
    EXPECT_EQ(log.find("Note :"), log.rfind("Note :"));
    const std::vector<float> foo = nc_values(CHECK_FILE, "FOO");
    ASSERT_EQ(foo.size(), at(1, 1, 1, 1, 3));
    EXPECT_EQ(foo.front(), FILL);
    EXPECT_EQ(foo.back(), FILL);
}

// The 2-D version keeps its axes in km, and says so.
TEST_F(VKRoutRun, AxesOfThe2DVersionInKm) {
    test::write_lines("VKRvou.dat", {list_line("SP", {"x", "y", "time"}, "kPa", "Surface Pressure")});
    auto st = check_state(1);
    st->VKRmod = "Z2D";
    for (int i = 1; i <= mx; ++i)
        st->VKR_xx(i) = 25.0f * static_cast<float>(i);
    VKRout(*st);
    EXPECT_EQ(test::nc_att_text(CHECK_FILE, "x", "units"), "km");
    EXPECT_EQ(test::nc_att_text(CHECK_FILE, "y", "units"), "km");
    EXPECT_EQ(nc_values(CHECK_FILE, "x")[95], 2400.0f);
    EXPECT_EQ(test::nc_att_text(CHECK_FILE, "", "title"),
              "VELKAR output - Mod: Z2D - Exp: TST - 2000/01/01/00");
}

// After the first call the shared date holds the run's last date; after a later one only its year
// word is set, to the start year.
TEST_F(VKRoutRun, SharedDateWords) {
    auto st = check_state(6); // 2000-01-01 00h to 2000-01-02 06h
    VKRout(*st);
    EXPECT_EQ((std::vector<int>{st->iyrDAT, st->mmaDAT, st->jdaDAT, st->jhuDAT}),
              (std::vector<int>{2000, 1, 2, 6}));
    advance(*st);
    st->iyrDAT = 1999;
    st->mmaDAT = 7;
    st->jdaDAT = 8;
    st->jhuDAT = 9;
    VKRout(*st);
    EXPECT_EQ((std::vector<int>{st->iyrDAT, st->mmaDAT, st->jdaDAT, st->jhuDAT}),
              (std::vector<int>{2000, 7, 8, 9}));
}

// The time axis counts from 1901-01-15 00h; the name and title carry the start date with its zeros.
TEST_F(VKRoutRun, TimeAxisFromItsOrigin) {
    auto st = check_state(3);
    st->DATini = test::hours_of(*st, 1901, 1, 15, 0);
    st->DAT_H = st->DATini;
    VKRout(*st);
    EXPECT_EQ(nc_values("VKR.1901.01.15.00.TST.nc", "time"), (std::vector<float>{0.0f, 6.0f, 12.0f}));
    EXPECT_EQ(test::nc_att_text("VKR.1901.01.15.00.TST.nc", "", "title"),
              "VELKAR output - Mod: ZEB - Exp: TST - 1901/01/15/00");
}

// The time axis counts the hours since 1901-01-15 00h of the run's calendar, which a 360-day or 365-day
// run names, so that a CF reader dates every record as the run does; a Gregorian run names none.
TEST_F(VKRoutRun, TimeAxisReadsAsTheRunsDatesInItsCalendar) {
    test::write_lines("VKRvou.dat", {list_line("DATE", {"time"}, "MMDDHH", "Date")});
    for (const test::CalendarRun& c : test::calendar_runs()) {
        auto s = check_state(1);
        State& st = *s;
        test::start_calendar_run(st, c);
        const std::string name = vkrout_file_name(st);
        run_all(st);
        test::expect_run_dates(name, c, "DATE");
        EXPECT_EQ(test::nc_att_text(name, "time", "units"), "HOURS since 1901-01-15 00:00:00");
    }
}

TEST_F(VKRoutRun, NameUnderTheOutputDirectory) {
    fs::create_directory("out");
    auto st = check_state(1);
    st->VKRdir = "out/";
    EXPECT_EQ(vkrout_file_name(*st), "out/VKR.2000.01.01.00.TST.nc");
    VKRout(*st);
    EXPECT_TRUE(fs::exists("out/VKR.2000.01.01.00.TST.nc"));
}

// Names netCDF would refuse, or that would meet another variable of the file, stop the run before the
// file is created, naming the list's line.
TEST_F(VKRoutRun, NamesTheFileCannotHoldStopBeforeItIsCreated) {
    struct Case {
        std::vector<std::string> names;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"SP", "UU", "SP"}, "line 3, field variable name: \"SP\" is listed twice (first on line 1)"},
        {{"U/V"}, "line 1, field variable name: \"U/V\" is not a name netCDF accepts (a \"/\" in column 2)"},
        {{"SP", "-UU"},
         "line 2, field variable name: \"-UU\" is not a name netCDF accepts (a name begins with a letter, a "
         "digit or \"_\")"},
        {{"U\tV"},
         "line 1, field variable name: \"U\tV\" is not a name netCDF accepts (a control character in "
         "column 2)"},
        {{"level"}, "line 1, field variable name: \"level\" is the name of a dimension of the file"},
    };
    for (const Case& c : cases) {
        InRunDir sub;
        std::vector<std::string> list;
        for (const std::string& n : c.names)
            list.push_back(list_line(n, {"x", "y", "time"}, "-", "variable"));
        test::write_lines("VKRvou.dat", list);
        auto st = check_state(2);
        const test::StopSeen seen = test::run_expecting_stop(st->out, [&] { VKRout(*st); });
        EXPECT_EQ(seen.status, 1) << c.err;
        EXPECT_EQ(seen.err, "Error: file \"VKRvou.dat\", " + c.err + "\n");
        for (const auto& e : fs::directory_iterator("."))
            EXPECT_EQ(e.path().extension(), ".dat") << c.err << ": " << e.path();
    }
}

// A field listed on fewer levels than it has is written as far as its dimensions go, with one note at
// the file's creation; its "actual_range" counts only the values written.
TEST_F(VKRoutRun, AFieldOnFewerLevelsIsNotedOnce) {
    test::write_lines("VKRvou.dat", {list_line("UU", {"x", "y"}, "m/s", "Wind"),
                                     list_line("VV", {"x", "y", "sector", "time"}, "m/s", "Wind"),
                                     list_line("TT", {"x", "y", "level", "time"}, "K", "Temperature")});
    // Level 1 only, over both dates (advance adds 1 to every wind).
    auto level_one = [](const State& st, bool low) {
        float v = st.VKR_uu(1, 1, 1);
        for (int j = 1; j <= my; ++j)
            for (int i = 1; i <= mx; ++i)
                v = low ? std::min(v, st.VKR_uu(i, j, 1)) : std::max(v, st.VKR_uu(i, j, 1));
        return v;
    };
    auto st = check_state(2);
    const float lo = level_one(*st, true);
    VKRout(*st);
    advance(*st);
    VKRout(*st);
    const float hi = level_one(*st, false);
    const std::string log = st->out.captured();
    EXPECT_EQ(
        log.find(" Note : VKRout: UU has 30 levels; its dimensions (x, y) in VKRvou.dat hold 1: level 1 "
                 "is written.\n Note : VKRout: VV has 30 levels; its dimensions (x, y, sector, time) in "
                 "VKRvou.dat hold 2: levels 1 to 2 are written.\n"),
        log.rfind(" Note : VKRout: UU")) // once
        << log;
    EXPECT_EQ(log.find("Note : VKRout: TT"), std::string::npos);
    EXPECT_EQ(nc_values(CHECK_FILE, "UU").size(), static_cast<std::size_t>(mx * my));
    EXPECT_EQ(test::nc_att_floats(CHECK_FILE, "UU", "actual_range"), (std::vector<float>{lo, hi}));
}

// Stops before anything is created: more dates than the time axis foresees, a list longer than the file
// holds, a label that would lead the file into another directory.
TEST_F(VKRoutRun, StopsBeforeTheFileIsCreated) {
    struct Case {
        const char* name;
        int dates;
        int listed;
        const char* label;
        std::string log, err;
    };
    const std::string head = " Graphic output\n ~~~~~~~~~~~~~~\n File : VKR.2000.01.01.00.TST.nc\n\n";
    const std::vector<Case> cases = {
        {"901 dates", 901, 1, "TST", head, "STOP *** VKRout - ERROR : MXdim to low (temporally)***\n"},
        {"81 variables", 5, 81, "TST",
         head + " VKRout - ERROR : VKRvou.dat lists 81 variables; a check file holds at most 80.\n STOP in "
                "VKRout\n",
         "VKRout - ERROR : VKRvou.dat lists 81 variables; a check file holds at most 80.\n"},
        {"a / in the label", 5, 1, "A/B",
         " The run label \"A/B\" (VKRing.ctr, record 11) cannot name the check file: it holds a \"/\" or a "
         "zero "
         "byte.\n STOP in VKRout\n",
         "The run label \"A/B\" (VKRing.ctr, record 11) cannot name the check file: it holds a \"/\" or a "
         "zero "
         "byte.\n"},
    };
    for (const Case& c : cases) {
        InRunDir sub;
        std::vector<std::string> list;
        for (int n = 1; n <= c.listed; ++n)
            list.push_back(list_line("V" + std::to_string(n), {"x", "y", "time"}, "-", "variable"));
        test::write_lines("VKRvou.dat", list);
        auto st = check_state(c.dates);
        st->RUNlab = c.label;
        const test::StopSeen seen = test::run_expecting_stop(st->out, [&] { VKRout(*st); });
        EXPECT_EQ(seen.status, 1) << c.name;
        EXPECT_EQ(seen.log, c.log) << c.name;
        EXPECT_EQ(seen.err, c.err) << c.name;
        for (const auto& e : fs::directory_iterator("."))
            EXPECT_EQ(e.path().extension(), ".dat") << c.name << ": " << e.path();
    }
    // 900 dates and 80 variables fit (static ones here, which keep the file small).
    InRunDir sub;
    std::vector<std::string> list;
    for (int n = 1; n <= 80; ++n)
        list.push_back(list_line("V" + std::to_string(n), {"x", "y"}, "-", "variable"));
    test::write_lines("VKRvou.dat", list);
    auto st = check_state(900);
    const test::StopSeen fits = test::run_catching_stop(st->out, [&] { VKRout(*st); });
    ASSERT_FALSE(fits.stopped) << fits.log << fits.err;
    EXPECT_EQ(test::nc_dim_len(CHECK_FILE, "time"), 900u);
    EXPECT_EQ(nc_values(CHECK_FILE, "time").back(), HOURS_2000_01_01 + 899.0f * 6.0f);
}

} // namespace
} // namespace velkar
