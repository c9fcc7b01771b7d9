/*
 * Builds the Antarctic surface for the nested grid, as chosen by USRant's code: height, surface
 * type, ice, grounded and rock percentages, and area factors. anttopo first looks for a
 * precomputed file named after the spacing and grid size and, if it is a regular file, copies its
 * fields straight into the state. Otherwise bed_from_dem opens the bedmap2 netCDF file or the raw
 * Bamber file, reads only the window of DEM cells that the treated points' boxes cover, and
 * averages each point's box of 1-km cells into its values. On either path, bed_fill_pits then
 * raises enclosed ice points.
 */
#include "surface/anttopo.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "fortio/field_checks.hpp"
#include "fortio/finite_real.hpp"
#include "fortio/input_file.hpp"
#include "fortio/stop.hpp"
#include "grids/GEOpro.hpp"
#include "grids/ZEBhgd.hpp"
#include "netcdf/ZNparam.hpp"
#include "netcdf/ZNread.hpp"
#include "surface/ANTOPO.hpp"
#include "surface/antracmo.hpp"
#include "surface/surface_types.hpp"

namespace velkar {

namespace {

// The test is strict, so a point at exactly 58 S is not treated. Only the DEM path applies it; the
// precomputed path overwrites every point.
constexpr float BED_SOUTH_OF = -58.0f; // points at or north of 58 S keep their values
constexpr float BED_ORIGIN_KM = 3333.0f;
constexpr float BED_SH_MISSING = -990.0f;   // heights below are missing
constexpr float BED_MASK_MISSING = -999.0f; // mask values below mark no property
constexpr float BED_LAND_PERCENT = 30.0f;   // valid heights plus rock from which a box is land
constexpr int BED_WATER = 1;
constexpr int BED_LAND = 4;
constexpr float BED_FIRST_TYPE = 1.0f, BED_LAST_TYPE = 4.0f; // surface types a precomputed "SOL" may give
// Pit filling makes this many full passes whether or not a pass changed anything. A raised point
// ends 1.1 m above its lowest side neighbour, which leaves that neighbour more than 1 m below it,
// so the same test does not raise it again.
constexpr int BED_PIT_SWEEPS = 100;
constexpr float BED_PIT_RISE_M = 1.1f;

// Plane positions of the nested points, kept in st.saved. bed_plane_points fills them; the window
// and box steps read them.
struct BedmapPoints {
    Array2<float> X{{mx, my}}, Y{{mx, my}}; // km on the polar stereographic plane
};

// A window of the DEM: columns c0 .. c0 + nc - 1 and rows r0 .. r0 + nr - 1 (from 1).
struct BedWindow {
    // c0 and r0 are 1-based file indices. The three vectors hold nc x nr values row after row, so
    // index(c, r) is only meaningful where holds(c, r) is true.
    int c0 = 1, r0 = 1, nc = 0, nr = 0;
    std::vector<float> sh, grounded, rock; // marks 1 or 0
    float at_sh(int c, int r) const { return sh[index(c, r)]; }
    std::size_t index(int c, int r) const {
        return static_cast<std::size_t>(r - r0) * static_cast<std::size_t>(nc) +
               static_cast<std::size_t>(c - c0);
    }
    bool holds(int c, int r) const { return c >= c0 && c < c0 + nc && r >= r0 && r < r0 + nr; }
};

// A failed status query sets ec and yields false instead of throwing, so an unreadable path leads
// to the DEM being used.
bool bed_precomputed_exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The values a field of the precomputed file can hold: an area factor is a cell's area over the
// reference cell's, and every cell has an area; the surface types, truncated as they are taken, are
// 1 .. 4.
constexpr ValueBounds BED_AREA{.lo = 0.0f, .lo_refused = true};
// The check is made on the truncated value, so 4.9 passes as 4, the value the later cast to int32
// keeps.
constexpr ValueBounds BED_TYPES{BED_FIRST_TYPE, BED_LAST_TYPE};

// One field of the precomputed file: it must lie on the nested grid and hold values within b only.
void bed_read_precomputed_field(State& st, int id, const std::string& path, const char* name,
                                Array2<float>& var, const ValueBounds& b = {}) {
    // The test is skipped when the look-up does not find the field, leaving ZNsread to stop the
    // run. A field with fewer than two dimensions counts as 0 x 0 and stops here.
    if (const std::optional<std::vector<std::size_t>> len = zn_find_shape(st, id, name, "anttopo")) {
        const std::size_t nx = len->size() >= 2 ? (*len)[0] : 0, ny = len->size() >= 2 ? (*len)[1] : 0;
        if (nx != static_cast<std::size_t>(mx) || ny != static_cast<std::size_t>(my)) {
            stop(st.out,
                 {StopLine::cause({"anttopo - ERROR: the precomputed file " + path}),
                  StopLine::cause({"holds " + std::string(name) + " on another grid than the nested grid's " +
                                   std::to_string(mx) + " x " + std::to_string(my) + " points"}),
                  {"STOP in anttopo"}});
        }
    }
    Text<31> units;
    ZNsread(st, id, name, 1, 1, 1, 1, mx, my, 1, units, var.span());
    check_field(st.out, path, name, var.span(), mx, 1, b);
}

// Each value is truncated before the 1 .. 4 test, and a failure stops naming the point. A value
// such as 0.5 truncates to 0, and the message adds its untruncated form.
void bed_check_precomputed_types(State& st, const std::string& path, const Array2<float>& sol) {
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            const float v = sol(i, j);
            if (BED_TYPES.holds(std::trunc(v)))
                continue;
            std::string fault = BED_TYPES.fault(std::trunc(v));
            if (std::trunc(v) != v)
                fault += " (truncated from " + message_number(v) + ")";
            field_stop(st.out, path, field_variable("SOL") + ", " + field_point(i, j), fault);
        }
    }
}

// SH, ICE, GROUND, AREA and ROCK go straight into the state. SOL goes to a local array first, so
// the state's integer types are set only after every value has passed the type check.
void bed_read_precomputed(State& st, const std::string& path) {
    st.out.list({"Reading topography and masks"});
    st.out.list({std::string(28, '~')});
    st.out.list({"> Read " + path});
    st.out.list({});
    zn_reset(st);
    NcFile f(zn_open(st, path, false, "ZNropen"));
    Array2<float> sol({mx, my});
    bed_read_precomputed_field(st, f.id(), path, "SH", st.VKR_sh, SURFACE_HEIGHTS_M);
    bed_read_precomputed_field(st, f.id(), path, "ICE", st.VKRice, PERCENTS);
    bed_read_precomputed_field(st, f.id(), path, "SOL", sol);
    bed_read_precomputed_field(st, f.id(), path, "GROUND", st.VKRgro);
    bed_read_precomputed_field(st, f.id(), path, "AREA", st.VKRare, BED_AREA);
    bed_read_precomputed_field(st, f.id(), path, "ROCK", st.VKRroc);
    f.close(st, "ZNclose");
    bed_check_precomputed_types(st, path, sol);
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            st.VKRsol(i, j) = static_cast<std::int32_t>(sol(i, j));
}

void bed_refuse_projection(State& st) {
    stop(st.out, {{"++++++++++++++++++++++++++++++++++"},
                  {"Routine USRant ----> Warning !!!"},
                  StopLine::cause({"For Antarctica,                   "}),
                  StopLine::cause({"choose map type = 0 in ZEBgrd.ctr "}),
                  {"(Standard stereo south projection)"},
                  {"VELKAR stopped NOW !!!            "},
                  {"++++++++++++++++++++++++++++++++++"}});
}

// With orientation 90, the nested axes (m) already lie on the DEM plane. Any other orientation
// projects each point's longitude and latitude anew with orientation 90, so DEM positions always
// refer to that plane.
void bed_plane_points(State& st, BedmapPoints& p, float orient) {
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            if (orient == 90.0f) {
                p.X(i, j) = st.VKR_xx(i) / 1000.0f;
                p.Y(i, j) = st.VKR_yy(j) / 1000.0f;
            } else {
                stereosouth_inverse(st.VKRlon(i, j), st.VKRlat(i, j), 90.0f, p.X(i, j), p.Y(i, j));
            }
        }
    }
}

// The reference is a D x D square centred where 0 E, 71 S projects, so a cell of that size there
// has factor 1. The cells use the grid axes directly, even when bed_plane_points reprojected them.
void bed_area_factors(State& st, float D, float orient) {
    const float H = D / 2.0f;
    float xr = 0.0f, yr = 0.0f;
    stereosouth_inverse(0.0f, -71.0f, orient, xr, yr);
    const float ref = arealambertazimuthal(xr - H, xr + H, yr - H, yr + H, orient);
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            const float x = st.VKR_xx(i) / 1000.0f, y = st.VKR_yy(j) / 1000.0f;
            st.VKRare(i, j) = arealambertazimuthal(x - H, x + H, y - H, y + H, orient) / ref;
        }
    }
}

// A 1-km DEM on the polar stereographic plane: columns from -origin km eastwards, rows from -origin km
// northwards, or from +origin km southwards (rows_down).
struct DemGrid {
    float origin;
    bool rows_down;
    int n; // cells per side at most
    // These give the nearest DEM cell from 1. For bedmap2 (origin 3333 km), X = -3333 gives column
    // 1 and X = 0 gives 3334. With rows_down, Y = origin gives row 1 and rows grow southwards.
    int col(float X) const { return static_cast<int>(std::lround(X + origin)) + 1; }
    int row(float Y) const { return static_cast<int>(std::lround(rows_down ? origin - Y : Y + origin)) + 1; }
};
constexpr DemGrid BEDMAP_GRID{BED_ORIGIN_KM, false, BEDMAP_N};
constexpr DemGrid BAMBER_GRID{BAMBER_ORIGIN_KM, true, BAMBER_N};

bool bed_treated(const State& st, int i, int j) {
    return st.VKRlat(i, j) < BED_SOUTH_OF;
}

bool bed_inside_limits(float X, float Y, float lo, float hi) {
    return X >= lo && X <= hi && Y >= lo && Y <= hi;
}

// The cells of the file that the boxes of the treated points take, clipped to the file.
BedWindow bed_box_window(const State& st, const BedmapPoints& p, const DemGrid& dg, int NB, int HALF,
                         float lo, float hi, int fnx, int fny) {
    // The range starts inverted, so when no point qualifies nc and nr end at 0: an empty window
    // that both readers skip.
    int c0 = fnx + 1, c1 = 0, r0 = fny + 1, r1 = 0;
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            if (!bed_treated(st, i, j) || !bed_inside_limits(p.X(i, j), p.Y(i, j), lo, hi))
                continue;
            // This is the same box corner bed_box_point uses, so every cell a box reads lies in
            // the window unless it lies beyond the file.
            const int c = dg.col(p.X(i, j)) - HALF, r = dg.row(p.Y(i, j)) - HALF;
            c0 = std::min(c0, c);
            c1 = std::max(c1, c + NB - 1);
            r0 = std::min(r0, r);
            r1 = std::max(r1, r + NB - 1);
        }
    }
    BedWindow w;
    // The window is clipped to the file. Box cells beyond it are absent, and bed_box_point counts
    // them as empty.
    w.c0 = std::max(c0, 1);
    w.r0 = std::max(r0, 1);
    w.nc = std::max(0, std::min(c1, fnx) - w.c0 + 1);
    w.nr = std::max(0, std::min(r1, fny) - w.r0 + 1);
    return w;
}

// Lengths (x, y) of a 2-D variable of the file, each at most BEDMAP_N.
void bedmap_extent(State& st, int id, const std::string& path, const char* name, int& nx, int& ny) {
    // Unlike the optional look-up, zn_shape requires the variable to exist. The lengths, which
    // must be 2-D and 1 .. BEDMAP_N, bound the window clipping.
    const std::vector<std::size_t> len = zn_shape(st, id, name, "anttopo");
    const std::size_t lx = len.size() == 2 ? len[0] : 0, ly = len.size() == 2 ? len[1] : 0;
    if (len.size() != 2 || lx > BEDMAP_N || ly > BEDMAP_N || lx < 1 || ly < 1) {
        stop(st.out,
             {StopLine::cause({"anttopo - ERROR: bedmap2 file " + path}),
              StopLine::cause({"holds " + std::string(name) + " not as a 2-D field of at most " +
                               std::to_string(BEDMAP_N) + " x " + std::to_string(BEDMAP_N) + " cells"}),
              {"STOP in anttopo"}});
    }
    nx = static_cast<int>(lx);
    ny = static_cast<int>(ly);
}

// The Bamber DEM: one direct-access record of BAMBER_N x BAMBER_N 4-byte heights, columns fastest,
// read window by window. A missing or short file stops the run naming it.
class BamberFile {
public:
    BamberFile() = default;
    ~BamberFile() {
        if (f_ != nullptr)
            std::fclose(f_);
    }
    BamberFile(const BamberFile&) = delete;
    BamberFile& operator=(const BamberFile&) = delete;

    // Three checks come before any read: a regular file, opened for binary reading, holding at
    // least 4 N^2 bytes (measured by seeking to its end). Each failure stops naming the file.
    // read_window seeks for every row, so the position left at the end does not matter.
    void open(State& st, const std::string& path) {
        path_ = path;
        const std::string irregular = irregular_file_fault(path);
        if (!irregular.empty())
            fail(st, irregular);
        f_ = std::fopen(path.c_str(), "rb");
        if (f_ == nullptr) {
            const int err = errno;
            fail(st, std::string("cannot be opened (") + std::strerror(err) + ")");
        }
        const long long need = 4LL * BAMBER_N * BAMBER_N;
        if (std::fseek(f_, 0, SEEK_END) != 0 || std::ftell(f_) < need)
            fail(st, "shorter than the " + std::to_string(BAMBER_N) + " x " + std::to_string(BAMBER_N) +
                         " heights of the data set");
    }

    // Each window row takes one seek and one read of nc contiguous 4-byte values, starting at byte
    // 4 * ((row - 1) * N + column - 1). The bytes go into floats as they lie, so the file must use
    // the machine's float layout. A short read stops the run.
    void read_window(State& st, BedWindow& w) {
        w.sh.assign(static_cast<std::size_t>(w.nc) * static_cast<std::size_t>(w.nr), 0.0f);
        for (int r = 0; r < w.nr; ++r) {
            const long long at = 4LL * (static_cast<long long>(w.r0 - 1 + r) * BAMBER_N + (w.c0 - 1));
            float* row = w.sh.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(w.nc);
            if (std::fseek(f_, static_cast<long>(at), SEEK_SET) != 0 ||
                std::fread(row, 4, static_cast<std::size_t>(w.nc), f_) != static_cast<std::size_t>(w.nc))
                fail(st, "the heights cannot be read");
        }
    }

private:
    [[noreturn]] void fail(State& st, const std::string& what) {
        // The log is flushed first so its lines are out before the stop message goes to the error
        // unit.
        st.out.flush();
        stop(error_unit(), {StopLine::text("Error: file \"" + path_ + "\": " + what)});
    }
    std::FILE* f_ = nullptr;
    std::string path_;
};

// An empty window skips the read entirely, leaving the vector empty.
void bed_read_window(State& st, int id, const char* name, const BedWindow& w, std::vector<float>& out) {
    out.assign(static_cast<std::size_t>(w.nc) * static_cast<std::size_t>(w.nr), 0.0f);
    if (out.empty())
        return;
    Text<31> units;
    ZNsread(st, id, name, 1, 1, w.c0, w.r0, w.nc, w.nr, 1, units, out);
}

// NaN is how converted files mark "none" (nearly every cell of a rockmask), and the recode takes every
// value but the presence code as absence; an infinite value marks neither and stops the run.
constexpr float BED_NONE[] = {std::numeric_limits<float>::quiet_NaN()};
// NaN is accepted as a mark, so only infinities stop the run. The check must run before
// bed_recode, which would turn an infinite value into 0 and hide it.
constexpr ValueBounds BED_MASK{.marks = BED_NONE};

void bed_check_mask(State& st, const std::string& path, const char* name, const BedWindow& w,
                    const std::vector<float>& mask) {
    for (int r = 0; r < w.nr; ++r)
        for (int c = 0; c < w.nc; ++c)
            check_value(st.out, path, mask[w.index(w.c0 + c, w.r0 + r)], BED_MASK,
                        [&] { return field_variable(name) + ", " + field_point(w.c0 + c, w.r0 + r); });
}

// A height that is not finite (NaN, the no-data mark of many converted files) is missing, as one below
// -990 m is: counted on one note.
void bed_note_non_finite_heights(State& st, const std::string& path, std::string_view what,
                                 const BedWindow& w) {
    const auto n = std::count_if(w.sh.begin(), w.sh.end(), [](float v) { return !std::isfinite(v); });
    if (n > 0)
        st.out.list({"Note : anttopo: " + std::to_string(n) + " points of " + std::string(what) + " in " +
                     path + " are not finite and count as missing"});
}

// -990 itself still counts as a valid height.
bool bed_valid_height(float v) {
    return std::isfinite(v) && v >= BED_SH_MISSING;
}

// A height that is not missing (not finite, or below -990 m) must be one of the Earth's surface.
void bed_check_heights(State& st, const std::string& path, bool bamber, const BedWindow& w) {
    // Missing heights are skipped so that no-data values do not trip the surface-height bounds.
    // Bamber messages name only the point, since that file has no variables.
    for (int r = 0; r < w.nr; ++r) {
        for (int c = 0; c < w.nc; ++c) {
            const float v = w.at_sh(w.c0 + c, w.r0 + r);
            if (bed_valid_height(v))
                check_value(st.out, path, v, SURFACE_HEIGHTS_M, [&] {
                    const std::string point = field_point(w.c0 + c, w.r0 + r);
                    return bamber ? point : field_variable("sh") + ", " + point;
                });
        }
    }
}

// 1 where the mask marks the property (value 0), else 0.
void bed_recode(std::vector<float>& mask) {
    // NaN compares unequal to 0, so it becomes absence.
    for (float& v : mask)
        v = v == 0.0f ? 1.0f : 0.0f;
}

// This is the full sea state: no height, ice, grounding or rock, and the whole cell in slot 2 of
// both VKRsrf and VKRvfr.
void bed_sea_point(State& st, int i, int j) {
    st.VKRsol(i, j) = BED_WATER;
    st.VKR_sh(i, j) = 0.0f;
    st.VKRtex(i, j) = 0;
    st.VKRdsa(i, j) = 0.2f;
    for (int s = 1; s <= 2; ++s)
        st.VKRsvt(i, j, s) = 0;
    st.VKRice(i, j) = 0.0f;
    st.VKRgro(i, j) = 0.0f;
    st.VKRroc(i, j) = 0.0f;
    st.VKRsrf(i, j, 1) = 0.0f;
    st.VKRsrf(i, j, 2) = 100.0f;
    st.VKRvfr(i, j, 1) = 0.0f;
    st.VKRvfr(i, j, 2) = 100.0f;
}

void bed_box_point(State& st, const BedWindow& w, int i, int j, int col, int row, int NB) {
    // A counts every box cell, including those beyond the file or with missing heights, so such
    // cells pull V, R, G and the mean height down. Example with NB = 20 (A = 400): 300 valid
    // heights summing 300000 m, 40 rock and 360 grounded cells give V = 75, SH = 750 m, R = 10, G
    // = 90 (80 once rock is removed) and I = 90.
    const float A = static_cast<float>(NB * NB);
    float nvalid = 0.0f, sum = 0.0f, rock = 0.0f, grounded = 0.0f;
    for (int r = row; r < row + NB; ++r) {
        for (int c = col; c < col + NB; ++c) {
            if (!w.holds(c, r))
                continue; // beyond the file: no height, no marks
            const std::size_t k = w.index(c, r);
            if (bed_valid_height(w.sh[k])) {
                nvalid += 1.0f;
                sum += w.sh[k];
            }
            rock += w.rock[k];
            grounded += w.grounded[k];
        }
    }
    const float V = 100.0f * nvalid / A;
    const float SH = std::max(0.0f, sum / A);
    const float R = 100.0f * rock / A;
    float G = 100.0f * grounded / A;
    // V + R below 30 gives sea. Bamber boxes have no rock, so they need 30 % valid heights.
    if (V + R < BED_LAND_PERCENT) {
        bed_sea_point(st, i, j);
        return;
    }
    st.VKRsol(i, j) = BED_LAND;
    // Rock is taken out of the grounded share. An ice share above 95 % (rock under 5 %) is rounded
    // up to the whole cell, and a grounded share above 95 % is then rounded up too: R = 2 gives I
    // = 100.
    G = std::max(0.0f, G - R);
    float I = 100.0f - R;
    if (100.0f - R > 95.0f) {
        I = 100.0f;
        if (G > 95.0f)
            G = 100.0f;
    }
    st.VKRtex(i, j) = 3;
    st.VKRdsa(i, j) = 0.2f;
    for (int s = 1; s <= 2; ++s)
        st.VKRsvt(i, j, s) = 0;
    st.VKRsrf(i, j, 1) = I;
    st.VKRsrf(i, j, 2) = 100.0f - I;
    st.VKRvfr(i, j, 1) = I;
    st.VKRvfr(i, j, 2) = 100.0f - I;
    st.VKR_sh(i, j) = SH;
    st.VKRroc(i, j) = R;
    st.VKRgro(i, j) = G;
    st.VKRice(i, j) = I;
}

void bed_from_dem(State& st, std::string_view code, float D) {
    // Any code but "Bamber" reads bedmap2, so USRant's "bedmap" arrives here.
    const bool bamber = code == "Bamber";
    const DemGrid& dg = bamber ? BAMBER_GRID : BEDMAP_GRID;
    const std::string path =
        std::string(st.INPdir.trimmed()) + std::string(bamber ? BAMBER_FILE : BEDMAP_FILE);
    const std::string title =
        bamber ? "Topography : Bamber(2009) Antarctic 1km DEM" : "Topography : bedmap2 Antarctic 1km DEM";
    st.out.list({title});
    st.out.list({std::string(title.size(), '~')});
    st.out.list({"> Read " + path});
    st.out.list({});
    NcFile f;
    BamberFile b;
    if (bamber) {
        b.open(st, path);
    } else {
        zn_reset(st);
        f = NcFile(zn_open(st, path, false, "ZNropen"));
    }

    // A map type other than 0 stops the run.
    const ZebGrdCtr g = read_zebgrd(14);
    if (g.map != 0)
        bed_refuse_projection(st);
    // The positions live in st.saved and are refilled on every call.
    BedmapPoints& p = st.saved.get<BedmapPoints>();
    bed_plane_points(st, p, g.orient);
    bed_area_factors(st, D, g.orient);

    const float H = D / 2.0f;
    const int NB = bedmap_box_cells(D);
    // HALF = int((NB - 1) / 2). NB = 20 gives 9, so a box spans col - 9 .. col + 10; an odd NB
    // such as 21 gives 10 and a centred box.
    const int HALF = static_cast<int>(0.5f * static_cast<float>(NB - 1));
    // These limits keep a point's half-cell within ±origin. With bedmap2 and D = 20 km they are
    // -3323 .. 3323 km.
    const float XLO = -dg.origin + H, XHI = dg.origin - H;
    st.out.list({HALF, HALF, XLO, XHI});

    // Bamber's window is clipped to its full N x N. bedmap2's is clipped to the lengths of "sh",
    // which are used for both masks as well.
    int nx = dg.n, ny = dg.n;
    if (!bamber)
        bedmap_extent(st, f.id(), path, "sh", nx, ny);
    BedWindow w = bed_box_window(st, p, dg, NB, HALF, XLO, XHI, nx, ny);
    if (bamber) {
        b.read_window(st, w);
        // No ice or rock masks: every mark 0.
        w.grounded.assign(w.sh.size(), 0.0f);
        w.rock.assign(w.sh.size(), 0.0f);
    } else {
        bed_read_window(st, f.id(), "sh", w, w.sh);
        bed_read_window(st, f.id(), "icemask", w, w.grounded);
        bed_read_window(st, f.id(), "rockmask", w, w.rock);
        f.close(st, "ZNclose");
        bed_check_mask(st, path, "icemask", w, w.grounded);
        bed_check_mask(st, path, "rockmask", w, w.rock);
        bed_recode(w.grounded);
        bed_recode(w.rock);
    }

    bed_check_heights(st, path, bamber, w);
    bed_note_non_finite_heights(st, path, bamber ? "the heights" : "\"sh\"", w);

    // Untreated points (58 S and north) keep what the earlier readers set. Treated points beyond
    // the limits become water with no height, ice, grounding or rock, and, unlike bed_sea_point,
    // their other fields are left untouched.
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            if (!bed_treated(st, i, j))
                continue;
            if (!bed_inside_limits(p.X(i, j), p.Y(i, j), XLO, XHI)) {
                st.VKR_sh(i, j) = 0.0f;
                st.VKRsol(i, j) = BED_WATER;
                st.VKRgro(i, j) = 0.0f;
                st.VKRice(i, j) = 0.0f;
                st.VKRroc(i, j) = 0.0f;
                continue;
            }
            bed_box_point(st, w, i, j, dg.col(p.X(i, j)) - HALF, dg.row(p.Y(i, j)) - HALF, NB);
        }
    }
}

// A point of ice that is not firmly grounded, no side neighbour lower than itself by more than 1 m and
// every side neighbour above sea level, is raised to 1.1 m above its lowest side neighbour.
void bed_fill_pits(State& st) {
    // The two blank lines precede the log of raised points: one line per raise with sweep, i, j
    // and the old height.
    st.out.list({});
    st.out.list({});
    // Heights are updated in place, so later points of the same sweep already see raised
    // neighbours.
    for (int sweep = 1; sweep <= BED_PIT_SWEEPS; ++sweep) {
        for (int i = 2; i <= mx - 1; ++i) {
            for (int j = 2; j <= my - 1; ++j) {
                // Only types 3 and 4 with a grounded share of at most 50 % are candidates.
                if (st.VKRsol(i, j) < 3 || st.VKRgro(i, j) > 50.0f)
                    continue;
                const float h = st.VKR_sh(i, j);
                const float lowest = std::min(
                    {st.VKR_sh(i - 1, j), st.VKR_sh(i + 1, j), st.VKR_sh(i, j - 1), st.VKR_sh(i, j + 1)});
                // Example: h = 100 with side neighbours 100.5, 102, 101 and 103 gives lowest 100.5
                // ≥ 99, so h becomes 101.6. In the next sweep 100.5 < 100.6, so the point is left
                // alone unless a neighbour rose. A neighbour at or below 0 m blocks the raise.
                if (lowest >= h - 1.0f && lowest > 0.0f) {
                    st.VKR_sh(i, j) = lowest + BED_PIT_RISE_M;
                    st.out.list({sweep, i, j, h});
                }
            }
        }
    }
}

} // namespace

// The kilometre count is truncated: VKR_dx 20000 gives "AntTOPO/ZEBcst-AN20km-", then mx, "x", my
// and ".cdf", while 12500 gives 12km.
std::string bedmap_precomputed_name(float VKR_dx) {
    const int km = static_cast<int>(VKR_dx / 1000.0f);
    return "AntTOPO/ZEBcst-AN" + std::to_string(km) + "km-" + std::to_string(mx) + "x" + std::to_string(my) +
           ".cdf";
}

// One DEM cell per km of spacing, rounded, and at least 1: D = 20 gives boxes of 20 x 20 cells,
// and D = 0.4 gives 1.
int bedmap_box_cells(float D_km) {
    return std::max(1, static_cast<int>(std::lround(D_km)));
}

// Any other code does nothing; "bedmap" and "Bamber" share anttopo.
void USRant(State& st, std::string_view code) {
    if (code == "bedmap" || code == "Bamber")
        anttopo(st, code);
    else if (code == "Racmo2")
        antracmo(st);
    else if (code == "VELKAR")
        ANTOPO(st);
}

void anttopo(State& st, std::string_view code) {
    const float D = st.VKR_dx / 1000.0f;
    // When present, the precomputed file in INPdir is used instead of either DEM, whichever of the
    // two codes asked.
    const std::string pre = std::string(st.INPdir.trimmed()) + bedmap_precomputed_name(st.VKR_dx);
    if (bed_precomputed_exists(pre))
        bed_read_precomputed(st, pre);
    else
        bed_from_dem(st, code, D);
    // Pit filling runs on both paths.
    bed_fill_pits(st);
}

} // namespace velkar
