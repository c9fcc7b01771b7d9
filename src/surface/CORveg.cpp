/*
 * Gives every grid point a land cover from the CORINE raster, on top of what GLOveg left. CORveg
 * first reads the class table and only then requires VEGdat, so table errors stop the run first.
 * It places the grid's cell corners on the raster's plane, and UPScor counts each cell's code
 * fractions from them. Each point's fractions then go to corine_point, which leaves the point
 * alone or makes it water or land. For land, the code shares become class shares through the table
 * and are merged pair by pair in MERGES order. The two largest shares become the two class slots
 * in whole percent.
 */
#include "surface/CORveg.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fortio/field_checks.hpp"
#include "fortio/finite_real.hpp"
#include "fortio/stop.hpp"
#include "grids/GEOpro.hpp"
#include "netcdf/ZNparam.hpp"
#include "netcdf/dataset_nc.hpp"
#include "surface/surface_types.hpp"

namespace velkar {

namespace {

constexpr float HALF = 0.5f;
// agclasses counts a class as present only when its share is strictly above 0.1, so a share of
// exactly 0.1 does not count.
constexpr float MERGE_SHARE = 0.1f; // shares above this count as present when merging
constexpr int TITLE_TILDES = 29;
constexpr int TABLE_HEADER_LINES = 4;
// 1 + 13 + 3 + 1 = 18 values per record, so the roughness is v[17] and v[14 .. 16] are skipped.
constexpr int TABLE_VALUES = 1 + SVT_CLASSES + 3 + 1; // code, shares, three unused shares, roughness
// The loops weight codes 1 .. 48 in one pass and add codes 49 and 50 on their own lines, so all 50
// codes count, water codes 38 .. 48 included.
constexpr int LAST_LAND_CODE = 48;
// No land cover is rougher than 10 m (a city's centre or a tall forest reach a few metres).
constexpr ValueBounds TABLE_ROUGHNESS_M{.lo = 0.0f, .hi = 10.0f};

// Merging steps, target <- source: within each height group into its middle class, then across groups.
constexpr std::array<std::array<int, 2>, 10> MERGES = {
    {{5, 6}, {5, 4}, {2, 1}, {2, 3}, {11, 10}, {11, 12}, {8, 7}, {8, 9}, {5, 2}, {8, 11}}};

std::string corine_file(const State& st, const char* name) {
    // The file name is appended to the directory with no separator added between them.
    return std::string(cut(st.CORdir.view())) + name;
}

float frc_of(std::span<const float> frc, int code) {
    // Codes start at 1, so code 50 is frc[49].
    return frc[static_cast<std::size_t>(code - 1)];
}

// Slot 2 becomes bare soil at full cover and every slot's leaf area and green-leaf fraction go to
// 0; slot 1's class and cover are not written here.
void water_point(State& st, int i, int j) {
    st.VKRsol(i, j) = SOL_WATER;
    st.VKRsvt(i, j, 2) = SVT_BARE_SOIL;
    for (int k = 1; k <= nvx; ++k) {
        st.VKRlai(i, j, k) = 0.0f;
        st.VKRglf(i, j, k) = 0.0f;
    }
    st.VKRsrf(i, j, 2) = PERCENT;
}

// Shares (fractions) of the classes 1 .. 12 in the cell; bare soil, class 0, has none.
SvtShares class_shares(std::span<const float> frc, const CorineTable& t) {
    SvtShares s{};
    // Class 0 (bare soil) is never summed and stays 0. Each code adds its fraction times its table
    // percent over 100: a fraction of 0.4 with 50 % to class 3 adds 0.2 to class 3.
    for (int c = 1; c < SVT_CLASSES; ++c) {
        const auto cc = static_cast<std::size_t>(c);
        float sum = 0.0f;
        for (int k = 1; k <= LAST_LAND_CODE; ++k)
            sum += frc_of(frc, k) * t.convert[static_cast<std::size_t>(k - 1)][cc] / PERCENT;
        sum += t.convert[CORINE_NO_DATA - 1][cc] / PERCENT * frc_of(frc, CORINE_NO_DATA);
        sum += t.convert[CORINE_CLASSES - 1][cc] / PERCENT * frc_of(frc, CORINE_CLASSES);
        s[cc] = sum;
    }
    return s;
}

void land_point(State& st, int i, int j, std::span<const float> frc, const CorineTable& t) {
    st.VKRsol(i, j) = SOL_LAND;
    SvtShares shares = class_shares(frc, t);
    // The first pair that finds two or fewer shares above 0.1 clears `active`, and every later
    // pair then does nothing.
    bool active = true;
    int merged = 0;
    for (const auto& m : MERGES)
        agclasses(shares, SVT_CLASSES - 1, m[0], m[1], active, merged);

    // Slot 1 is the largest share and slot 2 the next. The pair is rescaled to sum to 1: 0.3 and
    // 0.1 become 0.75 and 0.25, hence covers of 75 and 25. When both are 0 they stay 0.
    TwoClasses two = two_largest_shares(shares);
    const float f = two.share[0] + two.share[1];
    if (f != 0.0f) {
        two.share[0] /= f;
        two.share[1] /= f;
    }
    for (int k = 1; k <= nvx; ++k) {
        const auto kk = static_cast<std::size_t>(k - 1);
        st.VKRsvt(i, j, k) = two.cls[kk];
        st.VKRsrf(i, j, k) = static_cast<float>(std::lround(PERCENT * two.share[kk]));
    }
    const float cover = st.VKRsrf(i, j, 1) + st.VKRsrf(i, j, 2);
    // When f is not 0 the larger share is at least 0.5 and rounds to at least 50. So this branch
    // runs only when no class held any share.
    if (cover < 1.0f) {
        st.VKRsrf(i, j, 2) = PERCENT;
        st.VKRsrf(i, j, 1) = 0.0f;
        st.VKRsvt(i, j, 1) = SVT_BARE_SOIL;
        st.VKRsvt(i, j, 2) = SVT_BARE_SOIL;
        st.out.list({"Warning : bare soil imposed for grid point ", i, j, static_cast<int>(cover)});
    }
    // Runs after the bare-soil case, so leaf area follows the final slot classes; the leaf area
    // starts at the class maximum set by set_max_lai.
    for (int k = 1; k <= nvx; ++k) {
        st.VKRglf(i, j, k) = 1.0f;
        set_max_lai(st.VKRlmx(i, j, k), st.VKRsvt(i, j, k));
        st.VKRlai(i, j, k) = st.VKRlmx(i, j, k);
    }
}

float roughness(std::span<const float> frc, const CorineTable& t) {
    float sum = 0.0f;
    for (int k = 1; k <= LAST_LAND_CODE; ++k)
        sum += frc_of(frc, k) * t.z0[static_cast<std::size_t>(k - 1)];
    sum += t.z0[CORINE_NO_DATA - 1] * frc_of(frc, CORINE_NO_DATA);
    sum += t.z0[CORINE_CLASSES - 1] * frc_of(frc, CORINE_CLASSES);
    // Dividing by the share of pixels with data gives them the full weight. With 0.2 no data and
    // 0.8 of a code with z0 1 m, the result is 0.8 / 0.8 = 1 m. corine_point calls this only when
    // no data is below 0.5, so the divisor stays above 0.5.
    return sum / (1.0f - frc_of(frc, CORINE_NO_DATA));
}

// A raster axis: finite and strictly monotonic, so that its spacing (from its first two values) is not
// zero and every cell corner falls on a row and a column. The columns of a scan line are counted from
// west to east: x must increase (a decreasing x would leave every cell without a pixel).
std::vector<float> read_axis(State& st, DatasetNc& nc, int var, std::string_view name, AxisOrder order) {
    // The values are narrowed to float before the check. The infinite limit leaves only finiteness
    // and order to axis_fault.
    const std::vector<double> v = nc.read_doubles(var, name);
    std::vector<float> a(v.begin(), v.end());
    const std::string fault = axis_fault(a, std::numeric_limits<float>::infinity(), order);
    if (!fault.empty())
        field_stop(st.out, nc.path(), field_variable(name), fault);
    return a;
}

} // namespace

CorineTable read_corine_table(State& st, const std::string& path) {
    CorineTable t;
    LineReader in(path, "CORINE class table");
    for (int l = 0; l < TABLE_HEADER_LINES; ++l)
        in.skip("header line");
    for (int code = 1; code <= CORINE_CLASSES; ++code) {
        const std::string field = "record of code " + std::to_string(code);
        const std::vector<float> v = in.read_list_reals(TABLE_VALUES, field);
        // The code is compared as a float with its position, so records must be listed in code
        // order 1 .. 50.
        if (v[0] != static_cast<float>(code))
            stop(st.out, {{"CORveg: error reading CORINEtab.txt "}});
        auto& row = t.convert[static_cast<std::size_t>(code - 1)];
        for (int c = 0; c < SVT_CLASSES; ++c)
            row[static_cast<std::size_t>(c)] =
                require_within(in, field + ", share of class " + std::to_string(c) + " (%)",
                               v[static_cast<std::size_t>(1 + c)], PERCENTS);
        t.z0[static_cast<std::size_t>(code - 1)] =
            require_within(in, field + ", roughness length (m)", v[TABLE_VALUES - 1], TABLE_ROUGHNESS_M);
    }
    return t;
}

bool corine_point(State& st, int i, int j, std::span<const float> frc, int pixels, const CorineTable& t) {
    // Written as a negated comparison, so a NaN fraction, like exactly half without data, leaves
    // the point untouched.
    if (pixels <= 0 || !(frc_of(frc, CORINE_NO_DATA) < HALF))
        return false;
    float water = 0.0f;
    // The water sum includes code 49 (no data). For example, 0.3 of water codes plus 0.25 without
    // data gives 0.55, and the point becomes water.
    for (int k = CORINE_FIRST_WATER; k <= CORINE_CLASSES; ++k)
        water += frc_of(frc, k);
    if (!(water < HALF))
        water_point(st, i, j);
    else
        land_point(st, i, j, frc, t);
    // The roughness is set for water points as well as land points.
    if (st.Z0_veg)
        st.VKR_z0(i, j) = roughness(frc, t);
    return true;
}

void corine_corners(const State& st, CellCorners& k) {
    for (int d = 1; d <= my - 1; ++d) {
        for (int c = 1; c <= mx - 1; ++c) {
            // Corner (c, d) lies between points (c, d) and (c + 1, d + 1). Point (i, j) is then
            // framed by corners (i - 1, j - 1) and (i, j), and only corners 1 .. mx - 1 by 1 .. my
            // - 1 are projected here.
            const float lon = (st.VKRlon(c, d) + st.VKRlon(c + 1, d + 1)) * 0.5f * DEGRAD;
            const float lat = (st.VKRlat(c, d) + st.VKRlat(c + 1, d + 1)) * 0.5f * DEGRAD;
            lamphi2laea(k.x(c, d), k.y(c, d), lon, lat, CORINE_LAM0 * DEGRAD, CORINE_PHI0 * DEGRAD,
                        CORINE_RADIUS);
        }
    }
    // Border corners are extrapolated in a straight line, so values 110 and 100 give 90. The rows
    // 0 and my are filled first, over the inner columns only. The column pass then runs over every
    // d, so the four outer corners come from rows already extrapolated.
    for (Array2<float>* a : {&k.x, &k.y}) {
        Array2<float>& v = *a;
        for (int c = 1; c <= mx - 1; ++c) {
            v(c, 0) = 2.0f * v(c, 1) - v(c, 2);
            v(c, my) = 2.0f * v(c, my - 1) - v(c, my - 2);
        }
        for (int d = 0; d <= my; ++d) {
            v(0, d) = 2.0f * v(1, d) - v(2, d);
            v(mx, d) = 2.0f * v(mx - 1, d) - v(mx - 2, d);
        }
    }
}

void agclasses(std::span<float> shares, int n, int target, int source, bool& active, int& merged) {
    if (!active)
        return;
    int present = 0;
    for (int c = 0; c <= n; ++c)
        present += shares[static_cast<std::size_t>(c)] > MERGE_SHARE ? 1 : 0;
    if (present > 2) {
        shares[static_cast<std::size_t>(target)] += shares[static_cast<std::size_t>(source)];
        shares[static_cast<std::size_t>(source)] = 0.0f;
        merged = 1;
    } else {
        active = false;
    }
}

void CORveg(State& st) {
    st.out.list({"CORINE land cover over Europe"});
    st.out.list({std::string(TITLE_TILDES, '~')});
    st.out.list({});

    const CorineTable table = read_corine_table(st, corine_file(st, "CORINEtab.txt"));
    if (!st.VEGdat)
        stop(st.out, {StopLine::cause({"CORveg: "}),
                      {"======= "},
                      StopLine::cause({"This routine should be used only after GLOveg"}),
                      StopLine::cause({"Please activate GLOveg (set VEGdat to true)"}),
                      {"or see comments in CORveg ?"}});

    CellCorners corners;
    // The corners must exist before UPScor, which assigns pixels to cells by them.
    corine_corners(st, corners);

    CellFractions cells(CORINE_CLASSES);
    {
        DatasetNc nc(corine_file(st, "CORINE250.nc"));
        const DatasetNc::Grid g = nc.grid("x", "y", "luse", CORINE_NX, CORINE_NY);
        const std::vector<float> ainx = read_axis(st, nc, g.x, "x", AxisOrder::increasing);
        // Only x must increase; y may run either way.
        const std::vector<float> ainy = read_axis(st, nc, g.y, "y", AxisOrder::either);
        UPScor(st.out, ainx, ainy, CORINE_CLASSES, nc, "luse", corners, cells);
        nc.close();
        // A code above the classes stops the run; a negative one, which converted rasters may give to
        // pixels without data, counts as no pixel and is only told of.
        if (cells.negative_codes > 0)
            st.out.list(
                {"Note : CORveg: " + std::to_string(cells.negative_codes) + " pixels of \"" + nc.path() +
                 "\" within the grid's cells carry a negative code and count as none; recode them to " +
                 std::to_string(CORINE_NO_DATA) + ", the code of pixels without data"});
    }

    int no_data = 0, no_pixels = 0;
    std::array<float, CORINE_CLASSES> frc{};
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            for (int k = 1; k <= CORINE_CLASSES; ++k)
                frc[static_cast<std::size_t>(k - 1)] = cells.frac(i, j, k);
            const int pixels = cells.pixels(i, j);
            // A point with exactly half its pixels without data is skipped by corine_point without
            // counting here.
            if (pixels == 0)
                ++no_pixels;
            else if (frc_of(frc, CORINE_NO_DATA) > HALF)
                ++no_data;
            // The return value is not used; the two counters above repeat its tests for the log.
            corine_point(st, i, j, frc, pixels, table);
        }
    }
    if (no_data > 0) {
        st.out.list({"CORveg (info) : "});
        st.out.list({static_cast<float>(no_data), " points with no CORINE data"});
        st.out.list({});
    }
    if (no_pixels > 0)
        st.out.list({"Note : CORveg: " + std::to_string(no_pixels) +
                     " points whose cell holds no CORINE pixel keep their earlier land cover"});
}

} // namespace velkar
