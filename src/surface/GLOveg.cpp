#include "surface/GLOveg.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "interp/INTERp.hpp"
#include "netcdf/dataset_nc.hpp"
#include "surface/USRgrd.hpp"
#include "surface/surface_types.hpp"

namespace velkar {

namespace {

constexpr float WATER_UP_TO_M = 300.0f; // a water majority makes open water only up to this height
constexpr float NO_PIXELS = 1.0e-11f;   // pixel totals up to this are none
constexpr int EDGE_PIXELS = 2;          // a point's pixel must lie this far inside a map

// Defaults of a land point without pixels: IGBP savannas, surface-scheme class 6 over the whole cell.
constexpr int DEFAULT_SVT = 6;
constexpr float DEFAULT_LAI = 2.0f;

constexpr int GLOVEG_TITLE_TILDES = 36;
constexpr int CAUTION_TILDES = 46;

bool covers(const IgbpMap& m, LonLat p) {
    return p.lon > m.west && p.lon < m.east && p.lat > m.south && p.lat < m.north;
}

struct Coverage {
    bool europe = false, africa = false; // at some point of the grid
};

Coverage coverage_masks(State& st) {
    Coverage any;
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            const LonLat p = folded(true, st.VKRlon(i, j), st.VKRlat(i, j));
            const bool eur = covers(IGBP_EUROPE, p);
            const bool afr = covers(IGBP_AFRICA, p);
            st.VKRdsm(i, j, 1) = eur;
            st.VKRdsm(i, j, 2) = afr;
            any.europe = any.europe || eur;
            any.africa = any.africa || afr;
        }
    }
    return any;
}

// The titles of the maps that cover the grid, or the caution block when none does (false).
bool print_titles(State& st, Coverage any) {
    if (any.africa)
        st.out.list({"Global land cover (IGBP) over Africa"});
    if (any.europe)
        st.out.list({"Global land cover (IGBP) over Europe"});
    if (any.africa || any.europe) {
        st.out.list({std::string(GLOVEG_TITLE_TILDES, '~')});
        return true;
    }
    st.out.list({"***************"});
    st.out.list({"*** CAUTION ***"});
    st.out.list({"***************"});
    st.out.list({});
    st.out.list({"No Global land cover available for this domain !!!"});
    st.out.list({std::string(CAUTION_TILDES, '~')});
    st.out.list({});
    return false;
}

// An open map file and the size it has.
struct OpenMap {
    const IgbpMap& map;
    DatasetNc nc;
    int var = -1;
    int size_x = 0, size_y = 0;

    OpenMap(const IgbpMap& m, const Text<60>& dir)
        : map(m), nc(std::string(dir.trimmed()) + std::string(m.file)) {
        var = nc.var("IGBP");
        const std::vector<std::size_t> len = nc.shape(var, "IGBP");
        if (len.size() != 2 || len[0] < 1 || len[1] < 1 || len[1] > static_cast<std::size_t>(m.size_x) ||
            len[0] > static_cast<std::size_t>(m.size_y)) {
            nc.fail("ncvarinq", "variable \"IGBP\"",
                    "not dimensioned (x, y) with at most " + std::to_string(m.size_x) + " x " +
                        std::to_string(m.size_y) + " pixels");
        }
        size_x = static_cast<int>(len[1]);
        size_y = static_cast<int>(len[0]);
    }
};

struct Window {
    int c0, c1, r0, r1; // columns and rows, from 1, inclusive
};

// The window of point (i, j) in a map, or none when the point's pixel lies within two pixels of the
// map's edge.
std::optional<Window> point_window(const State& st, const OpenMap& m, int i, int j) {
    const LonLat p = folded(true, st.VKRlon(i, j), st.VKRlat(i, j));
    const int ix = static_cast<int>(std::lround((p.lon - m.map.lon1) / m.map.reso)) + 1;
    const int iy = static_cast<int>(std::lround((p.lat - m.map.lat1) / m.map.reso)) + 1;
    if (ix < EDGE_PIXELS + 1 || ix > m.size_x - EDGE_PIXELS || iy < EDGE_PIXELS + 1 ||
        iy > m.size_y - EDGE_PIXELS)
        return std::nullopt;
    // Half-widths: half the spacing to the diagonal neighbour, less the centre pixel.
    const LonLat q = folded(true, st.VKRlon(i - 1, j - 1), st.VKRlat(i - 1, j - 1));
    const int nx =
        std::max(0, static_cast<int>(std::lround(std::abs(p.lon - q.lon) / m.map.reso / 2.0f)) - 1);
    const int ny =
        std::max(0, static_cast<int>(std::lround(std::abs(p.lat - q.lat) / m.map.reso / 2.0f)) - 1);
    return Window{std::max(1, ix - nx), std::min(m.size_x, ix + nx), std::max(1, iy - ny),
                  std::min(m.size_y, iy + ny)};
}

// The window's pixels, read as one block: the counts are those of a pixel-by-pixel read.
void read_window(OpenMap& m, const Window& w, std::vector<std::int32_t>& buf) {
    const auto ncols = static_cast<std::size_t>(w.c1 - w.c0 + 1);
    const auto nrows = static_cast<std::size_t>(w.r1 - w.r0 + 1);
    buf.resize(ncols * nrows);
    m.nc.read_window(m.var, "IGBP", static_cast<std::size_t>(w.c0 - 1), ncols,
                     static_cast<std::size_t>(w.r0 - 1), nrows, buf);
}

bool is_class(std::int32_t v) {
    return v >= 1 && v <= IGBP_CLASSES;
}

int count_of(const IgbpCounts& c, int igbp) {
    return c.IGBP[static_cast<std::size_t>(igbp - 1)];
}

struct IgbpSlot {
    int cls;
    float value;
};

// The class of the largest count (strictly larger than the best so far from 0, so the lowest class on
// ties), leaving out `skip`; none when no count is positive.
std::optional<IgbpSlot> largest_count(const IgbpCounts& c, int skip) {
    std::optional<IgbpSlot> best;
    int most = 0;
    for (int k = 1; k <= IGBP_CLASSES; ++k) {
        if (k != skip && count_of(c, k) > most) {
            most = count_of(c, k);
            best = IgbpSlot{k, static_cast<float>(most)};
        }
    }
    return best;
}

// The two dominant IGBP classes and their cover (VKRveg(2) now, VKRveg(1) once the point is known not
// to be bare soil); returns the class of slot 1.
int igbp_slots(State& st, int i, int j, const IgbpCounts& c) {
    IgbpSlot s1{IGBP_SAVANNAS, PERCENT};
    IgbpSlot s2{st.VKRveg(i, j, 2), 0.0f};
    if (const auto best = largest_count(c, 0))
        s1 = *best;
    if (const auto second = largest_count(c, s1.cls))
        s2 = *second;
    st.VKRveg(i, j, 2) = s2.cls;
    const int total = static_cast<int>(std::trunc(s1.value) + s2.value);
    if (total != 0) {
        st.VKRvfr(i, j, 1) = static_cast<float>(std::lround(PERCENT * s1.value / static_cast<float>(total)));
        st.VKRvfr(i, j, 2) = static_cast<float>(std::lround(PERCENT * s2.value / static_cast<float>(total)));
    }
    return s1.cls;
}

// The two dominant surface-scheme classes from the shares of all valid pixels (snow, ice and water
// give none).
void svt_slots(State& st, int i, int j, const IgbpCounts& c, const ConvertTable& convert) {
    SvtShares svat{};
    const float n = static_cast<float>(c.N);
    for (int s = 0; s < SVT_CLASSES; ++s) {
        float sum = 0.0f;
        for (int k = 1; k <= IGBP_CLASSES; ++k)
            sum += convert(k, s) * static_cast<float>(count_of(c, k)) / n;
        svat[static_cast<std::size_t>(s)] = sum;
    }
    TwoClasses two = two_largest_shares(svat);
    const float f = two.share[0] + two.share[1];
    if (f != 0.0f) {
        two.share[0] /= f;
        two.share[1] /= f;
    }
    for (int k = 1; k <= nvx; ++k) {
        st.VKRsvt(i, j, k) = two.cls[static_cast<std::size_t>(k - 1)];
        st.VKRsrf(i, j, k) =
            static_cast<float>(std::lround(PERCENT * two.share[static_cast<std::size_t>(k - 1)]));
    }
}

void land_classes(State& st, int i, int j, const IgbpCounts& c, const ConvertTable& convert) {
    st.VKRsvt(i, j, 1) = DEFAULT_SVT;
    st.VKRsrf(i, j, 1) = PERCENT;
    for (int k = 1; k <= nvx; ++k) {
        st.VKRlai(i, j, k) = DEFAULT_LAI;
        st.VKRglf(i, j, k) = 1.0f;
    }
    const int igbp1 = igbp_slots(st, i, j, c);
    if (c.N > 0)
        svt_slots(st, i, j, c, convert);

    const int vegetated = static_cast<int>(std::trunc(st.VKRsrf(i, j, 1)) + st.VKRsrf(i, j, 2));
    if (vegetated <= 0) {
        st.VKRsrf(i, j, 2) = PERCENT;
        st.VKRvfr(i, j, 2) = PERCENT;
        st.VKRsrf(i, j, 1) = 0.0f;
        st.VKRvfr(i, j, 1) = 0.0f;
        st.VKRsvt(i, j, 1) = SVT_BARE_SOIL;
        st.VKRsvt(i, j, 2) = SVT_BARE_SOIL;
        st.VKRveg(i, j, 2) = IGBP_NONE;
        st.VKRveg(i, j, 1) = 0;
        st.out.list({"Warning : bare soil imposed for grid point ", i, j, vegetated});
    } else {
        st.VKRveg(i, j, 1) = igbp1;
    }
    if (st.Z0_veg)
        st.VKR_z0(i, j) = c.z0;
    for (int k = 1; k <= nvx; ++k) {
        set_max_lai(st.VKRlmx(i, j, k), st.VKRsvt(i, j, k));
        st.VKRlai(i, j, k) = st.VKRlmx(i, j, k);
        st.VKRglf(i, j, k) = 1.0f;
    }
}

void land_cover(State& st, Coverage any) {
    ConvertTable convert = igbp_convert_table();
    fold_height_groups(convert);

    // Window 1 is Europe, window 2 Africa; a window's file is opened only where its mask holds.
    std::optional<OpenMap> maps[2];
    if (any.africa)
        maps[1].emplace(IGBP_AFRICA, st.AFVdir);
    if (any.europe)
        maps[0].emplace(IGBP_EUROPE, st.EUVdir);

    std::vector<std::int32_t> pixels;
    for (int j = 2; j <= my - 1; ++j) {
        for (int i = 2; i <= mx - 1; ++i) {
            IgbpCounts counts;
            bool inside = true;
            for (int k = 1; k <= 2 && inside; ++k) {
                if (!st.VKRdsm(i, j, k))
                    continue;
                OpenMap& m = *maps[k - 1];
                const std::optional<Window> w = point_window(st, m, i, j);
                if (!w) {
                    inside = false;
                    break;
                }
                read_window(m, *w, pixels);
                add_igbp_window(counts, pixels);
            }
            // A point near a map's edge keeps every value it had.
            if (inside)
                igbp_point(st, i, j, counts, convert);
        }
    }
    for (std::optional<OpenMap>& m : maps) {
        if (m)
            m->nc.close();
    }
}

} // namespace

void add_igbp_window(IgbpCounts& counts, std::span<const std::int32_t> pixels) {
    IgbpCounts w;
    float z0_sum = 0.0f;
    for (const std::int32_t v : pixels) {
        if (!is_class(v))
            continue;
        ++w.N;
        z0_sum += IGBP_Z0[static_cast<std::size_t>(v - 1)];
        ++w.IGBP[static_cast<std::size_t>(v - 1)];
    }
    w.W = count_of(w, IGBP_WATER);
    const int land = w.N - w.W;
    // A window of water only (or of no valid pixel) keeps the counts, and with them the roughness, of
    // an earlier window.
    if (land > 0) {
        w.z0 = z0_sum / static_cast<float>(land);
        counts = w;
    }
}

void igbp_point(State& st, int i, int j, IgbpCounts counts, const ConvertTable& convert) {
    const float n = static_cast<float>(counts.N);
    if (static_cast<float>(counts.W) > 0.5f * n && st.VKR_sh(i, j) <= WATER_UP_TO_M) {
        st.VKRsol(i, j) = SOL_WATER;
        counts.N = 0;
    }
    if (static_cast<float>(count_of(counts, IGBP_SNOW_ICE)) > 0.5f * static_cast<float>(counts.N)) {
        st.out.list({});
        st.out.list({"WARNING (GLOveg): snow/ice imposed for grid point ", i, j});
        st.out.list({"                    You must initialise DUNSAR snow model !!"});
    }
    const int sol = st.VKRsol(i, j);
    const bool pixels = static_cast<float>(counts.N) > NO_PIXELS;
    if (sol <= SOL_SEA_ICE && pixels) {
        st.VKRsol(i, j) = SOL_LAND;
        land_classes(st, i, j, counts, convert);
    } else if (sol >= SOL_LAND) {
        land_classes(st, i, j, counts, convert);
    } else {
        non_land_slots(st, i, j);
    }
}

void GLOveg(State& st) {
    const Coverage any = coverage_masks(st);
    if (!(st.REGcod == "GRD") && print_titles(st, any))
        land_cover(st, any);
    if (st.REGpol == "GRD")
        USRgrd(st, "GLOveg");
    if (st.REGcod == "EUR")
        USReur(st, "GLOveg");
    st.out.list({});
}

} // namespace velkar
