/*
 * Derives surface height, first surface type and orographic roughness at each nested point from
 * GTOPO30 tiles, and heights from the Belgian 30 m map. GTOP30 reads the tile list and keeps the
 * tiles whose box meets the domain box. It opens those tiles once into SaveGtopo, filling
 * `selected` and `open` in the same order so that one index serves both. Each point then finds its
 * tile, reads a window of pixels about as wide as the grid spacing around its nearest pixel,
 * averages it and passes the same window to z_orog. BETOPO reads one map directly and replaces
 * only VKR_sh; both size their windows with half_widths.
 */
#include "surface/GTOP30.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/lon_difference.hpp"
#include "fortio/field_checks.hpp"
#include "fortio/fortio.hpp"
#include "fortio/stop.hpp"
#include "interp/INTERp.hpp"
#include "surface/ETOPO1.hpp"
#include "surface/surface_types.hpp"

namespace velkar {

namespace {

constexpr int HEADER_LINES = 6;
constexpr std::string_view LIST_FORMAT = "(A7,5X,I5,5X,I5,6X,I4,6X,I4,6X,I5,5X,I5)";

// z_orog.
constexpr float PEAK_ABOVE_M = 20.0f; // a peak stands this much above all eight neighbours
constexpr float FLAT_H_M = 20.0f;     // spreads up to this give no roughness
constexpr float FLAT_SLOPE = 0.01f;   // nor do slope parameters up to this
constexpr float KARMAN = 0.4f;
constexpr float Z0_REF_M = 0.002f;

// BETOPO: the map of 1/3600-degree pixels.
constexpr float B_RESO = 1.0f / 3600.0f;
// Pixels per axis: the 4-degree and 2.25-degree spans of the map at 3600 per degree, plus one, so
// pixel 1 lies on the west or south edge and the last pixel on the east or north edge.
constexpr int B_NX = 14401, B_NY = 8101;
constexpr float B_WEST = 2.5f, B_EAST = 6.5f, B_SOUTH = 49.25f, B_NORTH = 51.5f;
constexpr int B_LOWEST_M = 0, B_HIGHEST_M = 2000;

// Cuts trailing blanks only; leading blanks and other whitespace stay.
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Bounds of the folded coordinates of points 1 .. mx by 1 .. my; the box starts from point (1, 1),
// so it never holds a value that no point has.
LonLatBox domain_box(const State& st) {
    const LonLat p0 = folded(true, st.VKRlon(1, 1), st.VKRlat(1, 1));
    LonLatBox b{p0.lon, p0.lon, p0.lat, p0.lat};
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            const LonLat p = folded(true, st.VKRlon(i, j), st.VKRlat(i, j));
            b.XMIN = std::min(b.XMIN, p.lon);
            b.XMAX = std::max(b.XMAX, p.lon);
            b.YMIN = std::min(b.YMIN, p.lat);
            b.YMAX = std::max(b.YMAX, p.lat);
        }
    }
    return b;
}

// Longitude spacing (degrees, at least 0) of P and its diagonal neighbour Q, the short way round. P is
// moved next to Q first: across the date line the difference of the moved P is exact, where the plain
// difference of 179.9 and -179.9 would round before its reduction.
float lon_spacing(float lonP, float lonQ) {
    return std::abs(lon_near(lonP, lonQ) - lonQ);
}

struct HalfWidths {
    int hx, hy;
};

// Half-widths (pixels) of the window of point (i, j) from the spacing between P = (max(2, i),
// max(2, j)) and Q = P - (1, 1), pixels of `reso` degrees. The longitude spacing is counted in pixels
// of longitude, so the cosine of the latitude that would turn both into metres cancels.
HalfWidths half_widths(const State& st, int i, int j, float reso) {
    // Point 1 of either axis borrows the spacing of point 2, so Q never falls below index 1.
    const int ip = std::max(2, i), jp = std::max(2, j);
    const LonLat P = folded(true, st.VKRlon(ip, jp), st.VKRlat(ip, jp));
    const LonLat Q = folded(true, st.VKRlon(ip - 1, jp - 1), st.VKRlat(ip - 1, jp - 1));
    const float dlon = lon_spacing(P.lon, Q.lon);
    const float lon_pixels = dlon / reso;
    const float lat_pixels = std::abs(P.lat - Q.lat) / reso;
    // Example: a spacing of 0.1 degree is 12 GTOPO pixels; half of it is 6, and minus 1 gives a
    // half-width of 5 and a window of 11 pixels. Spacings under one pixel give -1, which the
    // callers raise to 0.
    return {static_cast<int>(std::lround(lon_pixels * 0.5f)) - 1,
            static_cast<int>(std::lround(lat_pixels * 0.5f)) - 1};
}

// The tile that holds a point: the last selected one, edges half-open; -1 for none.
int tile_of(const SaveGtopo& g, float lon, float lat) {
    // The loop goes on after a match, so where tiles touch, the later selected tile wins; the
    // index returned is into selected and open, not into tiles.
    int found = -1;
    for (std::size_t k = 0; k < g.selected.size(); ++k) {
        const GtopoTile& t = g.tiles[static_cast<std::size_t>(g.selected[k])];
        if (static_cast<float>(t.G_LON1) <= lon && lon < static_cast<float>(t.G_LON2) &&
            static_cast<float>(t.G_LAT1) <= lat && lat < static_cast<float>(t.G_LAT2))
            found = static_cast<int>(k);
    }
    return found;
}

void select_tiles(State& st, SaveGtopo& g) {
    const LonLatBox box = domain_box(st);
    // Both lists are rebuilt on every call; open is filled in the order of selected, and tile_of
    // and gtopo_point rely on that to use one index for both.
    g.selected.clear();
    g.open.clear();
    for (std::size_t k = 0; k < g.tiles.size(); ++k)
        if (gtopo_tile_selected(g.tiles[k], box))
            g.selected.push_back(static_cast<int>(k));
    st.out.list({"Files to be read : "});
    for (int k : g.selected)
        st.out.list({g.paths[static_cast<std::size_t>(k)]});
    st.out.list({});
    for (int k : g.selected) {
        const GtopoTile& t = g.tiles[static_cast<std::size_t>(k)];
        // Each tile is opened once here, and its topo variable is checked against the list's GRIDX
        // by GRIDY before any point is read.
        auto nc = std::make_unique<DatasetNc>(g.paths[static_cast<std::size_t>(k)]);
        nc->expect_grid(nc->var("topo"), "topo", static_cast<std::size_t>(t.GRIDX),
                        static_cast<std::size_t>(t.GRIDY));
        g.open.push_back(std::move(nc));
    }
}

[[noreturn]] void no_tile(State& st, int i, int j, LonLat p) {
    stop(st.out, {StopLine::cause({"No file found for the VKR grid point ", i, j}),
                  StopLine::cause({"i.e. lat= ", p.lat, ", long= ", p.lon}),
                  {"STOP in GTOP30."}});
}

// One-time warnings of a call about windows cut to 99 pixels.
struct WideWindows {
    bool x_told = false, y_told = false;
};

void warn_wide(State& st, bool& told, int h, const char* text) {
    // h is the half-width before the clamp, and `told` lives for one call of GTOP30, so each axis
    // is warned about at most once per call, however many points exceed 49.
    if (h > GTOPO_MAX_HALF && !told) {
        told = true;
        st.out.list({});
        st.out.list({text});
        st.out.list({});
    }
}

// A tile's height: the missing value, the ocean value, or a height of the Earth's surface.
void gtopo_check_pixel(State& st, const DatasetNc& nc, std::int32_t v, int col, int row) {
    // Both special values skip the range check, which they lie outside of.
    if (v == GTOPO_MISSING || v == GTOPO_OCEAN)
        return;
    check_value(st.out, nc.path(), static_cast<float>(v), SURFACE_HEIGHTS_M,
                [&] { return field_variable("topo") + ", " + field_point(col, row); });
}

void gtopo_point(State& st, SaveGtopo& g, int i, int j, WideWindows& wide, std::vector<std::int32_t>& buf,
                 std::vector<float>& HH) {
    const LonLat p = folded(true, st.VKRlon(i, j), st.VKRlat(i, j));
    // k indexes selected and open alike; a point outside every selected tile stops the run.
    const int k = tile_of(g, p.lon, p.lat);
    if (k < 0)
        no_tile(st, i, j, p);
    const GtopoTile& t = g.tiles[static_cast<std::size_t>(g.selected[static_cast<std::size_t>(k)])];
    DatasetNc& nc = *g.open[static_cast<std::size_t>(k)];

    // IC and JC are the 1-based column and row of the pixel nearest the point, counted from the
    // tile's west and south edges. For example, 10.5 E in a tile from 10 E gives 0.5 / G_RESO =
    // 60, so column 61.
    const int IC = static_cast<int>(std::lround((p.lon - static_cast<float>(t.G_LON1)) / G_RESO)) + 1;
    const int JC = static_cast<int>(std::lround((p.lat - static_cast<float>(t.G_LAT1)) / G_RESO)) + 1;
    HalfWidths h = half_widths(st, i, j, G_RESO);
    warn_wide(st, wide.x_told, h.hx, "GTOPO may be inapropriate: dx too large");
    warn_wide(st, wide.y_told, h.hy, "GTOPO may be inapropriate: dy too large");
    // After the warnings the half-widths lie in 0 .. 49, so a window has at most 99 pixels per
    // axis and fits a row of HH.
    h.hx = std::clamp(h.hx, 0, GTOPO_MAX_HALF);
    h.hy = std::clamp(h.hy, 0, GTOPO_MAX_HALF);

    // The window is cut at the tile's edges and never reaches into a neighbouring tile, so near an
    // edge it is smaller and off-centre.
    const int c0 = std::max(1, IC - h.hx), c1 = std::min(t.GRIDX, IC + h.hx);
    const int r0 = std::max(1, JC - h.hy), r1 = std::min(t.GRIDY, JC + h.hy);
    const int NI = std::max(0, c1 - c0 + 1), NJ = std::max(0, r1 - r0 + 1);

    // Starting from the current height keeps it when the window is empty or holds only missing
    // pixels.
    float mean = st.VKR_sh(i, j);
    if (NI > 0 && NJ > 0) {
        // read_window fills buf columns fastest, NI per row, while HH keeps rows of GTOPO_WINDOW
        // (index m * 100 + c, what `at` reads as column c + 1, row m + 1). HH's cells past column
        // NI or row NJ hold values from earlier points, and z_orog reads none of them.
        buf.resize(static_cast<std::size_t>(NI) * static_cast<std::size_t>(NJ));
        nc.read_window(nc.var("topo"), "topo", static_cast<std::size_t>(c0 - 1), static_cast<std::size_t>(NI),
                       static_cast<std::size_t>(r0 - 1), static_cast<std::size_t>(NJ), buf);
        float sum = 0.0f;
        int counted = 0;
        for (int m = 0; m < NJ; ++m) {
            for (int c = 0; c < NI; ++c) {
                const std::int32_t v = buf[static_cast<std::size_t>(m * NI + c)];
                gtopo_check_pixel(st, nc, v, c0 + c, r0 + m);
                float& cell = HH[static_cast<std::size_t>(m * GTOPO_WINDOW + c)];
                // A missing pixel stays out of the mean, and counts as sea level in the roughness.
                if (v == GTOPO_MISSING) {
                    cell = 0.0f;
                    continue;
                }
                // Negative heights, the ocean value among them, enter both the mean and the
                // roughness as 0 m.
                cell = std::max(static_cast<float>(v), 0.0f);
                sum += cell;
                ++counted;
            }
        }
        if (counted > 0)
            mean = sum / static_cast<float>(counted);
    }
    // The type follows the mean of the window, or the kept height when no pixel had data; the
    // stored height is never below 0.
    st.VKRsol(i, j) = mean >= WATER_BELOW_M ? SOL_LAND : SOL_WATER;
    st.VKR_sh(i, j) = std::max(0.0f, mean);
    // A window under 3 pixels on either axis, as near a tile edge or on a fine grid, gets 0 from
    // z_orog.
    st.VKRzor(i, j) = z_orog(NI, NJ, HH, st.VKR_dx, st.VKR_sh(i, j));
}

// 1-based access to a window of row length GTOPO_WINDOW: column k, row m.
float& at(std::vector<float>& a, int k, int m) {
    return a[static_cast<std::size_t>((m - 1) * GTOPO_WINDOW + (k - 1))];
}

} // namespace

std::vector<GtopoTile> read_gtopo_file_list(const std::string& path) {
    LineReader in(path, "GTOPO30 tile list");
    for (int k = 0; k < HEADER_LINES; ++k)
        in.skip("header line");
    std::vector<GtopoTile> tiles;
    for (int k = 0; k < GTOPO_TILES; ++k) {
        const std::vector<FIn> v = in.read_values(LIST_FORMAT, "tile record");
        // Aggregate order follows the struct, so the sixth field of a record goes to GRIDY and the
        // seventh to GRIDX.
        tiles.push_back({trimmed(v[0].a), v[1].i, v[2].i, v[3].i, v[4].i, v[5].i, v[6].i});
    }
    return tiles;
}

bool gtopo_tile_selected(const GtopoTile& t, const LonLatBox& box) {
    return static_cast<float>(t.G_LON1) <= box.XMAX && box.XMIN <= static_cast<float>(t.G_LON2) &&
           static_cast<float>(t.G_LAT1) <= box.YMAX && box.YMIN <= static_cast<float>(t.G_LAT2);
}

float z_orog(int NI, int NJ, std::vector<float>& HH, float DX, float SHMEAN) {
    if (NI < 3 || NJ < 3)
        return 0.0f;
    for (int m = 1; m <= NJ; ++m)
        for (int k = 1; k <= NI; ++k)
            at(HH, k, m) = std::max(0.0f, at(HH, k, m));

    // Cells outside the interior keep SHMEAN, and the peak test of cells next to the border
    // compares against that value.
    std::vector<float> HHSG(static_cast<std::size_t>(GTOPO_WINDOW * GTOPO_WINDOW), SHMEAN);
    const float h11 = at(HH, 1, 1), h1n = at(HH, 1, NJ), hn1 = at(HH, NI, 1), hnn = at(HH, NI, NJ);
    // L and R interpolate the left and right corner columns along the row, then fk interpolates
    // between them along the column: a bilinear surface through the four corners. Subtracting it
    // and adding SHMEAN centres the interior on the mean height.
    for (int m = 2; m <= NJ - 1; ++m) {
        const float fm = static_cast<float>(m - 1) / static_cast<float>(NJ - 1);
        const float L = h11 + (h1n - h11) * fm;
        const float R = hn1 + (hnn - hn1) * fm;
        for (int k = 2; k <= NI - 1; ++k) {
            const float fk = static_cast<float>(k - 1) / static_cast<float>(NI - 1);
            at(HHSG, k, m) = at(HH, k, m) + SHMEAN - L - (R - L) * fk;
        }
    }

    float N = 0.0f, S1 = 0.0f, S2 = 0.0f;
    int P = 0;
    for (int m = 2; m <= NJ - 1; ++m) {
        for (int k = 2; k <= NI - 1; ++k) {
            const float v = at(HHSG, k, m);
            N += 1.0f;
            S1 += v;
            // Every interior cell enters N and S1, but only cells above 0 m enter the sum of
            // squares.
            if (at(HH, k, m) > 0.0f)
                S2 += v * v;
            // A peak must exceed each of its eight neighbours by more than PEAK_ABOVE_M; the loops
            // stop at the first neighbour that fails.
            bool peak = true;
            for (int dm = -1; dm <= 1 && peak; ++dm)
                for (int dk = -1; dk <= 1 && peak; ++dk)
                    if ((dk != 0 || dm != 0) && !(v - at(HHSG, k + dk, m + dm) > PEAK_ABOVE_M))
                        peak = false;
            if (peak)
                ++P;
        }
    }
    N = std::max(N, 1.0e-6f);
    const float variance = S2 / N - (S1 / N) * (S1 / N);
    // H is four standard deviations of the detrended interior.
    const float H = 4.0f * std::sqrt(std::max(0.0f, variance));
    // Two peaks or fewer make S zero and the result 0.
    const float S = H * std::sqrt(std::max(0.0f, static_cast<float>(P - 2))) / DX;
    if (H <= FLAT_H_M || S <= FLAT_SLOPE)
        return 0.0f;
    const float a = KARMAN / std::log(H / Z0_REF_M + 1.0f);
    // Example: H = 100 m, 6 peaks and DX = 5000 m give S = 100 * 2 / 5000 = 0.04 and a = 0.4 /
    // ln(50001) = 0.037. The result is 0.5 * 100 / (exp(0.4 / sqrt(0.008 + 0.00137)) - 1) = 50 /
    // 61.4, about 0.81 m; the min keeps it at most H.
    return std::min(H, 0.5f * H / (std::exp(KARMAN / std::sqrt(0.2f * S + a * a)) - 1.0f));
}

void GTOP30(State& st) {
    st.out.list({"Topography : GTOPO data set (30 secondes)"});
    st.out.list({std::string(41, '~')});

    SaveGtopo& g = st.saved.get<SaveGtopo>();
    // dir is joined to file names with no separator, so GTOdir must end with one.
    const std::string dir = trimmed(std::string(st.GTOdir.trimmed()));
    g.tiles = read_gtopo_file_list(dir + "File_List");
    g.paths.clear();
    for (const GtopoTile& t : g.tiles)
        g.paths.push_back(dir + t.NAMFIL + ".nc");
    // paths runs parallel to tiles; select_tiles opens only the selected tiles' paths.
    select_tiles(st, g);

    WideWindows wide;
    std::vector<std::int32_t> buf;
    // One 100 x 100 window and one read buffer serve every point; HH is not cleared between
    // points.
    std::vector<float> HH(static_cast<std::size_t>(GTOPO_WINDOW * GTOPO_WINDOW), 0.0f);
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            gtopo_point(st, g, i, j, wide, buf, HH);
}

// Unlike GTOP30, BETOPO sets no upper limit on the half-width and writes only VKR_sh; VKRsol and
// VKRzor stay as they were.
void BETOPO(State& st) {
    const std::string title = "Topography of Belgium (30 m resolution)";
    print_surface_title(st, title, 39);
    DatasetNc nc(trimmed(std::string(st.BTOdir.trimmed())) + "B_TOPO.nc");
    const int var = nc.var("topo");
    nc.expect_grid(var, "topo", B_NX, B_NY);
    std::vector<std::int32_t> buf;
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            const LonLat p = folded(true, st.VKRlon(i, j), st.VKRlat(i, j));
            // Points outside the map, whose edges count as inside, are left alone.
            if (p.lon < B_WEST || p.lon > B_EAST || p.lat < B_SOUTH || p.lat > B_NORTH)
                continue;
            const int IC = static_cast<int>(std::lround((p.lon - B_WEST) / B_RESO)) + 1;
            const int JC = static_cast<int>(std::lround((p.lat - B_SOUTH) / B_RESO)) + 1;
            HalfWidths h = half_widths(st, i, j, B_RESO);
            // There is no clamp above: only the map's edges cut the window, and buf grows to hold
            // it.
            h.hx = std::max(0, h.hx);
            h.hy = std::max(0, h.hy);
            const int c0 = std::max(1, IC - h.hx), c1 = std::min(B_NX, IC + h.hx);
            const int r0 = std::max(1, JC - h.hy), r1 = std::min(B_NY, JC + h.hy);
            if (c1 < c0 || r1 < r0)
                continue;
            buf.resize(static_cast<std::size_t>(c1 - c0 + 1) * static_cast<std::size_t>(r1 - r0 + 1));
            nc.read_window(var, "topo", static_cast<std::size_t>(c0 - 1),
                           static_cast<std::size_t>(c1 - c0 + 1), static_cast<std::size_t>(r0 - 1),
                           static_cast<std::size_t>(r1 - r0 + 1), buf);
            float sum = 0.0f;
            int counted = 0;
            // Heights outside 0 .. 2000 m are skipped without a stop; a window with none inside
            // that range leaves VKR_sh unchanged.
            for (std::int32_t v : buf) {
                if (v < B_LOWEST_M || v > B_HIGHEST_M)
                    continue;
                sum += static_cast<float>(v);
                ++counted;
            }
            if (counted > 0)
                st.VKR_sh(i, j) = sum / static_cast<float>(counted);
        }
    }
}

} // namespace velkar
