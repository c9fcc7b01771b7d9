// Single-sounding forcing: the sounding file read into levels 1..N-1, the completed 101-level profile
// (level 0 below the station, filled levels above), the derived profiles against their formulas, the
// nested column (1, 1), the 40-level version for the sounding file, and the files refused.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "forcing/SNDweb.hpp"
#include "forcing_test.hpp"
#include "tools/mkcase.hpp"

namespace velkar::test {
namespace {

// One observed level as the file gives it: hPa, C, %, g/kg, degrees (from), knots.
struct ObsLevel {
    double p, T, rh, mixr, dir, speed;
};

std::string snd_fixed7(const char* fmt, double v) {
    char b[32];
    std::snprintf(b, sizeof b, fmt, v);
    return b;
}

std::string snd_data_line(const ObsLevel& l) {
    return snd_fixed7("%7.1f", l.p) + "    100" + snd_fixed7("%7.1f", l.T) + snd_fixed7("%7.1f", l.T - 3.0) +
           snd_fixed7("%7.0f", l.rh) + snd_fixed7("%7.2f", l.mixr) + snd_fixed7("%7.0f", l.dir) +
           snd_fixed7("%7.0f", l.speed);
}

std::string snd_at_col46(const std::string& label, const std::string& value) {
    return std::string(45 - label.size(), ' ') + label + value;
}

// A sounding file of the given levels, ended by a line of pressure 0 unless `end` is false.
std::vector<std::string> sounding_file(const std::vector<ObsLevel>& levels,
                                       const std::string& date = "000101/1200", bool end = true) {
    std::vector<std::string> l{"Test station", "---", "PRES HGHT", "hPa m", "---"};
    for (const ObsLevel& o : levels)
        l.push_back(snd_data_line(o));
    if (end)
        l.push_back("    0.0");
    l.push_back("Station information and sounding indices");
    l.push_back(snd_at_col46("Station number: ", "10868"));
    l.push_back(snd_at_col46("Observation time: ", date));
    l.push_back(snd_at_col46("Station latitude: ", "  48.25"));
    l.push_back(snd_at_col46("Station longitude: ", "  11.50"));
    l.push_back(snd_at_col46("Station elevation: ", " 500.00"));
    return l;
}

// n observed levels from 1000 hPa, 10 hPa apart, each with values that tell its number.
std::vector<ObsLevel> numbered_levels(int n) {
    std::vector<ObsLevel> v;
    for (int k = 1; k <= n; ++k)
        v.push_back({1010.0 - 10.0 * k, 20.0 - 0.5 * k, 50.0 + 0.5 * k, 0.01 * k, 180.0 + k, 5.0 + k});
    return v;
}

class SndwebTest : public ForcingTest {
protected:
    SndwebTest() {
        st.VKRmod = "ZEB";
        st.SNDfil = "snd.txt";
        write_zebgrd_ctr();
    }
    void run(const std::vector<std::string>& lines) {
        write_lines("snd.txt", lines);
        SNDweb(st);
    }
    // SNDweb in a fresh run of its own on the file of these lines; it may stop.
    static StopSeen run_fresh(const std::vector<std::string>& lines) {
        write_lines("snd.txt", lines);
        auto fresh = std::make_unique<State>();
        fresh->out.capture();
        fresh->VKRmod = "ZEB";
        fresh->SNDfil = "snd.txt";
        return run_catching_stop(fresh->out, [&] { SNDweb(*fresh); });
    }
};

constexpr double SND_G = 9.81, SND_R = 287.0, SND_KAPPA = 0.28586;

double snd_coordinate(double p, double ps) {
    const double c = p > ps - 20.0 ? ((105.0 - ps) / 105.0) * std::pow((p - ps + 20.0) / 20.0, 2.0) : 0.0;
    return std::log(p / 105.0 + c);
}

TEST_F(SndwebTest, ReadsTheLevelsTheDateAndThePosition) {
    const std::vector<ObsLevel> obs = {{1000.0, 15.0, 80.0, 9.0, 270.0, 20.0},
                                       {900.0, 8.0, 0.0, 6.0, 30.0, 0.0},
                                       {800.0, 1.0, 60.0, 4.0, 45.0, 30.0}};
    run(sounding_file(obs));
    EXPECT_EQ(st.SNDdat, (std::array<std::int32_t, 4>{2000, 1, 1, 12}));
    EXPECT_FLOAT_EQ(st.SNDlat, 48.25f);
    EXPECT_FLOAT_EQ(st.SNDlon, 11.5f);
    // Both new-date flags are raised; the nested levels then clear the second.
    EXPECT_TRUE(st.VERnew[0]);
    EXPECT_FALSE(st.VERnew[1]);

    const std::string log = st.out.captured();
    const std::string head = list_lines({{"Vertical sounding (used instead 3-D fields)"},
                                         {std::string(43, '~')},
                                         {" "},
                                         {"Sounding station: ", "Test station" + std::string(48, ' ')},
                                         {},
                                         {"Pressure   Temp.  Rel.H.   Wind  Direct."},
                                         {"--------   -----  ------   ----  -------"}});
    EXPECT_EQ(log.substr(0, head.size()), head);
    // The calm level 2 is shown with the wind of level 1; its humidity raised to 1 %.
    EXPECT_NE(log.find(format_values("(1X,5F8.0)", {900.0f, 8.0f, 1.0f, 20.0f, 270.0f})), std::string::npos);
    EXPECT_NE(log.find(" Date:  1/ 1/2000 at 12h.\n Latitude:  48.25 - Longitude:  11.50\n\n"),
              std::string::npos);

    // Level 1 as observed, in the units of the block.
    EXPECT_FLOAT_EQ(st.SND_pp(1), 100.0f);
    EXPECT_FLOAT_EQ(st.SND_tt(1), 288.15f);
    EXPECT_FLOAT_EQ(st.SND_qv(1), 0.009f);
    EXPECT_FLOAT_EQ(st.SND_rh(1), 80.0f);
    EXPECT_NEAR(st.SND_ff(1), 20.0 / 1.92308, 1e-5);
    // From the west: blowing to the east, angle 0, u = speed.
    EXPECT_FLOAT_EQ(st.SND_dd(1), 0.0f);
    EXPECT_NEAR(st.SND_uu(1), st.SND_ff(1), 1e-5);
    EXPECT_NEAR(st.SND_vv(1), 0.0, 1e-5);
    // The calm level keeps the wind below it.
    EXPECT_FLOAT_EQ(st.SND_ff(2), st.SND_ff(1));
    EXPECT_FLOAT_EQ(st.SND_dd(2), st.SND_dd(1));
    EXPECT_FLOAT_EQ(st.SND_rh(2), 1.0f);
    // From 45 degrees (north-east): blowing to the south-west, angle 225.
    EXPECT_FLOAT_EQ(st.SND_dd(3), 225.0f);
    EXPECT_NEAR(st.SND_uu(3), -30.0 / 1.92308 * std::sqrt(0.5), 1e-4);
    EXPECT_NEAR(st.SND_vv(3), -30.0 / 1.92308 * std::sqrt(0.5), 1e-4);
}

TEST_F(SndwebTest, DerivedProfilesFollowTheirFormulas) {
    const std::vector<ObsLevel> obs = {{1000.0, 15.0, 80.0, 9.0, 270.0, 20.0},
                                       {900.0, 8.0, 70.0, 6.0, 280.0, 25.0},
                                       {800.0, 8.0, 60.0, 0.0, 290.0, 30.0}};
    run(sounding_file(obs));
    // Level 0, 500 m below: dry-adiabatically warmer, hydrostatically higher pressure.
    const double p0 = 1000.0 * std::exp(SND_G * 500.0 / (SND_R * 288.15));
    EXPECT_NEAR(st.SND_pp(0), p0 / 10.0, 1e-4);
    EXPECT_NEAR(st.SND_tt(0), 288.15 + 500.0 * SND_G / 1004.0, 1e-4);
    EXPECT_FLOAT_EQ(st.SND_qv(0), st.SND_qv(1));
    EXPECT_FLOAT_EQ(st.SND_pt(0), st.SND_pt(1));
    EXPECT_FLOAT_EQ(st.SND_uu(0), st.SND_uu(1));
    EXPECT_FLOAT_EQ(st.SND_ff(0), 0.0f);
    // Potential temperature referred to the station; the dry top level's mixing ratio at its floor.
    EXPECT_NEAR(st.SND_pt(2), 281.15 * std::pow(1000.0 / 900.0, SND_KAPPA), 1e-3);
    EXPECT_FLOAT_EQ(st.SND_qv(3), 3.0e-6f);
    // Heights: 0 at the station; a layer whose temperature changes with pressure, then an isothermal one.
    EXPECT_FLOAT_EQ(st.SND_zz(1), 0.0f);
    const double g1 =
        SND_G * 950.0 * ((281.15 - 288.15) / (900.0 - 1000.0)) / (SND_R * 0.5 * (288.15 + 281.15));
    const double z2 = -(288.15 / g1) * (std::pow(0.9, SND_R * g1 / SND_G) - 1.0);
    EXPECT_NEAR(st.SND_zz(2), z2, 0.05);
    EXPECT_NEAR(st.SND_zz(3), z2 - (SND_R * 281.15 / SND_G) * std::log(800.0 / 900.0), 0.1);
    EXPECT_LT(st.SND_zz(0), -490.0f);
    EXPECT_GT(st.SND_zz(0), -510.0f);
    // The interpolation snd_coordinate with the station's pressure as the surface.
    for (int k : {0, 1, 2, 3, 50, 100})
        EXPECT_NEAR(st.SND_lp(k), snd_coordinate(st.SND_pp(k), 100.0), 1e-5) << k;
}

TEST(SoundingYears, TwoDigitYearsBelow50AreOfThisCentury) {
    for (const auto& [date, year] : std::vector<std::pair<std::string, int>>{
             {"490315/0600", 2049}, {"500315/0600", 1950}, {"990315/0600", 1999}, {"000315/0600", 2000}}) {
        ScratchDir dir;
        ScopedCwd cwd(dir.path());
        write_zebgrd_ctr();
        auto st = std::make_unique<State>();
        st->out.capture();
        st->VKRmod = "ZEB";
        st->SNDfil = "snd.txt";
        write_lines("snd.txt", sounding_file(numbered_levels(3), date));
        SNDweb(*st);
        EXPECT_EQ(st->SNDdat, (std::array<std::int32_t, 4>{year, 3, 15, 6})) << date;
    }
}

// 20 observed levels (N = 21): levels 21 to 100 repeat level 20 at pressures falling in 80 equal steps
// to 1 hPa; the 40-level version fills 21 to 40 in 20 equal steps from level 20 (kPa).
TEST_F(SndwebTest, AShortSoundingIsFilledUpToTheTop) {
    run(sounding_file(numbered_levels(20)));
    const double top = 810.0; // hPa, level 20
    const double dp = std::max(top / 5.0, top - 1.0) / 80.0;
    // Heights, speeds' components and the snd_coordinate keep the 100-level profile.
    EXPECT_NEAR(st.SND_lp(100), snd_coordinate(0.1, 99.0), 1e-4);
    EXPECT_FLOAT_EQ(st.SND_uu(100), st.SND_uu(20));
    EXPECT_NEAR(top - 80.0 * dp, 1.0, 1e-9);
    EXPECT_NEAR(st.SND_pp(100), 0.1, 1e-5);
    EXPECT_NEAR(st.SND_pt(100), st.SND_tt(20) * std::pow(1000.0 / 1.0, SND_KAPPA), 0.05);
    const double dp40 = std::max(81.0 / 5.0, 81.0 - 1.0) / 20.0;
    for (int k = 21; k <= 40; ++k) {
        EXPECT_NEAR(st.SND_pp(k), 81.0 - (k - 20) * dp40, 1e-4) << k;
        EXPECT_FLOAT_EQ(st.SND_tt(k), st.SND_tt(20)) << k;
        EXPECT_FLOAT_EQ(st.SND_qv(k), st.SND_qv(20)) << k;
        EXPECT_FLOAT_EQ(st.SND_dd(k), st.SND_dd(20)) << k;
    }
    EXPECT_NEAR(st.SND_pp(40), 1.0, 1e-5); // max(p/5, p - 1) in kPa here: the top lies at 1 kPa
    // Below, the levels as observed.
    for (int k = 1; k <= 20; ++k) {
        EXPECT_NEAR(st.SND_pp(k), (1010.0 - 10.0 * k) / 10.0, 1e-4) << k;
        EXPECT_NEAR(st.SND_tt(k), 293.15 - 0.5 * k, 1e-4) << k;
    }
}

// The 40-level version of a long sounding: levels 0 to 30 as they are, levels 40 - s - 1 .. 39 sampled
// every m-th level from a copy of the profile taken before any of them is replaced, level 40 the top.
TEST_F(SndwebTest, ALongSoundingIsSampledIntoFortyLevels) {
    struct Case {
        int observed;
        std::vector<std::pair<int, int>> taken; // level of the 40-level version, observed level it holds
    };
    const std::vector<Case> cases = {
        // N = 71: m = 5, s = 8.
        {70, {{31, 24}, {32, 29}, {33, 34}, {34, 39}, {35, 44}, {36, 49}, {37, 54}, {38, 59}, {39, 64}}},
        // N = 50: m = 3, s = 6; level 37 takes level 38 as observed, not what level 38 takes (41).
        {49, {{33, 26}, {34, 29}, {35, 32}, {36, 35}, {37, 38}, {38, 41}, {39, 44}}},
        // N = 96 (95 levels): m = 7, s = 9.
        {95, {{30, 22}, {31, 29}, {35, 57}, {39, 85}}},
    };
    for (const Case& c : cases) {
        auto fresh = std::make_unique<State>();
        State& s = *fresh;
        s.out.capture();
        s.VKRmod = "ZEB";
        s.SNDfil = "snd.txt";
        std::vector<ObsLevel> obs;
        for (int k = 1; k <= c.observed; ++k)
            obs.push_back({1000.0 - 10.0 * k, 20.0 - 0.5 * k, 50.0, 0.01 * k, 200.0, 10.0});
        write_lines("snd.txt", sounding_file(obs));
        SNDweb(s);
        for (const auto& [k, from] : c.taken) {
            EXPECT_NEAR(s.SND_tt(k), 293.15 - 0.5 * from, 1e-4) << c.observed << " level " << k;
            EXPECT_NEAR(s.SND_pp(k), (1000.0 - 10.0 * from) / 10.0, 1e-4) << c.observed << " level " << k;
            EXPECT_NEAR(s.SND_qv(k), 1.0e-5 * from, 1e-9) << c.observed << " level " << k;
        }
        const double top = 1000.0 - 10.0 * c.observed;
        EXPECT_NEAR(s.SND_pp(40), (top - std::max(top / 5.0, top - 1.0)) / 10.0, 1e-5) << c.observed;
        EXPECT_NEAR(s.SND_tt(40), 293.15 - 0.5 * c.observed, 1e-4) << c.observed;
        EXPECT_NEAR(s.SND_tt(28), 293.15 - 0.5 * 28, 1e-4) << c.observed;
        // Heights are not resampled.
        EXPECT_GT(s.SND_zz(40), s.SND_zz(39)) << c.observed;
    }
}

// Only column (1, 1) of the nested fields changes: its coordinates are those of the nested levels
// over the station's pressure, its values the sounding's, linear in the snd_coordinate between levels.
TEST_F(SndwebTest, TheNestedColumnOneOneTakesTheSounding) {
    for (int k = 1; k <= mz; ++k) {
        st.VKR_uu(2, 1, k) = -7.0f;
        st.VKR_pt(1, 2, k) = -7.0f;
        st.VKR_zc(96, 165, k) = -7.0f;
    }
    // 30 levels: the 40-level version, formed after the column, repeats the mixing ratio of the
    // profile's filled levels, so the profile read back is the one the column was taken from.
    run(sounding_file(numbered_levels(30)));
    for (int k = 1; k <= mz; ++k) {
        EXPECT_EQ(st.VKR_uu(2, 1, k), -7.0f);
        EXPECT_EQ(st.VKR_pt(1, 2, k), -7.0f);
        EXPECT_EQ(st.VKR_zc(96, 165, k), -7.0f);
    }
    // Sigma levels of the nested grid, top to bottom, and the coordinates they give.
    for (int k = 1; k <= mz; ++k) {
        EXPECT_GT(st.VKRsig(k), 0.0f);
        const float x = st.VKR_zc(1, 1, k);
        if (x <= st.SND_lp(100)) { // above the sounding's top: its values
            EXPECT_FLOAT_EQ(st.VKR_uu(1, 1, k), st.SND_uu(100)) << k;
            EXPECT_FLOAT_EQ(st.VKR_pt(1, 1, k), st.SND_pt(100)) << k;
            continue;
        }
        int up = -1; // the sounding level at or below x in the snd_coordinate
        for (int n = 0; n < 100; ++n)
            if (st.SND_lp(n + 1) <= x && x <= st.SND_lp(n))
                up = n;
        ASSERT_GE(up, 0) << k;
        const double w = (x - st.SND_lp(up + 1)) / (st.SND_lp(up) - st.SND_lp(up + 1));
        auto lin = [&](const Array1<float>& f) { return f(up + 1) + w * (f(up) - f(up + 1)); };
        EXPECT_NEAR(st.VKR_uu(1, 1, k), lin(st.SND_uu), 1e-3) << k;
        EXPECT_NEAR(st.VKR_vv(1, 1, k), lin(st.SND_vv), 1e-3) << k;
        EXPECT_NEAR(st.VKR_pt(1, 1, k), lin(st.SND_pt), 1e-2) << k;
        EXPECT_NEAR(st.VKR_qq(1, 1, k), lin(st.SND_qv), 1e-7) << k;
    }
    // The nested levels lie above the station (snd_coordinate 0), the lowest one nearest.
    EXPECT_LT(st.VKR_zc(1, 1, mz), 0.0f);
    EXPECT_GT(st.VKR_zc(1, 1, mz), st.VKR_zc(1, 1, 1));
}

// Files that would give an empty or folded profile stop the run, naming the file and the line.
TEST_F(SndwebTest, BadSoundingFilesStopNamingTheLine) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string message;
    };
    auto with = [](std::vector<ObsLevel> obs, bool end = true) {
        return sounding_file(obs, "000101/1200", end);
    };
    std::vector<ObsLevel> rising = numbered_levels(5);
    rising[3].p = rising[2].p;
    std::vector<ObsLevel> negative = numbered_levels(5);
    negative[4].p = -10.0;
    std::vector<ObsLevel> cold = numbered_levels(5);
    cold[1].T = -300.0;
    std::vector<std::string> bad_value = with(numbered_levels(3));
    bad_value[6] = "  900.0    100    NaN    1.0     50   1.00    270     10";
    std::vector<std::string> long_levels = with(numbered_levels(96));
    const std::vector<Case> cases = {
        {"no level", with({}), "line 6, field sounding level: the first data line has pressure 0"},
        {"equal pressures", with(rising),
         "line 9, field sounding level: pressure 980.000000 hPa is not below"},
        {"negative pressure", with(negative),
         "line 10, field sounding level: pressure -10.000000 hPa is not positive"},
        {"below absolute zero", with(cold),
         "line 7, field sounding level: temperature -300.000000 C is below absolute"},
        {"96 levels", long_levels, "line 101, field sounding level: a 96th level"},
        {"not a number", bad_value, "line 7, field sounding level: item 3 is not a finite real"},
        {"a word in a data line",
         {"Test station", "-", "-", "-", "-", snd_data_line({1000, 10, 50, 1, 270, 10}), "Station"},
         "line 7, field sounding level: item 1: \"Station\" is not a real"},
        {"no date",
         {"Test station", "-", "-", "-", "-", snd_data_line({1000, 10, 50, 1, 270, 10}), "    0.0"},
         "line 8, field line after the sounding levels: end of file"},
    };
    for (const Case& c : cases) {
        const StopSeen seen = run_fresh(c.lines);
        EXPECT_TRUE(seen.stopped) << c.name;
        EXPECT_EQ(seen.status, 1) << c.name;
        EXPECT_NE(seen.err.find("Error: file \"snd.txt\", " + c.message), std::string::npos)
            << c.name << ": " << seen.err;
    }
}

// Values no sounding can hold stop the run naming the line, the field and the value; the edges are kept.
TEST_F(SndwebTest, ImpossibleValuesStopNamingTheFieldAndTheValue) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string message; // "" : the sounding reads
    };
    auto level_with = [](auto change) {
        std::vector<ObsLevel> obs = numbered_levels(3);
        change(obs[1]); // line 7
        return sounding_file(obs);
    };
    auto first_pressure = [](double p) {
        std::vector<ObsLevel> obs = numbered_levels(3);
        obs[0].p = p;
        return sounding_file(obs);
    };
    // Line 7 of three levels, its fields given as texts ("" a blank field), each right-aligned in 7
    // columns: pressure, height, temperature, dew point, humidity, mixing ratio, direction, speed.
    auto line7 = [](std::vector<std::string> fields) {
        std::string l;
        for (const std::string& f : fields)
            l += std::string(7 - f.size(), ' ') + f;
        std::vector<std::string> lines = sounding_file(numbered_levels(3));
        lines[6] = l;
        return lines;
    };
    // The line that ends the levels (after two levels), as given.
    auto end_line = [](const std::string& l) {
        std::vector<std::string> lines = sounding_file(numbered_levels(2));
        lines[7] = l;
        return lines;
    };
    const std::string no_temperature =
        "blank: every level needs its temperature; remove the wind-only levels "
        "(those without a temperature) from the sounding";
    // Three levels: the date is line 12.
    const std::vector<Case> cases = {
        {"blank temperature", line7({"990.0", "100", "", "1.0", "50", "1.00", "270", "10"}),
         "line 7, field temperature (C): " + no_temperature},
        {"wind-only level", line7({"990.0", "1500", "", "", "", "", "270", "15"}),
         "line 7, field temperature (C): " + no_temperature},
        {"blank first temperature",
         [] {
             std::vector<std::string> lines = sounding_file(numbered_levels(3));
             lines[5] = " 1000.0    106";
             return lines;
         }(),
         "line 6, field temperature (C): " + no_temperature},
        {"blank direction of a wind", line7({"990.0", "100", "5.0", "1.0", "50", "1.00", "", "15"}),
         "line 7, field wind direction (degrees): blank where the wind speed is given (15 knots): a wind "
         "needs "
         "its direction"},
        {"blank direction and speed", line7({"990.0", "100", "5.0", "1.0", "50", "1.00", "", ""}), ""},
        {"blank direction of a calm", line7({"990.0", "100", "5.0", "1.0", "50", "1.00", "", "0"}), ""},
        {"blank speed", line7({"990.0", "100", "5.0", "1.0", "50", "1.00", "270", ""}), ""},
        {"blank height", line7({"990.0", "", "5.0", "1.0", "50", "1.00", "270", "10"}), ""},
        {"end line with words after its pressure", end_line("    0.0 end of the levels"), ""},
        {"end line with a NaN after its pressure", end_line("    0.0    100    NaN"), ""},
        {"blank end line", end_line(""), ""},
        {"hot", level_with([](ObsLevel& o) { o.T = 150.0; }),
         "line 7, field temperature (C): 150 is above 100"},
        {"100 C", level_with([](ObsLevel& o) { o.T = 100.0; }), ""},
        {"negative speed", level_with([](ObsLevel& o) { o.speed = -5.0; }),
         "line 7, field wind speed (knots): -5 lies outside 0 to 250"},
        {"storm", level_with([](ObsLevel& o) { o.speed = 300.0; }),
         "line 7, field wind speed (knots): 300 lies outside 0 to 250"},
        {"direction", level_with([](ObsLevel& o) { o.dir = 400.0; }),
         "line 7, field wind direction (degrees): 400 lies outside 0 to 360"},
        {"wet", level_with([](ObsLevel& o) { o.mixr = 150.0; }),
         "line 7, field mixing ratio (g/kg): 150 is above 100"},
        {"first pressure", first_pressure(1200.0), "line 6, field pressure (hPa): 1200 is above 1100"},
        {"1100 hPa", first_pressure(1100.0), ""},
        {"month", sounding_file(numbered_levels(3), "001301/1200"),
         "line 12, field sounding date, month: 13 lies outside 1 to 12"},
        {"30 February", sounding_file(numbered_levels(3), "000230/1200"),
         "line 12, field sounding date, day: 30 lies outside 1 to 29"},
        {"29 February 2000", sounding_file(numbered_levels(3), "000229/1200"), ""},
        {"29 February 2001", sounding_file(numbered_levels(3), "010229/1200"),
         "line 12, field sounding date, day: 29 lies outside 1 to 28"},
        {"hour", sounding_file(numbered_levels(3), "000101/2400"),
         "line 12, field sounding date, hour: 24 lies outside 0 to 23"},
    };
    for (const Case& c : cases) {
        const StopSeen seen = run_fresh(c.lines);
        EXPECT_EQ(seen.stopped, !c.message.empty()) << c.name << ": " << seen.err;
        if (c.message.empty())
            continue;
        EXPECT_EQ(seen.status, 1) << c.name;
        EXPECT_EQ(seen.err, "Error: file \"snd.txt\", " + c.message + "\n") << c.name;
    }
}

// The model top must lie above the station: a top pressure of 200 kPa stops with the date and point.
TEST_F(SndwebTest, ATopBelowTheStationStops) {
    write_zebgrd_ctr("ZEBgrd.ctr", "200.");
    write_lines("snd.txt", sounding_file(numbered_levels(3)));
    const StopSeen seen = run_expecting_stop(st.out, [&] { SNDweb(st); });
    EXPECT_EQ(seen.status, 1);
    EXPECT_NE(
        seen.log.find("ERROR in ZEBvgd: the surface pressure 100 kPa of nested point (1, 1) on 2000/01/01 "
                      "12h is not above the pressure at the model top, 200 kPa (ZEBgrd.ctr, line 16).\n"
                      "The nested surface pressure is the pressure of the first level of the sounding "
                      "file \"snd.txt\".\n STOP in ZEBvgd\n"),
        std::string::npos)
        << seen.log;
}

TEST_F(SndwebTest, NinetyFiveLevelsAreTheMost) {
    run(sounding_file(numbered_levels(95)));
    EXPECT_NEAR(st.SND_pp(95), 6.0, 1e-4);
    EXPECT_FLOAT_EQ(st.SND_tt(40), st.SND_tt(100));
}

TEST_F(SndwebTest, AMissingFileStops) {
    const StopSeen seen = run_expecting_stop(st.out, [&] { SNDweb(st); });
    EXPECT_EQ(seen.status, 1);
    EXPECT_NE(seen.err.find("Error: file \"snd.txt\", field SNDfil (sounding file): cannot be opened"),
              std::string::npos)
        << seen.err;
}

// The case generator's sounding file reads as the standard atmosphere it describes.
TEST_F(SndwebTest, TheGeneratedSoundingFileReads) {
    run(mkcase::sounding_lines());
    EXPECT_EQ(st.SNDdat, (std::array<std::int32_t, 4>{2000, 1, 1, 12}));
    EXPECT_FLOAT_EQ(st.SNDlat, 48.0f);
    EXPECT_FLOAT_EQ(st.SNDlon, 10.0f);
    EXPECT_FLOAT_EQ(st.SND_pp(1), 101.3f);
    EXPECT_NEAR(st.SND_tt(1), 288.15, 1e-4);
    // 30 levels, the 30th at 7 hPa; the isothermal stratosphere above 11 km.
    EXPECT_NEAR(st.SND_pp(30), 0.7, 1e-5);
    EXPECT_NEAR(st.SND_tt(30), 216.65, 1e-4);
    EXPECT_NEAR(st.SND_zz(20), 11784.0 - 2.0, 30.0); // 200 hPa, above the station at 2 m
    EXPECT_NE(st.out.captured().find("Sounding station: 10868 Synthetic station"), std::string::npos);
}

// The older layout: header with position and date, the first level, the count of further levels.
TEST_F(SndwebTest, OlderLayoutReadsIntoTheSameProfiles) {
    write_lines("snd.txt",
                {" 50.8" + std::string(4, ' ') + "  4.4" + std::string(11, ' ') + " 15  7 12",
                 " 1010  15  80  10 270", "    2", "  900   8  70  20 180", "  800   1  60   0  90"});
    st.SNDdat = {1987, 0, 0, 0};
    SOUNDg(st);
    EXPECT_EQ(st.SNDdat, (std::array<std::int32_t, 4>{1987, 7, 15, 12}));
    EXPECT_FLOAT_EQ(st.SNDlat, 50.8f);
    EXPECT_FLOAT_EQ(st.SNDlon, 4.4f);
    EXPECT_FLOAT_EQ(st.SND_pp(1), 101.0f);
    EXPECT_FLOAT_EQ(st.SND_tt(2), 281.15f);
    EXPECT_FLOAT_EQ(st.SND_zz(0), -500.0f);
    EXPECT_FLOAT_EQ(st.SND_zz(1), 0.0f);
    EXPECT_GT(st.SND_zz(3), st.SND_zz(2));
    // The calm top level keeps the wind below it; the filled levels repeat it.
    EXPECT_FLOAT_EQ(st.SND_ff(3), st.SND_ff(2));
    EXPECT_FLOAT_EQ(st.SND_tt(100), st.SND_tt(3));
    EXPECT_FLOAT_EQ(st.SND_qv(2), 3.0e-6f);
    EXPECT_NEAR(st.SND_pp(100), 0.1, 1e-5);
}

} // namespace
} // namespace velkar::test
