// The ETOPO1 reader, its five-minute variant and the ice mask on small data sets written into a
// scratch directory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "landcover_test.hpp"
#include "support/tmpdir.hpp"
#include "surface/ETOPO1.hpp"
#include "surface/ICEmsk.hpp"
#include "topo_test.hpp"

namespace velkar {
namespace {

using test::axis_values;
using test::GridFile;
using test::log_lines;
using test::MINUTE;
using test::run_to_stop;
using test::topo_state;
using test::write_grid_file;

constexpr float COAST_LON = 3.0f; // a shelf sea of 200 m to the west, land of 800 m to the east

// A case directory with ./input/ETOPO1 and ./input/ICEmask, entered for the test's duration.
class TopoReaders : public testing::Test {
protected:
    TopoReaders() : cwd_(dir_.path()) {
        std::filesystem::create_directories("input/ETOPO1");
        std::filesystem::create_directories("input/ICEmask");
        st_->ETOdir = "./input/ETOPO/";
        // 96 x 165 points of 0.1 degree from 0.5 E, 40 N.
        test::regular_nested_grid(*st_, 0.5f, 0.1f, 40.0f, 0.1f);
        st_->VKRice.fill(55.0f);
    }

    // 1-arc-minute relief from 2 W to 12 E, 38 N to 58 N.
    static void write_regional_etopo1() {
        GridFile g;
        g.xs = axis_values(-2.0, MINUTE, 841);
        g.ys = axis_values(38.0, MINUTE, 1201);
        const std::vector<double> xs = g.xs;
        g.value = [xs](int i, int) {
            return xs[static_cast<std::size_t>(i - 1)] < COAST_LON ? -200.0 : 800.0;
        };
        write_grid_file("input/ETOPO1/etopo1.nc", g);
    }

    test::ScratchDir dir_;
    test::ScopedCwd cwd_;
    std::unique_ptr<State> st_ = topo_state();
};

std::string etopo1_title() {
    return log_lines({{"Topography : ETOPO1 data set (1 minutes)"}, {std::string(40, '~')}, {}});
}

TEST_F(TopoReaders, Etopo1HeightTypeAndIceOfSeaAndLand) {
    write_regional_etopo1();
    ETOPO1(*st_);
    EXPECT_EQ(st_->out.captured(), etopo1_title());
    // i = 1: 0.5 E, open sea. i = 60: 6.4 E, land. The 7 x 7 window (0.1 degree over 1 minute) of a
    // point at 3.0 E straddles the coast.
    EXPECT_EQ(st_->VKR_sh(1, 80), 0.0f);
    EXPECT_EQ(st_->VKRsol(1, 80), 1);
    EXPECT_EQ(st_->VKRice(1, 80), 0.0f);
    EXPECT_EQ(st_->VKR_sh(60, 80), 800.0f);
    EXPECT_EQ(st_->VKRsol(60, 80), 4);
    EXPECT_EQ(st_->VKRice(60, 80), 55.0f);
    const float coast = st_->VKR_sh(26, 80);
    EXPECT_GT(coast, 0.0f);
    EXPECT_LT(coast, 800.0f);
    EXPECT_EQ(st_->VKRsol(26, 80), 4);
}

TEST_F(TopoReaders, GreenlandSurfaceFileReplacesTheReliefAntarcticaKeepsIt) {
    write_regional_etopo1();
    st_->REGpol = "ANT";
    ETOPO1(*st_);
    EXPECT_EQ(st_->out.captured(), etopo1_title());
    EXPECT_EQ(st_->VKR_sh(60, 80), 800.0f);

    // The Greenland file holds land west of i = 30 with heights below sea level at i = 10: the type
    // comes from the file, and the height is floored after the hook, as ETOPO1's own.
    test::GreenlandFields g;
    g.msk = [](int i, int) { return i < 30 ? 1.0f : 0.0f; };
    g.ice = [](int i, int) { return i < 30 ? 0.5f : 0.0f; };
    g.srf = [](int i, int j) { return i == 10 ? -5.0f : static_cast<float>(i + j); };
    test::write_greenland_file(g);
    st_->REGpol = "GRD";
    st_->out.clear_captured();
    ETOPO1(*st_);
    EXPECT_EQ(st_->out.captured(),
              etopo1_title() + log_lines({{"Special topo for Greenland Simulation"}, {}}));
    EXPECT_EQ(st_->VKRsol(1, 80), 4);  // sea by the relief, land by the file
    EXPECT_EQ(st_->VKRsol(60, 80), 1); // and the other way round
    EXPECT_EQ(st_->VKR_sh(1, 80), 81.0f);
    EXPECT_EQ(st_->VKR_sh(10, 80), 0.0f);
    EXPECT_EQ(st_->VKR_sh(60, 80), 140.0f);
    EXPECT_EQ(st_->VKRice(1, 80), 50.0f);
    EXPECT_EQ(st_->VKRice(60, 80), 0.0f);
}

struct FailCase {
    const char* what;
    std::function<void()> write;
    std::string err;
};

TEST_F(TopoReaders, DataSetFailuresPrintOneLineAndStopWithStatus3) {
    const std::string file = "./input/ETOPO1/etopo1.nc";
    const FailCase cases[] = {
        {"missing file", [] {}, "ncopen: " + file + ": No such file or directory\n"},
        {"missing variable",
         [] {
             GridFile g;
             g.v = "height";
             g.xs = axis_values(0, 1, 3);
             g.ys = axis_values(0, 1, 3);
             g.value = [](int, int) { return 0.0; };
             write_grid_file("input/ETOPO1/etopo1.nc", g);
         },
         "ncvarid: " + file + ": variable \"z\": NetCDF: Variable not found\n"},
        {"longer than the globe",
         [] {
             GridFile g;
             g.xs = axis_values(-180, MINUTE, 21602);
             g.ys = axis_values(0, 1, 2);
             g.value = [](int, int) { return 0.0; };
             write_grid_file("input/ETOPO1/etopo1.nc", g);
         },
         "ncvarinq: " + file + ": variable \"x\": 21602 values, from 2 to 21601 accepted\n"},
    };
    for (const FailCase& c : cases) {
        std::filesystem::remove("input/ETOPO1/etopo1.nc");
        c.write();
        const auto seen = run_to_stop(*st_, [&] { ETOPO1(*st_); });
        EXPECT_EQ(seen.status, STOP_NETCDF_READER) << c.what;
        EXPECT_EQ(seen.err, c.err) << c.what;
        EXPECT_EQ(seen.log, etopo1_title()) << c.what;
    }
}

// A small data set of 1-degree axes over the nested domain (x from 2 W, y from 38 N) whose field holds
// `bad` at column 3, row 4 and `good` elsewhere; `change_axes` may spoil an axis.
struct ValueCase {
    const char* label;
    std::function<void(GridFile&)> change_axes;
    double bad;
    std::string err; // after "Error: file \"FILE\", "; empty: the run goes on
};

void write_value_case(const std::string& path, GridFile g, const ValueCase& c, double good) {
    g.xs = axis_values(g.x == "LON" ? 358.0 : -2.0, 1.0, 15);
    g.ys = axis_values(38.0, 1.0, 21);
    if (c.change_axes)
        c.change_axes(g);
    const double bad = c.bad;
    g.value = [bad, good](int i, int j) { return i == 3 && j == 4 ? bad : good; };
    std::filesystem::remove(path);
    write_grid_file(path, g);
}

const double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// The reader stops with the file's line and no more than the title on the log, or runs on.
void expect_value_case(State& st, const std::function<void()>& reader, const ValueCase& c,
                       const std::string& title, const std::string& file) {
    st.out.clear_captured();
    const auto seen = test::run_catching_stop(st.out, reader);
    EXPECT_EQ(seen.stopped, !c.err.empty());
    if (c.err.empty())
        return;
    EXPECT_EQ(seen.status, STOP_FATAL);
    EXPECT_EQ(seen.log, title);
    EXPECT_EQ(seen.err, "Error: file \"" + file + "\", " + c.err + "\n");
}

TEST_F(TopoReaders, Etopo1AxesAndHeightsNoReliefHoldsStop) {
    const std::string file = "./input/ETOPO1/etopo1.nc";
    const std::vector<ValueCase> cases = {
        {"x not a number", [](GridFile& g) { g.xs[4] = NOT_A_NUMBER; }, 0.0,
         "variable \"x\": value 5 is NaN; an axis must be finite"},
        {"y twice", [](GridFile& g) { g.ys[3] = g.ys[2]; }, 0.0,
         "variable \"y\": values 3 and 4 (40 and 40) are not strictly monotonic"},
        {"height 20000 m", {}, 20000.0, "variable \"z\", point (3, 4): 20000 lies outside -11000 to 9000"},
        {"depth 12000 m", {}, -12000.0, "variable \"z\", point (3, 4): -12000 lies outside -11000 to 9000"},
        {"Challenger Deep", {}, -10935.0, ""},
        {"Everest", {}, 8849.0, ""},
        {"decreasing x", [](GridFile& g) { std::reverse(g.xs.begin(), g.xs.end()); }, 0.0, ""},
        {"y north to south", [](GridFile& g) { std::reverse(g.ys.begin(), g.ys.end()); }, 0.0,
         "variable \"y\": runs north to south (58 to 38); it must run south to north (cdo invertlat turns "
         "it)"},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.label);
        write_value_case("input/ETOPO1/etopo1.nc", GridFile{}, c, 100.0);
        expect_value_case(
            *st_, [&] { ETOPO1(*st_); }, c, etopo1_title(), file);
    }
}

// ---------------------------------------------------------------------------------------------------
// Ice mask

// The quarter-degree mask; column i lies at LON(i) - 360.
void write_ice_mask(double lon_first, const std::function<double(double, double)>& ice) {
    GridFile g;
    g.x = "LON";
    g.y = "LAT";
    g.v = "ICE";
    g.type = NC_FLOAT;
    g.xs = axis_values(lon_first, 0.25, 1440);
    g.ys = axis_values(-89.875, 0.25, 720);
    const std::vector<double> xs = g.xs, ys = g.ys;
    g.value = [xs, ys, ice](int i, int j) {
        return ice(xs[static_cast<std::size_t>(i - 1)] - 360.0, ys[static_cast<std::size_t>(j - 1)]);
    };
    write_grid_file("input/ICEmask/ICEmask.nc", g);
}

TEST_F(TopoReaders, IceMaskShiftedBy360AndClearedOnWater) {
    // A glacier from 5 E to 8 E and 45 N to 50 N, 80 % west of 1.5 E, where the nested points are water.
    write_ice_mask(180.125, [](double lon, double lat) {
        if (lon >= 5 && lon < 8 && lat >= 45 && lat < 50)
            return 100.0;
        return lon < 1.5 ? 80.0 : 0.0;
    });
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i)
            st_->VKRsol(i, j) = i <= 8 ? 1 : 4; // water to 1.2 E
    }
    ICEmsk(*st_);
    EXPECT_EQ(st_->out.captured(), log_lines({{"Topography : ICEmask data set (4 minutes)"},
                                              {std::string(40, '~')},
                                              {},
                                              {"WARNING: in INTsimple dist_O< dist_I!!"}}));
    EXPECT_EQ(st_->VKRice(1, 50), 0.0f);    // water under 80 % of the mask
    EXPECT_EQ(st_->VKRice(61, 76), 100.0f); // 6.5 E, 47.5 N: the glacier, 3 x 3 cells
    EXPECT_EQ(st_->VKRice(26, 71), 0.0f);   // 3 E, 47 N
    // 1.6 E, land by the coast: cells at 1.125, 1.375 and 1.625 E, two of them at 80 %.
    EXPECT_FLOAT_EQ(st_->VKRice(12, 50), 160.0f / 3.0f);
}

TEST_F(TopoReaders, IceMaskWithUnshiftedLongitudesStops) {
    write_ice_mask(-179.875, [](double, double) { return 0.0; });
    const auto seen = run_to_stop(*st_, [&] { ICEmsk(*st_); });
    EXPECT_EQ(seen.status, STOP_FATAL);
    EXPECT_NE(seen.log.find(log_lines({{"Longitudes of data fields are not between"},
                                       {"-180 and +180 deg. (as required by INTsimple)"},
                                       {"but rather between : "},
                                       {-539.875f, -180.125f},
                                       {"--- STOP in INTsimple ---"}})),
              std::string::npos)
        << seen.log;
}

TEST_F(TopoReaders, IceMaskAxesAndFractionsNoMaskHoldsStop) {
    const std::string file = "input/ICEmask/ICEmask.nc";
    const std::vector<ValueCase> cases = {
        {"LAT not a number", [](GridFile& g) { g.ys[2] = NOT_A_NUMBER; }, 0.0,
         "variable \"LAT\": value 3 is NaN; an axis must be finite"},
        {"LON twice", [](GridFile& g) { g.xs[4] = g.xs[3]; }, 0.0,
         "variable \"LON\": values 4 and 5 (361 and 361) are not strictly monotonic"},
        {"LAT north to south", [](GridFile& g) { std::reverse(g.ys.begin(), g.ys.end()); }, 0.0,
         "variable \"LAT\": runs north to south (58 to 38); it must run south to north (cdo invertlat turns "
         "it)"},
        {"150 %", {}, 150.0, "variable \"ICE\", point (3, 4): 150 lies outside 0 to 100"},
        {"-5 %", {}, -5.0, "variable \"ICE\", point (3, 4): -5 lies outside 0 to 100"},
        {"1e20", {}, 1e20, "variable \"ICE\", point (3, 4): 1e+20 lies outside 0 to 100"},
        {"not a number", {}, NOT_A_NUMBER, "variable \"ICE\", point (3, 4): NaN is not a finite value"},
        {"all ice", {}, 100.0, ""},
        {"no ice", {}, 0.0, ""},
    };
    st_->VKRsol.fill(4);
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.label);
        GridFile g;
        g.x = "LON";
        g.y = "LAT";
        g.v = "ICE";
        g.type = NC_FLOAT;
        write_value_case(file, g, c, 50.0);
        expect_value_case(
            *st_, [&] { ICEmsk(*st_); }, c,
            log_lines({{"Topography : ICEmask data set (4 minutes)"}, {std::string(40, '~')}, {}}), file);
    }
}

TEST_F(TopoReaders, IceMaskOfAGreenlandRunEndsWithTheGreenlandFile) {
    write_ice_mask(180.125, [](double, double) { return 70.0; });
    test::GreenlandFields g;
    g.ice = [](int i, int) { return i < 30 ? 0.25f : 0.0f; };
    test::write_greenland_file(g);
    st_->VKRsol.fill(4);
    st_->REGpol = "GRD";
    ICEmsk(*st_);
    EXPECT_NE(st_->out.captured().find(log_lines({{"Special topo for Greenland Simulation"}, {}})),
              std::string::npos);
    EXPECT_EQ(st_->VKRice(1, 80), 25.0f);
    EXPECT_EQ(st_->VKRice(60, 80), 0.0f);
}

// ---------------------------------------------------------------------------------------------------
// Five-minute variant

// A linear relief, 10 m per degree of latitude and 2 m per degree of longitude, below sea level
// south of about 30 N.
double linear_relief(double lon, double lat) {
    return 10.0 * lat - 300.0 + 2.0 * lon;
}

TEST_F(TopoReaders, FiveMinuteVariantRearrangesItsAxes) {
    // A coarse global file: longitudes 0..359 E, latitudes stored from the north.
    GridFile g;
    g.x = "lon";
    g.y = "lat";
    g.v = "topo";
    g.type = NC_FLOAT;
    g.xs = axis_values(0.0, 1.0, 360);
    g.ys = axis_values(89.5, -1.0, 180);
    const std::vector<double> xs = g.xs, ys = g.ys;
    g.value = [xs, ys](int i, int j) {
        const double lon = xs[static_cast<std::size_t>(i - 1)];
        return linear_relief(lon >= 180 ? lon - 360 : lon, ys[static_cast<std::size_t>(j - 1)]);
    };
    test::regular_nested_grid(*st_, 0.5f, 0.1f, 25.0f, 0.1f);

    std::filesystem::create_directories("input/ETOPO"); // ETOdir itself
    write_grid_file("input/ETOPO/etopo.nc", g);
    ETOPOg(*st_);
    EXPECT_EQ(st_->out.captured().rfind(
                  log_lines({{"Topography : ETOPO data set (5 minutes)"}, {std::string(39, '~')}, {}}), 0),
              0u);
    for (int j = 1; j <= my; j += 41) {
        for (int i = 1; i <= mx; i += 19) {
            const double h = linear_relief(st_->VKRlon(i, j), st_->VKRlat(i, j));
            EXPECT_NEAR(st_->VKR_sh(i, j), std::max(0.0, h), 2e-3) << i << "," << j;
            EXPECT_EQ(st_->VKRsol(i, j), h < 0.01 ? 1 : 4) << i << "," << j;
            EXPECT_EQ(st_->VKRice(i, j), 55.0f);
        }
    }
}

} // namespace
} // namespace velkar
