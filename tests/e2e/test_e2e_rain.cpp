// The products of the diagnostic run modes of generated cases, read back: the precipitation file of run
// mode 2 (with the Sinclair scheme of the generated case, and with the Alpert scheme) and the gust file of
// run mode 3, their headers with ncdump, their values record by record, and the log lines of their steps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_case.hpp"
#include "support/cf_time.hpp"
#include "support/nc_fixture.hpp"
#include "tools/mkcase_rain.hpp"

namespace velkar {
namespace {

using namespace test::e2e;

constexpr int DATES = 5; // one day, 6-hourly, from 2000-01-01 00h
constexpr std::size_t PLANE = NX * NY;
constexpr float HOURS_AT_START = 867480.0f; // 2000-01-01 00h in hours since 1901-01-15 00h
const std::vector<float> DATE_VALUES{10100, 10106, 10112, 10118, 10200};

const char* const RAIN_FILE_NAME = "ZEB_DSG_2000.01.01.00.nc";
const char* const GUST_FILE_NAME = "ZEB_WGE_2000.01.01.00.nc";

// Cases of their own (each test program has its own build stamp, and a run of a new stamp removes every
// case directory that starts with its name and "-"): no name here begins another case's name and "-".
SharedRun sinclair_run() {
    return shared_run("dsg-sinclair", "--mode 2 --days 1");
}
SharedRun alpert_run() {
    return shared_run("dsg-alpert", "--mode 2 --days 1", [](const fs::path& dir) {
        set_record(dir, 80,
                   "   2                                                         | DSGmod : 2 Alpert");
    });
}
SharedRun gust_run() {
    return shared_run("wge-gusts", "--mode 3 --forcing NCP --days 1");
}
// The gusts of a 360-day forcing, from 2000-02-29 00h.
SharedRun gust_run_360() {
    return shared_run("wge-360", "--mode 3 --forcing CM3 --days 1");
}

// ncdump -h without the lines that change from run to run or with the fields: the creation time, the
// library's version and the ranges of the values.
std::string layout(const std::string& path) {
    std::istringstream in(test::ncdump(path, "-h"));
    std::string out;
    for (std::string l; std::getline(in, l);)
        if (l.find(":history = ") == std::string::npos && l.find(":netcdf = ") == std::string::npos &&
            l.find(":actual_range = ") == std::string::npos)
            out += l + "\n";
    return out;
}

std::string variable(const std::string& type_and_name, const std::string& name, const std::string& units,
                     const std::string& long_name, const std::string& standard_name) {
    return "\tfloat " + type_and_name + " ;\n\t\t" + name + ":units = \"" + units + "\" ;\n\t\t" + name +
           ":long_name = \"" + long_name + "\" ;\n\t\t" + name + ":standard_name = \"" + standard_name +
           "\" ;\n";
}

std::string axis(const std::string& name, const std::string& units) {
    return variable(name + "(" + name + ")", name, units, name, name);
}

// Domain totals of every record of a (time, y, x) variable, in double precision.
std::vector<double> record_totals(const std::vector<float>& all) {
    std::vector<double> t;
    for (std::size_t r = 0; r * PLANE < all.size(); ++r) {
        double s = 0.0;
        for (std::size_t n = 0; n < PLANE; ++n)
            s += all[r * PLANE + n];
        t.push_back(s);
    }
    return t;
}

float at_record(const std::vector<float>& all, int r, int i, int j) {
    return all[static_cast<std::size_t>(r - 1) * PLANE + static_cast<std::size_t>(i - 1 + NX * (j - 1))];
}

// The accumulated fields: PR0 from zero (the first date is the file's first record, with no interval
// before it) growing by the interval's large-scale water at every date; the conserved fields growing
// point by point and holding PR0's domain total at every record.
void expect_conserved_accumulation(const SharedRun& r) {
    const std::string path = r.file(RAIN_FILE_NAME);
    const std::vector<float> pr0 = test::nc_values(path, "PR0"), pr2 = test::nc_values(path, "PR2"),
                             pr3 = test::nc_values(path, "PR3");
    ASSERT_EQ(pr0.size(), DATES * PLANE);
    ASSERT_EQ(pr2.size(), DATES * PLANE);
    ASSERT_EQ(pr3.size(), DATES * PLANE);
    const std::vector<double> t0 = record_totals(pr0), t2 = record_totals(pr2), t3 = record_totals(pr3);
    EXPECT_EQ(t0[0], 0.0);
    EXPECT_EQ(t2[0], 0.0);
    EXPECT_EQ(t3[0], 0.0);
    for (int n = 1; n < DATES; ++n) {
        // The water of each date's interval, and so its accumulation.
        const double d0 = t0[n] - t0[n - 1];
        EXPECT_GT(d0, 0.0) << n;
        EXPECT_NEAR(t2[n] - t2[n - 1], d0, 1e-4 * d0) << n;
        EXPECT_NEAR(t3[n] - t3[n - 1], d0, 1e-4 * d0) << n;
        EXPECT_NEAR(t2[n], t0[n], 1e-4 * t0[n]) << n;
        EXPECT_NEAR(t3[n], t0[n], 1e-4 * t0[n]) << n;
    }
    for (std::size_t n = PLANE; n < pr0.size(); ++n) {
        ASSERT_GE(pr0[n], pr0[n - PLANE]) << n;
        ASSERT_GE(pr2[n], pr2[n - PLANE]) << n;
        ASSERT_GE(pr3[n], pr3[n - PLANE]) << n;
    }
    // Six hours of the case's analytic rate at the grid's centre, which sits on forcing point (16, 24).
    const float per_date = 1000.0f * 6.0f * mkcase::rate(mkcase::point(16, 24)); // mm
    for (int n = 1; n <= DATES; ++n)
        EXPECT_NEAR(at_record(pr0, n, 48, 83), (n - 1) * per_date, 1e-4f * n * per_date) << n;
}

TEST(RainFile, LayoutAsCreated) {
    const SharedRun r = sinclair_run();
    expect_normal_end(r);
    const std::string path = r.file(RAIN_FILE_NAME);
    ASSERT_TRUE(fs::exists(path)) << r.run.out;
    const std::string xy = "(time, y, x)";
    const std::string expected =
        "netcdf ZEB_DSG_2000.01.01.00 {\ndimensions:\n\ttime = UNLIMITED ; // (5 currently)\n\tx = 96 ;\n"
        "\ty = 165 ;\n\tlevel = 30 ;\n\tsector = 2 ;\n\tMinMax = 2 ;\nvariables:\n" +
        axis("time", "HOURS since 1901-01-15 00:00:00") + axis("x", "km") + axis("y", "km") +
        axis("level", "[sigma]") + axis("sector", "[index]") +
        variable("date(time)", "date", "MMDDHH", "Date (MM/DD/HH)", "Date__MM_DD_HH_") +
        variable("lon(y, x)", "lon", "degrees", "Longitude", "Longitude") +
        variable("lat(y, x)", "lat", "degrees", "Latitude", "Latitude") +
        variable("sh(y, x)", "sh", "m", "Surface height", "Surface_height") +
        variable("isol(y, x)", "isol", "-", "Surface type", "Surface_type") +
        variable("PR1" + xy, "PR1", "mm", "Dsg. Precip. (no cons.)", "Dsg__Precip___no_cons__") +
        variable("PR2" + xy, "PR2", "mm", "Dsg. Precip. (gbl. cons.)", "Dsg__Precip___gbl__cons__") +
        variable("PR3" + xy, "PR3", "mm", "Dsg. Precip. (lcl. & glb. cons.)",
                 "Dsg__Precip___lcl__&_glb__cons__") +
        variable("PR0" + xy, "PR0", "mm", "ZEB  Precip.", "ZEB__Precip_") +
        "\n// global attributes:\n\t\t:title = \"VELKAR-DSG output - Exp: ZEB - 2000/01/01/00\" ;\n"
        "\t\t:institution = \"Ovl (Kestrune)\" ;\n}\n";
    EXPECT_EQ(layout(path), expected);
    // Every data variable carries its range.
    for (const char* v : {"date", "lon", "lat", "sh", "isol", "PR0", "PR1", "PR2", "PR3"})
        EXPECT_EQ(test::nc_att_floats(path, v, "actual_range").size(), 2u) << v;
}

TEST(RainFile, AxesAndStaticFields) {
    const SharedRun r = sinclair_run();
    const std::string path = r.file(RAIN_FILE_NAME);
    std::vector<float> time;
    for (int n = 0; n < DATES; ++n)
        time.push_back(HOURS_AT_START + 6.0f * n);
    EXPECT_EQ(test::nc_values(path, "time"), time);
    EXPECT_EQ(test::nc_values(path, "date"), DATE_VALUES);
    // The disaggregation grid in km from its corner: a quarter of the 100-km forcing cells, both axes.
    const std::vector<float> x = test::nc_values(path, "x"), y = test::nc_values(path, "y");
    ASSERT_EQ(x.size(), static_cast<std::size_t>(NX));
    ASSERT_EQ(y.size(), static_cast<std::size_t>(NY));
    for (int i = 1; i <= NX; ++i)
        EXPECT_NEAR(x[i - 1], (i - 0.5f) * 25.0f, 1e-3f) << i;
    for (int j = 1; j <= NY; ++j)
        EXPECT_NEAR(y[j - 1], (j - 0.5f) * 25.0f, 1e-3f) << j;
    const std::vector<float> sigma = test::nc_values(path, "level");
    ASSERT_EQ(sigma.size(), static_cast<std::size_t>(NZ));
    EXPECT_TRUE(std::is_sorted(sigma.begin(), sigma.end()));
    EXPECT_GT(sigma.front(), 0.0f);
    EXPECT_LT(sigma.back(), 1.0f);
    EXPECT_EQ(test::nc_values(path, "sector"), (std::vector<float>{1, 2}));
    // The grid description of the domain file, as the nested-model writer printed it.
    const NestedGrid g = nested_grid(r.file("ZEBdom.dat"));
    const std::vector<float> lon = test::nc_values(path, "lon"), lat = test::nc_values(path, "lat"),
                             isol = test::nc_values(path, "isol");
    for (int j = 1; j <= NY; j += 41)
        for (int i = 1; i <= NX; i += 19) {
            EXPECT_NEAR(lon[i - 1 + NX * (j - 1)], g.lon_at(i, j), 0.01) << i << " " << j;
            EXPECT_NEAR(lat[i - 1 + NX * (j - 1)], g.lat_at(i, j), 0.01) << i << " " << j;
            EXPECT_EQ(isol[i - 1 + NX * (j - 1)], g.sol[i - 1 + NX * (j - 1)]) << i << " " << j;
        }
}

TEST(RainFile, SinclairAccumulationsConserveTheLargeScaleWater) {
    const SharedRun r = sinclair_run();
    expect_conserved_accumulation(r);
    const std::vector<float> pr1 = test::nc_values(r.file(RAIN_FILE_NAME), "PR1");
    EXPECT_GT(*std::max_element(pr1.begin(), pr1.end()), 0.0f);
    EXPECT_GE(*std::min_element(pr1.begin(), pr1.end()), 0.0f); // the scheme deposits, never takes
}

// After the scheme at every date: the conservation's factor, then the nested-model writer, then the
// precipitation file.
TEST(RainFile, LogOfEveryDate) {
    const SharedRun r = sinclair_run();
    std::vector<std::string> order;
    for (int n = 1; n <= DATES; ++n)
        for (const std::string& m :
             {std::string(" Rain disaggregation: Sinclair (1994) model\n"),
              std::string(" Correction for global conservation : "), std::string(" Write  files :\n"),
              " Graphic output\n ~~~~~~~~~~~~~~\n File : " + std::string(RAIN_FILE_NAME) +
                  std::string(80 - 24, ' ') + "\n\n"})
            order.push_back(m);
    EXPECT_EQ(first_missing_in_order(r.run.out, order), "") << r.run.out;
    EXPECT_EQ(count_of(r.run.out, " Graphic output\n"), static_cast<std::size_t>(DATES));
    // No large-scale water in the first interval, some disaggregated: the factor is 0.
    EXPECT_NE(r.run.out.find(" Correction for global conservation :    0.00000000    \n"), std::string::npos);
}

// The Alpert scheme on the same case: negative rates on the lee side are averaged like the positive ones,
// the conserved fields are floored at zero and hold the large-scale water.
TEST(RainFile, AlpertAccumulationsConserveTheLargeScaleWater) {
    const SharedRun r = alpert_run();
    expect_normal_end(r);
    EXPECT_EQ(count_of(r.run.out, " Rain disaggregation: Alpert (1989) model\n"),
              static_cast<std::size_t>(DATES));
    EXPECT_EQ(count_of(r.run.out, "Sinclair"), 0u);
    expect_conserved_accumulation(r);
    const std::string path = r.file(RAIN_FILE_NAME);
    const std::vector<float> pr1 = test::nc_values(path, "PR1"), pr2 = test::nc_values(path, "PR2");
    EXPECT_TRUE(std::all_of(pr1.begin(), pr1.end(), [](float v) { return std::isfinite(v); }));
    EXPECT_LT(*std::min_element(pr1.begin(), pr1.end()), 0.0f);
    EXPECT_GT(*std::max_element(pr1.begin(), pr1.end()), 0.0f);
    EXPECT_GE(*std::min_element(pr2.begin(), pr2.end()), 0.0f);
}

// An accumulation below zero in the forcing stops the run at its date naming the file, the variable,
// the record and the point, with status 1 and no end marker.
TEST(RainFile, NegativeAccumulationStopsTheRun) {
    const SharedRun base = sinclair_run();
    ASSERT_EQ(base.run.status, 0) << base.run.out << base.run.err;
    test::ScratchDir dir;
    copy_inputs(base.dir, dir.path());
    put_forcing_value(dir.file("input/LSC/ZEB_2000.nc"), "rainHY", 3, 10, 12, -5.0f);
    test::write_lines(dir.file("VKR.OK"), {"left by an earlier run"});
    const test::ProgramRun run = run_velkar(dir.path());
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(run.err,
              "Error: file \"input/LSC/ZEB_2000.nc\", variable \"rainHY\", record 3, point (10, 12): -5 "
              "is below -1e-06: an accumulated amount is not negative\n");
    EXPECT_FALSE(fs::exists(dir.file("VKR.OK")));
}

TEST(GustFile, LayoutAsCreated) {
    const SharedRun r = gust_run();
    expect_normal_end(r);
    const std::string path = r.file(GUST_FILE_NAME);
    ASSERT_TRUE(fs::exists(path)) << r.run.out;
    const std::string xy = "(time, y, x)", xyc = "(time, classes, y, x)";
    const std::string expected =
        "netcdf ZEB_WGE_2000.01.01.00 {\ndimensions:\n\ttime = 5 ;\n\tx = 96 ;\n\ty = 165 ;\n\tclasses = 14 "
        ";\n"
        "\tsector = 2 ;\n\tMinMax = 2 ;\nvariables:\n" +
        axis("time", "HOURS since 2000-01-01 00:00:00") + axis("x", "m") + axis("y", "m") +
        axis("classes", "m/s") + axis("sector", "[index]") +
        variable("date(time)", "date", "MMDDHH", "Date (MM/DD/HH)", "Date__MM_DD_HH_") +
        variable("lon(y, x)", "lon", "degrees", "Longitude", "Longitude") +
        variable("lat(y, x)", "lat", "degrees", "Latitude", "Latitude") +
        variable("sh(y, x)", "sh", "m", "Surface height", "Surface_height") +
        variable("isol(y, x)", "isol", "-", "Surface type", "Surface_type") +
        variable("WGEest" + xy, "WGEest", "m/s", "Estimated wind gusts", "Estimated_wind_gusts") +
        variable("WGElwb" + xy, "WGElwb", "m/s", "Lower bound on wind gusts", "Lower_bound_on_wind_gusts") +
        variable("WGEupb" + xy, "WGEupb", "m/s", "Upper bound on wind gusts", "Upper_bound_on_wind_gusts") +
        variable("WGE_zi" + xy, "WGE_zi", "m", "Inversion height", "Inversion_height") +
        "\tfloat WNDsta_range(MinMax, classes) ;\n" +
        variable("WNDsta" + xyc, "WNDsta", "-", "Wind distribution", "Wind_distribution") +
        "\tfloat WGEsta_range(MinMax, classes) ;\n" +
        variable("WGEsta" + xyc, "WGEsta", "-", "Gust distribution", "Gust_distribution") +
        "\n// global attributes:\n\t\t:title = \"VELKAR output - Exp: ZEB - 2000/01/01/00\" ;\n"
        "\t\t:institution = \"Ovl (Kestrune)\" ;\n}\n";
    EXPECT_EQ(layout(path), expected);
}

TEST(GustFile, OneZeroRecordPerDateOnTheNestedGrid) {
    const SharedRun r = gust_run();
    const std::string path = r.file(GUST_FILE_NAME);
    EXPECT_EQ(test::nc_values(path, "time"), (std::vector<float>{0, 6, 12, 18, 24}));
    EXPECT_EQ(test::nc_values(path, "date"), DATE_VALUES);
    // The nested grid's own axes, in metres, 25 km apart with 0 at the centre point (48, 83).
    const std::vector<float> x = test::nc_values(path, "x"), y = test::nc_values(path, "y");
    for (int i = 1; i <= NX; ++i)
        EXPECT_EQ(x[i - 1], (i - 48) * 25000.0f) << i;
    for (int j = 1; j <= NY; ++j)
        EXPECT_EQ(y[j - 1], (j - 83) * 25000.0f) << j;
    const std::vector<float> classes = test::nc_values(path, "classes");
    ASSERT_EQ(classes.size(), 14u);
    for (int k = 1; k <= 14; ++k)
        EXPECT_FLOAT_EQ(classes[k - 1], k * 10.0f / 3.6f) << k;
    for (const char* v : {"WGEest", "WGElwb", "WGEupb", "WGE_zi", "WNDsta", "WGEsta"}) {
        const std::vector<float> all = test::nc_values(path, v);
        const std::size_t planes = std::string(v).find("sta") != std::string::npos ? 14 : 1;
        ASSERT_EQ(all.size(), DATES * planes * PLANE) << v;
        EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](float f) { return f == 0.0f; })) << v;
        EXPECT_EQ(test::nc_att_floats(path, v, "actual_range"), (std::vector<float>{0, 0})) << v;
    }
    // The grid description of the run, as the log summarised it.
    const std::vector<float> lon = test::nc_values(path, "lon");
    const auto [lo, hi] = std::minmax_element(lon.begin(), lon.end());
    char extent[64];
    std::snprintf(extent, sizeof extent, "%7.2f and %7.2f", *lo, *hi);
    EXPECT_NE(r.run.out.find(extent), std::string::npos) << extent;
    EXPECT_EQ(count_of(r.run.out, " File : ZEB_WGE_2000.01.01.00.nc"), static_cast<std::size_t>(DATES));
}

// The gust file of a 360-day run counts its hours from 00h of the start day in the run's calendar and
// names it: read by a CF reader in that calendar (the tests' own, and ncdump's), its records are the
// run's dates, past 30 February.
TEST(GustFile, TimeAxisOfA360DayRunReadsAsItsDates) {
    using test::CfDate;
    const SharedRun r = gust_run_360();
    expect_normal_end(r);
    const std::string path = r.file("ZEB_WGE_2000.02.29.00.nc");
    EXPECT_EQ(test::nc_att_text(path, "time", "units"), "HOURS since 2000-02-29 00:00:00");
    EXPECT_EQ(test::nc_att_text(path, "time", "calendar"), "360_day");
    const std::vector<CfDate> dates = test::cf_axis_dates(path);
    EXPECT_EQ(
        dates,
        (std::vector<CfDate>{
            {2000, 2, 29, 0}, {2000, 2, 29, 6}, {2000, 2, 29, 12}, {2000, 2, 29, 18}, {2000, 2, 30, 0}}));
    EXPECT_EQ(test::nc_values(path, "date"), (std::vector<float>{22900, 22906, 22912, 22918, 23000}));
    EXPECT_NE(test::ncdump(path, "-t -v time").find("\"2000-02-29 18\", \n    \"2000-02-30\""),
              std::string::npos)
        << test::ncdump(path, "-t -v time");
}

} // namespace
} // namespace velkar
