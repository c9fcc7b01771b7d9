#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "product_fixture.hpp"
#include "products/WGEout.hpp"
#include "support/expect_stop.hpp"

namespace velkar {
namespace {

using test::ProductRun;

const std::string HEADER = R"HDR(netcdf ZEB_WGE_2000.01.01.12 {
dimensions:
	time = 3 ;
	x = 96 ;
	y = 165 ;
	classes = 14 ;
	sector = 2 ;
	MinMax = 2 ;
variables:
	float time(time) ;
		time:units = "HOURS since 2000-01-01 00:00:00" ;
		time:long_name = "time" ;
		time:standard_name = "time" ;
	float x(x) ;
		x:units = "m" ;
		x:long_name = "x" ;
		x:standard_name = "x" ;
	float y(y) ;
		y:units = "m" ;
		y:long_name = "y" ;
		y:standard_name = "y" ;
	float classes(classes) ;
		classes:units = "m/s" ;
		classes:long_name = "classes" ;
		classes:standard_name = "classes" ;
	float sector(sector) ;
		sector:units = "[index]" ;
		sector:long_name = "sector" ;
		sector:standard_name = "sector" ;
	float date(time) ;
		date:units = "MMDDHH" ;
		date:long_name = "Date (MM/DD/HH)" ;
		date:standard_name = "Date__MM_DD_HH_" ;
		date:actual_range = 10112.f, 10200.f ;
	float lon(y, x) ;
		lon:units = "degrees" ;
		lon:long_name = "Longitude" ;
		lon:standard_name = "Longitude" ;
		lon:actual_range = -4.1f, 24.4f ;
	float lat(y, x) ;
		lat:units = "degrees" ;
		lat:long_name = "Latitude" ;
		lat:standard_name = "Latitude" ;
		lat:actual_range = 31.8f, 64.6f ;
	float sh(y, x) ;
		sh:units = "m" ;
		sh:long_name = "Surface height" ;
		sh:standard_name = "Surface_height" ;
		sh:actual_range = 11.f, 1125.f ;
	float isol(y, x) ;
		isol:units = "-" ;
		isol:long_name = "Surface type" ;
		isol:standard_name = "Surface_type" ;
		isol:actual_range = 1.f, 4.f ;
	float WGEest(time, y, x) ;
		WGEest:units = "m/s" ;
		WGEest:long_name = "Estimated wind gusts" ;
		WGEest:standard_name = "Estimated_wind_gusts" ;
		WGEest:actual_range = 0.f, 0.f ;
	float WGElwb(time, y, x) ;
		WGElwb:units = "m/s" ;
		WGElwb:long_name = "Lower bound on wind gusts" ;
		WGElwb:standard_name = "Lower_bound_on_wind_gusts" ;
		WGElwb:actual_range = 0.f, 0.f ;
	float WGEupb(time, y, x) ;
		WGEupb:units = "m/s" ;
		WGEupb:long_name = "Upper bound on wind gusts" ;
		WGEupb:standard_name = "Upper_bound_on_wind_gusts" ;
		WGEupb:actual_range = 0.f, 0.f ;
	float WGE_zi(time, y, x) ;
		WGE_zi:units = "m" ;
		WGE_zi:long_name = "Inversion height" ;
		WGE_zi:standard_name = "Inversion_height" ;
		WGE_zi:actual_range = 0.f, 0.f ;
	float WNDsta_range(MinMax, classes) ;
	float WNDsta(time, classes, y, x) ;
		WNDsta:units = "-" ;
		WNDsta:long_name = "Wind distribution" ;
		WNDsta:standard_name = "Wind_distribution" ;
		WNDsta:actual_range = 0.f, 0.f ;
	float WGEsta_range(MinMax, classes) ;
	float WGEsta(time, classes, y, x) ;
		WGEsta:units = "-" ;
		WGEsta:long_name = "Gust distribution" ;
		WGEsta:standard_name = "Gust_distribution" ;
		WGEsta:actual_range = 0.f, 0.f ;

// global attributes:
		:title = "VELKAR output - Exp: ZEB - 2000/01/01/12" ;
		:institution = "Ovl (Kestrune)" ;
}
)HDR";

// Three dates six hours apart from 2000-01-01 12h.
TEST(WGEout, OneZeroRecordPerDateWithTheAxesOfTheGrid) {
    ProductRun run(2000, 1, 1, 12, 6, 3);
    State& st = *run.st;
    for (int n = 1; n <= 3; ++n) {
        WGEout(st);
        if (n == 1) {
            // The first date leaves the shared date words at the last date of the run.
            EXPECT_EQ(st.iyrDAT, 2000);
            EXPECT_EQ(st.mmaDAT, 1);
            EXPECT_EQ(st.jdaDAT, 2);
            EXPECT_EQ(st.jhuDAT, 0);
        }
        st.DAT_H += st.DATstp;
    }
    const std::string path = run.file("ZEB_WGE_2000.01.01.12.nc");
    EXPECT_EQ(test::stable_header(path), HEADER);
    EXPECT_EQ(test::nc_values(path, "time"), (std::vector<float>{12, 18, 24}));
    EXPECT_EQ(test::nc_values(path, "date"), (std::vector<float>{10112, 10118, 10200}));
    const std::vector<float> classes = test::nc_values(path, "classes");
    ASSERT_EQ(classes.size(), 14u);
    EXPECT_FLOAT_EQ(classes.front(), 10.0f / 3.6f);
    EXPECT_FLOAT_EQ(classes.back(), 140.0f / 3.6f);
    // The axes as the grid stored them: metres for the nested model's grid.
    const std::vector<float> x = test::nc_values(path, "x");
    EXPECT_EQ(x.front(), 12500.0f);
    EXPECT_EQ(x.back(), 2387500.0f);
    // Every gust field is zero in every record (written, not left at the fill value).
    for (const char* v : {"WGEest", "WGElwb", "WGEupb", "WGE_zi", "WNDsta", "WGEsta"}) {
        const std::vector<float> all = test::nc_values(path, v);
        const std::size_t planes = std::string(v).find("sta") != std::string::npos ? 14u : 1u;
        ASSERT_EQ(all.size(), 3u * planes * mx * my) << v;
        EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](float f) { return f == 0.0f; })) << v;
    }
    EXPECT_EQ(test::nc_values(path, "WNDsta_range"), std::vector<float>(28, 0.0f));
    // Later dates leave the shared date words at the last date of the run.
    EXPECT_EQ(st.iyrDAT, 2000);
    EXPECT_EQ(st.jdaDAT, 2);
    const std::string log = st.out.captured();
    EXPECT_EQ(std::count(log.begin(), log.end(), '~'), 3 * 14);
    EXPECT_NE(log.find(" File : ZEB_WGE_2000.01.01.12.nc "), std::string::npos);
}

// A run across the turn of the year: after every date the shared date words hold the run's last date,
// 2000-01-01 06h, the year included.
TEST(WGEout, SharedDateWordsStayAtTheLastDateOfTheRun) {
    ProductRun run(1999, 12, 31, 12, 6, 4);
    State& st = *run.st;
    for (int n = 1; n <= 4; ++n) {
        WGEout(st);
        EXPECT_EQ(st.iyrDAT, 2000) << "date " << n;
        EXPECT_EQ(st.mmaDAT, 1) << "date " << n;
        EXPECT_EQ(st.jdaDAT, 1) << "date " << n;
        EXPECT_EQ(st.jhuDAT, 6) << "date " << n;
        st.DAT_H += st.DATstp;
    }
    EXPECT_EQ(test::nc_values(run.file("ZEB_WGE_1999.12.31.12.nc"), "date"),
              (std::vector<float>{123112, 123118, 10100, 10106}));
}

// The 2-D version of the nested grid keeps its axes in km, and its file says so.
TEST(WGEout, AxesOfATwoDimensionalGridInKm) {
    ProductRun run(2000, 1, 1, 0, 6, 1, 25.0f);
    run.st->VKRmod = "Z2D";
    WGEout(*run.st);
    const std::string path = run.file("Z2D_WGE_2000.01.01.00.nc");
    EXPECT_EQ(test::nc_att_text(path, "x", "units"), "km");
    EXPECT_EQ(test::nc_att_text(path, "y", "units"), "km");
    EXPECT_EQ(test::nc_values(path, "x").front(), 12.5f);
    EXPECT_EQ(test::nc_values(path, "time"), std::vector<float>{0});
}

TEST(WGEout, MoreThan900DatesStopBeforeTheFileIsCreated) {
    ProductRun run(2000, 1, 1, 0, 6, 901);
    const test::StopSeen s = test::run_expecting_stop(run.st->out, [&] { WGEout(*run.st); });
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.err, "STOP *** PRCout - ERROR : MXdim to low (temporally)***\n");
    EXPECT_FALSE(std::filesystem::exists("ZEB_WGE_2000.01.01.00.nc"));
}

TEST(WGEout, ALongOutputDirectoryStopsTheRun) {
    ProductRun run(2000, 1, 1, 0, 6, 1);
    run.st->VKRdir = std::string(57, 'g') + "/";
    const test::StopSeen s = test::run_expecting_stop(run.st->out, [&] { WGEout(*run.st); });
    EXPECT_NE(s.log.find(" " + std::string(57, 'g') + "/ZEB_WGE_2000.01.01.00.nc\n"), std::string::npos)
        << s.log;
    EXPECT_NE(s.log.find("STOP in WGEout"), std::string::npos) << s.log;
}

} // namespace
} // namespace velkar
