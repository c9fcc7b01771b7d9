// The sounding file ZEBsnd.dat and the 2-D model's sea-surface temperature series ZEBsst.dat, read back
// line by line against their layouts.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "output/ZEBout.hpp"
#include "output/ZEBsst.hpp"
#include "output/save_output.hpp"
#include "output_fixture.hpp"

namespace velkar {
namespace {

using test::InRunDir;
using test::line_values;
using test::read_lines;

// Fortran's 1P,E13.6: one digit before the point, two exponent digits, as C's %13.6E writes it.
std::string e13_1p(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%13.6E", v);
    return b;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size()))
        ++n;
    return n;
}

class SoundingFile : public ::testing::Test {
protected:
    void SetUp() override { test::write_lines("ZEBgrd.ctr", test::case_zebgrd_lines()); }
    InRunDir dir;
};

// Level k of the sounding holds values that tell k; directions run through the four turns of the
// mathematical angle into the meteorological one.
void set_sounding(State& st) {
    st.SNDing = true;
    st.SNDdat = {1999, 7, 15, 12};
    const float angles[] = {0.0f, 180.0f, -300.0f, 45.0f};
    for (int k = 0; k <= 100; ++k) {
        const float x = static_cast<float>(k);
        st.SND_tt(k) = 290.0f - 0.5f * x;
        st.SND_qv(k) = 1.0e-4f * (x + 1.0f);
        st.SND_zz(k) = 250.0f * x - 500.0f;
        st.SND_pp(k) = 105.0f - x;
        st.SND_ff(k) = 0.25f * x;
        st.SND_dd(k) = angles[k % 4];
    }
}

TEST_F(SoundingFile, LinesOfTheLayout) {
    auto st = test::nesting_state(1);
    set_sounding(*st);
    test::zebout_date(*st);
    const std::vector<std::string> l = read_lines("ZEBsnd.dat");
    ASSERT_EQ(l.size(), 48u);
    EXPECT_EQ(l[0], "1999   7  15  12" + std::string(37, ' ') + " Month:Day:Hour of Sounding");
    // lat0, lon0 and the orientation of ZEBgrd.ctr, in E13.6 without a scale factor.
    EXPECT_EQ(l[1], " 0.480000E+02 0.100000E+02 0.900000E+02" + std::string(14, ' ') +
                        " Phi,Lam / x-Axis Direction");
    EXPECT_EQ(l[2], "   1   1" + std::string(45, ' ') + " Sounding Coordinate in ZEB");
    EXPECT_EQ(l[3], " SOUNDING");
    EXPECT_EQ(l[4], "  Temperature Spec. Humid.     Altitude     Pressure  Large Scale Wind (ff,dd)");
    // Level 40 first, level 0 last; pressure in hPa; the direction the wind comes from, 0 to 360.
    const double from[] = {90.0, 270.0, 30.0, 45.0};
    for (int k = 40; k >= 0; --k) {
        const std::string& line = l[static_cast<std::size_t>(5 + 40 - k)];
        const double x = k;
        EXPECT_EQ(line, e13_1p(290.0 - 0.5 * x) + e13_1p(static_cast<float>(1.0e-4f * (x + 1.0))) +
                            e13_1p(250.0 * x - 500.0) + e13_1p(10.0 * (105.0 - x)) + e13_1p(0.25 * x) +
                            e13_1p(from[k % 4]))
            << "level " << k;
    }
    EXPECT_EQ(l[46], " 0.000000E+00" + std::string(40, ' ') + " Large Scale Vorticity (2D)");
    EXPECT_EQ(l[47], "   0" + std::string(49, ' ') + " 1  =>  Next Sounding Exist");
    EXPECT_NE(st->out.captured().find(" Surface charact. file ZEBdom.dat created\n"
                                      " Sounding file         ZEBsnd.dat created\n"),
              std::string::npos);
}

// Written at the first date only, and only in run mode 1.
TEST_F(SoundingFile, FirstDateOfRunModeOneOnly) {
    auto st = test::nesting_state(2);
    set_sounding(*st);
    test::zebout_date(*st);
    std::remove("ZEBsnd.dat");
    test::next_date(*st);
    test::zebout_date(*st);
    EXPECT_FALSE(std::filesystem::exists("ZEBsnd.dat"));

    auto rain = test::nesting_state(1);
    set_sounding(*rain);
    test::zebout_date(*rain, NestedFiles::domain_only);
    EXPECT_FALSE(std::filesystem::exists("ZEBsnd.dat"));
}

// The series of the 2-D model: 96 lines per date, the column means of the water points' SST (their
// surface temperature where no SST was set), 0 in land columns; created at the first date, closed at
// the last.
TEST_F(SoundingFile, SeaSurfaceTemperatureSeriesOfTheTwoDimensionalModel) {
    auto st = test::nesting_state(3);
    State& s = *st;
    s.VKRmod = "Z2D";
    s.TOPfil = false;
    s.SVTini = false;
    // Columns 1..29 are water; in date 2 rows 1..10 have no SST and show their surface temperature.
    std::vector<std::vector<double>> expected;
    for (int date = 1; date <= 3; ++date) {
        for (int j = 1; j <= my; ++j)
            for (int i = 1; i < 30; ++i)
                s.VKRsst(i, j) = date == 2 && j <= 10 ? 0.0f : 280.0f + static_cast<float>(date) + 0.01f * j;
        std::vector<double> col(mx, 0.0);
        for (int i = 1; i < 30; ++i) {
            double sum = 0.0;
            for (int j = 1; j <= my; ++j)
                sum += date == 2 && j <= 10 ? s.VKR_st(i, j) : 280.0 + date + 0.01 * j;
            col[static_cast<std::size_t>(i - 1)] = sum / my;
        }
        expected.push_back(col);
        test::zebout_date(s);
        EXPECT_EQ(s.saved.get<SaveSstSeries>().sst.is_open(), date < 3) << date;
        test::next_date(s);
    }
    const std::vector<std::string> l = read_lines("ZEBsst.dat");
    ASSERT_EQ(l.size(), 3u * mx);
    for (int date = 1; date <= 3; ++date)
        for (int i = 1; i <= mx; ++i) {
            const std::string& line = l[static_cast<std::size_t>((date - 1) * mx + i - 1)];
            const std::vector<double> v = line_values(line);
            ASSERT_EQ(v.size(), 1u) << line;
            EXPECT_NEAR(v[0], expected[static_cast<std::size_t>(date - 1)][static_cast<std::size_t>(i - 1)],
                        2e-4)
                << "date " << date << " column " << i;
        }
    // gfortran's list-directed real: a blank, then the value in 15 columns and trailing blanks.
    EXPECT_EQ(l[static_cast<std::size_t>(mx - 1)], "   0.00000000    ");
    const std::string log = s.out.captured();
    EXPECT_EQ(occurrences(log, " Sea surface temp file ZEBsst.dat created\n"), 1u);
    EXPECT_EQ(occurrences(log, " Sea surface temp file ZEBsst.dat appended\n"), 3u);
}

} // namespace
} // namespace velkar
