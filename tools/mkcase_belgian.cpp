// Belgian land-use map of the synthetic case: ./input/VEGE/BELveg_KBW.asc (no run reads it).
//
// The map's 310 x 260 cells of 1 km: cell (c, r) at longitude 2.55 + (c - 0.5) 0.01414 and latitude
// 49.45 + (r - 0.5) 0.009 degrees (2.55 E to 6.93 E, 49.45 N to 51.79 N). The country is the 37836 cells
// nearest to the map's centre in e = ((c - 155.5) / 155)^2 + ((r - 130.5) / 130)^2 (ties by row, then
// column), listed row by row from the south, columns from the west, one record each,
// (2I6,2I3,2I4,5X,A1,F8.5,F9.5,I2): 22000 + 1000 c, 20000 + 1000 r, c mod 1000, r mod 1000, c, r, the
// letter, longitude, latitude, and the region 1 (south of row 90), 2 (rows 90 to 169) or 3 (north).
// The letter of a cell, the first rule that holds:
//   within 6 cells of (165, 160): H (Brussels); within 4 cells of (180, 205): S (Antwerp);
//   c + (260 - r) < 140: D (the coast's dunes);
//   |r - 100 - 0.3 (c - 155)| < 1: Z (a river);
//   within 5 cells of (120, 230): R (wetland);
//   r < 90: N where (c / 7 + r / 5) mod 3 = 0, else B (the Ardennes' forests);
//   r < 170: P where (c / 9 + r / 6) mod 4 = 0, else A (croplands);
//   else W where (c / 5 + r / 4) mod 5 = 0, G where it is 1, else P (pastures and heath).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "mkcase.hpp"

namespace velkar::mkcase {

namespace {

constexpr int BEL_NC = 310, BEL_NR = 260;
constexpr int BEL_CELLS_LISTED = 37836;

bool near_cell(int c, int r, int c0, int r0, int cells) {
    return (c - c0) * (c - c0) + (r - r0) * (r - r0) <= cells * cells;
}

char belgian_letter(int c, int r) {
    if (near_cell(c, r, 165, 160, 6))
        return 'H';
    if (near_cell(c, r, 180, 205, 4))
        return 'S';
    if (c + (BEL_NR - r) < 140)
        return 'D';
    if (std::fabs(r - 100.0 - 0.3 * (c - 155.0)) < 1.0)
        return 'Z';
    if (near_cell(c, r, 120, 230, 5))
        return 'R';
    if (r < 90)
        return (c / 7 + r / 5) % 3 == 0 ? 'N' : 'B';
    if (r < 170)
        return (c / 9 + r / 6) % 4 == 0 ? 'P' : 'A';
    const int k = (c / 5 + r / 4) % 5;
    return k == 0 ? 'W' : k == 1 ? 'G' : 'P';
}

struct ListedCell {
    double e;
    int c, r;
};

} // namespace

void write_belgian(const CaseOptions& opt) {
    const std::filesystem::path dir = std::filesystem::path(opt.dir) / "input" / "VEGE";
    std::filesystem::create_directories(dir);
    std::vector<ListedCell> cells;
    cells.reserve(static_cast<std::size_t>(BEL_NC * BEL_NR));
    for (int r = 1; r <= BEL_NR; ++r)
        for (int c = 1; c <= BEL_NC; ++c)
            cells.push_back({std::pow((c - 155.5) / 155.0, 2) + std::pow((r - 130.5) / 130.0, 2), c, r});
    std::stable_sort(cells.begin(), cells.end(),
                     [](const ListedCell& a, const ListedCell& b) { return a.e < b.e; });
    cells.resize(BEL_CELLS_LISTED);
    std::sort(cells.begin(), cells.end(),
              [](const ListedCell& a, const ListedCell& b) { return a.r != b.r ? a.r < b.r : a.c < b.c; });

    const std::string path = (dir / "BELveg_KBW.asc").string();
    std::ofstream f(path);
    for (const ListedCell& k : cells) {
        const double lon = 2.55 + (k.c - 0.5) * 0.01414, lat = 49.45 + (k.r - 0.5) * 0.009;
        const int region = k.r < 90 ? 1 : k.r < 170 ? 2 : 3;
        char line[80];
        std::snprintf(line, sizeof line, "%6d%6d%3d%3d%4d%4d     %c%8.5f%9.5f%2d", 22000 + 1000 * k.c,
                      20000 + 1000 * k.r, k.c % 1000, k.r % 1000, k.c, k.r, belgian_letter(k.c, k.r), lon,
                      lat, region);
        f << line << '\n';
    }
    if (!f.flush())
        throw std::runtime_error(path + ": cannot write");
}

} // namespace velkar::mkcase
