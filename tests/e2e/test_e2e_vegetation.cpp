// Vegetation at each date in generated runs across a month boundary (31 January 18h to 1 February 06h,
// the forcing records relabelled to those dates): the 1-km NDVI case (--leaf ndvi) and the MERRA2 case
// (--leaf merra2), each run to its end marker, with the green-leaf fraction and leaf area of ZEBglf.DAT
// at chosen points against the generator's maps (the formulas at the top of tools/mkcase_ndvi.cpp and
// tools/mkcase_merra2.cpp) and the classes of ZEBsvt.DAT; and the MERRA2 case with its grid centred one
// turn east, against the case at its place.

#include <gtest/gtest.h>
#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "e2e_case.hpp"

namespace velkar {
namespace {

namespace fs = std::filesystem;
using namespace test::e2e;
using test::read_records;

constexpr int LEAF_DATES = 3;
const int LEAF_MONTH_OF_DATE[LEAF_DATES] = {1, 2, 2};

// Three dates from 31 January 18h: the five records of the forcing file are relabelled from that
// date on, 6-hourly (the time axis must keep increasing).
void across_the_month_boundary(const fs::path& dir) {
    set_record(dir, 21, "2000 01 31 18");
    set_record(dir, 22, "         0 12");
    set_record(dir, 64, "  T "); // SVTini: ZEBsvt.DAT with the classes
    const std::string path = (dir / "input" / "LSC" / "NCP_200001.nc").string();
    int id = -1;
    nc_check(nc_open(path.c_str(), NC_WRITE, &id), path);
    constexpr std::size_t RECORDS = 5;
    const float values[][RECORDS] = {
        {13118, 20100, 20106, 20112, 20118}, {1, 2, 2, 2, 2}, {31, 1, 1, 1, 1}, {18, 0, 6, 12, 18}};
    const char* names[] = {"date", "MONTH", "DAY", "HOUR"};
    for (int v = 0; v < 4; ++v) {
        int var = -1;
        nc_check(nc_inq_varid(id, names[v], &var), path + " " + names[v]);
        for (std::size_t n = 0; n < RECORDS; ++n)
            nc_check(nc_put_var1_float(id, var, &n, &values[v][n]), path + " " + names[v]);
    }
    nc_check(nc_close(id), path);
}

SharedRun ndvi_run() {
    return shared_run("vegetation-NDVI", "--forcing NCP --days 1 --leaf ndvi", across_the_month_boundary);
}
SharedRun merra2_run() {
    return shared_run("vegetation-MERRA2", "--forcing NCP --days 1 --leaf merra2", across_the_month_boundary);
}

constexpr std::size_t LEAF_N2 = static_cast<std::size_t>(NX) * NY;
std::size_t leaf_slot_index(int i, int j, int k) {
    return static_cast<std::size_t>(i - 1) + NX * static_cast<std::size_t>(j - 1) +
           LEAF_N2 * static_cast<std::size_t>(k - 1);
}

// ZEBglf.DAT: a date record, VKRglf and VKRlai (both class slots) for each date.
struct LeafSeries {
    std::vector<std::string> rec;
    explicit LeafSeries(const std::string& path) : rec(read_records(path)) {}
    float glf(int date, int i, int j, int k) const {
        return word<float>(rec.at(3 * (date - 1) + 1), leaf_slot_index(i, j, k));
    }
    float lai(int date, int i, int j, int k) const {
        return word<float>(rec.at(3 * (date - 1) + 2), leaf_slot_index(i, j, k));
    }
};

int leaf_svt_of(const std::vector<std::string>& svt_file, int i, int j, int k) {
    return word<int>(svt_file.at(7), leaf_slot_index(i, j, k));
}

double leaf_inland(double lon, double lat) {
    return lon - 4.0 * std::sin((lat - 30.0) * std::numbers::pi / 18.0);
}

// Land points of the nested grid within the box, at least `margin` degrees inland.
template <typename Keep> std::vector<Point> leaf_land_points(const NestedGrid& g, Keep keep, double margin) {
    std::vector<Point> pts;
    for (int j = 2; j < NY; ++j)
        for (int i = 2; i < NX; ++i) {
            const double lon = g.lon_at(i, j), lat = g.lat_at(i, j);
            if (g.sol[static_cast<std::size_t>(i - 1 + NX * (j - 1))] == 4.0 &&
                leaf_inland(lon, lat) > margin && keep(lon, lat))
                pts.push_back({i, j, lon, lat});
        }
    return pts;
}

TEST(NdviRun, EndsNormallyWithTheNdviSteps) {
    const SharedRun r = ndvi_run();
    expect_normal_end(r, "VELKAR execution stopped normaly the 1/ 2/2000 at 12h.\n");
    const std::string missing = first_missing_in_order(
        r.run.out,
        {" NDVI Min/Max index over Africa\n", " NDVI Min/Max index over Europe\n",
         " INPUT from EURndv.nc BEGIN\n", " INPUT from AFRndv.nc ENDED\n",
         " Green leaf fraction from NDVI index over Africa\n", " Open file : ./input/NDVI01/EURn01.nc ",
         " Open file : ./input/NDVI01/AFRn01.nc ", " Open file : ./input/NDVI01/EURn02.nc ",
         " Open file : ./input/NDVI01/EURn02.nc ", "END    OF    V  E  L  K  A  R"});
    EXPECT_EQ(missing, "") << r.run.out;
    EXPECT_EQ(count_of(r.run.out, " Green leaf fraction from NDVI index over Europe\n"), 3u);
    // Three land points of the land cover by 10.5 W, 61.8 N lie on the maps' sea, without NDVI counts:
    // their windows are read again, twice as wide.
    EXPECT_EQ(count_of(r.run.out, "WARNING: no NDVImin data"), 3u);
    EXPECT_EQ(
        first_missing_in_order(r.run.out, {" WARNING: no NDVImin data for (DOM,i,j):           1           "
                                           "5         149\n",
                                           " WARNING: no NDVImin data for (DOM,i,j):           1           "
                                           "6         149\n",
                                           " WARNING: no NDVImin data for (DOM,i,j):           1           "
                                           "5         150\n"}),
        "");
    EXPECT_EQ(read_records(r.file("ZEBglf.DAT")).size(), 3u * LEAF_DATES);
}

// Inside the Europe map, north of the Africa mask: the window of a point holds only the block of its
// longitude and latitude (and sea pixels, which are no data), so its NDVI and yearly maximum are the
// map's values there.
TEST(NdviRun, GreenLeafFractionFollowsTheMonthOfTheDate) {
    const SharedRun r = ndvi_run();
    ASSERT_EQ(r.run.status, 0) << r.run.out << r.run.err;
    const NestedGrid g = nested_grid(r.file("ZEBdom.dat"));
    const LeafSeries s(r.file("ZEBglf.DAT"));
    // Inside one 2 x 2 degree block of the yearly extremes, which is one stripe of the monthly maps.
    const auto block_inside = [](double lon, double lat) {
        const double to_edge =
            std::min(std::fabs(std::remainder(lon + 20.0, 2.0)), std::fabs(std::remainder(lat + 40.0, 2.0)));
        return lat > 38.5 && lat < 61.5 && lon > -10.5 && lon < 29.5 && to_edge > 0.4;
    };
    const std::vector<Point> pts = leaf_land_points(g, block_inside, 0.5);
    ASSERT_GE(pts.size(), 50u);
    const double lo = 98.0f * 1.1f, hi = 185.0;
    for (const Point& p : pts) {
        SCOPED_TRACE(testing::Message()
                     << "point " << p.i << ", " << p.j << " at " << p.lon << ", " << p.lat);
        const int bx = static_cast<int>(std::floor((p.lon + 20.0) / 2.0));
        const int by = static_cast<int>(std::floor((p.lat + 40.0) / 2.0));
        const int b = bx % 2;
        const double d2 = std::clamp(130.0 + (7 * bx + 11 * by) % 67, lo, hi); // the yearly maximum
        for (int date = 1; date <= LEAF_DATES; ++date) {
            const double ndv = 115 + 5 * LEAF_MONTH_OF_DATE[date - 1] + 20 * b;
            const double glf = std::clamp((ndv - lo) / (d2 - lo), 0.0, 1.0);
            EXPECT_NEAR(s.glf(date, p.i, p.j, 1), glf, 1e-5) << "date " << date;
            EXPECT_NEAR(s.glf(date, p.i, p.j, 2), glf, 1e-5) << "date " << date;
            EXPECT_EQ(s.lai(date, p.i, p.j, 2), 1.0f);
            EXPECT_GE(s.lai(date, p.i, p.j, 1), 0.0f);
            EXPECT_LE(s.lai(date, p.i, p.j, 1), 10.0f);
        }
        // A greener month gives more leaves to the same classes.
        EXPECT_EQ(s.lai(2, p.i, p.j, 1), s.lai(3, p.i, p.j, 1));
        if (s.lai(1, p.i, p.j, 1) > 0.0f && s.lai(1, p.i, p.j, 1) < 10.0f) {
            EXPECT_GT(s.lai(2, p.i, p.j, 1), s.lai(1, p.i, p.j, 1));
        }
    }
}

// Beyond the Europe map's east and north edges the cover fraction leaves a point out: no leaf area in
// slot 1, and without yearly extremes the green-leaf fraction is 1.
TEST(NdviRun, PointsBeyondTheMapsEdgesHaveNoLeafArea) {
    const SharedRun r = ndvi_run();
    ASSERT_EQ(r.run.status, 0) << r.run.out << r.run.err;
    const NestedGrid g = nested_grid(r.file("ZEBdom.dat"));
    const LeafSeries s(r.file("ZEBglf.DAT"));
    const auto beyond = [](double lon, double lat) {
        return lat > 38.5 && lat < 71.5 && lon > -10.5 && lon < 73.5 && (lon > 30.5 || lat > 62.5);
    };
    const std::vector<Point> pts = leaf_land_points(g, beyond, 0.5);
    ASSERT_GE(pts.size(), 50u);
    for (const Point& p : pts) {
        SCOPED_TRACE(testing::Message()
                     << "point " << p.i << ", " << p.j << " at " << p.lon << ", " << p.lat);
        for (int date = 1; date <= LEAF_DATES; ++date) {
            EXPECT_EQ(s.lai(date, p.i, p.j, 1), 0.0f) << "date " << date;
            EXPECT_EQ(s.lai(date, p.i, p.j, 2), 1.0f) << "date " << date;
            EXPECT_EQ(s.glf(date, p.i, p.j, 1), 1.0f) << "date " << date;
        }
    }
}

TEST(Merra2Run, EndsNormallyAlsoOnDaysWithoutValidValues) {
    const SharedRun r = merra2_run();
    expect_normal_end(r, "VELKAR execution stopped normaly the 1/ 2/2000 at 12h.\n");
    EXPECT_EQ(count_of(r.run.out, " MERRA2 LAI-GLF data set\n"), 3u);
    // 1 February (day 32) holds no valid value: the note at its two dates only.
    EXPECT_EQ(count_of(r.run.out, " land points without a valid MERRA2 cell get leaf area and green-leaf "
                                  "fraction 0\n"),
              2u);
    EXPECT_EQ(count_of(r.run.out, "Green leaf fraction from NDVI"), 0u);
    const LeafSeries s(r.file("ZEBglf.DAT"));
    ASSERT_EQ(s.rec.size(), 3u * LEAF_DATES);
    for (int date = 2; date <= LEAF_DATES; ++date)
        for (int k = 1; k <= 2; ++k)
            for (int j = 1; j <= NY; ++j)
                for (int i = 1; i <= NX; ++i) {
                    ASSERT_EQ(s.lai(date, i, j, k), 0.0f) << i << ", " << j << " date " << date;
                    ASSERT_EQ(s.glf(date, i, j, k), 0.0f) << i << ", " << j << " date " << date;
                }
}

double leaf_haversine_km(double lon1, double lat1, double lon2, double lat2) {
    const double d = std::numbers::pi / 180.0;
    const double h = std::pow(std::sin((lat1 - lat2) * d / 2), 2) +
                     std::cos(lat1 * d) * std::cos(lat2 * d) * std::pow(std::sin((lon1 - lon2) * d / 2), 2);
    return std::max(1.0, 2.0 * std::atan2(std::sqrt(h), std::sqrt(1.0 - h)) * 6371.0);
}

// On 31 January (day 31) the nine cells around a point inland are land: the inverse-squared-distance
// mean of LAI = 1 + 0.05 d + 0.04 (lat - 30), GLF = 0.2 + 0.01 d, adapted to the classes of its slots.
TEST(Merra2Run, LeafAreaAtPointsOfTheFirstDate) {
    const SharedRun r = merra2_run();
    ASSERT_EQ(r.run.status, 0) << r.run.out << r.run.err;
    const NestedGrid g = nested_grid(r.file("ZEBdom.dat"));
    const LeafSeries s(r.file("ZEBglf.DAT"));
    const std::vector<std::string> svt = read_records(r.file("ZEBsvt.DAT"));
    const double max_lai[] = {0.0, 0.6, 0.9, 1.2, 0.7, 1.4, 2.0, 3.0, 4.5, 6.0, 3.0, 4.5, 6.0};
    // Away from rounding to the nearest cell, with nine land cells around.
    const auto clear = [](double lon, double lat) {
        const double fk = (lon + 180.0) / 0.625, fr = (lat + 90.0) * 2.0;
        return std::fabs(fk - std::round(fk)) < 0.4 && std::fabs(fr - std::round(fr)) < 0.4 && lat > 30.0;
    };
    const std::vector<Point> pts = leaf_land_points(g, clear, 2.0);
    ASSERT_GE(pts.size(), 100u);
    int checked = 0;
    for (const Point& p : pts) {
        SCOPED_TRACE(testing::Message()
                     << "point " << p.i << ", " << p.j << " at " << p.lon << ", " << p.lat);
        const int ic = static_cast<int>(std::lround((p.lon + 180.0) / 0.625));
        const int jc = static_cast<int>(std::lround((p.lat + 90.0) * 2.0));
        double sw = 0, sl = 0;
        for (int k = ic - 1; k <= ic + 1; ++k)
            for (int r2 = jc - 1; r2 <= jc + 1; ++r2) {
                const double w =
                    1.0 / std::pow(leaf_haversine_km(p.lon, p.lat, k * 0.625 - 180.0, r2 * 0.5 - 90.0), 2);
                sw += w;
                sl += w * (1.0 + 0.05 * 31 + 0.04 * (r2 * 0.5 - 120.0));
            }
        const double lai = std::clamp(sl / sw, 0.0, 10.0);
        for (int k = 1; k <= 2; ++k) {
            const int c = leaf_svt_of(svt, p.i, p.j, k);
            if (c < 1 || c > 12) {
                EXPECT_EQ(s.lai(1, p.i, p.j, k), 0.0f);
                EXPECT_EQ(s.glf(1, p.i, p.j, k), 0.0f);
                continue;
            }
            const double lmx = max_lai[c];
            const double factor = std::clamp((lmx - 3.0) / 12.0 + 1.0, 1.0, 2.0);
            EXPECT_NEAR(s.lai(1, p.i, p.j, k), std::min(factor * lai, 1.25 * lmx), 2e-4) << "slot " << k;
            EXPECT_NEAR(s.glf(1, p.i, p.j, k), 0.51, 1e-6) << "slot " << k;
            ++checked;
        }
    }
    EXPECT_GE(checked, 100);
}

// The MERRA2 case with its grid centred one turn east (370 for 10 E) and the forcing taken as cyclic
// (LSCsph), so that the interpolation folds the grid's longitudes; the switch changes nothing for the
// case at 10 E, whose grid lies inside the forcing.
SharedRun merra2_moved_run() {
    return shared_run(
        "vegetation-moved-MERRA2", "--forcing NCP --days 1 --leaf merra2", [](const fs::path& dir) {
            across_the_month_boundary(dir);
            set_record(dir, 30, "  T                                                          | LSCsph");
            const std::string grd = (dir / "ZEBgrd.ctr").string();
            std::vector<std::string> lines = test::read_lines(grd);
            lines.at(6) = " 370.0                  | lon0 : longitude of the centre (deg E)";
            fs::remove(grd);
            test::write_lines(grd, lines);
        });
}

// Largest difference between the float values of two records of one length, and the largest magnitude
// of the first.
struct RecordDifference {
    float diff = 0.0f, scale = 0.0f;
};
RecordDifference record_difference(const std::string& a, const std::string& b) {
    RecordDifference d;
    for (std::size_t n = 0; n < a.size() / 4; ++n) {
        const float x = word<float>(a, n), y = word<float>(b, n);
        d.diff = std::max(d.diff, std::fabs(x - y));
        d.scale = std::max(d.scale, std::fabs(x));
    }
    return d;
}

// Every reader that finds its data by longitude takes the moved grid's longitudes in the form of its
// data set: the leaf area, the green-leaf fraction and the classes are those of the grid at 10 E (the
// Iceland box of the Europe hook included), and so are the fields, up to the float rounding of
// longitudes near 370 (3e-5 degrees, which moves a few pixels of the topography's boxes across their
// edges).
TEST(Merra2Run, GridCentredOneTurnEastGivesTheLeafAreaClassesAndFieldsOfItsPlace) {
    const SharedRun ref = merra2_run(), moved = merra2_moved_run();
    expect_normal_end(ref);
    expect_normal_end(moved);
    const NestedGrid g = nested_grid(ref.file("ZEBdom.dat")), m = nested_grid(moved.file("ZEBdom.dat"));
    ASSERT_EQ(m.lon.size(), g.lon.size());
    for (std::size_t n = 0; n < g.lon.size(); ++n) {
        ASSERT_NEAR(m.lon[n] - 360.0, g.lon[n], 1e-3) << n;
        ASSERT_NEAR(m.lat[n], g.lat[n], 1e-4) << n;
        ASSERT_EQ(m.sol[n], g.sol[n]) << n;
        ASSERT_NEAR(m.sh[n], g.sh[n], 10.0) << n;
    }

    const LeafSeries s(ref.file("ZEBglf.DAT")), t(moved.file("ZEBglf.DAT"));
    ASSERT_EQ(t.rec.size(), s.rec.size());
    for (int date = 1; date <= LEAF_DATES; ++date)
        for (int k = 1; k <= 2; ++k)
            for (int j = 1; j <= NY; ++j)
                for (int i = 1; i <= NX; ++i) {
                    ASSERT_NEAR(t.lai(date, i, j, k), s.lai(date, i, j, k), 1e-5) << i << ", " << j;
                    ASSERT_NEAR(t.glf(date, i, j, k), s.glf(date, i, j, k), 1e-5) << i << ", " << j;
                }
    const std::vector<std::string> svt = read_records(ref.file("ZEBsvt.DAT")),
                                   svt_moved = read_records(moved.file("ZEBsvt.DAT"));
    ASSERT_EQ(svt_moved.size(), svt.size());
    for (int k = 1; k <= 2; ++k)
        for (int j = 1; j <= NY; ++j)
            for (int i = 1; i <= NX; ++i) {
                ASSERT_EQ(leaf_svt_of(svt_moved, i, j, k), leaf_svt_of(svt, i, j, k)) << i << ", " << j;
                // Class shares in whole percent: a pixel at a box's edge may change side.
                const std::size_t n = leaf_slot_index(i, j, k);
                ASSERT_NEAR(word<float>(svt_moved.at(8), n), word<float>(svt.at(8), n), 2.0f)
                    << i << ", " << j;
            }

    // The fields: records of at least one 2-D field.
    for (const char* file : {"ZEBdyn.DAT", "ZEBsol.DAT", "ZEBlbc.DAT", "ZEBubc.DAT", "ZEBsic.DAT"}) {
        const std::vector<std::string> a = read_records(ref.file(file)), b = read_records(moved.file(file));
        ASSERT_EQ(b.size(), a.size()) << file;
        for (std::size_t r = 0; r < a.size(); ++r) {
            ASSERT_EQ(b[r].size(), a[r].size()) << file << " record " << r + 1;
            if (a[r].size() < F2)
                continue;
            const RecordDifference d = record_difference(a[r], b[r]);
            EXPECT_LE(d.diff, 5e-3f * d.scale) << file << " record " << r + 1;
        }
    }
}

} // namespace
} // namespace velkar
