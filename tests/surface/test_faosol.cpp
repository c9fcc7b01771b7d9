// The FAO soil texture reader, which no run selects: the class of a unit, the texture table, and FAOsol
// on small maps (classes and albedos of land, water and ice, the window's dominant class, no unit, the
// polar texture) with its stops (a point outside the map, a domain too tall for the band of rows).

#include <gtest/gtest.h>
#include <netcdf.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/nc_fixture.hpp"
#include "support/tmpdir.hpp"
#include "surface/FAOsol.hpp"
#include "topo_test.hpp"

namespace velkar {
namespace {

using test::log_lines;
using test::ramp;
using test::run_to_stop;
using test::topo_state;

// The table's record of unit u with its three percentages, in its columns.
std::string fao_record(int u, float coarse, float medium, float fine) {
    char line[96];
    std::snprintf(line, sizeof line, "%5d %-20.20s%7.1f%7.1f%7.1f%7.1f  x", u,
                  ("unit " + std::to_string(u)).c_str(), coarse, medium, fine, 99.0f);
    return line;
}

// A table of 4931 units: 1 coarse, 2 medium, 3 fine, then the others cycling through the three.
void write_fao_table(int records = FAO_UNITS) {
    std::filesystem::create_directories("input/FAO");
    std::vector<std::string> lines;
    for (int u = 1; u <= records; ++u) {
        const int c = (u - 1) % 3;
        lines.push_back(
            fao_record(u, c == 0 ? 60.0f : 20.0f, c == 1 ? 60.0f : 20.0f, c == 2 ? 60.0f : 20.0f));
    }
    test::write_lines("input/FAO/TEXUNIT.ASC", lines);
}

// A map of 5-minute pixels centred at lon0 + (x - 1) / 12, lat0 + (y - 1) / 12, unit(x, y).
void write_fao_map(float lon0, int ni, float lat0, int nj, const std::function<int(int, int)>& unit,
                   bool write_values = true) {
    std::filesystem::create_directories("input/FAO");
    NcWriter nc("input/FAO/FAO_SOIL.nc", NC_NETCDF4);
    const int dx = nc.dim("lon", static_cast<std::size_t>(ni));
    const int dy = nc.dim("lat", static_cast<std::size_t>(nj));
    const int vx = nc.var("lon", NC_DOUBLE, {dx});
    const int vy = nc.var("lat", NC_DOUBLE, {dy});
    const int v = nc.var("SOIL", NC_INT, {dy, dx});
    nc.end_definitions();
    std::vector<double> xs, ys;
    for (int k = 0; k < ni; ++k)
        xs.push_back(lon0 + k / 12.0);
    for (int k = 0; k < nj; ++k)
        ys.push_back(lat0 + k / 12.0);
    nc.put(vx, xs.data());
    nc.put(vy, ys.data());
    if (write_values) {
        std::vector<int> values;
        for (int y = 1; y <= nj; ++y)
            for (int x = 1; x <= ni; ++x)
                values.push_back(unit(x, y));
        nc.put(v, {0, 0}, {static_cast<std::size_t>(nj), static_cast<std::size_t>(ni)}, values.data());
    }
    nc.close();
}

TEST(FaoClasses, TheLargestPercentageTheFirstOnATie) {
    const struct {
        float c, m, f;
        int cls;
    } cases[] = {{50, 30, 20, 1}, {20, 50, 30, 2}, {10, 20, 70, 3}, {40, 40, 20, 1},
                 {20, 40, 40, 2}, {40, 20, 40, 1}, {0, 0, 0, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(fao_class(c.c, c.m, c.f), c.cls) << c.c << " " << c.m << " " << c.f;
}

class FaoSol : public ::testing::Test {
protected:
    FaoSol() {
        st_->FAOdir = "./input/FAO/";
        st_->REGcod = "EUR";
        // 0.05 degree apart: windows of one pixel.
        test::regular_nested_grid(*st_, 2.0f, 0.05f, 42.0f, 0.04f);
        st_->VKRsol.fill(4);
    }
    static std::string title() { return log_lines({{"FAO Soil Texture"}, {std::string(16, '~')}}); }

    test::ScratchDir dir_;
    test::ScopedCwd cwd_{dir_.path()};
    std::unique_ptr<State> st_ = topo_state();
};

TEST_F(FaoSol, TableRecordsGiveTheClassOfEachUnit) {
    write_fao_table();
    const FaoTable t = read_fao_table("input/FAO/TEXUNIT.ASC");
    EXPECT_EQ(t.cls.size(), static_cast<std::size_t>(FAO_UNITS));
    EXPECT_EQ(t.class_of(1), 1);
    EXPECT_EQ(t.class_of(2), 2);
    EXPECT_EQ(t.class_of(4929), 3);
    EXPECT_EQ(t.class_of(4931), 2);
    EXPECT_EQ(t.class_of(0), 0);
    EXPECT_EQ(t.class_of(4932), 0);

    write_fao_table(100);
    const auto seen = run_to_stop(*st_, [&] { read_fao_table("input/FAO/TEXUNIT.ASC"); });
    EXPECT_EQ(seen.status, STOP_FATAL);
    EXPECT_EQ(seen.err, "Error: file \"input/FAO/TEXUNIT.ASC\", line 101, field record 101: end of file (the "
                        "file has 100 lines)\n");
}

TEST_F(FaoSol, LandTakesTheDominantClassOfItsWindow) {
    write_fao_table();
    // Units by column: x < 40 unit 1 (coarse), x < 60 unit 2 (medium), x < 80 unit 3 (fine), beyond
    // unit 9999, which the table does not hold.
    write_fao_map(0.0f, 120, 40.0f, 120, [](int x, int) {
        return x < 40 ? 1 : x < 60 ? 2 : x < 80 ? 3 : 9999;
    });
    // Point (1, 5) at 2 E: pixel 25, coarse; (40, 5) at 3.95 E: pixel 48, medium; (60, 5) at 4.95 E:
    // pixel 60, fine; (96, 5) at 6.75 E: pixel 82, no unit.
    // Point (20, 20) at 3.42 E (pixel 42) with neighbours a degree away east and west: a window of 13
    // columns, pixels 36 to 48: 4 coarse, 9 medium.
    st_->VKRlon(20, 20) = 3.42f;
    st_->VKRlon(21, 20) = 4.42f;
    st_->VKRlon(19, 20) = 2.42f;
    st_->VKRsol(3, 3) = 1;
    st_->VKRsol(4, 3) = 2;
    st_->VKRsol(5, 3) = 3;
    FAOsol(*st_);
    EXPECT_EQ(st_->out.captured(), title());
    const struct {
        int i, j, tex;
        float dsa;
    } cases[] = {{1, 5, 1, 0.4f},    {40, 5, 2, 0.25f}, {60, 5, 3, 0.15f}, {96, 5, 2, 0.25f},
                 {20, 20, 2, 0.25f}, {3, 3, 0, 0.15f},  {4, 3, 0, 0.15f},  {5, 3, 3, 0.85f}};
    for (const auto& c : cases) {
        EXPECT_EQ(st_->VKRtex(c.i, c.j), c.tex) << c.i << ", " << c.j;
        EXPECT_EQ(st_->VKRdsa(c.i, c.j), c.dsa) << c.i << ", " << c.j;
    }
    EXPECT_EQ(st_->VKRtex(19, 20), 1); // its own window is coarse
}

TEST_F(FaoSol, PolarRunsGiveLandTheMediumTexture) {
    write_fao_table();
    write_fao_map(0.0f, 120, 40.0f, 120, [](int, int) { return 1; });
    st_->REGcod = "GRD";
    st_->VKRsol(3, 3) = 1;
    FAOsol(*st_);
    EXPECT_EQ(st_->out.captured(), title() + log_lines({{"Special Texture for Polar region"}}));
    EXPECT_EQ(st_->VKRtex(10, 10), 2);
    EXPECT_EQ(st_->VKRdsa(10, 10), 0.4f); // the albedo of the map's class
    EXPECT_EQ(st_->VKRtex(3, 3), 0);
    EXPECT_EQ(st_->VKRdsa(3, 3), 0.2f);
}

TEST_F(FaoSol, StopsForAPointOutsideTheMapAndForATallDomain) {
    write_fao_table();
    write_fao_map(0.0f, 120, 40.0f, 120, [](int, int) { return 1; });
    st_->VKRlon(7, 9) = 20.0f;
    auto seen = run_to_stop(*st_, [&] { FAOsol(*st_); });
    EXPECT_EQ(seen.status, STOP_FATAL);
    EXPECT_EQ(seen.log, title() + log_lines({{"VKR grid point (i,j)= ", 7, 9, " out of global"},
                                             {"FAO domain."},
                                             {"STOP in FAOsol."}}));
    // Water is not looked up on the map.
    st_->VKRsol(7, 9) = 1;
    EXPECT_NO_THROW(FAOsol(*st_));

    // 60 S to 60 N is 1440 rows of the map, more than the band holds.
    write_fao_map(
        0.0f, 10, -89.9583f, FAO_NY, [](int, int) { return 1; }, false);
    test::regular_nested_grid(*st_, 0.3f, 0.0f, -60.0f, 120.0f / 164.0f);
    st_->out.clear_captured();
    seen = run_to_stop(*st_, [&] { FAOsol(*st_); });
    EXPECT_EQ(seen.status, STOP_FATAL);
    EXPECT_EQ(seen.log, title() + log_lines({{"Extent of the simulation domain in latitude"},
                                             {"is too large. Please choose a larger value "},
                                             {"for the FAO_ny parameter.           - STOP "}}));
}

} // namespace
} // namespace velkar
