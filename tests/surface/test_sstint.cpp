// The Reynolds sea-surface temperature: the record pair around the date (in every calendar), the weight
// in time, the neighbour fill of the land cells, and which points take the new value.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "control/DATcnv.hpp"
#include "support/nc_fixture.hpp"
#include "support/tmpdir.hpp"
#include "surface/SSTint.hpp"
#include "tools/nc_writer.hpp"
#include "topo_test.hpp"

namespace velkar {
namespace {

using test::NcFixture;

// Days from year 0, January 1 (a leap year) to 2000, January 1, in the Gregorian calendar: 2000 years of
// 365 days and 485 leap days (500 years divisible by 4, less 15 centuries not divisible by 400).
constexpr double SST_DAYS_TO_2000 = 2000.0 * 365.0 + 485.0;
// The file's time unit counts from day 14 of year 1.
constexpr double T_2000_01_01 = SST_DAYS_TO_2000 - 366.0 - 13.0;
constexpr double T_2000_02_01 = T_2000_01_01 + 31.0;

// The file's sea: degrees Celsius at file longitude lon (0 .. 360) and latitude lat in record rec
// (from 1), linear in both so that the interpolation reproduces it, and within what a sea holds
// (about 6 to 39 degrees over the globe for the records the tests write).
double sst_sea_celsius(double lon, double lat, int rec) {
    return 15.0 - 0.1 * (lat - 30.0) + 0.02 * (lon < 180.0 ? lon : lon - 360.0) + 1.0 * rec;
}
// Land: 0 .. 20 E, 30 .. 50 N; its centre lies more than six cells from the sea.
bool sst_land_cell(double lon, double lat) {
    return lon > 0.0 && lon < 20.0 && lat > 30.0 && lat < 50.0;
}

constexpr short SST_FILL = -32768;

struct SstFile {
    std::vector<double> stamps; // the file's time values, days (before the half-week shift)
    std::optional<std::string> units = "days since 0001-01-14"; // of "time"; none: no attribute
    std::string marker = "_FillValue";
    std::vector<double> marks = {SST_FILL}; // the values of a marker other than "_FillValue"
    std::function<double(double, double, int)> celsius = sst_sea_celsius;
    short land_value = SST_FILL; // what the land cells (mask 0) hold

    void write(const std::string& dir) const {
        const int nt = static_cast<int>(stamps.size());
        std::vector<float> time(stamps.begin(), stamps.end());
        std::vector<float> sst, mask;
        for (int t = 1; t <= nt; ++t) {
            for (int j = 1; j <= 180; ++j) {
                for (int i = 1; i <= 360; ++i) {
                    const double lon = i - 0.5, lat = -90.5 + j;
                    const bool land = sst_land_cell(lon, lat);
                    sst.push_back(land ? land_value
                                       : static_cast<float>(std::lround(100.0 * celsius(lon, lat, t))));
                    if (t == 1)
                        mask.push_back(land ? 0.0f : 1.0f);
                }
            }
        }
        NcFixture nc(dir + "/sst_1981-2001_hanning.nc");
        nc.axis("lon", test::ramp(0.5f, 1.0f, 360), "degrees_east")
            .axis("lat", test::ramp(-89.5f, 1.0f, 180), "degrees_north")
            .dim("time", nt)
            .var("time", {"time"}, time, NC_DOUBLE);
        if (units)
            nc.units(*units);
        nc.var("mask", {"lon", "lat"}, mask, NC_SHORT).var("sst", {"lon", "lat", "time"}, sst, NC_SHORT);
        if (marker == "_FillValue")
            nc.fill_value(SST_FILL);
        else
            nc.number(marker, marks, NC_SHORT);
        nc.write();
    }
};

// Weekly stamps whose shifted times (3.5 days later) start at `first`.
std::vector<double> sst_weekly(double first, int n) {
    std::vector<double> v;
    for (int k = 0; k < n; ++k)
        v.push_back(first - 3.5 + 7.0 * k);
    return v;
}

class SstTest : public ::testing::Test {
protected:
    SstTest() : st_(test::topo_state()), st(*st_) {
        st.SSTdir = dir.path().string() + "/";
        st.HORint = 1;
        // 96 x 165 points from 20 W to 18 E and 25 N to 57.8 N: sea west of the meridian and around the
        // land block, land points over it.
        test::regular_nested_grid(st, -20.0f, 0.4f, 25.0f, 0.2f);
        for (int j = 1; j <= my; ++j) {
            for (int i = 1; i <= mx; ++i) {
                const float lon = st.VKRlon(i, j), lat = st.VKRlat(i, j);
                const bool land = lon > 0.0f && lon < 20.0f && lat > 30.0f && lat < 50.0f;
                st.VKRsol(i, j) = land ? 4 : 1;
                st.VKR_st(i, j) = 250.0f;
                st.VKRsst(i, j) = 260.0f;
            }
        }
    }
    void at_date(int year, int month, int day, int hour) {
        DATcnv(st, year, month, day, hour, st.DAT_H, true);
    }
    // The record pair the log names.
    std::string time_steps() {
        const std::string log = st.out.captured();
        const auto p = log.find(" Time steps : ");
        return p == std::string::npos ? std::string() : log.substr(p, log.find('\n', p) - p);
    }
    static std::string pair(int c, int d) {
        const std::string line = list_directed({"Time steps : ", c, d});
        return line.substr(0, line.size() - 1);
    }

    test::ScratchDir dir;
    std::unique_ptr<State> st_;
    State& st;
};

// Kelvin of the file's sea at nested (lon, lat), between records c and c + 1 with weight a on c.
double sst_expected_k(double lon, double lat, int c, double a) {
    const double l = lon < 0 ? lon + 360.0 : lon;
    return 273.15 + 0.01 * (a * std::lround(100.0 * sst_sea_celsius(l, lat, c)) +
                            (1 - a) * std::lround(100.0 * sst_sea_celsius(l, lat, c + 1)));
}

// Under the half-week shift the date's time equals the shifted stamp of record 3: record 3 alone counts.
// Half a week later both records weigh one half. Open water takes the value as its surface temperature;
// land only in VKRsst. Bilinear and bicubic reproduce the file's linear sea.
TEST_F(SstTest, OpenWaterTakesTheWeightedRecordsLandOnlyInVkrsst) {
    SstFile{sst_weekly(T_2000_01_01 - 14.0, 6)}.write(dir.path().string());
    struct Case {
        int horint, hour_after;
        int c;
        double a;
    };
    for (const Case k : {Case{1, 0, 3, 1.0}, Case{3, 0, 3, 1.0}, Case{1, 84, 3, 0.5}, Case{3, 84, 3, 0.5}}) {
        st.HORint = k.horint;
        at_date(2000, 1, 1, 0);
        st.DAT_H += k.hour_after;
        st.out.clear_captured();
        for (int j = 1; j <= my; ++j)
            for (int i = 1; i <= mx; ++i)
                st.VKR_st(i, j) = 250.0f, st.VKRsst(i, j) = 260.0f;
        SSTint(st);
        EXPECT_EQ(time_steps(), pair(k.c, k.c + 1)) << k.horint;
        const int sea_i = 10, sea_j = 100; // 16.4 W, 44.8 N
        const double want = sst_expected_k(st.VKRlon(sea_i, sea_j), st.VKRlat(sea_i, sea_j), k.c, k.a);
        EXPECT_NEAR(st.VKRsst(sea_i, sea_j), want, 0.012) << k.horint << " " << k.hour_after;
        EXPECT_FLOAT_EQ(st.VKR_st(sea_i, sea_j), st.VKRsst(sea_i, sea_j));
        const int land_i = 60, land_j = 60; // 3.6 E, 36.8 N: filled land cells
        EXPECT_EQ(st.VKRsol(land_i, land_j), 4);
        EXPECT_EQ(st.VKR_st(land_i, land_j), 250.0f);
        EXPECT_GT(st.VKRsst(land_i, land_j), 280.0f);
        EXPECT_LT(st.VKRsst(land_i, land_j), 310.0f);
    }
    EXPECT_EQ(st.iyrDAT, 2000);
    EXPECT_EQ(st.mmaDAT, 1);
    EXPECT_EQ(st.jdaDAT, 4);
    EXPECT_EQ(st.jhuDAT, 12);
}

// A grid whose longitudes are given one turn east (340 .. 378 for 20 W .. 18 E) gets the temperatures of
// its place by either method: the spline, too, takes the points folded as the bilinear method does.
TEST_F(SstTest, GridGivenOneTurnEastGetsTheTemperaturesOfItsPlace) {
    SstFile{sst_weekly(T_2000_01_01 - 14.0, 6)}.write(dir.path().string());
    for (const int horint : {1, 3}) {
        SCOPED_TRACE(horint);
        st.HORint = horint;
        test::regular_nested_grid(st, -20.0f, 0.4f, 25.0f, 0.2f);
        at_date(2000, 1, 1, 0);
        SSTint(st);
        const Array2<float> at_place = st.VKRsst;
        for (float& lon : st.VKRlon)
            lon += 360.0f;
        SSTint(st);
        for (int j = 1; j <= my; ++j)
            for (int i = 1; i <= mx; ++i)
                ASSERT_NEAR(st.VKRsst(i, j), at_place(i, j), 1e-3f) << i << ", " << j;
    }
}

// A sea point between a sea cell and land cells marked with the fill value (either attribute) gets a
// sea temperature, not a blend with the mark. Cells farther inland than the six passes reach stay
// marked: the points around them keep the forcing's values, and one line counts them. The spline
// meets no mark either.
TEST_F(SstTest, CoastalPointsGetSeaTemperatureFarInlandKeepsTheForcing) {
    struct Marking {
        std::string marker;
        int horint;
        std::vector<double> marks;
        short land;
    };
    // A missing_value may list several marks, as the netCDF convention allows: each of them marks.
    for (const auto& [marker, horint, marks, land] :
         std::vector<Marking>{{"_FillValue", 1, {}, SST_FILL},
                              {"missing_value", 1, {SST_FILL}, SST_FILL},
                              {"_FillValue", 3, {}, SST_FILL},
                              {"missing_value", 1, {SST_FILL, -32767}, -32767}}) {
        st.HORint = horint;
        SstFile f{sst_weekly(T_2000_01_01 - 14.0, 6)};
        f.marker = marker;
        f.marks = marks;
        f.land_value = land;
        f.write(dir.path().string());
        at_date(2000, 1, 1, 0);
        st.out.clear_captured();
        SSTint(st);
        // 0.4 W, 45 N: half a cell west of the first land column.
        const int ci = 50, cj = 101;
        ASSERT_NEAR(st.VKRlon(ci, cj), -0.4f, 1e-4);
        EXPECT_EQ(st.VKRsol(ci, cj), 1);
        EXPECT_NEAR(st.VKRsst(ci, cj), sst_expected_k(-0.4, st.VKRlat(ci, cj), 3, 1.0), 0.05) << marker;
        EXPECT_FLOAT_EQ(st.VKR_st(ci, cj), st.VKRsst(ci, cj)) << marker;
        // 10 E, 40 N: ten cells from the sea.
        const int li = 76, lj = 76;
        ASSERT_NEAR(st.VKRlon(li, lj), 10.0f, 1e-4);
        EXPECT_EQ(st.VKRsst(li, lj), 260.0f) << marker;
        EXPECT_NE(st.out.captured().find(" Note : SSTint: "), std::string::npos) << marker;
        for (int j = 1; j <= my; ++j) {
            for (int i = 1; i <= mx; ++i) {
                ASSERT_TRUE(st.VKRsst(i, j) == 260.0f ||
                            (st.VKRsst(i, j) > 270.0f && st.VKRsst(i, j) < 310.0f))
                    << i << " " << j << " " << st.VKRsst(i, j);
                st.VKRsst(i, j) = 260.0f;
            }
        }
    }
}

// Frozen water keeps the forcing's surface temperature but gets the frozen value in VKRsst.
TEST_F(SstTest, FrozenWaterKeepsItsSurfaceTemperature) {
    SstFile f{sst_weekly(T_2000_01_01 - 14.0, 6)};
    f.celsius = [](double, double, int) { return -1.0; };
    f.write(dir.path().string());
    at_date(2000, 1, 1, 0);
    SSTint(st);
    EXPECT_FLOAT_EQ(st.VKRsst(10, 100), 272.15f);
    EXPECT_EQ(st.VKR_st(10, 100), 250.0f);
}

// The record pair at a month boundary, and in 365- and 360-day runs, where the date counts as a
// Gregorian date: 30 February of a 360-day year is 1 March (2000 is a leap year).
TEST_F(SstTest, RecordChoiceAtMonthBoundaryAndInOtherCalendars) {
    // Shifted times: record k at 1 February - 14 + 7 (k - 1) days: record 3 starts on 1 February.
    SstFile{sst_weekly(T_2000_02_01 - 14.0, 8)}.write(dir.path().string());
    struct Case {
        const char* label;
        bool c360, c365;
        int y, m, d, h;
        int c;
    };
    const Case cases[] = {
        {"31 January 18h", false, false, 2000, 1, 31, 18, 2},
        {"1 February 00h", false, false, 2000, 2, 1, 0, 3},
        {"360-day 30 February", true, false, 2000, 2, 30, 12, 7},
        {"360-day 1 February", true, false, 2000, 2, 1, 0, 3},
        {"365-day 1 March", false, true, 2000, 3, 1, 0, 7},
    };
    for (const Case& k : cases) {
        st.LSC360 = k.c360;
        st.LSC365 = k.c365;
        at_date(k.y, k.m, k.d, k.h);
        st.out.clear_captured();
        SSTint(st);
        EXPECT_EQ(time_steps(), pair(k.c, k.c + 1)) << k.label;
        EXPECT_EQ(st.jdaDAT, k.d) << k.label;
    }
}

// A date past the last record (or at it) changes nothing and says so with the date.
TEST_F(SstTest, DateOutsideTheRecordsChangesNothing) {
    SstFile{sst_weekly(T_2000_01_01 - 14.0, 3)}.write(dir.path().string());
    at_date(2000, 1, 1, 0);
    st.out.clear_captured();
    SSTint(st);
    EXPECT_EQ(st.out.captured(),
              list_directed({"Sea surface temperature of Reynolds"}) + list_directed({std::string(35, '~')}) +
                  " No SST available for the date :   2000   1   1   0\n" + list_directed({}));
    EXPECT_EQ(st.VKRsst(10, 100), 260.0f);
    EXPECT_EQ(st.VKR_st(10, 100), 250.0f);
}

// The time of a Gregorian date is the hour count's: DAT_H / 24 - 379 in single precision.
TEST(SstTime, GregorianDatesGiveTheHourCountsValue) {
    auto st = test::topo_state();
    for (const auto& [y, m, d, h] : std::vector<std::array<int, 4>>{
             {2000, 1, 1, 0}, {2000, 2, 29, 18}, {1999, 12, 31, 6}, {1981, 3, 1, 0}, {2004, 12, 31, 12}}) {
        int yy = y, mm = m, dd = d, hh = h, hours = 0;
        DATcnv(*st, yy, mm, dd, hh, hours, true);
        EXPECT_EQ(sst_time_of_date(y, m, d, h), static_cast<float>(hours) / 24.0f - 366.0f - 13.0f)
            << y << "-" << m << "-" << d << " " << h;
    }
    EXPECT_EQ(sst_time_of_date(2000, 1, 1, 0), static_cast<float>(T_2000_01_01));
}

TEST(SstTime, BracketTakesTheRecordAtOrBeforeTheTime) {
    const std::vector<double> t{10.0, 17.0, 24.0};
    EXPECT_EQ(sst_bracket(t, 10.0), 1);
    EXPECT_EQ(sst_bracket(t, 16.99), 1);
    EXPECT_EQ(sst_bracket(t, 17.0), 2);
    EXPECT_EQ(sst_bracket(t, 24.0), 0);
    EXPECT_EQ(sst_bracket(t, 9.99), 0);
}

// Records out of order, and a value at a sea cell that no sea holds, stop the run naming the variable,
// the cell and the value; land cells (mask 0) are not judged.
TEST_F(SstTest, ValuesNoSstFileHoldsStop) {
    struct Case {
        const char* label;
        std::function<void(SstFile&)> setup;
        std::string err; // after the file's name; empty: the run goes on
    };
    const std::vector<Case> cases = {
        {"records swapped", [](SstFile& f) { std::swap(f.stamps[2], f.stamps[3]); },
         "variable \"time\": values 3 and 4 (730109.5 and 730102.5) are not strictly increasing"},
        {"time repeated", [](SstFile& f) { f.stamps[5] = f.stamps[4]; },
         "variable \"time\": values 5 and 6 (730116.5 and 730116.5) are not strictly increasing"},
        {"46 degrees at sea",
         [](SstFile& f) {
             f.celsius = [](double lon, double lat, int rec) {
                 return lon == 200.5 && lat == 9.5 && rec == 3 ? 46.0 : sst_sea_celsius(lon, lat, rec);
             };
         },
         "variable \"sst\", point (201, 100) of record 3: 4600 lies outside -500 to 4500 hundredths of a "
         "degree "
         "Celsius"},
        {"-6 degrees at sea in the second record",
         [](SstFile& f) {
             f.celsius = [](double lon, double lat, int rec) {
                 return lon == 0.5 && lat == -89.5 && rec == 4 ? -6.0 : sst_sea_celsius(lon, lat, rec);
             };
         },
         "variable \"sst\", point (1, 1) of record 4: -600 lies outside -500 to 4500 hundredths of a degree "
         "Celsius"},
        {"32767 over land", [](SstFile& f) { f.land_value = 32767; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SstFile f{sst_weekly(T_2000_01_01 - 14.0, 6)};
        c.setup(f);
        f.write(dir.path().string());
        at_date(2000, 1, 1, 0);
        const test::StopSeen seen = test::run_catching_stop(st.out, [&] { SSTint(st); });
        EXPECT_EQ(seen.stopped, !c.err.empty());
        if (!c.err.empty()) {
            EXPECT_EQ(seen.status, 1);
            EXPECT_EQ(seen.err, "Error: file \"" + dir.path().string() + "/sst_1981-2001_hanning.nc\", " +
                                    c.err + "\n");
        }
    }
}

// Days from 0001-01-14 (the origin of the file's own days) to y-m-d, proleptic Gregorian as std::chrono
// counts them.
double days_from_origin(int y, unsigned m, unsigned d) {
    using namespace std::chrono;
    return static_cast<double>(
        (sys_days{year{y} / month{m} / day{d}} - sys_days{year{1} / January / 14}).count());
}

// The same weeks with their time axis in other units, as NOAA's files ("days since 1800-1-1 00:00:00")
// and others give it, or without units: every date finds the same records with the same weights, and
// so the same temperatures at every point.
TEST_F(SstTest, TimeAxisInOtherUnitsGivesTheSameTemperatures) {
    const std::vector<double> own = sst_weekly(T_2000_01_01 - 14.0, 6);
    struct Case {
        const char* label;
        std::optional<std::string> units;
        double origin_days, values_per_day;
    };
    const Case cases[] = {
        {"the generator's units", "days since 0001-01-14 00:00:00", 0.0, 1.0},
        {"no units", std::nullopt, 0.0, 1.0},
        {"days since 1800", "days since 1800-1-1 00:00:00", days_from_origin(1800, 1, 1), 1.0},
        {"hours since 1981", "hours since 1981-01-01", days_from_origin(1981, 1, 1), 24.0},
        {"hours since 1999-12-31 12h", "HOURS since 1999-12-31T12:00:00Z",
         days_from_origin(1999, 12, 31) + 0.5, 24.0},
    };
    std::vector<std::vector<float>> sst_of_case, st_of_case;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SstFile f{own};
        for (double& t : f.stamps)
            t = (t - c.origin_days) * c.values_per_day;
        f.units = c.units;
        f.write(dir.path().string());
        for (const int after : {0, 84, 180}) {
            at_date(2000, 1, 1, 0);
            st.DAT_H += after;
            st.out.clear_captured();
            st.VKR_st.fill(250.0f);
            st.VKRsst.fill(260.0f);
            SSTint(st);
            EXPECT_EQ(time_steps(), pair(after < 168 ? 3 : 4, after < 168 ? 4 : 5)) << after;
            sst_of_case.emplace_back(st.VKRsst.begin(), st.VKRsst.end());
            st_of_case.emplace_back(st.VKR_st.begin(), st.VKR_st.end());
        }
    }
    for (std::size_t k = 3; k < sst_of_case.size(); ++k) {
        EXPECT_EQ(sst_of_case[k], sst_of_case[k % 3]) << cases[k / 3].label;
        EXPECT_EQ(st_of_case[k], st_of_case[k % 3]) << cases[k / 3].label;
    }
}

// Units that count no days or hours since a date stop the run naming the file, "time" and the units,
// before any value is read.
TEST_F(SstTest, UnitsOfAnotherKindStop) {
    for (const char* units :
         {"fortnights since 1800-01-01", "days", "days after 1800-01-01", "days since 1800-13-01",
          "days since 1801-02-29", "hours since 1981-01-01 24:00:00", "days since 1800-01-01 00:00:00 +01:00",
          "seconds since 1970-01-01"}) {
        SCOPED_TRACE(units);
        SstFile f{sst_weekly(T_2000_01_01 - 14.0, 6)};
        f.units = units;
        f.write(dir.path().string());
        at_date(2000, 1, 1, 0);
        const test::StopSeen seen = test::run_catching_stop(st.out, [&] { SSTint(st); });
        ASSERT_TRUE(seen.stopped);
        EXPECT_EQ(seen.status, 1);
        EXPECT_EQ(seen.err, "Error: file \"" + dir.path().string() +
                                "/sst_1981-2001_hanning.nc\", variable " + "\"time\": units \"" + units +
                                "\" count no days or hours since a date (as \"days since 1800-01-01\" or " +
                                "\"hours since 1981-01-01 00:00:00\")\n");
    }
}

// The forms of the units: the unit in any case and number, the date's fields with or without their
// zeros, a time of day to the second after a blank or "T", "Z" or "UTC" after it.
TEST(SstTime, UnitsGiveTheOriginInTheFilesOwnDays) {
    struct Case {
        const char* units;
        double values_per_day, origin_days;
    };
    const Case cases[] = {
        {"days since 0001-01-14 00:00:00", 1.0, 0.0},
        {"days since 0001-01-14", 1.0, 0.0},
        {"Day since 1-1-15", 1.0, 1.0},
        {"hours since 0001-01-15 12:00", 24.0, 1.5},
        {"hours since 0001-01-14 06", 24.0, 0.25},
        {"  days  since 0001-01-14 00:00:30.0 UTC", 1.0, 30.0 / 86400.0},
        {"days since 1800-1-1 00:00:00", 1.0, days_from_origin(1800, 1, 1)},
        {"days since 2000-03-01T00:00:00Z", 1.0, days_from_origin(2000, 3, 1)},
        {"hours since 0000-01-01 00:00:00", 24.0, -379.0}, // year 0 is a leap year
    };
    for (const Case& c : cases) {
        const std::optional<SstTimeUnits> u = sst_time_units(c.units);
        ASSERT_TRUE(u.has_value()) << c.units;
        EXPECT_EQ(u->values_per_day, c.values_per_day) << c.units;
        EXPECT_NEAR(u->origin_days, c.origin_days, 1e-9) << c.units;
    }
    for (const char* units : {"", "since 1800-01-01", "days since", "days since 1800", "days since 1800-01",
                              "days since 1800-02-30", "days since 1800-01-01 12:60",
                              "days since 1800-01-01x", "days since 10000-01-01", "minutes since 1800-01-01"})
        EXPECT_FALSE(sst_time_units(units).has_value()) << units;
}

// A missing data set stops the run with the reader's line and status 3.
TEST_F(SstTest, MissingFileStopsWithStatus3) {
    at_date(2000, 1, 1, 0);
    const test::StopSeen seen = test::run_to_stop(st, [&] { SSTint(st); });
    EXPECT_EQ(seen.status, 3);
    EXPECT_NE(seen.err.find("ncopen: " + dir.path().string() + "/sst_1981-2001_hanning.nc: "),
              std::string::npos)
        << seen.err;
}

} // namespace
} // namespace velkar

namespace velkar {
namespace {

// The data set's full size: 1010 sst_weekly records from 1981 (netCDF-4, a deflated chunk per record, only
// the two records around the date written), a date of March 2000 near the end of the period.
TEST(SstFullSize, WeeksOfTheWholePeriod) {
    test::ScratchDir dir;
    constexpr int NT = SST_MOST_RECORDS;
    // 1981-01-01: 1981 years of 365 days and 481 leap days (496 years divisible by 4, less 15 centuries).
    const double t1981 = 1981.0 * 365.0 + 481.0 - 379.0;
    const double t = sst_time_of_date(2000, 3, 15, 12);
    const int c = static_cast<int>(std::floor((t - t1981) / 7.0)) + 1;
    ASSERT_LT(c, NT);
    {
        NcWriter nc(dir.file("sst_1981-2001_hanning.nc"), NC_NETCDF4);
        const int dlon = nc.dim("lon", 360), dlat = nc.dim("lat", 180), dtime = nc.dim("time", NT);
        const int vlon = nc.var("lon", NC_FLOAT, {dlon}), vlat = nc.var("lat", NC_FLOAT, {dlat});
        const int vtime = nc.var("time", NC_DOUBLE, {dtime});
        const int vmask = nc.var("mask", NC_SHORT, {dlat, dlon});
        const int vsst = nc.var("sst", NC_SHORT, {dtime, dlat, dlon});
        nc.chunking(vsst, {1, 180, 360});
        nc.deflate(vsst, true, 1);
        nc.numbers(vsst, "_FillValue", NC_SHORT, {-32768});
        nc.end_definitions();
        const std::vector<float> lon = test::ramp(0.5f, 1.0f, 360), lat = test::ramp(-89.5f, 1.0f, 180);
        nc.put(vlon, lon.data());
        nc.put(vlat, lat.data());
        std::vector<double> time;
        for (int k = 0; k < NT; ++k)
            time.push_back(t1981 + 7.0 * k - 3.5);
        nc.put(vtime, time.data());
        std::vector<int> mask(360 * 180, 1), sst(360 * 180);
        nc.put(vmask, {0, 0}, {180, 360}, mask.data());
        for (int r : {c, c + 1}) {
            for (int j = 0; j < 180; ++j)
                for (int i = 0; i < 360; ++i)
                    sst[static_cast<std::size_t>(j * 360 + i)] = 1000 + 100 * (r - c);
            nc.put(vsst, {static_cast<std::size_t>(r - 1), 0, 0}, {1, 180, 360}, sst.data());
        }
        nc.close();
    }
    auto st = test::topo_state();
    State& s = *st;
    s.SSTdir = dir.path().string() + "/";
    s.HORint = 1;
    test::regular_nested_grid(s, -20.0f, 0.4f, 25.0f, 0.2f);
    int year = 2000, month = 3, day = 15, hour = 12;
    DATcnv(s, year, month, day, hour, s.DAT_H, true);
    SSTint(s);
    EXPECT_NE(s.out.captured().find(list_directed({"Time steps : ", c, c + 1})), std::string::npos)
        << s.out.captured();
    // Uniform records of 10 and 11 degrees, weighted by the place of the date in the week.
    const double a = (t1981 + 7.0 * c - t) / 7.0;
    EXPECT_NEAR(s.VKRsst(40, 80), 273.15 + a * 10.0 + (1.0 - a) * 11.0, 1e-3);
}

} // namespace
} // namespace velkar
