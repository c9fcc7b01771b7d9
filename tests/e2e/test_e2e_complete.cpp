// The demo's case (velkar-mkcase --all): a nesting run with every step whose data sets the generator
// writes (ETOPO1 and the ice mask, the boundary filtering, IGBP land cover, GSWP and HWSD soils, the NDVI
// cover fraction, the Reynolds SST, the soil initialisation, the surface-layer correction, the green-leaf
// fraction from NDVI, the nested model's files and include files, and the check file with every field it
// offers). The run ends at its end marker with every step in the order of the run; the check file holds
// every field, each within its physical range and varying over the domain where the case makes it vary;
// the winds below 40 m follow the surface layer's logarithmic profile; the cover fraction, yearly
// extremes, NDVI and green-leaf fraction follow the generator's NDVI counts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "e2e_case.hpp"
#include "support/nc_fixture.hpp"

namespace velkar {
namespace {

namespace fs = std::filesystem;
using namespace test::e2e;
using test::nc_values;
using test::read_lines;
using test::read_records;

constexpr int ALL_DATES = 9; // two days, 6-hourly, from 2000-01-01 00h
constexpr const char* ALL_CHECK_FILE = "VKR.2000.01.01.00.DEM.nc";
constexpr std::size_t ALL_PLANE = static_cast<std::size_t>(NX) * NY;

SharedRun complete_run() {
    return shared_run("complete", "--all");
}

// The names a variable line of VKRvou.dat gives (columns 5 to 13) and its dimension slots.
struct CheckListEntry {
    std::string name;
    bool has_level = false;
};
std::vector<CheckListEntry> check_list_entries(const std::string& path) {
    std::vector<CheckListEntry> v;
    for (std::string l : read_lines(path)) {
        if (l.rfind("    ", 0) != 0)
            continue;
        l.resize(4 + 5 * 9, ' ');
        std::string name = l.substr(4, 9);
        name.erase(name.find_last_not_of(' ') + 1);
        v.push_back({name, l.substr(13, 36).find("level") != std::string::npos});
    }
    return v;
}

// Every field of the check file, with the range a plausible atmosphere and surface keep it in, and
// whether this case makes it vary over the domain. The Antarctic surface composition stays 0 in a Europe
// run.
struct FieldRange {
    const char* name;
    float lo, hi;
    bool varies;
};
const std::vector<FieldRange> CHECK_FIELDS = {
    {"DATE", 10100.0f, 10300.0f, false}, // month, day, hour of each date: varies in time only
    {"LON", -180.0f, 180.0f, true},
    {"LAT", -90.0f, 90.0f, true},
    {"SH", -500.0f, 9000.0f, true}, // m
    {"SOL", 1.0f, 4.0f, true},      // surface type: 1 sea, 3 land ice, 4 land
    {"TEX", 0.0f, 12.0f, true},     // soil texture class
    {"Z0", 1.0e-5f, 40.0f, true},   // m
    {"R0", 1.0e-6f, 40.0f, true},   // m
    {"VEG", -1.0f, 17.0f, true},    // IGBP class
    {"SVT", -1.0f, 13.0f, true},    // vegetation class
    {"ALB", 0.0f, 1.0f, true},
    {"DSA", 0.0f, 1.0f, true},
    {"DV1", 0.0f, 255.0f, true}, // NDVI bytes
    {"DV2", 0.0f, 255.0f, true},
    {"TS", 200.0f, 330.0f, true}, // K
    {"SW", 0.0f, 1.0f, true},
    {"RES", 0.0f, 5000.0f, true}, // s/m
    {"FRC", 0.0f, 1.0f, true},
    {"VFR", 0.0f, 100.0f, true},   // %
    {"SFR", 0.0f, 100.0f, true},   // %
    {"UU", -100.0f, 100.0f, true}, // m/s
    {"VV", -100.0f, 100.0f, true},
    {"TT", 180.0f, 330.0f, true},  // K
    {"PT", 200.0f, 2000.0f, true}, // K, up to the top at 1 hPa
    {"RH", 0.0f, 1.01f, true},
    {"QQ", 1.0e-5f, 0.03f, true},  // kg/kg, at least the nested-model writer's floor
    {"ZZ", 0.0f, 40000.0f, true},  // m
    {"SP", 50.0f, 108.0f, true},   // kPa
    {"ST", 200.0f, 330.0f, true},  // K
    {"SST", 200.0f, 330.0f, true}, // K
    {"SIC", 0.0f, 1.0f, true},
    {"EWC", 0.0f, 100.0f, true}, // kg/m2
    {"NDV", 0.0f, 255.0f, true},
    {"LAI", 0.0f, 10.0f, true},
    {"GLF", 0.0f, 1.0f, true},
    {"EFRV", 0.0f, 1.0f, true},
    {"ELAI", 0.0f, 10.0f, true},
    {"ICE", 0.0f, 100.0f, true}, // %
    {"GROUND", 0.0f, 0.0f, false},
    {"ROCK", 0.0f, 0.0f, false},
    {"AREA", 0.0f, 0.0f, false},
};

TEST(CompleteRun, EndsNormallyWithEveryStepInTheOrderOfTheRun) {
    const SharedRun r = complete_run();
    expect_normal_end(r, "VELKAR execution stopped normaly the 3/ 1/2000 at  6h.\n");
    // The switches the case turns on: CHKout, SLcorr, VEGdat, NDV1km, SVTini, SWLlsc, SSTrey.
    const std::vector<std::string> ctr = read_lines(r.file("VKRing.ctr"));
    for (int rec : {28, 37, 45, 49, 55, 60, 64, 66, 69})
        EXPECT_EQ(ctr.at(static_cast<std::size_t>(rec - 1)).substr(0, 4), "  T ") << "record " << rec;

    std::vector<std::string> order = {" Topography : ETOPO1 data set",
                                      " Topography : ICEmask data set",
                                      " Large scale topography at the boundaries in TOPcor",
                                      " Global land cover (IGBP) over Europe",
                                      " HSWD SOIL Cover",
                                      " Specification of surface characteristics",
                                      " NDVI Min/Max index over Europe"};
    for (int n = 1; n <= ALL_DATES; ++n) {
        for (const char* m :
             {" Horizontal and vertical interpolations\n", " Sea surface temperature of Reynolds\n"})
            order.push_back(m);
        if (n == 1)
            order.push_back(" Specification of surface characteristics\n");
        for (const char* m : {" Initialisation of soil prognostic variables\n",
                              " Green leaf fraction from NDVI index over Europe\n", " ZEBlbc.DAT ",
                              " Graphic output\n ~~~~~~~~~~~~~~\n File : VKR.2000.01.01.00.DEM.nc\n"})
            order.push_back(m);
    }
    EXPECT_EQ(first_missing_in_order(r.run.out, order), "");
    EXPECT_EQ(count_of(r.run.out, " Graphic output\n"), static_cast<std::size_t>(ALL_DATES));

    // Every nested-model file and include file of a 3-D nesting run, in whole records.
    for (const char* f : {"ZEBdom.dat", "ZEBdim.inc", "ZEBdim.inc_old", "ZEB_TV.inc_old", "ZEB_SV.inc",
                          "ZEB_SV.inc_nv", "ZEB_LB.inc_old", ALL_CHECK_FILE})
        EXPECT_TRUE(fs::exists(r.file(f))) << f;
    auto lengths_of = [&](const char* f) { return test::lengths(read_records(r.file(f))); };
    EXPECT_EQ(lengths_of("ZEBdyn.DAT"), DYN_LENGTHS);
    EXPECT_EQ(lengths_of("ZEBsol.DAT"), SOL_LENGTHS);
    EXPECT_EQ(lengths_of("ZEBlbc.DAT"), repeated(LBC_GROUP, ALL_DATES));
    EXPECT_EQ(lengths_of("ZEBubc.DAT"), repeated(UBC_GROUP, ALL_DATES));
    EXPECT_EQ(lengths_of("ZEBsic.DAT"), repeated(SIC_GROUP, ALL_DATES));
    // The soil and vegetation state, and the green-leaf series of every date, in whole records.
    EXPECT_FALSE(lengths_of("ZEBsvt.DAT").empty());
    const std::size_t glf_records = lengths_of("ZEBglf.DAT").size();
    EXPECT_GT(glf_records, 0u);
    EXPECT_EQ(glf_records % ALL_DATES, 0u);
}

TEST(CompleteRun, CheckFileHoldsEveryFieldWithinItsRange) {
    const SharedRun r = complete_run();
    ASSERT_EQ(r.run.status, 0) << r.run.out << r.run.err;
    const std::string path = r.file(ALL_CHECK_FILE);

    // VKRvou.dat names every field the writer offers, and nothing else.
    std::set<std::string> offered, listed;
    std::map<std::string, bool> has_level;
    for (const FieldRange& f : CHECK_FIELDS)
        offered.insert(f.name);
    for (const CheckListEntry& e : check_list_entries(r.file("VKRvou.dat"))) {
        listed.insert(e.name);
        has_level[e.name] = e.has_level;
    }
    EXPECT_EQ(listed, offered);
    EXPECT_EQ(test::nc_dim_len(path, "time"), static_cast<std::size_t>(ALL_DATES));

    for (const FieldRange& f : CHECK_FIELDS) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(test::nc_has_var(path, f.name));
        const std::vector<float> v = nc_values(path, f.name);
        ASSERT_FALSE(v.empty());
        std::size_t outside = 0;
        for (const float x : v)
            if (!(x >= f.lo && x <= f.hi))
                ++outside;
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        EXPECT_EQ(outside, 0u) << "values in [" << *lo << ", " << *hi << "], not in [" << f.lo << ", " << f.hi
                               << "]";
        if (std::string(f.name) == "DATE")
            continue;
        // One horizontal plane of the first date: the lowest level of the atmosphere, else the first
        // plane (the first class, the first soil level).
        ASSERT_GE(v.size(), ALL_PLANE * (has_level[f.name] ? NZ : 1));
        const std::size_t first = has_level[f.name] ? ALL_PLANE * (NZ - 1) : 0;
        const auto [plo, phi] =
            std::minmax_element(v.begin() + static_cast<std::ptrdiff_t>(first),
                                v.begin() + static_cast<std::ptrdiff_t>(first + ALL_PLANE));
        if (f.varies) {
            EXPECT_LT(*plo, *phi) << "constant over the domain";
        } else {
            EXPECT_EQ(*plo, *phi);
        }
    }
    EXPECT_EQ(nc_values(path, "DATE"),
              (std::vector<float>{10100, 10106, 10112, 10118, 10200, 10206, 10212, 10218, 10300}));

    // The per-date fields change from date to date (the low moves east; the leaf area follows its
    // month's NDVI, the same through these two days).
    const std::vector<float> sp = nc_values(path, "SP");
    EXPECT_FALSE(std::equal(sp.begin(), sp.begin() + ALL_PLANE, sp.end() - ALL_PLANE));
    // Open water takes the sea's temperatures, the ice free of it at most 1.
    const std::vector<float> sol = nc_values(path, "SOL"), sst = nc_values(path, "SST");
    for (std::size_t p = 0; p < ALL_PLANE; ++p) {
        if (sol[p] == 1.0f) {
            EXPECT_GE(sst[p], 268.0f) << "sea point " << p;
        }
    }
}

// Below the level nearest to 40 m above the ground, the surface-layer correction gives every level the
// reference level's wind direction and the logarithmic profile ln(z / z0) / ln(40 / z0) of its speed, and,
// where the surface is warmer than the reference level, its potential temperature.
TEST(CompleteRun, WindsBelowFortyMetresFollowTheSurfaceLayerProfile) {
    const SharedRun r = complete_run();
    ASSERT_EQ(r.run.status, 0) << r.run.out << r.run.err;
    const std::string path = r.file(ALL_CHECK_FILE);
    const std::vector<float> uu = nc_values(path, "UU"), vv = nc_values(path, "VV"),
                             zz = nc_values(path, "ZZ"), pt = nc_values(path, "PT"),
                             st = nc_values(path, "ST"), sh = nc_values(path, "SH"),
                             z0 = nc_values(path, "Z0");
    constexpr double LAYER_M = 40.0;
    int columns = 0, warm = 0;
    for (const int n : {1, ALL_DATES}) {
        for (std::size_t p = 0; p < ALL_PLANE; ++p) {
            auto at_level = [&](const std::vector<float>& f, int k) {
                return f[p + ALL_PLANE * (static_cast<std::size_t>(k - 1) +
                                          static_cast<std::size_t>(NZ) * static_cast<std::size_t>(n - 1))];
            };
            auto height = [&](int k) { return static_cast<double>(at_level(zz, k)) - sh[p]; };
            int kr = 1;
            for (int k = 2; k <= NZ; ++k)
                if (std::fabs(height(k) - LAYER_M) < std::fabs(height(kr) - LAYER_M))
                    kr = k;
            kr = std::min(kr, NZ - 1);
            const double ur = at_level(uu, kr), vr = at_level(vv, kr);
            if (std::hypot(ur, vr) < 1.0)
                continue; // too weak a wind to tell the profile from rounding
            ++columns;
            const double log_layer = std::log(LAYER_M / z0[p]);
            const float st_n = st[p + ALL_PLANE * static_cast<std::size_t>(n - 1)];
            for (int k = kr + 1; k <= NZ; ++k) {
                const double z = height(k);
                ASSERT_LT(z, LAYER_M) << "date " << n << ", point " << p << ", level " << k;
                const double shape = std::log(z / z0[p]) / log_layer;
                ASSERT_NEAR(at_level(uu, k), ur * shape, 0.02 * std::hypot(ur, vr))
                    << "date " << n << ", point " << p << ", level " << k;
                ASSERT_NEAR(at_level(vv, k), vr * shape, 0.02 * std::hypot(ur, vr))
                    << "date " << n << ", point " << p << ", level " << k;
                ASSERT_NEAR(at_level(uu, k) * vr, at_level(vv, k) * ur, 1.0e-4 * (ur * ur + vr * vr))
                    << "date " << n << ", point " << p << ", level " << k;
                if (st_n > at_level(pt, kr)) {
                    EXPECT_EQ(at_level(pt, k), at_level(pt, kr)) << "date " << n << ", point " << p;
                    ++warm;
                }
            }
        }
    }
    EXPECT_GT(columns, static_cast<int>(ALL_PLANE)); // most columns of both dates
    EXPECT_GT(warm, 0);
}

// The NDVI maps' counts at a point whose window lies inside one 2 x 2 degree block (tools/mkcase_ndvi.cpp):
// the yearly extremes of the block and January's NDVI of its stripe; 0 where neither map holds the point.
struct NdviCounts {
    double min, max, january_europe, january_africa;
};
NdviCounts ndvi_counts(double lon, double lat) {
    const int bx = static_cast<int>(std::floor((lon + 20.0) / 2.0));
    const int by = static_cast<int>(std::floor((lat + 40.0) / 2.0));
    return {102.0 + (3 * bx + 5 * by) % 23, 130.0 + (7 * bx + 11 * by) % 67, 120.0 + 20 * (bx % 2),
            110.0 + 20 * (bx % 2)};
}

// At land points well inside the maps and inside one block: the yearly extremes clamped to the bounds of
// the last map whose mask holds (Africa's south of 38 N), the cover fraction from the scaled maximum, and
// the first date's NDVI and green-leaf fraction from the map of the point's part.
TEST(CompleteRun, CoverAndGreenLeafFractionFollowTheNdviCounts) {
    const SharedRun r = complete_run();
    ASSERT_EQ(r.run.status, 0) << r.run.out << r.run.err;
    std::map<std::string, std::vector<float>> field;
    for (const char* name : {"LON", "LAT", "SOL", "FRC", "DV1", "DV2", "NDV", "GLF", "LAI"})
        field[name] = nc_values(r.file(ALL_CHECK_FILE), name);
    const std::vector<float>&lon = field["LON"], &lat = field["LAT"], &sol = field["SOL"],
          &frc = field["FRC"], &dv1 = field["DV1"], &dv2 = field["DV2"], &ndv = field["NDV"],
          &glf = field["GLF"], &lai = field["LAI"];
    const double hi = 185.0;
    int checked = 0, africa = 0, land = 0, covered = 0;
    std::set<float> fractions, leaf_areas;
    for (int j = 2; j < NY; ++j) {
        for (int i = 2; i < NX; ++i) {
            const std::size_t p = static_cast<std::size_t>(i - 1 + NX * (j - 1));
            if (sol[p] != 4.0f)
                continue;
            ++land;
            covered += frc[p] > 0.0101f;
            fractions.insert(frc[p]);
            leaf_areas.insert(lai[p]);
            const double x0 = lon[p], y0 = lat[p];
            const double inland = x0 - 4.0 * std::sin((y0 - 30.0) * std::numbers::pi / 18.0);
            const double to_edge = std::min(std::fabs(std::remainder(x0 + 20.0, 2.0)),
                                            std::fabs(std::remainder(y0 + 40.0, 2.0)));
            // Inside the Europe map and, south of 38 N, the Africa map and its written part, away from
            // the Africa map's north edge at 36.49 N.
            const bool inside = x0 > -10.5 && x0 < 29.5 && y0 > 28.0 && y0 < 61.5 && (y0 < 36.0 || y0 > 38.5);
            if (!inside || inland < 0.5 || to_edge < 0.4 || (i + j) % 3 != 0)
                continue;
            SCOPED_TRACE(testing::Message() << "point " << i << ", " << j << " at " << x0 << ", " << y0);
            const NdviCounts c = ndvi_counts(x0, y0);
            const bool in_africa = y0 < 38.0; // mask of the yearly extremes: Africa's bounds replace Europe's
            const double lo = in_africa ? 49.0f * 1.1f : 98.0f * 1.1f;
            const double d1 = std::clamp(c.min, lo, hi), d2 = std::clamp(c.max, lo, hi);
            const double x = (d2 - lo) / (hi - lo);
            EXPECT_NEAR(dv1[p], d1, 1e-4);
            EXPECT_NEAR(dv2[p], d2, 1e-4);
            EXPECT_NEAR(frc[p], std::max(0.01, x * (2.0 - x - std::exp(-2.5 * x))), 1e-5);
            // The first date's part, with its own lower bound: Europe north of 36 N and from 34 N at
            // 22 .. 27 E, Africa elsewhere.
            const bool europe = (y0 > 36.0 && x0 > -15.0) || (y0 >= 34.0 && x0 >= 22.0 && x0 <= 27.0);
            const double part_lo = europe ? 98.0f * 1.1f : 49.0f * 1.1f;
            const double nd = std::clamp(europe ? c.january_europe : c.january_africa, part_lo, hi);
            EXPECT_NEAR(ndv[p], nd, 1e-4);
            const double g = d1 == d2 ? 1.0 : std::clamp((nd - part_lo) / (d2 - part_lo), 0.0, 1.0);
            EXPECT_NEAR(glf[p], g, 1e-5);
            EXPECT_NEAR(glf[p + ALL_PLANE], g, 1e-5);
            EXPECT_EQ(lai[p + ALL_PLANE], 1.0f);
            ++checked;
            africa += !europe;
        }
    }
    EXPECT_GT(checked, 100);
    EXPECT_GT(africa, 5);
    // The maps cover most of the land, and the extremes vary from block to block.
    EXPECT_GT(covered, 3 * land / 4);
    EXPECT_GT(fractions.size(), 50u);
    EXPECT_GT(leaf_areas.size(), 50u);
}

} // namespace
} // namespace velkar
