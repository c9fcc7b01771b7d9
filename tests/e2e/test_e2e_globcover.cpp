// GlobCover land cover in generated cases (velkar-mkcase --globcover): a Europe run and a Greenland run,
// each to its end marker, with the class slots of ZEBsvt.DAT at the points whose box the generator's
// map (the formulas at the top of tools/mkcase_globcover.cpp) fills with one class, and in the
// Greenland run the ice mask and the Greenland surface file's last word.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "e2e_case.hpp"

namespace velkar {
namespace {

namespace fs = std::filesystem;
using namespace test::e2e;
using test::read_records;

// Two dates of the 1-degree NCEP case; ZEBsvt.DAT is written with SVTini.
void globcover_dates(const fs::path& dir) {
    set_record(dir, 22, "         0 06");
    set_record(dir, 64, "  T "); // SVTini
}

SharedRun globcover_europe() {
    return shared_run("globcover-EUR", "--forcing NCP --days 1 --globcover", globcover_dates);
}

SharedRun globcover_greenland() {
    return shared_run("globcover-GRD", "--forcing NCP --days 1 --globcover", [](const fs::path& dir) {
        globcover_dates(dir);
        set_record(dir, 19, "GRD");
    });
}

// --- The generator's map and ice mask ------------------------------------------------------------

namespace gcmap {

bool in(double lon, double lat, double w, double e, double s, double n) {
    return lon >= w && lon <= e && lat >= s && lat <= n;
}
int code(int c, double lon, double lat) {
    const double s = lon - 4.0 * std::sin((lat - 30.0) * std::numbers::pi / 18.0);
    if (s < 0.0 || in(lon, lat, 23.0, 27.0, 51.0, 52.0))
        return 210;
    if (in(lon, lat, 8.0, 12.0, 46.0, 46.6))
        return 220;
    if (in(lon, lat, 13.0, 14.0, 52.0, 52.8))
        return 190;
    if (lat >= 56.0)
        return 70;
    if (lat >= 50.0)
        return c % 5 < 3 ? 14 : 30;
    if (lat >= 40.0)
        return 50;
    return lat >= 34.0 ? 140 : 200;
}
bool ice(double lon, double lat) {
    return in(lon, lat, 7.0, 13.0, 45.5, 47.0);
}
const std::map<int, int> CLASS_OF{{14, 1},  {30, 3},   {50, 9},  {70, 12},
                                  {140, 5}, {190, 13}, {200, 0}, {220, 0}};

// What the box of a point holds: its counted classes, whether some pixel is not counted (water), and
// whether every, or no, pixel is ice.
struct Box {
    std::set<int> classes;
    bool uncounted = false;
    bool all_ice = true, no_ice = true;
};

// The box of point (i, j) from the printed coordinates: half the largest step to the four neighbours
// each way, widened by two pixels so that the rounding of the printed values cannot matter.
Box box_of(const NestedGrid& g, int i, int j) {
    double dlon = 0.0, dlat = 0.0;
    for (const auto& [di, dj] : {std::pair{0, -1}, std::pair{0, 1}, std::pair{1, 0}, std::pair{-1, 0}}) {
        const int ii = std::clamp(i + di, 1, NX), jj = std::clamp(j + dj, 1, NY);
        dlon = std::max(dlon, std::fabs(g.lon_at(i, j) - g.lon_at(ii, jj)));
        dlat = std::max(dlat, std::fabs(g.lat_at(i, j) - g.lat_at(ii, jj)));
    }
    const int hx = static_cast<int>(std::lround(dlon * 60.0)) + 2;
    const int hy = static_cast<int>(std::lround(dlat * 60.0)) + 2;
    const int ic = static_cast<int>(std::lround((g.lon_at(i, j) + 180.0) * 120.0));
    const int jc = static_cast<int>(std::lround((g.lat_at(i, j) + 90.0) * 120.0));
    Box b;
    for (int c = ic - hx; c <= ic + hx; ++c)
        for (int r = jc - hy; r <= jc + hy; ++r) {
            const double lon = c / 120.0 - 180.0, lat = r / 120.0 - 90.0;
            const bool is_ice = ice(lon, lat);
            b.all_ice = b.all_ice && is_ice;
            b.no_ice = b.no_ice && !is_ice;
            if (const auto k = CLASS_OF.find(code(c, lon, lat)); k != CLASS_OF.end())
                b.classes.insert(k->second);
            else
                b.uncounted = true;
        }
    return b;
}

} // namespace gcmap

const std::vector<std::string> GLOBCOVER_TITLE = {" GlobCover V.2.2 Land Cover\n",
                                                  " " + std::string(26, '~') + "\n", "  \n", "   1   2   3"};

TEST(GlobCoverEurope, RunEndsWithTheClassesOfTheMap) {
    const SharedRun r = globcover_europe();
    expect_normal_end(r, "VELKAR execution stopped normaly the 1/ 1/2000 at 12h.\n");
    std::vector<std::string> log = {" Global land cover (IGBP) over Europe\n"};
    log.insert(log.end(), GLOBCOVER_TITLE.begin(), GLOBCOVER_TITLE.end());
    log.insert(log.end(),
               {" 164 165", " Initialization   file ZEBsvt.DAT created\n", "END    OF    V  E  L  K  A  R"});
    EXPECT_EQ(first_missing_in_order(r.run.out, log), "") << r.run.out;
    EXPECT_EQ(r.run.out.find("Ice mask ESA CCI"), std::string::npos);
    EXPECT_EQ(r.run.out.find("Note : GLOcov"), std::string::npos);

    const NestedGrid g = nested_grid(r.file("ZEBdom.dat"));
    const ClassSlots s(r.file("ZEBsvt.DAT"));
    ASSERT_GE(s.rec.size(), 11u);
    std::map<int, int> uniform; // points per class
    int water = 0, stripes = 0, lake = 0;
    for (int j = 1; j <= NY; ++j) {
        for (int i = 1; i <= NX; ++i) {
            SCOPED_TRACE(testing::Message() << "point " << i << ", " << j << " at " << g.lon_at(i, j)
                                            << " E, " << g.lat_at(i, j) << " N");
            if (g.water_at(i, j)) {
                // The soil initialisation's classes of non-land points: the first slot all of the point.
                EXPECT_EQ(s.svt(i, j, 2), 0);
                EXPECT_EQ(s.srf(i, j, 1), 100.0f);
                EXPECT_EQ(s.srf(i, j, 2), 0.0f);
                EXPECT_EQ(s.lai(i, j, 1), 0.0f);
                EXPECT_EQ(s.glf(i, j, 2), 0.0f);
                ++water;
                continue;
            }
            EXPECT_EQ(s.svt(i, j, 2), 1);
            EXPECT_FLOAT_EQ(s.lai(i, j, 2), 0.6f);
            EXPECT_EQ(s.glf(i, j, 1), 1.0f);
            EXPECT_FLOAT_EQ(s.srf(i, j, 1) + s.srf(i, j, 2), 100.0f);
            const gcmap::Box b = gcmap::box_of(g, i, j);
            const double lon = g.lon_at(i, j), lat = g.lat_at(i, j);
            // Boxes with water are left out: a box of the size the routine takes may hold less of the
            // land than the widened one, or grow.
            if (b.classes.size() == 1 && !b.uncounted) {
                const int c = *b.classes.begin();
                // Rain-fed cropland alone would be urban with nothing; the map has none alone.
                ASSERT_NE(c, 1);
                EXPECT_EQ(s.svt(i, j, 1), c);
                EXPECT_EQ(s.srf(i, j, 1), 100.0f);
                const float lai = c == 0 ? 0.0f : c == 3 ? 1.2f : c == 5 ? 1.4f : c == 13 ? -1.0f : 6.0f;
                if (c != 13) {
                    EXPECT_FLOAT_EQ(s.lai(i, j, 1), lai);
                }
                ++uniform[c];
            } else if (b.classes == std::set<int>{1, 3} && !b.uncounted) {
                // Stripes: 2 columns in 5 of class 3 dominate, class 1 takes the rest.
                EXPECT_EQ(s.svt(i, j, 1), 3);
                EXPECT_GE(s.srf(i, j, 1), 30.0f);
                EXPECT_LE(s.srf(i, j, 1), 50.0f);
                EXPECT_FLOAT_EQ(s.lai(i, j, 1), 1.2f);
                ++stripes;
            } else if (b.classes.empty() && gcmap::in(lon, lat, 24.0, 26.0, 51.3, 51.7)) {
                // Inside the lake, four degrees wide and one high: the box grows until it meets the
                // striped north or south shore, a band of rows across the stripes.
                EXPECT_EQ(s.svt(i, j, 1), 3);
                EXPECT_GE(s.srf(i, j, 1), 25.0f);
                EXPECT_LE(s.srf(i, j, 1), 55.0f);
                ++lake;
            }
        }
    }
    for (const int c : {0, 5, 9, 12, 13})
        EXPECT_GT(uniform[c], 0) << "no point of class " << c;
    EXPECT_GT(water, 100);
    EXPECT_GT(stripes, 100);
    EXPECT_GT(lake, 3);
}

TEST(GlobCoverGreenland, IceMaskAndSurfaceFileHaveTheirSay) {
    const SharedRun r = globcover_greenland();
    expect_normal_end(r, "VELKAR execution stopped normaly the 1/ 1/2000 at 12h.\n");
    std::vector<std::string> log = GLOBCOVER_TITLE;
    log.insert(log.begin() + 3, {" Ice mask ESA CCI Land Cover User Tool (v.3.10)\n",
                                 " " + std::string(46, '~') + "\n", "  \n"});
    log.insert(log.end(), {" 165 Special topo for Greenland Simulation\n", "END    OF    V  E  L  K  A  R"});
    EXPECT_EQ(first_missing_in_order(r.run.out, log), "") << r.run.out;
    // ETOPO1, ICEmsk and GLOcov each end with the Greenland file.
    EXPECT_EQ(count_of(r.run.out, "Special topo for Greenland Simulation\n"), 3u);

    const NestedGrid g = nested_grid(r.file("ZEBdom.dat"));
    const ClassSlots s(r.file("ZEBsvt.DAT"));
    ASSERT_GE(s.rec.size(), 11u);
    // The generator's sheet: land where r < 1 of the ellipse around (48, 90).
    auto radius = [](int i, int j) { return std::hypot((i - 48) / 20.0, (j - 90) / 40.0); };
    std::map<int, int> seen; // points per GlobCover class
    for (int j = 1; j <= NY; ++j) {
        for (int i = 1; i <= NX; ++i) {
            SCOPED_TRACE(testing::Message() << "point " << i << ", " << j << " at " << g.lon_at(i, j)
                                            << " E, " << g.lat_at(i, j) << " N");
            const double rad = radius(i, j);
            EXPECT_EQ(g.water_at(i, j), rad >= 1.0);
            if (rad >= 1.0) {
                // Sea: the soil initialisation's classes of non-land points.
                EXPECT_EQ(s.svt(i, j, 1), 0);
                EXPECT_EQ(s.srf(i, j, 1), 100.0f);
                EXPECT_EQ(s.srf(i, j, 2), 0.0f);
                EXPECT_EQ(s.lai(i, j, 1), 0.0f);
                EXPECT_EQ(s.glf(i, j, 1), 0.0f);
                continue;
            }
            // The Greenland file's slot 1 is ice with its share, which the soil initialisation completes
            // to 100 % with slot 2 where the two miss it; slot 2 GlobCover's class limited to 1 .. 4.
            EXPECT_EQ(s.svt(i, j, 1), -1);
            const float ice = static_cast<float>(std::min(1.0, 1.25 * (1.0 - rad)));
            float f1 = 100.0f * ice;
            const float f2 = std::min(100.0f, std::max(0.0f, 100.0f - 100.0f * ice));
            if (f1 + f2 != 100.0f && f1 != 0.0f)
                f1 = 100.0f - f2;
            EXPECT_EQ(s.srf(i, j, 1), f1);
            EXPECT_FLOAT_EQ(s.lai(i, j, 2), 0.6f);
            EXPECT_EQ(s.glf(i, j, 1), 1.0f);
            const gcmap::Box b = gcmap::box_of(g, i, j);
            std::optional<int> c;
            if (b.all_ice)
                c = -1;
            else if (b.no_ice && !b.uncounted && b.classes.size() == 1)
                c = *b.classes.begin();
            else if (b.no_ice && !b.uncounted && b.classes == std::set<int>{1, 3})
                c = 3;
            if (!c)
                continue;
            // GlobCover's class c1 shows in slot 2 (limited to 1 .. 4) and in slot 1's leaf area.
            const std::map<int, std::pair<int, float>> shows{{-1, {1, 0.0f}}, {0, {1, 0.0f}},
                                                             {3, {3, 1.2f}},  {9, {4, 6.0f}},
                                                             {12, {4, 6.0f}}, {13, {4, 0.0f}}};
            const auto e = shows.find(*c);
            ASSERT_NE(e, shows.end()) << "class " << *c;
            EXPECT_EQ(s.svt(i, j, 2), e->second.first) << "class " << *c;
            EXPECT_FLOAT_EQ(s.lai(i, j, 1), e->second.second) << "class " << *c;
            ++seen[*c];
        }
    }
    for (const int c : {-1, 3, 9, 12, 13})
        EXPECT_GT(seen[c], 0) << "no point of class " << c;
}

} // namespace
} // namespace velkar
