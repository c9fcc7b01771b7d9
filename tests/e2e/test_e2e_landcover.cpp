// Land cover of generated cases: a Europe run with the IGBP maps (VEGdat, Z0_veg) and a Greenland run
// with the Greenland surface file, each to its end marker, with the surface type, roughness and class
// slots of the nested model's files (ZEBdom.dat, ZEBsol.DAT, ZEBsvt.DAT) checked against what the
// generator's maps say (the formulas at the top of tools/mkcase_veg.cpp).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_case.hpp"

namespace velkar {
namespace {

namespace fs = std::filesystem;
using namespace test::e2e;
using test::read_lines;
using test::read_records;
using test::read_text_file;

constexpr std::size_t N2 = static_cast<std::size_t>(NX) * NY;

// Two dates of the 1-degree NCEP case; ZEBsvt.DAT is written with SVTini.
void two_dates_with_classes(const fs::path& dir) {
    set_record(dir, 22, "         0 06");
    set_record(dir, 55, "  T "); // VEGdat
    set_record(dir, 64, "  T "); // SVTini
}

SharedRun europe_run() {
    return shared_run("landcover-EUR", "--forcing NCP --days 1", [](const fs::path& dir) {
        two_dates_with_classes(dir);
        set_record(dir, 52, "  T "); // Z0_veg
    });
}

SharedRun greenland_run() {
    return shared_run("landcover-GRD", "--forcing NCP --days 1", [](const fs::path& dir) {
        two_dates_with_classes(dir);
        set_record(dir, 19, "GRD");
    });
}

// --- The generator's IGBP maps -------------------------------------------------------------------

namespace maps {

constexpr double RESO = 0.01;

double inland(double lon, double lat) {
    return lon - 4.0 * std::sin((lat - 30.0) * std::numbers::pi / 18.0);
}
int europe(int x, double lon, double lat) {
    if (std::pow((lon + 10.5) / 1.5, 2) + std::pow((lat - 62.5) / 0.8, 2) < 1.0)
        return 10;
    if (inland(lon, lat) < 0.0)
        return 17;
    if (lon >= 8.0 && lon <= 12.0 && lat >= 46.0 && lat <= 46.6)
        return 15;
    if (lat >= 56.0)
        return 1;
    if (lat >= 50.0)
        return x % 5 < 3 ? 10 : 12;
    return lat >= 40.0 ? 4 : 7;
}
int africa(int, double lon, double lat) {
    if (inland(lon, lat) < 0.0)
        return 17;
    return lat < 33.0 ? 16 : 9;
}

struct Map {
    double lon1, lat1;
    std::function<int(int, double, double)> cls;
};
const Map EUROPE{-11.0, 12.0, europe};
const Map AFRICA{-20.0, -35.0, africa};

// The classes of the pixels of a point's window (half the spacing to the diagonal neighbour each way),
// widened by two pixels so that the rounding of the printed coordinates cannot matter.
std::set<int> window_classes(const Map& m, double lon, double lat, double dlon, double dlat) {
    const int ix = static_cast<int>(std::lround((lon - m.lon1) / RESO)) + 1;
    const int iy = static_cast<int>(std::lround((lat - m.lat1) / RESO)) + 1;
    const int nx = std::max(0, static_cast<int>(std::lround(std::fabs(dlon) / RESO / 2.0)) - 1) + 2;
    const int ny = std::max(0, static_cast<int>(std::lround(std::fabs(dlat) / RESO / 2.0)) - 1) + 2;
    std::set<int> found;
    for (int y = iy - ny; y <= iy + ny; ++y)
        for (int x = ix - nx; x <= ix + nx; ++x) {
            found.insert(m.cls(x, m.lon1 + (x - 1) * RESO, m.lat1 + (y - 1) * RESO));
            if (found.size() > 1)
                return found;
        }
    return found;
}

} // namespace maps

// What a window of one IGBP class gives (the class table after its fold by height group): the two
// surface-scheme classes, their cover (%), leaf area and the roughness length (m).
struct Uniform {
    int svt1, svt2;
    float srf1, srf2, lai1, lai2, z0;
};
const std::map<int, Uniform> UNIFORM{
    {1, {12, 0, 100, 0, 6.0f, 0.0f, 0.94f}},  {4, {8, 0, 100, 0, 4.5f, 0.0f, 0.86f}},
    {7, {7, 5, 70, 30, 3.0f, 1.4f, 0.33f}},   {9, {6, 8, 60, 40, 2.0f, 4.5f, 0.38f}},
    {10, {4, 0, 100, 0, 0.7f, 0.0f, 0.016f}}, {15, {0, 0, 0, 100, 0.0f, 0.0f, 0.001f}},
    {16, {0, 4, 79, 21, 0.0f, 0.7f, 0.022f}},
};

// The single class of the window that decides a point, 0 for a mixed window, -1 for a point this test
// leaves out (near a map's edge or a mask's bound). South of 38 N the Africa window decides when it
// holds land; a window of water alone leaves the decision to the Europe one.
int deciding_class(const NestedGrid& g, int i, int j) {
    const double lon = g.lon_at(i, j), lat = g.lat_at(i, j);
    const double dlon = lon - g.lon_at(i - 1, j - 1), dlat = lat - g.lat_at(i - 1, j - 1);
    if (lon < -10.9 || std::fabs(lat - 38.0) < 0.3)
        return -1;
    std::set<int> c = maps::window_classes(maps::EUROPE, lon, lat, dlon, dlat);
    if (lat < 38.0) {
        const std::set<int> a = maps::window_classes(maps::AFRICA, lon, lat, dlon, dlat);
        if (a.size() > 1)
            return 0;
        if (*a.begin() != 17)
            c = a;
    }
    return c.size() == 1 ? *c.begin() : 0;
}

bool iceland_box(double lon, double lat) {
    return lon >= -30.0 && lon <= -10.0 && lat >= 60.0 && lat <= 70.0;
}

TEST(LandCoverEurope, RunEndsWithTheClassesTheMapsGive) {
    const SharedRun r = europe_run();
    expect_normal_end(r, "VELKAR execution stopped normaly the 1/ 1/2000 at 12h.\n");
    const std::string missing = first_missing_in_order(
        r.run.out, {" Topography : ETOPO1 data set (1 minutes)\n",
                    " Topography : ICEmask data set (4 minutes)\n", " Global land cover (IGBP) over Africa\n",
                    " Global land cover (IGBP) over Europe\n", " " + std::string(36, '~') + "\n",
                    " Initialization   file ZEBsvt.DAT created\n", "END    OF    V  E  L  K  A  R"});
    EXPECT_EQ(missing, "") << r.run.out;

    const NestedGrid g = nested_grid(r.file("ZEBdom.dat"));
    const std::vector<double> z0_dom =
        dom_block(read_lines(r.file("ZEBdom.dat")), " ROUGHNESS LENGTH (MOMENTUM)", 2 * N2);
    ASSERT_EQ(z0_dom.size(), 2 * N2);
    const std::vector<std::string> sol = read_records(r.file("ZEBsol.DAT"));
    ASSERT_EQ(sol.size(), SOL_LENGTHS.size());
    const ClassSlots s(r.file("ZEBsvt.DAT"));
    ASSERT_GE(s.rec.size(), 11u);

    std::map<int, int> checked; // points per class
    int water = 0, island = 0, iceland = 0, mixed = 0;
    for (int j = 2; j <= NY - 1; ++j) {
        for (int i = 2; i <= NX - 1; ++i) {
            SCOPED_TRACE(testing::Message() << "point " << i << ", " << j << " at " << g.lon_at(i, j)
                                            << " E, " << g.lat_at(i, j) << " N");
            const int c = deciding_class(g, i, j);
            const std::size_t p = static_cast<std::size_t>(i - 1) + NX * static_cast<std::size_t>(j - 1);
            if (c == 17 && g.water_at(i, j)) {
                // Open water: the non-land values (the soil initialisation gives the first slot all of
                // the point), and no roughness from the land cover: the water's floor of the surface
                // parameters, 0.001 m.
                EXPECT_EQ(s.svt(i, j, 2), 0);
                EXPECT_EQ(s.srf(i, j, 1), 100.0f);
                EXPECT_EQ(s.srf(i, j, 2), 0.0f);
                EXPECT_EQ(s.lai(i, j, 1), 0.0f);
                EXPECT_EQ(s.glf(i, j, 2), 0.0f);
                EXPECT_NEAR(z0_dom[p], 0.001, 1e-9);
                ++water;
            } else if (const auto u = UNIFORM.find(c); u != UNIFORM.end()) {
                Uniform e = u->second;
                // The Europe hook classifies the land of the Iceland box from its height alone: at sea
                // level (the map's island) barren land, half bare soil and half class 4.
                if (iceland_box(g.lon_at(i, j), g.lat_at(i, j))) {
                    ASSERT_EQ(g.sh_at(i, j), 0.0);
                    e = {0, 4, 50, 50, 0.0f, 0.7f, e.z0};
                    ++iceland;
                }
                EXPECT_EQ(g.sol[p], 4.0);
                EXPECT_EQ(s.svt(i, j, 1), e.svt1);
                EXPECT_EQ(s.svt(i, j, 2), e.svt2);
                EXPECT_EQ(s.srf(i, j, 1), e.srf1);
                EXPECT_EQ(s.srf(i, j, 2), e.srf2);
                EXPECT_EQ(s.lai(i, j, 1), e.lai1);
                EXPECT_EQ(s.lai(i, j, 2), e.lai2);
                EXPECT_EQ(s.glf(i, j, 1), 1.0f);
                // The mean of some hundred pixels' roughness, summed in single precision.
                for (int k = 1; k <= 2; ++k) {
                    EXPECT_NEAR(at(sol.at(17), i, j, k, NX, NY, 2 * N2), e.z0, 1e-4 * e.z0)
                        << "ZEBsol mosaic " << k;
                    EXPECT_NEAR(z0_dom[p + N2 * static_cast<std::size_t>(k - 1)], e.z0, 1e-4 * e.z0)
                        << "ZEBdom";
                }
                ++checked[c];
                // The map's island, where the relief has sea: land from the map.
                if (c == 10 && g.sh_at(i, j) == 0.0)
                    ++island;
            } else if (c == 0 && g.lat_at(i, j) > 50.5 && g.lat_at(i, j) < 55.5 && !g.water_at(i, j) &&
                       maps::inland(g.lon_at(i, j), g.lat_at(i, j)) > 0.5) {
                // Stripes of grasslands (3 columns in 5) and croplands: class 4 from the grasslands
                // over about 60 / 88 of the vegetated share, class 2 from the croplands over the rest;
                // a window of some 20 columns or more holds 55 to 64 % grassland columns.
                EXPECT_EQ(s.svt(i, j, 1), 4);
                EXPECT_EQ(s.svt(i, j, 2), 2);
                EXPECT_GE(s.srf(i, j, 1), 63.0f);
                EXPECT_LE(s.srf(i, j, 1), 72.0f);
                EXPECT_EQ(s.srf(i, j, 1) + s.srf(i, j, 2), 100.0f);
                ++mixed;
            }
        }
    }
    for (const auto& [c, e] : UNIFORM)
        EXPECT_GT(checked[c], 0) << "no point of class " << c;
    EXPECT_GT(water, 100);
    EXPECT_GT(island, iceland);
    EXPECT_GT(iceland, 0);
    EXPECT_GT(mixed, 100);
}

TEST(LandCoverEurope, SnowOnTheRidgeIsWarnedAboutAndBareSoil) {
    const SharedRun r = europe_run();
    expect_normal_end(r, "VELKAR execution stopped normaly the 1/ 1/2000 at 12h.\n");
    const ClassSlots s(r.file("ZEBsvt.DAT"));
    ASSERT_GE(s.rec.size(), 11u);
    EXPECT_GT(count_of(r.run.out, " WARNING (GLOveg): snow/ice imposed for grid point "), 0u);
    std::istringstream log(r.run.out);
    int bare = 0;
    const std::string text = " Warning : bare soil imposed for grid point ";
    for (std::string line; std::getline(log, line);) {
        if (line.rfind(text, 0) != 0)
            continue;
        int i = 0, j = 0, sum = -1;
        ASSERT_EQ(std::sscanf(line.c_str() + text.size(), "%d %d %d", &i, &j, &sum), 3) << line;
        EXPECT_EQ(sum, 0) << line;
        EXPECT_EQ(s.svt(i, j, 1), 0) << line;
        EXPECT_EQ(s.srf(i, j, 2), 100.0f) << line;
        ++bare;
    }
    EXPECT_GT(bare, 0);
}

TEST(LandCoverGreenland, SurfaceFileGivesTypeIceSlotsAndHeight) {
    const SharedRun r = greenland_run();
    expect_normal_end(r, "VELKAR execution stopped normaly the 1/ 1/2000 at 12h.\n");
    EXPECT_NE(r.run.out.find(" Region                :  GRD (Greenland)\n"), std::string::npos);
    EXPECT_EQ(count_of(r.run.out, " Special topo for Greenland Simulation\n"), 2u); // ETOPO1, ICEmsk
    EXPECT_EQ(r.run.out.find("Global land cover (IGBP)"), std::string::npos);

    const NestedGrid g = nested_grid(r.file("ZEBdom.dat"));
    const ClassSlots s(r.file("ZEBsvt.DAT"));
    ASSERT_GE(s.rec.size(), 11u);
    // The generator's sheet: r < 1 of the ellipse around (48, 90), the surface file's formulas.
    auto radius = [](int i, int j) { return std::hypot((i - 48) / 20.0, (j - 90) / 40.0); };
    auto srf = [&](int i, int j) {
        return radius(i, j) < 1.0 ? 3000.0 * std::sqrt(1.0 - std::pow(radius(i, j), 2)) : 0.0;
    };
    for (int j = 1; j <= NY; ++j) {
        for (int i = 1; i <= NX; ++i) {
            SCOPED_TRACE(testing::Message() << "point " << i << ", " << j);
            const double rad = radius(i, j);
            const float ice = rad < 1.0 ? static_cast<float>(std::min(1.0, 1.25 * (1.0 - rad))) : 0.0f;
            EXPECT_EQ(g.sol[static_cast<std::size_t>(i - 1) + NX * static_cast<std::size_t>(j - 1)],
                      rad < 1.0 ? 4.0 : 1.0);
            if (rad >= 1.0) {
                // Sea: the soil initialisation's classes of non-land points.
                EXPECT_EQ(s.svt(i, j, 1), 0);
                EXPECT_EQ(s.svt(i, j, 2), 0);
                EXPECT_EQ(s.srf(i, j, 1), 100.0f);
                EXPECT_EQ(s.srf(i, j, 2), 0.0f);
                continue;
            }
            EXPECT_EQ(s.svt(i, j, 1), -1);
            EXPECT_EQ(s.svt(i, j, 2), 1); // the earlier class 0, then the hook's own ice, limited to 1 .. 4
            // The soil initialisation completes two coverages that miss 100 % on the first slot.
            float f1 = 100.0f * ice, f2 = std::min(100.0f, std::max(0.0f, 100.0f - 100.0f * ice));
            if (f1 + f2 != 100.0f) {
                if (f1 != 0.0f)
                    f1 = 100.0f - f2;
                else
                    f2 = 100.0f;
            }
            EXPECT_EQ(s.srf(i, j, 1), f1);
            EXPECT_EQ(s.srf(i, j, 2), f2);
        }
    }
    // Heights: the file's, smoothed once by the boundary filtering's interior pass (72, 2, 1 over 84).
    for (const auto& [i, j] : std::vector<std::pair<int, int>>{{48, 90}, {40, 70}, {60, 120}, {30, 90}}) {
        double smoothed = 72.0 * srf(i, j);
        for (int di = -1; di <= 1; ++di)
            for (int dj = -1; dj <= 1; ++dj)
                if (di != 0 || dj != 0)
                    smoothed += (di == 0 || dj == 0 ? 2.0 : 1.0) * srf(i + di, j + dj);
        EXPECT_NEAR(g.sh_at(i, j), smoothed / 84.0, 0.05) << i << ", " << j;
    }
}

} // namespace
} // namespace velkar
