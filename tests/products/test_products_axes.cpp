// A bad value in the 1-D axes of a regular forcing grid stops the rain disaggregation's grid and
// per-date reads, naming the file and the axis, before any value is interpolated from it.

#include <gtest/gtest.h>

#include <netcdf.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "products/DEShgd.hpp"
#include "products/PRCdes.hpp"
#include "rain_fixture.hpp"

namespace velkar {
namespace {

using test::GridCtr;
using test::InScratch;
using test::RainRun;

// Overwrites value n (from 1) of a 1-D variable of an existing file.
void spoil_axis_value(const std::string& path, const std::string& var, std::size_t n, float v) {
    // n counts from 1; the index below turns it into the 0-based netCDF index. The ASSERTs leave
    // only this helper on failure, and the calling test goes on.
    int id = -1, varid = -1;
    ASSERT_EQ(nc_open(path.c_str(), NC_WRITE, &id), NC_NOERR);
    ASSERT_EQ(nc_inq_varid(id, var.c_str(), &varid), NC_NOERR);
    const std::size_t index[1] = {n - 1};
    ASSERT_EQ(nc_put_var1_float(id, varid, index, &v), NC_NOERR);
    ASSERT_EQ(nc_close(id), NC_NOERR);
}

// One spoiled axis value and the message text expected after the variable's name.
struct BadAxis {
    const char* var;
    std::size_t n;
    float value;
    const char* fault; // after the variable's name
};

// The fixture's axes: lon -10 .. 19.5 by 0.5, lat 30 .. 64.5 by 0.5.
const BadAxis BAD_AXES[] = {
    {"lon", 5, std::numeric_limits<float>::quiet_NaN(), "value 5 is NaN; an axis must be finite"},
    {"lat", 3, std::numeric_limits<float>::infinity(), "value 3 is Infinity; an axis must be finite"},
    {"lon", 7, -7.5f, "values 6 and 7 (-7.5 and -7.5) are not strictly monotonic"},
    {"lat", 70, 95.0f, "value 70 (95) lies outside -90 to 90"},
};

TEST(DesForcingAxes, GridReadStopsOnABadAxis) {
    // The third case sets lon value 7 to -7.5, which equals value 6 (-10 + 5 * 0.5). The fourth
    // sets the last lat value (64.5) to 95.
    for (const BadAxis& c : BAD_AXES) {
        InScratch here;
        GridCtr g;
        // A third of the forcing's 0.5-degree spacing at 111111.11 m per degree is about 18.52 km.
        g.dx_km = 0.5f * 111111.11f / 3.0f / 1000.0f;
        test::write_zebgrd(g);
        test::write_regular("forcing.nc", test::RegularGrid());
        // The axis is spoiled after the forcing file is written and before it is listed, so the
        // grid read meets the bad value.
        spoil_axis_value("forcing.nc", c.var, c.n, c.value);
        test::write_lscfil({"forcing.nc"});
        RainRun r("ER5", true);
        const test::StopSeen s = test::run_expecting_stop(r.st->out, [&] { DEShgd(*r.st); });
        EXPECT_EQ(s.status, 1) << c.var;
        EXPECT_NE(s.log.find(std::string("Error: forcing file \"forcing.nc\", variable \"") + c.var +
                             "\": " + c.fault + "\n"),
                  std::string::npos)
            << s.log;
        // The missing grid message shows that the stop came before the horizontal grid was built.
        EXPECT_EQ(s.log.find("Horizontal ZEB grid created"), std::string::npos) << s.log;
    }
}

// A reanalysis file of 25 x 40 points, lon 0 .. 12 and lat 40 .. 59.5 by 0.5, 40 hybrid levels.
void write_er5(const std::string& path) {
    const int ni = 25, nj = 40, nl = 40;
    std::vector<float> cst(nl), sig(nl);
    for (int k = 1; k <= nl; ++k) {
        // s runs over (0, 1], so sig = s² rises to 1 and cst is zero at the top level. At k = 20,
        // s = 0.5 gives sig 0.25 and cst 500 Pa.
        const float s = static_cast<float>(k) / nl;
        sig[static_cast<std::size_t>(k - 1)] = s * s;
        cst[static_cast<std::size_t>(k - 1)] = 2000.0f * s * (1.0f - s); // Pa
    }
    // f3 builds a field uniform over one level and one time. f4 varies linearly with the level
    // index and is the same at every point.
    const auto f3 = [&](float v) {
        return test::field({ni, nj, 1, 1}, [=](int, int, int, int) { return v; });
    };
    const auto f4 = [&](float base, float per_level) {
        return test::field({ni, nj, nl, 1}, [=](int, int, int k, int) { return base + per_level * k; });
    };
    // Each units call follows the variable it describes.
    test::NcFixture(path)
        .axis("lon", test::ramp(0.0f, 0.5f, ni), "degrees_east")
        .axis("lat", test::ramp(40.0f, 0.5f, nj), "degrees_north")
        .axis("lev", test::ramp(1.0f, 1.0f, nl), "-")
        .record_axis("time", {0.0f}, "hours")
        .var("CSTp", {"lev"}, cst)
        .units("Pa")
        .var("SIGp", {"lev"}, sig)
        .units("-")
        .var("SH", {"lon", "lat", "time"}, f3(50.0f))
        .units("m")
        .var("SP", {"lon", "lat", "time"}, f3(100000.0f))
        .units("Pa")
        .var("STL1", {"lon", "lat", "time"}, f3(285.0f))
        .units("K")
        .var("STL2", {"lon", "lat", "time"}, f3(284.0f))
        .units("K")
        .var("SWL1", {"lon", "lat", "time"}, f3(0.3f))
        .units("m3/m3")
        .var("10U", {"lon", "lat", "time"}, f3(3.0f))
        .units("m/s")
        .var("10V", {"lon", "lat", "time"}, f3(-1.0f))
        .units("m/s")
        .var("T", {"lon", "lat", "lev", "time"}, f4(220.0f, 1.6f))
        .units("K")
        .var("U", {"lon", "lat", "lev", "time"}, f4(20.0f, -0.3f))
        .units("m/s")
        .var("V", {"lon", "lat", "lev", "time"}, f4(2.0f, 0.0f))
        .units("m/s")
        .var("Q", {"lon", "lat", "lev", "time"}, f4(0.0f, 1.0e-4f))
        .units("kg/kg")
        .write();
}

// The grid comes from a sound file; a later date's file with a bad axis stops that date's read.
TEST(DesForcingAxes, DateReadStopsOnABadAxisOfALaterFile) {
    struct Case {
        const char* var;
        std::size_t n;
        float value;
        const char* fault;
    };
    // Lon value 6 is 0 + 5 * 0.5 = 2.5, so setting value 7 to 2.5 repeats it; lat value 40 is the
    // last one, 59.5.
    for (const Case& c : {Case{"lon", 7, 2.5f, "values 6 and 7 (2.5 and 2.5) are not strictly monotonic"},
                          Case{"lat", 40, std::numeric_limits<float>::quiet_NaN(),
                               "value 40 is NaN; an axis must be finite"}}) {
        InScratch here;
        write_er5("er5.nc");
        write_er5("bad.nc");
        spoil_axis_value("bad.nc", c.var, c.n, c.value);
        GridCtr g;
        // The grid is centred inside the forcing's 0..12 and 40..59.5 degree span, at a fifth of
        // its spacing, about 11.11 km.
        g.lon0 = 6.0f;
        g.lat0 = 49.5f;
        g.dx_km = 0.5f * 111111.11f / 5.0f / 1000.0f;
        test::write_zebgrd(g);
        // Only the sound file is listed, so the grid is built from it and the stop below comes
        // from the date read alone.
        test::write_lscfil({"er5.nc"});
        RainRun r("ER5", true);
        State& st = *r.st;
        r.run([](State& s) {
            check_rain_forcing(s);
            DEShgd(s);
        });
        // A failed setup ends the test here, so the stop checked below can only come from PRCdes.
        ASSERT_FALSE(r.stopped) << r.log();
        st.ITEnum = 1;
        // The next date's read is pointed at the spoiled file, record 1.
        st.LSCfil = "bad.nc";
        st.LSCtim = 1;
        const test::StopSeen s = test::run_expecting_stop(st.out, [&] { PRCdes(st); });
        EXPECT_EQ(s.status, 1);
        EXPECT_NE(s.log.find(std::string("Error: forcing file \"bad.nc\", variable \"") + c.var +
                             "\": " + c.fault + "\n"),
                  std::string::npos)
            << s.log;
        // The absent SP line shows that the axis was checked before any field was read from it.
        EXPECT_EQ(s.log.find(" - SP"), std::string::npos) << s.log; // before the next field is read
    }
}

// The nested model's own output has 2-D longitudes and latitudes: a point outside the sphere's range
// (NaN included) in a later date's file stops that date's read too.
TEST(DesForcingAxes, DateReadStopsOnABadTwoDimensionalCoordinate) {
    struct Case {
        std::function<float(int, int)> lon, lat;
        const char* message;
    };
    const test::ZebForcing z;
    const auto lon = [z](int i, int j) { return z.lon(i, j); };
    const auto lat = [z](int i, int j) { return z.lat(i, j); };
    // Points are named (i, j) from 1. The first case puts a NaN latitude at (3, 4); the second
    // puts a longitude of 400 at the last point (25, 40).
    const Case cases[] = {
        {lon,
         [lat](int i, int j) {
             return i == 3 && j == 4 ? std::numeric_limits<float>::quiet_NaN() : lat(i, j);
         },
         "variable \"lat\", point (3, 4): NaN is not a finite value"},
        {[lon](int i, int j) { return i == 25 && j == 40 ? 400.0f : lon(i, j); }, lat,
         "variable \"lon\", point (25, 40): 400 lies outside -360 to 360"},
    };
    for (const Case& c : cases) {
        InScratch here;
        test::write_zebgrd(test::zeb_grid_ctr(z, 5.0f));
        test::write_zeb("zeb.nc", z);
        test::write_lscfil({"zeb.nc"});
        // The spoiled copy starts as a full sound file; only its coordinates are overwritten
        // below.
        test::write_zeb("bad.nc", z);
        int id = -1, varid = -1;
        ASSERT_EQ(nc_open("bad.nc", NC_WRITE, &id), NC_NOERR);
        for (const auto& [name, f] : {std::pair{"lon", c.lon}, std::pair{"lat", c.lat}}) {
            ASSERT_EQ(nc_inq_varid(id, name, &varid), NC_NOERR);
            std::vector<float> v;
            // i runs fastest within each j, matching the order in which the whole variable is
            // written in one call.
            for (int j = 1; j <= z.nj; ++j)
                for (int i = 1; i <= z.ni; ++i)
                    v.push_back(f(i, j));
            ASSERT_EQ(nc_put_var_float(id, varid, v.data()), NC_NOERR);
        }
        ASSERT_EQ(nc_close(id), NC_NOERR);
        RainRun r("ZEB", false);
        State& st = *r.st;
        // Only DEShgd runs here, with the listed sound file, so the grid is built before the bad
        // coordinates are read.
        r.run([](State& s) { DEShgd(s); });
        ASSERT_FALSE(r.stopped) << r.log();
        st.ITEnum = 1;
        st.LSCfil = "bad.nc";
        st.LSCtim = 1;
        const test::StopSeen s = test::run_expecting_stop(st.out, [&] { PRCdes(st); });
        EXPECT_EQ(s.status, 1);
        // The whole error text is compared, so nothing else may be written to the error stream
        // before the stop.
        EXPECT_EQ(s.err, std::string("Error: file \"bad.nc\", ") + c.message + "\n") << s.log;
        // The absent pstar line shows that the coordinates were checked before that field was
        // read.
        EXPECT_EQ(s.log.find(" - pstar"), std::string::npos) << s.log;
    }
}

} // namespace
} // namespace velkar
