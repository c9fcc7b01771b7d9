/*
 * Tests PRCout, which writes each date's precipitation fields as one record of a NetCDF file named
 * after the run's start date, and logs that file's name. Each test builds a ProductRun, then per
 * date fills the precipitation fields, calls PRCout and advances DAT_H by DATstp. It then reads
 * the file back to check the header, the time and date axes, the accumulated values and the log.
 * Further cases check the hour count from mid-January 1901, and the stops for more than 900 dates
 * and for a file name over 80 characters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "product_fixture.hpp"
#include "products/PRCout.hpp"
#include "support/expect_stop.hpp"

namespace velkar {
namespace {

using test::ProductRun;

// The precipitation of date n (m): VKRpr1..3 uniform n, 2n, 3n mm, VKRpr0 zero at the first date and then
// growing eastward.
void set_date(State& st, int n) {
    // The fields are in metres: 0.001 n m is n mm, as the mm totals checked below show.
    st.VKRpr1.fill(0.001f * n);
    st.VKRpr2.fill(0.002f * n);
    st.VKRpr3.fill(0.003f * n);
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            st.VKRpr0(i, j) = (n - 1) * 1.0e-5f * i;
}

// Values of record r (from 1) of a (time, y, x) variable.
std::vector<float> record(const std::vector<float>& all, int r) {
    // One record holds mx * my values. Records follow one another in time order, so record r spans
    // [(r - 1) n, r n).
    const auto n = static_cast<std::ptrdiff_t>(mx * my);
    return {all.begin() + (r - 1) * n, all.begin() + r * n};
}

void run_dates(ProductRun& run, int dates) {
    State& st = *run.st;
    for (int n = 1; n <= dates; ++n) {
        set_date(st, n);
        PRCout(st);
        // Advancing DAT_H after each call gives the next record its later time and date; without
        // it every record would carry the start date.
        st.DAT_H += st.DATstp;
    }
}

TEST(PRCout, AccumulatedFieldsGrowDateByDate) {
    // The arguments give a start of 2000-01-01 00h, a 6-hour step and 3 dates, as the expected
    // time and date values bear out.
    ProductRun run(2000, 1, 1, 0, 6, 3);
    run_dates(run, 3);
    const std::string path = run.file("ZEB_DSG_2000.01.01.00.nc");
    EXPECT_EQ(test::stable_header(path), test::expected_header("products/prcout_header.cdl"));

    const float t0 = 867480.0f; // 2000-01-01 00h in hours since 1901-01-15 00h
    EXPECT_EQ(test::nc_values(path, "time"), (std::vector<float>{t0, t0 + 6, t0 + 12}));
    // Each date reads as month * 10000 + day * 100 + hour: 1 * 10000 + 1 * 100 + 6 = 10106.
    EXPECT_EQ(test::nc_values(path, "date"), (std::vector<float>{10100, 10106, 10112}));
    const std::vector<float> pr1 = test::nc_values(path, "PR1"), pr0 = test::nc_values(path, "PR0");
    for (int r = 1; r <= 3; ++r) {
        const std::vector<float> p1 = record(pr1, r), p0 = record(pr0, r);
        // Date n fills 0.001 n m, written as mm and summed over dates 1..r: record 3 holds 1 + 2 +
        // 3 = 6 mm.
        EXPECT_FLOAT_EQ(p1.front(), r * (r + 1) / 2.0f) << r; // 1, 1 + 2, 1 + 2 + 3 mm
        // Index 95 is i = 96 of the first row. Dates 1..r sum (n - 1) to r (r - 1) / 2, so record
        // 3 holds 1000 * 1e-5 * 96 * 3 = 2.88 mm.
        EXPECT_FLOAT_EQ(p0[95], 1000.0f * 1.0e-5f * 96 * (r * (r - 1) / 2.0f)) << r;
    }
    const std::vector<float> x = test::nc_values(path, "x");
    EXPECT_FLOAT_EQ(x.front(), 12.5f);
    EXPECT_FLOAT_EQ(x.back(), 2387.5f);
    EXPECT_EQ(test::nc_values(path, "sector"), (std::vector<float>{1, 2}));
    EXPECT_FLOAT_EQ(test::nc_values(path, "level").back(), 1.0f);
    // The shared date words hold the last date written.
    EXPECT_EQ(run.st->iyrDAT, 2000);
    EXPECT_EQ(run.st->mmaDAT, 1);
    EXPECT_EQ(run.st->jdaDAT, 1);
    EXPECT_EQ(run.st->jhuDAT, 12);
    const std::string log = run.st->out.captured();
    // Each call writes a 14-tilde underline beneath " Graphic output", so 3 dates give 42 tildes.
    EXPECT_EQ(std::count(log.begin(), log.end(), '~'), 3 * 14);
}

TEST(PRCout, LogNamesTheFile) {
    ProductRun run(2004, 6, 20, 0, 6, 1);
    run.st->VKRdir = "out/";
    std::filesystem::create_directory("out");
    run_dates(run, 1);
    EXPECT_TRUE(std::filesystem::exists("out/ZEB_DSG_2004.06.20.00.nc"));
    // The name "out/ZEB_DSG_2004.06.20.00.nc" has 28 characters; 52 spaces of padding fill it to
    // an 80-character field.
    EXPECT_EQ(run.st->out.captured(),
              " Graphic output\n ~~~~~~~~~~~~~~\n File : out/ZEB_DSG_2004.06.20.00.nc" +
                  std::string(52, ' ') + "\n\n");
}

// A one-date run: one record with the totals of that date.
TEST(PRCout, OneDateRun) {
    // A single call at date 2 with no earlier dates shows that the record holds only that date's
    // values.
    ProductRun run(2000, 1, 1, 18, 6, 1);
    set_date(*run.st, 2);
    PRCout(*run.st);
    const std::string path = run.file("ZEB_DSG_2000.01.01.18.nc");
    EXPECT_EQ(test::nc_dim_len(path, "time"), 1u);
    EXPECT_EQ(test::nc_values(path, "time"), (std::vector<float>{867498.0f}));
    EXPECT_EQ(test::nc_values(path, "date"), (std::vector<float>{10118}));
    EXPECT_FLOAT_EQ(test::nc_values(path, "PR3").front(), 6.0f);
    // Index 9 is i = 10: (2 - 1) * 1e-5 * 10 m = 0.1 mm.
    EXPECT_FLOAT_EQ(test::nc_values(path, "PR0")[9], 0.1f);
}

TEST(PRCout, TimeAxisCountsHoursFromMidJanuary1901) {
    struct Case {
        StartDate d;
        int hours;
    };
    // From 1901-01-15 to March 1 is 17 January days plus 28 February days, i.e. 45 days. In leap
    // year 2000, Feb 29 is 59 days after Jan 1, and 2001-03-01 adds all 366 days of 2000.
    const Case cases[] = {
        {{1901, 1, 15, 0}, 0},
        {{1901, 1, 15, 6}, 6},
        {{1901, 1, 14, 0}, -24},
        {{1901, 3, 1, 12}, 45 * 24 + 12},
        {{2000, 1, 1, 0}, 867480},
        {{2000, 2, 29, 0}, 867480 + 59 * 24},
        {{2000, 3, 1, 0}, 867480 + 60 * 24},
        {{2001, 3, 1, 0}, 867480 + (366 + 59) * 24},
    };
    for (const Case& c : cases)
        EXPECT_EQ(prc_hours_since_1901(c.d), c.hours) << c.d.year << "-" << c.d.month << "-" << c.d.day;
    // A run starting at the axis' origin writes 0, step, 2 step...
    ProductRun run(1901, 1, 15, 0, 12, 3);
    run_dates(run, 3);
    EXPECT_EQ(test::nc_values(run.file("ZEB_DSG_1901.01.15.00.nc"), "time"), (std::vector<float>{0, 12, 24}));
}

TEST(PRCout, MoreThan900DatesStopBeforeTheFileIsCreated) {
    // 901 dates exceed the 900 records the file allows; the stop comes before the file is created.
    ProductRun run(2000, 1, 1, 0, 6, 901);
    const test::StopSeen s = test::run_expecting_stop(run.st->out, [&] { PRCout(*run.st); });
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.err, "STOP *** PRCout - ERROR : MXdim to low (temporally)***\n");
    EXPECT_FALSE(std::filesystem::exists("ZEB_DSG_2000.01.01.00.nc"));
    // 900 dates fit.
    ProductRun fits(2000, 1, 1, 0, 6, 900);
    PRCout(*fits.st);
    EXPECT_TRUE(std::filesystem::exists("ZEB_DSG_2000.01.01.00.nc"));
}

// The output directory is kept whole: a name longer than 80 characters stops the run naming it, before
// anything is written.
TEST(PRCout, ALongOutputDirectoryIsNotCut) {
    // 55 characters plus "/" plus the 24-character file name make exactly 80; 56 characters make
    // 81.
    const std::string fits(55, 'd'), too_long(56, 'd');
    for (const std::string& dir : {fits, too_long}) {
        ProductRun run(2000, 1, 1, 0, 6, 2);
        std::filesystem::create_directory(dir);
        run.st->VKRdir = dir + "/";
        const std::string name = dir + "/ZEB_DSG_2000.01.01.00.nc";
        if (dir == fits) {
            run_dates(run, 2);
            EXPECT_EQ(name.size(), 80u);
            EXPECT_EQ(test::nc_dim_len(name, "time"), 2u);
            continue;
        }
        const test::StopSeen s = test::run_expecting_stop(run.st->out, [&] { PRCout(*run.st); });
        EXPECT_EQ(s.status, 1);
        // The stop log shows the whole 81-character name, not a cut one.
        EXPECT_NE(s.log.find(" " + name + "\n"), std::string::npos) << s.log;
        EXPECT_NE(s.log.find("STOP in PRCout"), std::string::npos) << s.log;
        // An empty directory shows that nothing was written before the stop.
        EXPECT_TRUE(std::filesystem::is_empty(dir));
    }
}

} // namespace
} // namespace velkar
