// Nesting runs (run mode 1) of generated cases with NCEP (1 degree, 17 pressure levels) and ERA5 (the
// full 0.25 degree window, 40 hybrid levels, its cloud water added to the humidity) forcing: the log in the
// order of the run, the end marker, every nested-model file read back record by record, and values at
// open-sea points against the analytic atmosphere of the forcing files. The text form (DATasc) must carry the
// binary form's values.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e_case.hpp"

namespace velkar {
namespace {

namespace fs = std::filesystem;
namespace an = test::e2e::analytic;
using namespace test::e2e;
using test::read_lines;
using test::read_records;
using test::read_text_file;

// A nesting case of the generator, run once per build.
struct NestingCase {
    std::string name;         // case and test name: the forcing code
    std::string mkcase_args;  // velkar-mkcase options
    std::string run_length;   // record 22 of VKRing.ctr
    int dates;                // dates of that run length, 6 hours apart from 2000-01-01 00h
    std::string forcing_line; // forcing line of the settings summary
    std::string forcing_file; // the listed forcing file
    double p_tol, st_tol, theta_tol, wind_tol, q_rel_tol; // kPa, K, K, m/s, fraction
    bool cloud_water = false; // CLDqv: the forcing's cloud water and ice added to its humidity
};

const NestingCase NCP_CASE{"NCP",
                           "--forcing NCP --days 1",
                           "         1 00",
                           5,
                           " Forcing fields  (LSC) :  NCEP\n",
                           "input/LSC/NCP_200001.nc",
                           0.03,
                           0.05,
                           0.3,
                           0.05,
                           0.02};
// Three dates keep the full window affordable under the sanitizers.
const NestingCase ER5_CASE{"ER5",
                           "--forcing ER5 --days 1",
                           "         0 12",
                           3,
                           " Forcing fields  (LSC) :  ERA5 - Hybrid levels\n",
                           "input/LSC/ER5_200001.nc",
                           0.03,
                           0.05,
                           0.15,
                           0.05,
                           0.01,
                           true};

SharedRun nesting_run(const NestingCase& c, bool text_files = false) {
    return shared_run("nesting-" + c.name + (text_files ? "-text" : ""), c.mkcase_args,
                      [&](const fs::path& dir) {
                          set_record(dir, 22, c.run_length);
                          if (text_files)
                              set_record(dir, 27, "  T "); // DATasc
                          if (c.cloud_water)
                              set_record(dir, 77, "  T "); // CLDqv
                      });
}

struct Date {
    int day, hour;
    double t; // hours since the run's start
};
Date date_of(int n) { // n from 1
    const int h = (n - 1) * STEP_HOURS;
    return {1 + h / 24, h % 24, static_cast<double>(h)};
}

std::string date_line(const Date& d) {
    char s[64];
    std::snprintf(s, sizeof s, " Year,month,day,hour :  2000,  1,%3d,%3d\n", d.day, d.hour);
    return s;
}

std::string lscfile_line(const Date& d, int record, const std::string& file) {
    char s[160];
    std::snprintf(s, sizeof s, " LSCfile date: 2000  1%3d%3d  - time step:%3d - file: %30s\n", d.day, d.hour,
                  record, file.c_str());
    return s;
}

// Value of variable var (1 to 5) at level k of nested point (i, j) in the lateral boundary strips of
// a record: west columns 1-7, east 90-96, south rows 1-7, north 159-165, each (i, j, level, variable).
float strip(const std::string& rec, int i, int j, int k, int var) {
    constexpr std::size_t W = 7 * NY * NZ * 5, S = NX * 7 * NZ * 5;
    if (i <= 7)
        return at(rec, i, j, k + NZ * (var - 1), 7, NY);
    if (i >= 90)
        return at(rec, i - 89, j, k + NZ * (var - 1), 7, NY, W);
    if (j <= 7)
        return at(rec, i, j, k + NZ * (var - 1), NX, 7, 2 * W);
    if (j >= 159)
        return at(rec, i, j - 158, k + NZ * (var - 1), NX, 7, 2 * W + S);
    ADD_FAILURE() << "point " << i << "," << j << " lies in no boundary strip";
    return 0.0f;
}

bool in_strips(const Point& p) {
    return p.i <= 7 || p.i >= 90 || p.j <= 7 || p.j >= 159;
}

// The checks of one nesting run, each a test of its own for the small case; the full window's case runs
// them in one test, since every test process would wait for its one run.
class NestingChecks {
public:
    NestingChecks(const NestingCase& c, SharedRun run) : case_(c), run_(std::move(run)) {}
    void log_in_the_order_of_the_run() const;
    void every_file_in_whole_records() const;
    void date_records_count_down() const;
    void domain_file_describes_the_grid() const;
    void surface_fields_follow_the_forcing() const;
    void initial_state_is_the_first_boundary_date() const;
    void atmosphere_follows_the_forcing() const;

private:
    const NestingCase& c() const { return case_; }
    const SharedRun& run() const { return run_; }
    std::vector<std::string> records(const std::string& name) const { return read_records(run().file(name)); }
    NestedGrid grid() const { return nested_grid(run().file("ZEBdom.dat")); }
    std::vector<Point> points(bool with_ice) const {
        return sea_points(grid(), 2.0, c().name == "NCP" ? 7 : 5, with_ice);
    }
    const NestingCase& case_;
    SharedRun run_;
};

void NestingChecks::log_in_the_order_of_the_run() const {
    const SharedRun& r = run();
    ASSERT_EQ(r.run.status, 0) << r.run.out << r.run.err;
    EXPECT_EQ(r.run.err, "");
    const Date end = date_of(c().dates + 1);
    char ok[80];
    std::snprintf(ok, sizeof ok, "VELKAR execution stopped normaly the%2d/ 1/2000 at %2dh.\n", end.day,
                  end.hour);
    EXPECT_EQ(read_text_file(r.file("VKR.OK")), ok);

    // Start-up, the first date read for the boundary filter, then the road of every date.
    std::vector<std::string> order{"V    E    L    K    A    R",
                                   " VELKAR characteristics\n",
                                   c().forcing_line,
                                   date_line(date_of(1)),
                                   lscfile_line(date_of(1), 1, c().forcing_file),
                                   " Horizontal and vertical interpolations\n",
                                   " Topography filtering"};
    for (int n = 1; n <= c().dates; ++n) {
        for (const std::string& m :
             {date_line(date_of(n)), lscfile_line(date_of(n), n, c().forcing_file),
              std::string(" Horizontal and vertical interpolations\n"), " Open file  : " + c().forcing_file,
              std::string(" 2-D fields : SH "), std::string(" Write  files :\n ~~~~~~~~~~~~~~\n")})
            order.push_back(m);
        if (n == 1) {
            for (const char* m : {" Surface charact. file ZEBdom.dat created\n",
                                  " Initialization   file ZEBdyn.DAT created\n",
                                  " Initialization   file ZEBsol.DAT created\n",
                                  " Boundary forcing file ZEBlbc.DAT created\n"})
                order.push_back(m);
        }
        for (const char* f : {"ZEBlbc", "ZEBubc", "ZEBsic"}) {
            if (n == 1 && std::string(f) != "ZEBlbc")
                order.push_back(std::string(" Boundary forcing file ") + f + ".DAT created\n");
            order.push_back(std::string(" Boundary forcing file ") + f + ".DAT appended\n");
        }
    }
    order.push_back("END    OF    V  E  L  K  A  R");
    EXPECT_EQ(first_missing_in_order(r.run.out, order), "") << r.run.out;
    EXPECT_EQ(count_of(r.run.out, " Horizontal and vertical interpolations\n"),
              static_cast<std::size_t>(c().dates + 1));
    EXPECT_EQ(count_of(r.run.out, " Write  files :\n"), static_cast<std::size_t>(c().dates));
    EXPECT_EQ(count_of(r.run.out, "\n LSC Cloud water will be added to Qv\n"),
              c().cloud_water ? static_cast<std::size_t>(c().dates + 1) : 0u);
}

void NestingChecks::every_file_in_whole_records() const {
    const SharedRun& r = run();
    for (const char* f : {"ZEBdom.dat", "ZEBdyn.DAT", "ZEBsol.DAT", "ZEBlbc.DAT", "ZEBubc.DAT", "ZEBsic.DAT"})
        EXPECT_TRUE(fs::exists(r.file(f))) << f;
    // No soil-vegetation state without SVTini, no 2-D model profile for the 3-D model.
    for (const char* f : {"ZEBsvt.DAT", "ZEBglf.DAT", "ZEBsst.dat", "ZEBsnd.dat"})
        EXPECT_FALSE(fs::exists(r.file(f))) << f;

    EXPECT_EQ(test::lengths(records("ZEBdyn.DAT")), DYN_LENGTHS);
    EXPECT_EQ(test::lengths(records("ZEBsol.DAT")), SOL_LENGTHS);
    EXPECT_EQ(test::lengths(records("ZEBlbc.DAT")), repeated(LBC_GROUP, c().dates));
    EXPECT_EQ(test::lengths(records("ZEBubc.DAT")), repeated(UBC_GROUP, c().dates));
    EXPECT_EQ(test::lengths(records("ZEBsic.DAT")), repeated(SIC_GROUP, c().dates));
}

void NestingChecks::date_records_count_down() const {
    const auto dyn = records("ZEBdyn.DAT");
    EXPECT_EQ(word<std::int64_t>(dyn.at(0), 0), 0); // ITEstp
    EXPECT_EQ(word<int>(dyn.at(0), 2), STEP_HOURS); // jdh_LB
    for (const std::string* d : {&dyn.at(1), &dyn.at(12)}) {
        const DateRecord w = date_record(*d);
        EXPECT_EQ(std::vector<int>({w.year, w.month, w.day, w.hour}), std::vector<int>({2000, 1, 1, 0}));
    }
    EXPECT_EQ(date_record(dyn.at(12)).jdh, STEP_HOURS);
    EXPECT_EQ(std::vector<int>({word<int>(dyn.at(2), 0), word<int>(dyn.at(2), 1)}),
              std::vector<int>({48, 83}));
    EXPECT_EQ(std::vector<float>({word<float>(dyn.at(3), 0), word<float>(dyn.at(3), 1)}),
              std::vector<float>({48.0f, 10.0f}));
    const std::string& grid_rec = dyn.at(4); // sigma(30), ptop (kPa), dx, dy (m)
    EXPECT_FLOAT_EQ(word<float>(grid_rec, 30), 0.01f);
    EXPECT_FLOAT_EQ(word<float>(grid_rec, 31), 25000.0f);
    EXPECT_FLOAT_EQ(word<float>(grid_rec, 32), 25000.0f);

    for (const char* f : {"ZEBlbc.DAT", "ZEBubc.DAT", "ZEBsic.DAT"}) {
        const auto recs = records(f);
        const std::size_t group = recs.size() / static_cast<std::size_t>(c().dates);
        for (int n = 1; n <= c().dates; ++n) {
            const DateRecord w = date_record(recs.at(group * static_cast<std::size_t>(n - 1)));
            const Date d = date_of(n);
            EXPECT_EQ(std::vector<int>({w.year, w.month, w.day, w.hour, w.jdh}),
                      std::vector<int>({2000, 1, d.day, d.hour, n == c().dates ? 0 : STEP_HOURS}))
                << f << " date " << n;
        }
    }
}

void NestingChecks::domain_file_describes_the_grid() const {
    const std::vector<std::string> lines = read_lines(run().file("ZEBdom.dat"));
    ASSERT_GT(lines.size(), 22u);
    EXPECT_EQ(lines[0], "DEM               ON (mx,my,mz) = (  96 x 165 x 30 )  Label + GRID of Simulation");
    EXPECT_EQ(lines[2].substr(0, 20), "   1   1   0   12000"); // month, day, hour, time zone (10 E), year
    EXPECT_EQ(lines[3].substr(0, 12), "  48  83   2");
    // 22 header lines, then 12 titled blocks of 10 values a line: nine 2-D fields, two mosaic fields
    // (roughness lengths) and the 30 sigma levels.
    EXPECT_EQ(lines.size(), 22u + 12u + 9u * 1584u + 2u * 3168u + 3u);
    // The grid centre (48, 83) sits at 10 E, 48 N; the domain spans the settings summary's extent.
    const NestedGrid g = grid();
    for (const std::vector<double>* block : {&g.lon, &g.lat, &g.sh, &g.sol})
        EXPECT_EQ(block->size(), static_cast<std::size_t>(NX * NY));
    EXPECT_NEAR(g.lon_at(48, 83), 10.0, 1e-4);
    EXPECT_NEAR(g.lat_at(48, 83), 48.0, 1e-4);
    EXPECT_NEAR(*std::min_element(g.lon.begin(), g.lon.end()), -14.72, 0.01);
    EXPECT_NEAR(*std::max_element(g.lat.begin(), g.lat.end()), 66.53, 0.01);
}

// Surface pressure, surface temperature and sea ice at open-sea points, at every date: the nested
// topography is zero there, so the surface pressure is the forcing's sea-level pressure.
void NestingChecks::surface_fields_follow_the_forcing() const {
    const auto lbc = records("ZEBlbc.DAT"), sic = records("ZEBsic.DAT"), dyn = records("ZEBdyn.DAT"),
               sol = records("ZEBsol.DAT");
    ASSERT_EQ(lbc.size(), 3u * static_cast<std::size_t>(c().dates));
    ASSERT_EQ(sic.size(), 2u * static_cast<std::size_t>(c().dates));
    const NestedGrid g = grid();
    const auto sea = points(false), ice = points(true);
    ASSERT_GE(sea.size(), 20u);
    ASSERT_GE(ice.size(), 3u);
    const double p_tol = c().p_tol;
    const double ptop = 0.01;
    int in_strip = 0;
    for (const Point& p : sea) {
        SCOPED_TRACE(testing::Message()
                     << "point " << p.i << "," << p.j << " (" << p.lon << ", " << p.lat << ")");
        const double sst = an::sea_skin(p.lat);
        EXPECT_NEAR(at(dyn.at(8), p.i, p.j), an::sea_level_pressure(p.lon, p.lat, 0.0) - ptop, p_tol);
        EXPECT_NEAR(at(dyn.at(14), p.i, p.j), sst, c().st_tol);
        EXPECT_NEAR(at(sol.at(4), p.i, p.j), sst, c().st_tol); // tairSL
        EXPECT_NEAR(at(sol.at(11), p.i, p.j), sst,
                    c().st_tol); // t2_SL: the deep soil of the sea is its surface
        for (int n = 1; n <= c().dates; ++n) {
            const std::size_t g3 = 3 * static_cast<std::size_t>(n - 1);
            const double t = date_of(n).t;
            EXPECT_NEAR(at(lbc.at(g3 + 2), p.i, p.j), sst, c().st_tol) << "date " << n;
            EXPECT_EQ(at(sic.at(2 * static_cast<std::size_t>(n - 1) + 1), p.i, p.j), 0.0f) << "date " << n;
            if (!in_strips(p))
                continue;
            ++in_strip;
            EXPECT_NEAR(strip(lbc.at(g3 + 1), p.i, p.j, 1, 5), an::sea_level_pressure(p.lon, p.lat, t) - ptop,
                        p_tol)
                << "date " << n;
            EXPECT_FLOAT_EQ(strip(lbc.at(g3 + 1), p.i, p.j, NZ, 5), at(lbc.at(g3 + 2), p.i, p.j))
                << "date " << n;
        }
    }
    EXPECT_GT(in_strip, 0);
    for (const Point& p : ice) {
        SCOPED_TRACE(testing::Message()
                     << "ice point " << p.i << "," << p.j << " (" << p.lon << ", " << p.lat << ")");
        for (int n = 1; n <= c().dates; ++n)
            EXPECT_NEAR(at(sic.at(2 * static_cast<std::size_t>(n - 1) + 1), p.i, p.j), an::sea_ice(p.lat),
                        0.02);
    }
}

// The nested model starts from its first boundary date: the initial state repeats the first group of
// the lateral and upper boundary files, and the strips hold the fields of the initial state.
void NestingChecks::initial_state_is_the_first_boundary_date() const {
    const auto dyn = records("ZEBdyn.DAT"), lbc = records("ZEBlbc.DAT"), ubc = records("ZEBubc.DAT");
    ASSERT_EQ(dyn.size(), DYN_LENGTHS.size());
    ASSERT_GE(lbc.size(), 3u);
    ASSERT_GE(ubc.size(), 2u);
    EXPECT_TRUE(dyn.at(13) == lbc.at(1)) << "strips";
    EXPECT_TRUE(dyn.at(14) == lbc.at(2)) << "surface temperature";
    EXPECT_TRUE(dyn.at(15) == ubc.at(1)) << "upper boundary";
    EXPECT_TRUE(dyn.at(8) == dyn.at(11)) << "pstDY twice";
    const std::string& s = dyn.at(13);
    for (const auto& [i, j] :
         std::vector<std::pair<int, int>>{{1, 1}, {4, 90}, {93, 20}, {50, 3}, {60, 162}, {96, 165}}) {
        SCOPED_TRACE(testing::Message() << "point " << i << "," << j);
        for (int k : {1, 2, 15, 29, 30}) {
            EXPECT_EQ(strip(s, i, j, k, 1), at(dyn.at(5), i, j, k));
            EXPECT_EQ(strip(s, i, j, k, 2), at(dyn.at(6), i, j, k));
            EXPECT_EQ(strip(s, i, j, k, 3), at(dyn.at(9), i, j, k));
            EXPECT_EQ(strip(s, i, j, k, 4), at(dyn.at(7), i, j, k, NX, NY));
            if (k > 1 && k < NZ) {
                EXPECT_EQ(strip(s, i, j, k, 5), 0.0f);
            }
        }
        EXPECT_EQ(strip(s, i, j, 1, 5), at(dyn.at(8), i, j));
        for (int k = 1; k <= 4; ++k) {
            EXPECT_EQ(at(dyn.at(15), i, j, k, NX, NY), at(dyn.at(5), i, j, k));
            EXPECT_EQ(at(dyn.at(15), i, j, k, NX, NY, 4 * NX * NY), at(dyn.at(6), i, j, k));
            EXPECT_EQ(at(dyn.at(15), i, j, k, NX, NY, 8 * NX * NY), at(dyn.at(7), i, j, k));
        }
    }
    // Humidity is floored at 1e-5 kg/kg everywhere.
    const std::string& q = dyn.at(9);
    float qmin = 1.0f;
    for (std::size_t n = 0; n < q.size() / 4; ++n)
        qmin = std::min(qmin, word<float>(q, n));
    EXPECT_GE(qmin, 1.0e-5f);
}

// Potential temperature, winds on the grid axes and humidity of the nested levels at open-sea points: at the
// first date from the initial state, at every date from the upper boundary and the boundary strips. The
// levels lie at p = ptop + sigma (ps - ptop); the expected values are the forcing columns of the analytic
// atmosphere interpolated to them.
void NestingChecks::atmosphere_follows_the_forcing() const {
    const auto dyn = records("ZEBdyn.DAT"), lbc = records("ZEBlbc.DAT"), ubc = records("ZEBubc.DAT");
    std::vector<double> sigma;
    for (int k = 0; k < NZ; ++k)
        sigma.push_back(word<float>(dyn.at(4), static_cast<std::size_t>(k)));
    for (int k = 1; k < NZ; ++k)
        ASSERT_LT(sigma[static_cast<std::size_t>(k - 1)], sigma[static_cast<std::size_t>(k)]);
    ASSERT_GT(sigma.front(), 0.0);
    ASSERT_LT(sigma.back(), 1.0);
    const std::vector<double> dom_sigma = dom_block(read_lines(run().file("ZEBdom.dat")), " SIGMA", NZ);
    ASSERT_EQ(dom_sigma.size(), static_cast<std::size_t>(NZ));
    for (int k = 0; k < NZ; ++k)
        EXPECT_NEAR(dom_sigma[static_cast<std::size_t>(k)], sigma[static_cast<std::size_t>(k)], 1e-6);

    const double ptop = 0.01;
    int compared = 0;
    const NestedGrid g = grid();
    // value(k, var): level k of wind x, wind y, humidity or reduced potential temperature (var 1 to 4),
    // levels 1 to `levels`; the upper boundary has no humidity (var 3 NaN).
    auto check_column = [&](const Point& p, int n, int levels,
                            const std::function<float(int k, int var)>& value) {
        const double t = date_of(n).t;
        const double ps = an::sea_level_pressure(p.lon, p.lat, t);
        for (int k = 1; k <= levels; ++k) {
            const double pk = ptop + sigma[static_cast<std::size_t>(k - 1)] * (ps - ptop);
            SCOPED_TRACE(testing::Message()
                         << "point " << p.i << "," << p.j << " date " << n << " level " << k << " p " << pk);
            const an::NestedValues want =
                an::nested_column_value(c().name, p.lon, p.lat, t, pk, c().cloud_water);
            const auto [u, v] = to_grid_axes(g, p.i, p.j, 25000.0, want.u, want.v);
            EXPECT_NEAR(value(k, 4) * PCAP, want.theta, c().theta_tol);
            EXPECT_NEAR(value(k, 1), u, c().wind_tol);
            EXPECT_NEAR(value(k, 2), v, c().wind_tol);
            if (!std::isnan(value(k, 3))) {
                EXPECT_NEAR(value(k, 3), want.q, c().q_rel_tol * want.q);
            }
            ++compared;
        }
    };
    for (const Point& p : points(false)) {
        check_column(p, 1, NZ, [&](int k, int var) {
            const int rec[] = {5, 6, 9, 7};
            return at(dyn.at(static_cast<std::size_t>(rec[var - 1])), p.i, p.j, k);
        });
        for (int n = 1; n <= c().dates; ++n) {
            // The upper boundary: the four top levels of wind x, wind y and reduced potential temperature.
            const std::string& upper = ubc.at(2 * static_cast<std::size_t>(n - 1) + 1);
            check_column(p, n, 4, [&](int k, int var) {
                const std::size_t field[] = {0, 1, 0, 2};
                return var == 3 ? NAN : at(upper, p.i, p.j, k, NX, NY, field[var - 1] * 4 * NX * NY);
            });
            if (in_strips(p))
                check_column(p, n, NZ, [&](int k, int var) {
                    return strip(lbc.at(3 * static_cast<std::size_t>(n - 1) + 1), p.i, p.j, k, var);
                });
        }
    }
    EXPECT_GT(compared, 100);
}

const NestingChecks& ncp() {
    static const NestingChecks checks(NCP_CASE, nesting_run(NCP_CASE));
    return checks;
}

TEST(NestingNcp, EndsNormallyWithTheLogInTheOrderOfTheRun) {
    ncp().log_in_the_order_of_the_run();
}
TEST(NestingNcp, WritesEveryFileInWholeRecords) {
    ncp().every_file_in_whole_records();
}
TEST(NestingNcp, DateRecordsCountDownToTheLastDate) {
    ncp().date_records_count_down();
}
TEST(NestingNcp, DomainFileDescribesTheGrid) {
    ncp().domain_file_describes_the_grid();
}
TEST(NestingNcp, SurfaceFieldsFollowTheForcingAtSea) {
    ncp().surface_fields_follow_the_forcing();
}
TEST(NestingNcp, InitialStateIsTheFirstBoundaryDate) {
    ncp().initial_state_is_the_first_boundary_date();
}
TEST(NestingNcp, AtmosphereFollowsTheForcingAtSea) {
    ncp().atmosphere_follows_the_forcing();
}

TEST(NestingEr5, FullWindowRun) {
    const NestingChecks checks(ER5_CASE, nesting_run(ER5_CASE));
    checks.log_in_the_order_of_the_run();
    checks.every_file_in_whole_records();
    checks.date_records_count_down();
    checks.domain_file_describes_the_grid();
    checks.surface_fields_follow_the_forcing();
    checks.initial_state_is_the_first_boundary_date();
    checks.atmosphere_follows_the_forcing();
}

// --- The text form -----------------------------------------------------------------------------------

// Items of the binary records as text: every record one line of list-directed values, integers for the
// date, grid-index and type records, reals elsewhere.
enum class Items { ints_from_int64, ints, reals };

void expect_text_matches_binary(const std::string& text_path, const std::string& bin_path,
                                const std::vector<Items>& kinds) {
    SCOPED_TRACE(text_path);
    const std::vector<std::string> recs = read_records(bin_path);
    const std::vector<std::string> lines = read_lines(text_path);
    ASSERT_EQ(lines.size(), recs.size()) << "one line per record";
    for (std::size_t r = 0; r < recs.size(); ++r) {
        const Items kind = kinds[r % kinds.size()];
        const std::string& line = lines[r];
        const std::string& rec = recs[r];
        std::size_t n = 0, byte = 0, mismatches = 0;
        const char* p = line.data();
        const char* end = line.data() + line.size();
        while (true) {
            while (p < end && *p == ' ')
                ++p;
            if (p == end)
                break;
            const char* token = p;
            while (p < end && *p != ' ')
                ++p;
            if (kind == Items::reals) {
                float v = 0.0f;
                std::from_chars(token, p, v);
                if (byte + 4 > rec.size() || v != word_at_byte<float>(rec, byte))
                    ++mismatches;
                byte += 4;
            } else {
                long long v = 0;
                std::from_chars(token, p, v);
                const bool wide = kind == Items::ints_from_int64 && n == 0;
                long long b = 0;
                if (byte + (wide ? 8 : 4) <= rec.size())
                    b = wide ? word_at_byte<std::int64_t>(rec, byte) : word_at_byte<int>(rec, byte);
                if (v != b)
                    ++mismatches;
                byte += wide ? 8 : 4;
            }
            ++n;
        }
        EXPECT_EQ(byte, rec.size()) << "record " << r + 1 << ": " << n << " items";
        EXPECT_EQ(mismatches, 0u) << "record " << r + 1;
    }
}

TEST(NestingTextFiles, HoldTheValuesOfTheBinaryFiles) {
    const SharedRun binary = nesting_run(NCP_CASE), text = nesting_run(NCP_CASE, true);
    ASSERT_EQ(text.run.status, 0) << text.run.out << text.run.err;
    ASSERT_EQ(binary.run.status, 0);
    EXPECT_EQ(read_text_file(text.file("ZEBdom.dat")), read_text_file(binary.file("ZEBdom.dat")));
    EXPECT_EQ(read_text_file(text.file("VKR.OK")), read_text_file(binary.file("VKR.OK")));
    using enum Items;
    std::vector<Items> dyn(16, reals);
    dyn[0] = ints_from_int64;
    dyn[1] = dyn[2] = dyn[12] = ints;
    std::vector<Items> sol(19, reals);
    sol[0] = ints_from_int64;
    sol[1] = sol[2] = ints;
    expect_text_matches_binary(text.file("ZEBdyn.DAT"), binary.file("ZEBdyn.DAT"), dyn);
    expect_text_matches_binary(text.file("ZEBsol.DAT"), binary.file("ZEBsol.DAT"), sol);
    expect_text_matches_binary(text.file("ZEBlbc.DAT"), binary.file("ZEBlbc.DAT"), {ints, reals, reals});
    expect_text_matches_binary(text.file("ZEBubc.DAT"), binary.file("ZEBubc.DAT"), {ints, reals});
    expect_text_matches_binary(text.file("ZEBsic.DAT"), binary.file("ZEBsic.DAT"), {ints, reals});
}

} // namespace
} // namespace velkar
