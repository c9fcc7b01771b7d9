/*
 * Gives the nested grid's land points vegetation classes and fractions from the Belgian 1-km
 * land-use map. read_belgian_map loads the cell records into per-cell IGBP classes, positions and
 * a listed flag, then indexes each row's latitude span. belgian_point finds the listed cell
 * nearest a point within one grid diagonal, counts the classes in a window about one grid spacing
 * wide around that cell, and keeps the two largest eligible shares as percentages. BELveg marks
 * the points that got classes as SOL_BELGIAN_LAND and clears VKRveg and VKRvfr at every other
 * point.
 */
#include "surface/BELveg.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/constants.hpp"
#include "core/lon_difference.hpp"
#include "fortio/fortio.hpp"
#include "fortio/stop.hpp"
#include "surface/ETOPO1.hpp"
#include "surface/surface_types.hpp"
#include "surface/veg_classes.hpp"

namespace velkar {

namespace {

constexpr float METRES_PER_DEGREE = 111111.0f; // this routine's length of a degree of latitude
constexpr float CELL_M = 1000.0f;              // the map's cells
constexpr int IGBP_URBAN = 13;                 // urban and built-up: never a class of the map's slots

// Records the southern and northern latitudes of each row's listed cells; a row with none keeps
// any false, and the nearest-cell search skips it.
void index_belgian_rows(BelgianMap& m) {
    for (int r = 1; r <= BEL_ROWS; ++r) {
        BelgianMap::RowSpan& s = m.rows[static_cast<std::size_t>(r - 1)];
        for (int c = 1; c <= BEL_COLUMNS; ++c) {
            if (!m.listed(c, r))
                continue;
            const float lat = m.VEGLAT(c, r);
            s.south = s.any ? std::min(s.south, lat) : lat;
            s.north = s.any ? std::max(s.north, lat) : lat;
            s.any = true;
        }
    }
}

struct BelgianCell {
    int c = 0, r = 0;
};

// The listed cell nearest to the point among those closer than d (m), rows outer and columns inner,
// the first of equal distances; none when no cell is that close. A row whose latitudes alone put
// every cell at the best distance or beyond is passed over: its cells could not replace the best.
std::optional<BelgianCell> belgian_nearest_cell(const BelgianMap& m, float lon, float lat, float d) {
    // Longitude differences are scaled by the cosine of the point's latitude, not each cell's.
    const float coslat = std::cos(lat * DEGRAD);
    std::optional<BelgianCell> best;
    // Starting from d makes only cells strictly closer than d candidates; the strict test below
    // keeps the first of equal distances.
    float best_d = d;
    for (int r = 1; r <= BEL_ROWS; ++r) {
        const BelgianMap::RowSpan& s = m.rows[static_cast<std::size_t>(r - 1)];
        if (!s.any)
            continue;
        // gap is 0 when the point's latitude lies within the row's span; otherwise it is the
        // degrees to the nearer edge, a lower bound on every cell's distance in that row.
        const float gap = lat > s.north ? lat - s.north : lat < s.south ? s.south - lat : 0.0f;
        const float lower = gap * METRES_PER_DEGREE;
        if (std::sqrt(lower * lower) >= best_d)
            continue;
        for (int c = 1; c <= BEL_COLUMNS; ++c) {
            if (!m.listed(c, r))
                continue;
            const float ex = lon_difference(m.VEGLON(c, r), lon) * coslat * METRES_PER_DEGREE;
            const float ey = (m.VEGLAT(c, r) - lat) * METRES_PER_DEGREE;
            const float dist = std::sqrt(ex * ex + ey * ey);
            if (dist < best_d) {
                best_d = dist;
                best = BelgianCell{c, r};
            }
        }
    }
    return best;
}

bool belgian_eligible(int igbp) {
    return igbp != IGBP_URBAN && igbp != IGBP_WATER;
}

// The class of the largest share among the eligible classes but `skip`, the lowest on ties.
int belgian_largest_share(const std::array<float, IGBP_CLASSES>& f, int skip) {
    // With all shares 0, the lowest eligible class wins, since best starts at 0 and takes the
    // first eligible k.
    int best = 0;
    for (int k = 1; k <= IGBP_CLASSES; ++k) {
        if (k == skip || !belgian_eligible(k))
            continue;
        if (best == 0 || f[static_cast<std::size_t>(k - 1)] > f[static_cast<std::size_t>(best - 1)])
            best = k;
    }
    return best;
}

} // namespace

int belgian_igbp_class(char letter) {
    switch (letter) {
    case 'Z':
    case 'M':
        return IGBP_WATER;
    case 'R':
        return 11;
    case 'P':
        return 10;
    case 'D':
        return IGBP_BARREN;
    case 'A':
        return 12;
    case 'W':
        return 7;
    case 'G':
        return 6;
    case 'B':
        return 4;
    case 'N':
        return 1;
    case 'H':
    case 'S':
        // Class 13 is IGBP_URBAN, which belgian_eligible excludes, so H and S cells count in the
        // window's divisor but can never be chosen.
        return 13;
    default:
        // Any other letter, a blank included, gets the default class.
        return BEL_DEFAULT_IGBP;
    }
}

namespace {

// An empty line (or one of blanks) is no record, wherever it stands in the file.
bool belgian_blank_line(const std::string& line) {
    return line.find_first_not_of(" \t\r") == std::string::npos;
}

[[noreturn]] void belgian_map_stop(const std::string& path, const std::string& where,
                                   const std::string& what) {
    stop(error_unit(), {StopLine::text("Error: file \"" + path + "\"" + where + ": " + what)});
}

} // namespace

BelgianMap read_belgian_map(const std::string& path) {
    BelgianMap m;
    // Every cell starts at the default class, so cells without a record count as that class in
    // window tallies.
    m.IBGPCL.fill(BEL_DEFAULT_IGBP);
    LineReader in(path, "Belgian land-use map");
    int n = 0;
    while (n < BEL_RECORDS && !in.at_end()) {
        const std::vector<FIn> v = in.read_values(BELGIAN_RECORD_FORMAT, "map cell record");
        // Blank lines are skipped and do not count toward BEL_RECORDS.
        if (belgian_blank_line(in.last_line()))
            continue;
        ++n;
        const int c = v[4].i, r = v[5].i;
        // A record whose column or row is off the map counts toward the total but sets nothing; a
        // repeated cell takes the later record.
        if (c < 1 || c > BEL_COLUMNS || r < 1 || r > BEL_ROWS)
            continue;
        m.IBGPCL(c, r) = belgian_igbp_class(v[6].a.empty() ? ' ' : v[6].a[0]);
        m.VEGLON(c, r) = v[7].r;
        m.VEGLAT(c, r) = v[8].r;
        m.listed(c, r) = 1;
    }
    // Lines after the expected records may only be blank.
    while (!in.at_end()) {
        if (!belgian_blank_line(in.next("map cell record")))
            belgian_map_stop(path, ", line " + std::to_string(in.line()),
                             "more than " + std::to_string(BEL_RECORDS) + " records of map cells");
    }
    // A map that ends early would classify its missing cells as grassland without a word.
    if (n < BEL_RECORDS)
        belgian_map_stop(path, "",
                         std::to_string(n) + " records of map cells, " + std::to_string(BEL_RECORDS) +
                             " expected");
    index_belgian_rows(m);
    return m;
}

std::optional<BelgianClasses> belgian_point(const State& st, const BelgianMap& map, int i, int j) {
    // Spacing from the diagonal neighbour, which the first row and column take one point further in.
    const int ip = std::max(2, i), jp = std::max(2, j);
    const float latP = st.VKRlat(ip, jp);
    const float dx = std::cos(latP * DEGRAD) * METRES_PER_DEGREE *
                     std::abs(lon_difference(st.VKRlon(ip, jp), st.VKRlon(ip - 1, jp - 1)));
    const float dy = METRES_PER_DEGREE * std::abs(latP - st.VKRlat(ip - 1, jp - 1));
    // d, the diagonal spacing, bounds the nearest-cell search: a point farther than that from
    // every listed cell gets no classes.
    const float d = std::sqrt(dx * dx + dy * dy);
    const std::optional<BelgianCell> near = belgian_nearest_cell(map, st.VKRlon(i, j), st.VKRlat(i, j), d);
    // Points whose VKRsol is below SOL_LAND get nothing, whether or not a cell is near.
    if (!near || st.VKRsol(i, j) < SOL_LAND)
        return std::nullopt;

    // Half-widths in cells: dy = 5000 m rounds to 5 and halves to 2, giving five rows; dx = 3400 m
    // gives 3, then 1, giving three columns. The window is clipped to the map.
    const int hr = static_cast<int>(std::lround(dy / CELL_M)) / 2;
    const int hc = static_cast<int>(std::lround(dx / CELL_M)) / 2;
    std::array<int, IGBP_CLASSES> count{};
    int n = 0;
    for (int r = std::max(1, near->r - hr); r <= std::min(BEL_ROWS, near->r + hr); ++r)
        for (int c = std::max(1, near->c - hc); c <= std::min(BEL_COLUMNS, near->c + hc); ++c) {
            ++count[static_cast<std::size_t>(map.IBGPCL(c, r) - 1)];
            ++n;
        }
    // n is at least 1 because the nearest cell lies in the window; max(1, n) only guards the
    // division.
    std::array<float, IGBP_CLASSES> IGBPFR{};
    for (int k = 0; k < IGBP_CLASSES; ++k)
        IGBPFR[static_cast<std::size_t>(k)] =
            static_cast<float>(count[static_cast<std::size_t>(k)]) / static_cast<float>(std::max(1, n));

    BelgianClasses b;
    b.VEGCLS[0] = belgian_largest_share(IGBPFR, 0);
    // The second class skips the first, so the two always differ.
    b.VEGCLS[1] = belgian_largest_share(IGBPFR, b.VEGCLS[0]);
    const float f1 = IGBPFR[static_cast<std::size_t>(b.VEGCLS[0] - 1)];
    const float f2 = IGBPFR[static_cast<std::size_t>(b.VEGCLS[1] - 1)];
    const float pair = f1 + f2;
    // Fractions are renormalised over the two classes: shares 0.6 and 0.2 give 0.75 and 0.25 of
    // PERCENT. With both shares 0, found stays false.
    if (pair > 0.0f) {
        b.VEGFRC[0] = static_cast<float>(std::lround(PERCENT * f1 / pair));
        b.VEGFRC[1] = static_cast<float>(std::lround(PERCENT * f2 / pair));
        b.found = true;
    }
    return b;
}

void BELveg(State& st) {
    const std::string title = "Land use of Belgium (1 km resolution)";
    print_surface_title(st, title, static_cast<int>(title.size()));
    // BELdir is joined to the file name as it is, so it must end with its own separator.
    const BelgianMap map = read_belgian_map(std::string(st.BELdir.trimmed()) + std::string(BELGIAN_MAP_FILE));

    Array3<int> VEGCLS({mx, my, nvx});
    Array3<float> VEGFRC({mx, my, nvx});
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            const std::optional<BelgianClasses> b = belgian_point(st, map, i, j);
            if (!b)
                continue;
            // A point without eligible shares still becomes SOL_LAND, so the second sweep clears
            // its vegetation.
            st.VKRsol(i, j) = b->found ? SOL_BELGIAN_LAND : SOL_LAND;
            for (int k = 1; k <= nvx; ++k) {
                VEGCLS(i, j, k) = b->VEGCLS[k - 1];
                VEGFRC(i, j, k) = b->VEGFRC[k - 1];
            }
        }
    }
    // Vegetation is written in a second sweep, after every type is set, and is zeroed at every
    // point that is not SOL_BELGIAN_LAND, including points outside the map.
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            const bool belgian = st.VKRsol(i, j) == SOL_BELGIAN_LAND;
            for (int k = 1; k <= nvx; ++k) {
                st.VKRveg(i, j, k) = belgian ? VEGCLS(i, j, k) : 0;
                st.VKRvfr(i, j, k) = belgian ? static_cast<float>(std::lround(VEGFRC(i, j, k))) : 0.0f;
            }
        }
    }
}

} // namespace velkar
