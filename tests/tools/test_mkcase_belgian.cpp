// The case generator's Belgian land-use map: the data set's record count and layout, every cell of the
// map once, the letters of the legend, and the coordinates its formulas give.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/velkar_run.hpp"
#include "tools/mkcase.hpp"

namespace velkar {
namespace {

TEST(MkcaseBelgianMap, FullRecordCountOfDistinctCellsInTheLayout) {
    test::ScratchDir dir;
    mkcase::CaseOptions opt;
    opt.dir = dir.path().string();
    mkcase::write_belgian(opt);
    std::vector<std::string> lines;
    std::istringstream text(test::read_text_file(dir.file("input/VEGE/BELveg_KBW.asc")));
    for (std::string l; std::getline(text, l);)
        lines.push_back(l);
    ASSERT_EQ(lines.size(), 37836u);

    std::set<std::pair<int, int>> cells;
    std::set<char> letters;
    int prev = 0;
    for (const std::string& l : lines) {
        ASSERT_EQ(l.size(), 51u) << l;
        // (2I6,2I3,2I4,5X,A1,F8.5,F9.5,I2)
        const int c = std::stoi(l.substr(18, 4)), r = std::stoi(l.substr(22, 4));
        ASSERT_EQ(l.substr(26, 5), "     ") << l;
        const char letter = l[31];
        const double lon = std::stod(l.substr(32, 8)), lat = std::stod(l.substr(40, 9));
        ASSERT_GE(c, 1);
        ASSERT_LE(c, 310);
        ASSERT_GE(r, 1);
        ASSERT_LE(r, 260);
        EXPECT_TRUE(cells.insert({c, r}).second) << "cell " << c << ", " << r << " twice";
        EXPECT_GT(r * 1000 + c, prev) << "rows from the south, columns from the west";
        prev = r * 1000 + c;
        letters.insert(letter);
        EXPECT_NEAR(lon, 2.55 + (c - 0.5) * 0.01414, 6e-6) << l;
        EXPECT_NEAR(lat, 49.45 + (r - 0.5) * 0.009, 6e-6) << l;
        EXPECT_EQ(std::stoi(l.substr(49, 2)), r < 90 ? 1 : r < 170 ? 2 : 3) << l;
    }
    EXPECT_EQ(letters, (std::set<char>{'A', 'B', 'D', 'G', 'H', 'N', 'P', 'R', 'S', 'W', 'Z'}));
    // The country is a round shape about the map's centre: the centre in, the corners out.
    EXPECT_EQ(cells.count({155, 130}), 1u);
    EXPECT_EQ(cells.count({1, 1}), 0u);
    EXPECT_EQ(cells.count({310, 260}), 0u);
}

} // namespace
} // namespace velkar
