// The nested-grid check file and the nested model's include files of generated nesting runs: the check
// file read back with ncdump (dimensions, every variable the case's VKRvou.dat lists with its attributes,
// actual ranges that are those of the values, one record per date) and its values against the nested
// model's own files at chosen points; a run longer than the check file's time axis stops before the
// file is created; the include files line by line for the 3-D grid and the 2-D version "Z2D".

#include <gtest/gtest.h>

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e_case.hpp"
#include "output/include_texts.hpp"
#include "support/cf_time.hpp"
#include "support/nc_fixture.hpp"

namespace velkar::e2e_checkfile {

using namespace test::e2e;
namespace inc = test::inc;
using test::nc_values;
using test::read_lines;
using test::read_records;
using test::read_text_file;

constexpr int CHK_DATES = 5; // one day, 6-hourly, from 2000-01-01 00h
constexpr const char* CHECK_NAME = "VKR.2000.01.01.00.DEM.nc";
constexpr float CHK_HOURS_AT_START = 867480.0f; // 2000-01-01 00h in hours since 1901-01-15 00h
constexpr float QQ_FLOOR = 1.0e-5f;             // kg/kg, the nested-model writer's floor

// Cases of their own; no name begins another case's name and "-".
SharedRun check_run() {
    return shared_run("checkfile-ZEB", "--forcing NCP --days 1 --check");
}
SharedRun check_run_2d() {
    return shared_run("checkfile-Z2D", "--forcing NCP --days 1 --check", [](const fs::path& dir) {
        set_record(dir, 17,
                   "Z2D                                                          | VKRmod : nested model");
        set_record(dir, 22, "         0 06"); // two dates: enough for the include files and the axes
    });
}
// 226 days of 6-hourly dates: 905 dates, more than the check file's time axis holds. The run stops at
// the first date, so the one day of forcing the case has is enough.
SharedRun long_run() {
    return shared_run("checkfile-905", "--forcing NCP --days 1 --check",
                      [](const fs::path& dir) { set_record(dir, 22, "       226 00"); });
}

// One variable line of VKRvou.dat, in its columns (4X,5A9,A12,A25).
struct Listed {
    std::string name;
    std::vector<std::string> dims; // used slots, fastest first
    std::string units, long_name;
};
std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}
std::vector<Listed> listed_variables(const std::string& path) {
    std::vector<Listed> v;
    for (std::string l : read_lines(path)) {
        if (l.rfind("    ", 0) != 0)
            continue;
        l.resize(4 + 5 * 9 + 12 + 25, ' ');
        Listed x{trimmed(l.substr(4, 9)), {}, trimmed(l.substr(49, 12)), trimmed(l.substr(61, 25))};
        for (int s = 0; s < 4; ++s) {
            const std::string d = trimmed(l.substr(static_cast<std::size_t>(13 + 9 * s), 9));
            if (!d.empty() && d[0] != '-')
                x.dims.push_back(d);
        }
        v.push_back(x);
    }
    return v;
}

// The lines ncdump -h prints for a listed variable, its actual range aside.
std::string header_block(const Listed& v) {
    std::string dims;
    for (auto d = v.dims.rbegin(); d != v.dims.rend(); ++d)
        dims += (dims.empty() ? "" : ", ") + *d;
    std::string standard = v.long_name;
    for (char& c : standard)
        if (c == ' ' || c == '.' || c == '(' || c == ')' || c == '/')
            c = '_';
    const std::string n = "\t\t" + v.name;
    return "\tfloat " + v.name + "(" + dims + ") ;\n" + n + ":units = \"" + v.units + "\" ;\n" + n +
           ":long_name = \"" + v.long_name + "\" ;\n" + n + ":standard_name = \"" + standard + "\" ;\n" + n +
           ":valid_range = -1.e+20f, 1.e+20f ;\n";
}

std::string header_without_ranges(const std::string& path) {
    std::istringstream in(test::ncdump(path, "-h"));
    std::string out;
    for (std::string l; std::getline(in, l);)
        if (l.find(":actual_range = ") == std::string::npos)
            out += l + "\n";
    return out;
}

std::size_t plane_index(int i, int j, int k, int nk, int rec) {
    return static_cast<std::size_t>(i - 1) +
           static_cast<std::size_t>(NX) *
               (static_cast<std::size_t>(j - 1) +
                static_cast<std::size_t>(NY) *
                    (static_cast<std::size_t>(k - 1) +
                     static_cast<std::size_t>(nk) * static_cast<std::size_t>(rec - 1)));
}

// Value (i, j, k) of variable var (1 u, 2 v, 3 q, 4 reduced theta) in a lateral boundary strip record.
float strip_value(const std::string& rec, int i, int j, int k, int var) {
    constexpr std::size_t W = 7 * NY * NZ * 5, S = NX * 7 * NZ * 5;
    if (i <= 7)
        return at(rec, i, j, k + NZ * (var - 1), 7, NY);
    if (i >= 90)
        return at(rec, i - 89, j, k + NZ * (var - 1), 7, NY, W);
    if (j <= 7)
        return at(rec, i, j, k + NZ * (var - 1), NX, 7, 2 * W);
    return at(rec, i, j - 158, k + NZ * (var - 1), NX, 7, 2 * W + S);
}

TEST(CheckFile, HeaderHoldsEveryListedVariableWithItsAttributes) {
    const SharedRun r = check_run();
    expect_normal_end(r);
    const std::string path = r.file(CHECK_NAME);
    ASSERT_TRUE(fs::exists(path)) << r.run.out;
    const std::string header = header_without_ranges(path);
    EXPECT_NE(
        header.find("dimensions:\n\ttime = 5 ;\n\tx = 96 ;\n\ty = 165 ;\n\tlevel = 30 ;\n\tsector = 2 ;\n"
                    "\tsoil = 7 ;\nvariables:\n"),
        std::string::npos)
        << header;
    for (const char* axis :
         {"\tfloat time(time) ;\n\t\ttime:units = \"HOURS since 1901-01-15 00:00:00\" ;\n",
          "\tfloat x(x) ;\n\t\tx:units = \"m\" ;\n", "\tfloat y(y) ;\n\t\ty:units = \"m\" ;\n",
          "\tfloat level(level) ;\n\t\tlevel:units = \"[sigma]\" ;\n",
          "\tfloat sector(sector) ;\n\t\tsector:units = \"[index]\" ;\n",
          "\tfloat soil(soil) ;\n\t\tsoil:units = \"[index]\" ;\n"})
        EXPECT_NE(header.find(axis), std::string::npos) << axis;
    EXPECT_NE(header.find("\t\t:title = \"VELKAR output - Mod: ZEB - Exp: DEM - 2000/01/01/00\" ;\n"
                          "\t\t:institution = \"Ovl (Kestrune)\" ;\n\t\t:history = \"libZN (2005.04.08) - "),
              std::string::npos);

    const std::vector<Listed> listed = listed_variables(r.file("VKRvou.dat"));
    ASSERT_GE(listed.size(), 20u);
    for (const Listed& v : listed) {
        EXPECT_NE(header.find(header_block(v)), std::string::npos) << header_block(v);
        // The actual range is that of the values written, none of them left at the fill value.
        const std::vector<float> values = nc_values(path, v.name);
        ASSERT_FALSE(values.empty()) << v.name;
        const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
        EXPECT_LT(*hi, 1.0e20f) << v.name << " holds fill values";
        EXPECT_EQ(test::nc_att_floats(path, v.name, "actual_range"), (std::vector<float>{*lo, *hi}))
            << v.name;
    }
    // Ranges a nesting run must give.
    auto range = [&](const char* name) { return test::nc_att_floats(path, name, "actual_range"); };
    EXPECT_GE(range("QQ")[0], QQ_FLOOR);
    EXPECT_LT(range("QQ")[1], 0.03f);
    EXPECT_GT(range("TT")[0], 180.0f);
    EXPECT_LT(range("TT")[1], 320.0f);
    EXPECT_GT(range("SP")[0], 60.0f);
    EXPECT_LT(range("SP")[1], 106.0f);
    EXPECT_EQ(range("SOL"), (std::vector<float>{1.0f, 4.0f}));
    EXPECT_GE(range("SIC")[0], 0.0f);
    EXPECT_LE(range("SIC")[1], 1.0f);
}

TEST(CheckFile, OneRecordPerDateEqualToTheNestedModelFiles) {
    const SharedRun r = check_run();
    ASSERT_EQ(r.run.status, 0) << r.run.out << r.run.err;
    const std::string path = r.file(CHECK_NAME);
    std::vector<float> time;
    for (int n = 0; n < CHK_DATES; ++n)
        time.push_back(CHK_HOURS_AT_START + 6.0f * static_cast<float>(n));
    EXPECT_EQ(nc_values(path, "time"), time);
    EXPECT_EQ(nc_values(path, "DATE"), (std::vector<float>{10100, 10106, 10112, 10118, 10200}));
    EXPECT_EQ(count_of(r.run.out, " Graphic output\n ~~~~~~~~~~~~~~\n File : VKR.2000.01.01.00.DEM.nc\n\n"),
              static_cast<std::size_t>(CHK_DATES));
    // After the nested model's files of each date.
    std::vector<std::string> order;
    for (int n = 1; n <= CHK_DATES; ++n)
        for (const char* m : {" Boundary forcing file ZEBsic.DAT appended\n", " Graphic output\n"})
            order.push_back(m);
    EXPECT_EQ(first_missing_in_order(r.run.out, order), "");

    // The static description against the domain file (written there with seven digits).
    const NestedGrid g = nested_grid(r.file("ZEBdom.dat"));
    ASSERT_EQ(g.lon.size(), static_cast<std::size_t>(NX * NY));
    const std::vector<float> lon = nc_values(path, "LON"), lat = nc_values(path, "LAT"),
                             sh = nc_values(path, "SH"), sol = nc_values(path, "SOL");
    for (const auto& [i, j] : {std::pair{1, 1}, {48, 83}, {96, 165}, {20, 140}, {70, 30}}) {
        const std::size_t p = plane_index(i, j, 1, 1, 1);
        EXPECT_NEAR(lon[p], g.lon_at(i, j), 1e-5 * std::max(1.0, std::fabs(g.lon_at(i, j)))) << i << "," << j;
        EXPECT_NEAR(lat[p], g.lat_at(i, j), 1e-5 * std::max(1.0, std::fabs(g.lat_at(i, j)))) << i << "," << j;
        EXPECT_NEAR(sh[p], g.sh_at(i, j), 1e-5 * std::max(1.0, std::fabs(g.sh_at(i, j)))) << i << "," << j;
        EXPECT_EQ(sol[p], g.sol[p]) << i << "," << j;
    }

    // Every date's record against the date's boundary strips, surface temperature and sea ice.
    const auto lbc = read_records(r.file("ZEBlbc.DAT"));
    const auto sic = read_records(r.file("ZEBsic.DAT"));
    ASSERT_EQ(lbc.size(), LBC_GROUP.size() * CHK_DATES);
    ASSERT_EQ(sic.size(), SIC_GROUP.size() * CHK_DATES);
    const std::vector<float> uu = nc_values(path, "UU"), vv = nc_values(path, "VV"),
                             qq = nc_values(path, "QQ"), pt = nc_values(path, "PT"),
                             st = nc_values(path, "ST"), ice = nc_values(path, "SIC");
    ASSERT_EQ(uu.size(), plane_index(1, 1, 1, NZ, CHK_DATES + 1));
    for (int n = 1; n <= CHK_DATES; ++n) {
        const std::size_t g0 = LBC_GROUP.size() * static_cast<std::size_t>(n - 1);
        const std::string& strips = lbc.at(g0 + 1);
        const std::string& surface = lbc.at(g0 + 2);
        const std::string& sea_ice = sic.at(SIC_GROUP.size() * static_cast<std::size_t>(n - 1) + 1);
        for (const auto& [i, j] : {std::pair{3, 50}, {93, 120}, {48, 4}, {60, 162}, {1, 1}, {96, 165}}) {
            for (int k : {1, 12, 30}) {
                const std::size_t p = plane_index(i, j, k, NZ, n);
                EXPECT_EQ(uu[p], strip_value(strips, i, j, k, 1)) << n << ": " << i << "," << j << "," << k;
                EXPECT_EQ(vv[p], strip_value(strips, i, j, k, 2)) << n << ": " << i << "," << j << "," << k;
                EXPECT_EQ(qq[p], strip_value(strips, i, j, k, 3)) << n << ": " << i << "," << j << "," << k;
                EXPECT_FLOAT_EQ(pt[p] / PCAP, strip_value(strips, i, j, k, 4))
                    << n << ": " << i << "," << j << "," << k;
            }
        }
        for (const auto& [i, j] : {std::pair{48, 83}, {10, 150}, {80, 20}, {30, 100}}) {
            const std::size_t p = plane_index(i, j, 1, 1, n);
            EXPECT_EQ(st[p], at(surface, i, j)) << n << ": " << i << "," << j;
            EXPECT_EQ(ice[p], at(sea_ice, i, j)) << n << ": " << i << "," << j;
        }
    }
    // The records differ: the forcing's low moves east through the day.
    const std::size_t first = plane_index(48, 83, 30, NZ, 1), last = plane_index(48, 83, 30, NZ, CHK_DATES);
    EXPECT_NE(uu[first], uu[last]);
}

TEST(CheckFile, MoreDatesThanTheTimeAxisHoldsStopBeforeTheFileIsCreated) {
    const SharedRun r = long_run();
    EXPECT_EQ(r.run.status, 1) << r.run.out;
    EXPECT_EQ(r.run.err, "STOP *** VKRout - ERROR : MXdim to low (temporally)***\n");
    EXPECT_FALSE(fs::exists(r.file(CHECK_NAME)));
    EXPECT_FALSE(fs::exists(r.file("VKR.OK")));
    EXPECT_TRUE(r.run.out.ends_with(" Graphic output\n ~~~~~~~~~~~~~~\n File : VKR.2000.01.01.00.DEM.nc\n\n"))
        << r.run.out.substr(r.run.out.size() - std::min<std::size_t>(r.run.out.size(), 400));
}

// The include files of the case's grid, and of the 2-D version, as the nested model's build expects
// them; the 2-D version's check file keeps its axes in km.
TEST(CheckFile, IncludeFilesOfEachGrid) {
    struct Case {
        SharedRun run;
        const inc::Lines& dim;
        const char* xy_units;
    };
    for (const Case& c : {Case{check_run(), inc::DIM_3D, "m"}, Case{check_run_2d(), inc::DIM_2D, "km"}}) {
        const SharedRun& r = c.run;
        expect_normal_end(r);
        EXPECT_EQ(read_lines(r.file("ZEBdim.inc")), c.dim) << r.dir;
        EXPECT_EQ(read_lines(r.file("ZEBdim.inc_old")), inc::old_form(c.dim)) << r.dir;
        EXPECT_EQ(read_lines(r.file("ZEB_SV.inc")), inc::SV) << r.dir;
        EXPECT_EQ(read_text_file(r.file("ZEB_SV.inc_nv")), read_text_file(r.file("ZEB_SV.inc"))) << r.dir;
        inc::expect_tv_file(read_lines(r.file("ZEB_TV.inc_old")));
        inc::expect_lb_file(read_lines(r.file("ZEB_LB.inc_old")));
        // Announced once each, at the first date, before the domain file.
        EXPECT_EQ(first_missing_in_order(r.run.out, {" Write  files :\n ~~~~~~~~~~~~~~\n"
                                                     " ZEB include file      ZEBdim.inc created\n"
                                                     " ZEB include file      ZEB_TV.inc created\n"
                                                     " ZEB include file      ZEB_SV.inc created\n"
                                                     " ZEB include file      ZEB_LB.inc_old created\n"
                                                     " Surface charact. file ZEBdom.dat created\n"}),
                  "")
            << r.run.out;
        EXPECT_EQ(count_of(r.run.out, "ZEB include file"), 4u);

        const std::string path = r.file(CHECK_NAME);
        EXPECT_EQ(test::nc_att_text(path, "x", "units"), c.xy_units);
        EXPECT_EQ(test::nc_att_text(path, "y", "units"), c.xy_units);
        const std::vector<float> x = nc_values(path, "x");
        ASSERT_EQ(x.size(), static_cast<std::size_t>(NX));
        EXPECT_FLOAT_EQ(x[1] - x[0], std::string(c.xy_units) == "km" ? 25.0f : 25000.0f);
    }
}

// A 360-day run of the generated CM3 forcing, from 2000-02-29 00h.
SharedRun check_run_360() {
    return shared_run("checkfile-CM3", "--forcing CM3 --days 1 --check");
}
// The same forcing under the 365-day code CAN, from 2000-02-28 00h for a day: the February file's eight
// records made those of 27 February 00h to 28 February 18h (the atmosphere as it was), so that the run
// steps from 28 February 18h to 1 March 00h, the March file's record.
SharedRun check_run_365() {
    return shared_run("checkfile-CAN", "--forcing CM3 --days 2 --check", [](const fs::path& dir) {
        set_record(dir, 15,
                   "CAN                                                          | LSCcod : forcing model");
        set_record(dir, 21, "2000 02 28 00");
        set_record(dir, 22, "         1 00");
        const std::string path = (dir / "input/LSC/CM3_200002.nc").string();
        int id = -1;
        ASSERT_EQ(nc_open(path.c_str(), NC_WRITE, &id), NC_NOERR);
        std::vector<float> date, day, hour;
        for (int n = 0; n < 8; ++n) {
            day.push_back(static_cast<float>(27 + n / 4));
            hour.push_back(static_cast<float>(6 * (n % 4)));
            date.push_back(20000.0f + 100.0f * day.back() + hour.back());
        }
        for (const auto& [name, values] : {std::pair{"date", &date}, {"DAY", &day}, {"HOUR", &hour}}) {
            int v = -1;
            ASSERT_EQ(nc_inq_varid(id, name, &v), NC_NOERR);
            ASSERT_EQ(nc_put_var_float(id, v, values->data()), NC_NOERR);
        }
        ASSERT_EQ(nc_close(id), NC_NOERR);
    });
}

// The check file of a 360-day and of a 365-day run, read by a CF reader in the calendar its time axis
// names (the tests' own, and ncdump's), dates its records as the run does: the dates the DATE variable
// holds, from the start date of the control file.
TEST(CheckFile, TimeAxisReadsAsTheRunsDatesInItsCalendar) {
    using test::CfDate;
    struct Case {
        SharedRun run;
        const char* name;
        const char* calendar;
        std::vector<CfDate> dates;
        const char* ncdump_dates; // as ncdump -t prints them
    };
    const Case cases[] = {
        {check_run_360(),
         "VKR.2000.02.29.00.DEM.nc",
         "360_day",
         {{2000, 2, 29, 0}, {2000, 2, 29, 6}, {2000, 2, 29, 12}, {2000, 2, 29, 18}, {2000, 2, 30, 0}},
         "\"2000-02-29\", \"2000-02-29 06\", \"2000-02-29 12\", \"2000-02-29 18\", \n    \"2000-02-30\""},
        {check_run_365(),
         "VKR.2000.02.28.00.DEM.nc",
         "365_day",
         {{2000, 2, 28, 0}, {2000, 2, 28, 6}, {2000, 2, 28, 12}, {2000, 2, 28, 18}, {2000, 3, 1, 0}},
         "\"2000-02-28\", \"2000-02-28 06\", \"2000-02-28 12\", \"2000-02-28 18\", \n    \"2000-03-01\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_normal_end(c.run);
        const std::string path = c.run.file(c.name);
        EXPECT_EQ(test::nc_att_text(path, "time", "calendar"), c.calendar);
        const std::vector<CfDate> dates = test::cf_axis_dates(path);
        EXPECT_EQ(dates, c.dates);
        std::vector<float> words;
        for (const CfDate& d : dates)
            words.push_back(static_cast<float>(10000 * d.month + 100 * d.day + d.hour));
        EXPECT_EQ(nc_values(path, "DATE"), words);
        EXPECT_NE(test::ncdump(path, "-t -v time").find(c.ncdump_dates), std::string::npos)
            << test::ncdump(path, "-t -v time");
    }
}

} // namespace velkar::e2e_checkfile
