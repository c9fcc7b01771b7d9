/*
 * Replaces the soil texture VKRtex of chosen points with the most frequent class of the HWSD soil
 * raster in a window around each point. HWSDsl opens the raster into SaveHwsd, where it stays, and
 * walks the points: hwsd_treated picks them and hwsd_window sizes the window from the spacing to
 * the neighbours. hwsd_point counts codes through hwsd_count and hwsd_class, growing the window by
 * half again until some class is counted or both axes reach their last size. A window past the
 * raster's edge is split into runs: columns wrap around once, and beyond that, like rows, repeat
 * the edge pixel once per pixel of overhang.
 */
#include "surface/HWSDsl.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "surface/surface_types.hpp"

namespace velkar {

namespace {

// Each retry multiplies the half-widths of the axes that still fall short of the raster; for
// example 6, then 9, then 13.5, rounded to 14.
constexpr float HWSD_GROWTH = 1.5f;
constexpr float HWSD_DATE_LINE_DEG = 50.0f; // a longitude difference this large crosses the date line
// Column half-width used instead when the difference crosses the date line.
constexpr float HWSD_DATE_LINE_PX = 5.0f;
// Example: neighbours 0.1 degree apart give a half-width of 6 pixels.
constexpr float HWSD_PX_PER_DEG_HALF = 60.0f; // half the pixels of a degree: a half-width per degree
constexpr std::size_t HWSD_BLOCK_VALUES = std::size_t{1} << 22; // values read at once, at most
constexpr int HWSD_TITLE_TILDES = 15;

// A run of raster columns or rows, from 1, inclusive, each counted `times` times.
struct HwsdRun {
    std::int64_t first, last, times;
};

// Empty ranges and counts of 0 or less add no run, so each split in the callers can be computed
// without checking whether it applies.
void hwsd_add_run(std::vector<HwsdRun>& runs, std::int64_t first, std::int64_t last, std::int64_t times) {
    if (first <= last && times > 0)
        runs.push_back({first, last, times});
}

// Columns a .. b after the wrap by one raster width and the clamp.
std::vector<HwsdRun> hwsd_column_runs(std::int64_t a, std::int64_t b) {
    // Five pieces: the part inside 1 .. N; the part below 1 shifted up by N; whatever lies below 1
    // - N, counted as column 1; the part beyond N shifted down by N; and whatever lies beyond 2N,
    // counted as column N. Example: a = -2 and b = 3 give columns 1 .. 3 and N - 2 .. N, once
    // each.
    constexpr std::int64_t N = HWSD_NX;
    std::vector<HwsdRun> runs;
    hwsd_add_run(runs, std::max<std::int64_t>(a, 1), std::min(b, N), 1);
    hwsd_add_run(runs, std::max(a, 1 - N) + N, std::min<std::int64_t>(b, 0) + N, 1);
    hwsd_add_run(runs, 1, 1, std::min(b, -N) - a + 1); // still below 1 after the wrap
    hwsd_add_run(runs, std::max(a, N + 1) - N, std::min(b, 2 * N) - N, 1);
    hwsd_add_run(runs, N, N, b - std::max(a, 2 * N + 1) + 1); // still beyond the raster
    return runs;
}

// Rows a .. b after the clamp.
std::vector<HwsdRun> hwsd_row_runs(std::int64_t a, std::int64_t b) {
    // Rows below 1 count as row 1 and rows beyond N as row N, once per overhanging row. For
    // example, a = -1 and b = 2 give row 1 twice, then rows 1 .. 2 once, so row 1 counts three
    // times.
    constexpr std::int64_t N = HWSD_NY;
    std::vector<HwsdRun> runs;
    hwsd_add_run(runs, 1, 1, std::min<std::int64_t>(b, 0) - a + 1);
    hwsd_add_run(runs, std::max<std::int64_t>(a, 1), std::min(b, N), 1);
    hwsd_add_run(runs, N, N, b - std::max(a, N + 1) + 1);
    return runs;
}

bool hwsd_any_counted(const HwsdCounts& LC) {
    return std::any_of(LC.begin(), LC.end(), [](std::int64_t n) { return n != 0; });
}

// An axis whose window covers the raster only repeats its edge pixels when it grows further, and one
// of half-width 0 cannot grow: neither needs to grow for the window to be the last.
bool hwsd_columns_cover(std::int64_t nx) {
    return 2 * nx + 1 >= HWSD_NX;
}
bool hwsd_rows_cover(std::int64_t py, std::int64_t ny) {
    return py - ny <= 1 && py + ny >= HWSD_NY;
}

std::int64_t hwsd_nint(float v) {
    return static_cast<std::int64_t>(std::llround(v));
}

// At the domain's edges a missing neighbour is replaced by the point itself, which adds a
// difference of 0.
float hwsd_largest_difference(const Array2<float>& a, int i, int j) {
    const float v = a(i, j);
    const float d =
        std::max({std::fabs(a(std::max(i - 1, 1), j) - v), std::fabs(a(std::min(i + 1, mx), j) - v),
                  std::fabs(a(i, std::max(j - 1, 1)) - v), std::fabs(a(i, std::min(j + 1, my)) - v)});
    return d;
}

} // namespace

// Code -1 gives class 0, which is counted but never written into VKRtex; any code not listed gives
// -1 and is not counted.
int hwsd_class(int code) {
    switch (code) {
    case 13:
        return 1;
    case 12:
        return 2;
    case 11:
        return 3;
    case 6:
    case 7:
        return 4;
    case 9:
        return 5;
    case 10:
        return 6;
    case 4:
        return 7;
    case 5:
        return 8;
    case 8:
        return 9;
    case 2:
        return 10;
    case 1:
    case 3:
        return 11;
    case -1:
        return 0;
    default:
        return -1;
    }
}

// Ties go to the higher class, since >= lets a later equal count win; for example, counts of 5 for
// classes 0 and 4 give 4.
int hwsd_dominant(const HwsdCounts& LC) {
    int best = 0;
    for (int k = 1; k < HWSD_CLASSES; ++k)
        if (LC[static_cast<std::size_t>(k)] >= LC[static_cast<std::size_t>(best)])
            best = k;
    return best;
}

bool hwsd_treated(const State& st, int i, int j) {
    const float lon = st.VKRlon(i, j), lat = st.VKRlat(i, j);
    if (st.VKRsol(i, j) < SOL_LAND_ICE || lat < HWSD_SOUTH)
        return false;
    // Kerguelen and Heard, the Prince Edward Islands, South Georgia: left to the GSWP texture.
    const bool kerguelen = lat > -55.0f && lat < -40.0f && lon > 60.0f && lon < 75.0f;
    const bool prince_edward = lat > -47.25f && lat < -46.5f && lon > 37.0f && lon < 38.0f;
    const bool south_georgia = lat > -55.0f && lat < -50.0f && lon > -42.0f && lon < -30.0f;
    return !(kerguelen || prince_edward || south_georgia);
}

HwsdWindow hwsd_window(const State& st, int i, int j) {
    const float dlon = hwsd_largest_difference(st.VKRlon, i, j);
    const float dlat = hwsd_largest_difference(st.VKRlat, i, j);
    HwsdWindow w;
    // hx and hy stay floats, so growth in hwsd_point compounds and each window rounds afresh.
    w.hx = dlon >= HWSD_DATE_LINE_DEG ? HWSD_DATE_LINE_PX : dlon * HWSD_PX_PER_DEG_HALF;
    w.hy = dlat * HWSD_PX_PER_DEG_HALF;
    w.px = hwsd_nint((st.VKRlon(i, j) + 180.0f) / HWSD_PIXEL_DEG);
    w.py = hwsd_nint((st.VKRlat(i, j) - HWSD_SOUTH) / HWSD_PIXEL_DEG);
    return w;
}

void hwsd_count(DatasetNc& nc, int var, std::int64_t px, std::int64_t py, std::int64_t nx, std::int64_t ny,
                HwsdCounts& LC, std::vector<std::int32_t>& block) {
    for (const HwsdRun& c : hwsd_column_runs(px - nx, px + nx)) {
        const auto ncols = static_cast<std::size_t>(c.last - c.first + 1);
        // Rows are read in bands, so that one read of this column run holds at most
        // HWSD_BLOCK_VALUES values; a band always has at least one row, whatever its width.
        const std::size_t band = std::max<std::size_t>(1, HWSD_BLOCK_VALUES / ncols);
        for (const HwsdRun& r : hwsd_row_runs(py - ny, py + ny)) {
            for (std::int64_t r0 = r.first; r0 <= r.last; r0 += static_cast<std::int64_t>(band)) {
                const auto nrows = static_cast<std::size_t>(
                    std::min<std::int64_t>(static_cast<std::int64_t>(band), r.last - r0 + 1));
                block.resize(ncols * nrows);
                nc.read_window(var, "HWS", static_cast<std::size_t>(c.first - 1), ncols,
                               static_cast<std::size_t>(r0 - 1), nrows, block);
                // A pixel read for an overhang run stands for every pixel it repeats, so its code
                // counts the column run's times multiplied by the row run's times.
                const std::int64_t times = c.times * r.times;
                for (const std::int32_t code : block) {
                    const int cls = hwsd_class(code);
                    if (cls >= 0)
                        LC[static_cast<std::size_t>(cls)] += times;
                }
            }
        }
    }
}

// Returns at the first window with any counted class, class 0 included, so the window stops
// growing even when only class 0 was found.
HwsdResult hwsd_point(DatasetNc& nc, int var, const HwsdWindow& w, std::vector<std::int32_t>& block) {
    float hx = w.hx, hy = w.hy;
    for (;;) {
        HwsdCounts LC{};
        const std::int64_t nx = hwsd_nint(hx), ny = hwsd_nint(hy);
        hwsd_count(nc, var, w.px, w.py, nx, ny, LC, block);
        if (hwsd_any_counted(LC))
            return {true, hwsd_dominant(LC)};
        // An axis is at its last size once its half-width exceeds HWSD_LAST_WINDOW_PX, it covers
        // the raster, or its half-width is 0. An axis past HWSD_LAST_WINDOW_PX still grows while
        // the other axis is not last and it does not yet cover the raster.
        const bool x_last = hx > HWSD_LAST_WINDOW_PX || hwsd_columns_cover(nx) || hx == 0.0f;
        const bool y_last = hy > HWSD_LAST_WINDOW_PX || hwsd_rows_cover(w.py, ny) || hy == 0.0f;
        if (x_last && y_last)
            return {};
        if (!hwsd_columns_cover(nx))
            hx *= HWSD_GROWTH;
        if (!hwsd_rows_cover(w.py, ny))
            hy *= HWSD_GROWTH;
    }
}

void HWSDsl(State& st) {
    st.out.list({" "});
    st.out.list({"HSWD SOIL Cover"});
    st.out.list({std::string(HWSD_TITLE_TILDES, '~')});
    st.out.list({" "});
    SaveHwsd& s = st.saved.get<SaveHwsd>();
    // The raster is held in the saved state, so it stays open after this call.
    s.raster = std::make_unique<DatasetNc>(std::string(HWSD_FILE));
    DatasetNc& nc = *s.raster;
    const int var = nc.var("HWS");
    nc.expect_grid(var, "HWS", HWSD_NX, HWSD_NY);

    int kept = 0;
    std::vector<std::int32_t> block;
    for (int j = 1; j <= my; ++j) {
        // Prints each row number without a line end, as a progress trace.
        st.out.fmt("(I4,$)", {j});
        for (int i = 1; i <= mx; ++i) {
            if (!hwsd_treated(st, i, j))
                continue;
            const HwsdResult r = hwsd_point(nc, var, hwsd_window(st, i, j), block);
            // A point with no counted code, or whose dominant class is 0, keeps its VKRtex; only
            // the first kind is counted for the note.
            if (!r.found)
                ++kept;
            else if (r.cls != 0)
                st.VKRtex(i, j) = r.cls;
        }
    }
    if (kept > 0) {
        st.out.list({});
        st.out.list({"Note : HWSDsl: " + std::to_string(kept) +
                     " points without a soil code within 600 pixels of the HWSD raster keep their GSWP "
                     "texture"});
    }
}

} // namespace velkar
