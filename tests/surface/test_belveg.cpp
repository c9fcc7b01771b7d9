// The Belgian land-use map: its letters, a synthetic map of the data set's full record count written
// here (cells of about 1 km, some records outside the map), and BELveg over a grid whose first row and
// column lie on the map, against a plain search and count of every box done here on the map as read.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/sizes.hpp"
#include "support/tmpdir.hpp"
#include "surface/BELveg.hpp"
#include "topo_test.hpp"

namespace velkar {
namespace {

using test::run_to_stop;
using test::topo_state;

TEST(BelgianMap, LettersGiveTheirIgbpClasses) {
    const std::map<char, int> legend{{'Z', 17}, {'M', 17}, {'R', 11}, {'P', 10}, {'D', 16}, {'A', 12},
                                     {'W', 7},  {'G', 6},  {'B', 4},  {'N', 1},  {'H', 13}, {'S', 13}};
    for (const auto& [letter, cls] : legend)
        EXPECT_EQ(belgian_igbp_class(letter), cls) << letter;
    for (const char other : {'Q', 'a', ' ', '1'})
        EXPECT_EQ(belgian_igbp_class(other), 10) << other;
}

// Cell (c, r) of the test's map, about 1 km wide, a little skewed as a projected grid is.
float cell_lon(int c, int r) {
    return 2.5f + 0.0142f * static_cast<float>(c - 1) + 0.0003f * static_cast<float>(r - 1);
}
float cell_lat(int c, int r) {
    return 49.5f + 0.009f * static_cast<float>(r - 1) - 0.0001f * static_cast<float>(c - 1);
}

// Letters in patches of 4 x 3 cells, unknown letters among them, an urban-and-water stretch and, in
// rows 60 .. 70, two classes in a checkerboard with one urban cell in every 3 x 3 box, so that many
// boxes hold the two in equal numbers.
char cell_letter(int c, int r) {
    static const std::string LETTERS = "ZMRPDAWGBNHSQ";
    if (c >= 200 && c <= 230)
        return (c + r) % 2 == 0 ? 'H' : 'Z';
    if (r >= 60 && r <= 70) {
        if (c % 3 == 0 && r % 3 == 0)
            return 'H';
        return (c + r) % 2 == 0 ? 'P' : 'G';
    }
    return LETTERS[static_cast<std::size_t>((c / 4) * 5 + (r / 3) * 3 + (c * r) % 2) % LETTERS.size()];
}

std::string record(int c, int r, char letter, float lon, float lat) {
    char line[80];
    std::snprintf(line, sizeof line, "%6d%6d%3d%3d%4d%4d     %c%8.5f%9.5f%2d", 150000 + c, 160000 + r,
                  c % 1000, r % 1000, c, r, letter, lon, lat, 1);
    return line;
}

// The map: `records` records, first four outside the map, then the cells row by row from row 1; with
// `empty_after` > 0, an empty line and a line of blanks after that many records.
void write_belgian_map(const std::string& path, int records, int empty_after = 0) {
    std::ofstream f(path);
    const int outside[4][2] = {{0, 5}, {311, 5}, {5, 0}, {5, 261}};
    for (int k = 0; k < std::min(records, 4); ++k)
        f << record(outside[k][0], outside[k][1], 'A', 4.0f, 50.5f) << "\n";
    for (int n = 4; n < records; ++n) {
        if (n == empty_after)
            f << "\n      \n";
        const int c = (n - 4) % BEL_COLUMNS + 1, r = (n - 4) / BEL_COLUMNS + 1;
        f << record(c, r, cell_letter(c, r), cell_lon(c, r), cell_lat(c, r)) << "\n";
    }
}

class BelgianRun : public testing::Test {
protected:
    BelgianRun() : cwd_(dir_.path()) { st_->BELdir = "./"; }
    test::ScratchDir dir_;
    test::ScopedCwd cwd_;
    std::unique_ptr<State> st_ = topo_state();
};

TEST_F(BelgianRun, MapCellsTakeTheirPlacesAndTheOthersAreGrassland) {
    write_belgian_map("BELveg_KBW.asc", BEL_RECORDS);
    const BelgianMap m = read_belgian_map("BELveg_KBW.asc");
    int listed = 0;
    for (int r = 1; r <= BEL_ROWS; ++r)
        for (int c = 1; c <= BEL_COLUMNS; ++c)
            listed += m.listed(c, r);
    EXPECT_EQ(listed, BEL_RECORDS - 4); // the records outside the map are left out
    // The last record is cell 12 of row 123.
    for (const auto& [c, r] : {std::pair{1, 1}, std::pair{310, 1}, std::pair{77, 45}, std::pair{12, 123}}) {
        EXPECT_TRUE(m.listed(c, r)) << c << ", " << r;
        EXPECT_EQ(m.IBGPCL(c, r), belgian_igbp_class(cell_letter(c, r))) << c << ", " << r;
        EXPECT_NEAR(m.VEGLON(c, r), cell_lon(c, r), 1e-5) << c << ", " << r;
        EXPECT_NEAR(m.VEGLAT(c, r), cell_lat(c, r), 1e-5) << c << ", " << r;
    }
    EXPECT_FALSE(m.listed(13, 123));
    EXPECT_EQ(m.IBGPCL(13, 123), 10);
    EXPECT_EQ(m.IBGPCL(310, 260), 10);
}

// What the routine should give a point, done the plain way on the map as read.
struct Expected {
    bool processed = false;
    int cls[2] = {0, 0};
    float frc[2] = {0.0f, 0.0f};
};

Expected expected_point(const State& st, const BelgianMap& m, int i, int j) {
    const int ip = std::max(2, i), jp = std::max(2, j);
    const float dx = std::cos(st.VKRlat(ip, jp) * 0.017453292f) * 111111.0f *
                     std::fabs(st.VKRlon(ip, jp) - st.VKRlon(ip - 1, jp - 1));
    const float dy = 111111.0f * std::fabs(st.VKRlat(ip, jp) - st.VKRlat(ip - 1, jp - 1));
    float best = std::sqrt(dx * dx + dy * dy);
    const float lon = st.VKRlon(i, j), lat = st.VKRlat(i, j), coslat = std::cos(lat * 0.017453292f);
    int bc = 0, br = 0;
    for (int r = 1; r <= BEL_ROWS; ++r)
        for (int c = 1; c <= BEL_COLUMNS; ++c) {
            if (!m.listed(c, r))
                continue;
            const float ex = (m.VEGLON(c, r) - lon) * coslat * 111111.0f;
            const float ey = (m.VEGLAT(c, r) - lat) * 111111.0f;
            const float dist = std::sqrt(ex * ex + ey * ey);
            if (dist < best) {
                best = dist;
                bc = c;
                br = r;
            }
        }
    Expected e;
    if (bc == 0 || st.VKRsol(i, j) < 4)
        return e;
    e.processed = true;
    const int hr = static_cast<int>(std::lround(dy / 1000.0f)) / 2;
    const int hc = static_cast<int>(std::lround(dx / 1000.0f)) / 2;
    std::array<int, 18> count{};
    int n = 0;
    for (int r = std::max(1, br - hr); r <= std::min(260, br + hr); ++r)
        for (int c = std::max(1, bc - hc); c <= std::min(310, bc + hc); ++c) {
            ++count[static_cast<std::size_t>(m.IBGPCL(c, r))];
            ++n;
        }
    auto largest = [&](int skip) {
        int k1 = 0;
        for (int k = 1; k <= 16; ++k)
            if (k != 13 && k != skip &&
                (k1 == 0 || count[static_cast<std::size_t>(k)] > count[static_cast<std::size_t>(k1)]))
                k1 = k;
        return k1;
    };
    e.cls[0] = largest(0);
    e.cls[1] = largest(e.cls[0]);
    const float f1 = static_cast<float>(count[static_cast<std::size_t>(e.cls[0])]) / static_cast<float>(n);
    const float f2 = static_cast<float>(count[static_cast<std::size_t>(e.cls[1])]) / static_cast<float>(n);
    if (f1 + f2 > 0.0f) {
        e.frc[0] = static_cast<float>(std::lround(100.0f * f1 / (f1 + f2)));
        e.frc[1] = static_cast<float>(std::lround(100.0f * f2 / (f1 + f2)));
    }
    return e;
}

// A grid of about 2.5 km from the map's south-west corner north beyond the map: the first row and
// column are on the map, with the spacing of their inner neighbours; the north of the grid is not.
TEST_F(BelgianRun, LandPointsOnTheMapTakeTheClassesOfTheirBoxes) {
    write_belgian_map("BELveg_KBW.asc", BEL_RECORDS);
    test::regular_nested_grid(*st_, 2.52f, 0.035f, 49.51f, 0.02f);
    // Surface types 1 to 5; IGBP slots that show where they are replaced.
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            st_->VKRsol(i, j) = i == 1 || j == 1 ? 4 : 1 + (i * 3 + j) % 5;
    st_->VKRveg.fill(7);
    st_->VKRvfr.fill(77.0f);
    const BelgianMap m = read_belgian_map("BELveg_KBW.asc");
    // Every point of the first row and column, and one in eleven of the others.
    auto sampled = [](int i, int j) { return i == 1 || j == 1 || (i + 3 * j) % 11 == 0; };
    std::vector<Expected> expected(static_cast<std::size_t>(mx * my));
    Array2<int> sol_before = st_->VKRsol;
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            if (sampled(i, j))
                expected[static_cast<std::size_t>(i - 1 + mx * (j - 1))] = expected_point(*st_, m, i, j);

    BELveg(*st_);
    const std::string title = "Land use of Belgium (1 km resolution)";
    EXPECT_EQ(st_->out.captured(), test::log_lines({{title}, {std::string(title.size(), '~')}, {}}));

    int belgian = 0, without = 0, tied = 0, kept = 0;
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            SCOPED_TRACE(testing::Message() << "point " << i << ", " << j);
            if (!sampled(i, j))
                continue;
            const Expected& e = expected[static_cast<std::size_t>(i - 1 + mx * (j - 1))];
            if (!e.processed) {
                EXPECT_EQ(st_->VKRsol(i, j), sol_before(i, j));
                if (sol_before(i, j) != 5) {
                    EXPECT_EQ(st_->VKRveg(i, j, 1), 0);
                    EXPECT_EQ(st_->VKRvfr(i, j, 2), 0.0f);
                }
                ++kept;
                continue;
            }
            const bool found = e.frc[0] + e.frc[1] > 0.0f;
            EXPECT_EQ(st_->VKRsol(i, j), found ? 5 : 4);
            for (int k = 1; k <= 2; ++k) {
                EXPECT_EQ(st_->VKRveg(i, j, k), found ? e.cls[k - 1] : 0) << "slot " << k;
                EXPECT_EQ(st_->VKRvfr(i, j, k), found ? e.frc[k - 1] : 0.0f) << "slot " << k;
            }
            belgian += found ? 1 : 0;
            without += found ? 0 : 1;
            tied += found && e.frc[0] == 50.0f ? 1 : 0;
        }
    }
    EXPECT_GT(belgian, 200);
    EXPECT_GT(without, 3); // boxes of urban and water cells only
    EXPECT_GT(tied, 3);
    EXPECT_GT(kept, 100);
    // The corner and the first row and column are on the map and land.
    EXPECT_EQ(st_->VKRsol(1, 1), 5);
    EXPECT_EQ(st_->VKRsol(1, 40), 5);
    EXPECT_EQ(st_->VKRsol(40, 1), 5);
}

struct MapLength {
    const char* what;
    int records;
    int empty_lines;     // after the records
    std::string err;     // empty: the map is read
    int empty_after = 0; // > 0: two empty lines after that many records
};

// A map must hold all its records; empty lines, after the records or among them, are not records.
TEST_F(BelgianRun, MapOfTheWrongLength) {
    const std::string file = "Error: file \"BELveg_KBW.asc\"";
    const MapLength cases[] = {
        {"short", 1000, 0, file + ": 1000 records of map cells, 37836 expected\n"},
        {"short, then empty lines", 1000, 2, file + ": 1000 records of map cells, 37836 expected\n"},
        {"full, then empty lines", BEL_RECORDS, 2, ""},
        {"one record too many", BEL_RECORDS + 1, 0,
         file + ", line 37837: more than 37836 records of map cells\n"},
        {"one short, empty lines inside", BEL_RECORDS - 1, 0,
         file + ": 37835 records of map cells, 37836 expected\n", 100},
        {"full, empty lines inside", BEL_RECORDS, 1, "", 100},
        {"one too many, empty lines inside", BEL_RECORDS + 1, 0,
         file + ", line 37839: more than 37836 records of map cells\n", 100},
    };
    for (const MapLength& c : cases) {
        write_belgian_map("BELveg_KBW.asc", c.records, c.empty_after);
        std::ofstream("BELveg_KBW.asc", std::ios::app)
            << std::string(static_cast<std::size_t>(c.empty_lines), '\n');
        if (c.err.empty()) {
            EXPECT_TRUE(read_belgian_map("BELveg_KBW.asc").listed(12, 123)) << c.what;
            continue;
        }
        const auto seen = run_to_stop(*st_, [&] { read_belgian_map("BELveg_KBW.asc"); });
        EXPECT_EQ(seen.status, 1) << c.what;
        EXPECT_EQ(seen.err, c.err) << c.what;
    }
}

// A point next to the date line measures its spacing the short way round: no Belgian cell lies that
// close, though all of them lie closer than the 359.96 degrees of the plain difference.
TEST_F(BelgianRun, SpacingAcrossTheDateLine) {
    write_belgian_map("BELveg_KBW.asc", BEL_RECORDS);
    const BelgianMap m = read_belgian_map("BELveg_KBW.asc");
    st_->VKRlon(1, 1) = 179.98f, st_->VKRlat(1, 1) = 50.98f;
    st_->VKRlon(2, 2) = -179.98f, st_->VKRlat(2, 2) = 51.0f;
    st_->VKRsol(2, 2) = 4;
    EXPECT_FALSE(belgian_point(*st_, m, 2, 2).has_value());
}

// A grid whose longitudes are given one turn east (362.5 for 2.5 E) takes the classes of its place.
TEST_F(BelgianRun, GridGivenOneTurnEastTakesTheClassesOfItsPlace) {
    write_belgian_map("BELveg_KBW.asc", BEL_RECORDS);
    const BelgianMap m = read_belgian_map("BELveg_KBW.asc");
    test::regular_nested_grid(*st_, 2.52f, 0.035f, 49.51f, 0.02f);
    st_->VKRsol.fill(4);
    std::vector<std::optional<BelgianClasses>> ref;
    for (int j = 2; j <= my; j += 7)
        for (int i = 2; i <= mx; i += 5)
            ref.push_back(belgian_point(*st_, m, i, j));
    for (float& lon : st_->VKRlon)
        lon += 360.0f;
    std::size_t n = 0, found = 0;
    for (int j = 2; j <= my; j += 7)
        for (int i = 2; i <= mx; i += 5) {
            SCOPED_TRACE(testing::Message() << "point " << i << ", " << j);
            const std::optional<BelgianClasses> b = belgian_point(*st_, m, i, j);
            const std::optional<BelgianClasses>& e = ref[n++];
            ASSERT_EQ(b.has_value(), e.has_value());
            if (!e)
                continue;
            ++found;
            for (int k = 0; k < 2; ++k) {
                EXPECT_EQ(b->VEGCLS[k], e->VEGCLS[k]) << "slot " << k + 1;
                EXPECT_EQ(b->VEGFRC[k], e->VEGFRC[k]) << "slot " << k + 1;
            }
        }
    EXPECT_GT(found, 50u);
}

TEST_F(BelgianRun, MissingMapOrUnreadableRecordStopsNamingIt) {
    auto seen = run_to_stop(*st_, [&] { BELveg(*st_); });
    EXPECT_EQ(seen.status, 1);
    EXPECT_NE(seen.err.find("./BELveg_KBW.asc"), std::string::npos) << seen.err;

    {
        std::ofstream f("BELveg_KBW.asc");
        f << record(1, 1, 'A', 4.0f, 50.5f) << "\n"
          << "    xx" << record(1, 2, 'A', 4.0f, 50.5f).substr(6) << "\n";
    }
    seen = run_to_stop(*st_, [&] { BELveg(*st_); });
    EXPECT_EQ(seen.status, 1);
    EXPECT_NE(seen.err.find("./BELveg_KBW.asc\", line 2"), std::string::npos) << seen.err;
    EXPECT_NE(seen.err.find("map cell record"), std::string::npos) << seen.err;
}

} // namespace
} // namespace velkar
