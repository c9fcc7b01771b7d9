#include "surface/UPScor.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "fortio/stop.hpp"
#include "netcdf/dataset_nc.hpp"

namespace velkar {

namespace {

// Row bounds are nudged by this, in the raster's unit (metres for CORINE), so that a cell edge lying
// on a row does not take that row twice.
constexpr double ROW_NUDGE = 0.1;

struct Point {
    float x, y;
};

// Corners in scan order: 1 = (i - 1, j), 2 = (i, j), 3 = (i, j - 1), 4 = (i - 1, j - 1); edges 1-2, 2-3,
// 3-4, 4-1.
std::array<Point, 4> cell_corners(const CellCorners& c, int i, int j) {
    return {Point{c.x(i - 1, j), c.y(i - 1, j)}, Point{c.x(i, j), c.y(i, j)},
            Point{c.x(i, j - 1), c.y(i, j - 1)}, Point{c.x(i - 1, j - 1), c.y(i - 1, j - 1)}};
}

struct Raster {
    std::span<const float> x, y;
    double dx, dy;
    int nx() const { return static_cast<int>(x.size()); }
    int ny() const { return static_cast<int>(y.size()); }
    float row_y(int r) const { return y[static_cast<std::size_t>(r - 1)]; }
    // The y of row r, also of the rows just outside the raster (for the internal-error report).
    float row_y_or_beyond(int r) const {
        if (r < 1)
            return static_cast<float>(y[0] - dy * (1 - r));
        if (r > ny())
            return static_cast<float>(y[y.size() - 1] + dy * (r - ny()));
        return row_y(r);
    }
};

int floor_index(double v) {
    return static_cast<int>(std::floor(v));
}

struct Rows {
    int a, b, first, last;
};

Rows cell_rows(const Raster& ras, const std::array<Point, 4>& p) {
    const float south = std::min(p[2].y, p[3].y);
    const float north = std::max(p[0].y, p[1].y);
    Rows r{};
    // In double precision: at the raster's distances from its origin (thousands of kilometres) a
    // single-precision sum loses the nudge, and a row just past a corner would be scanned and cross
    // fewer than two edges.
    const double y1 = ras.y[0];
    r.a = floor_index((static_cast<double>(south) - y1 + ROW_NUDGE) / ras.dy) + 1;
    r.b = floor_index((static_cast<double>(north) - y1 - ROW_NUDGE) / ras.dy) + 1;
    r.first = std::min(r.a, r.b) + 1;
    r.last = std::max(r.a, r.b);
    return r;
}

// The crossings of scan line y with the cell's edges, in the order found (a vertical edge prints
// "EQ pts").
int crossings(OutUnit& out, const std::array<Point, 4>& p, float y, std::array<float, 4>& pti) {
    int n = 0;
    for (int e = 0; e < 4; ++e) {
        const Point a = p[static_cast<std::size_t>(e)];
        const Point b = p[static_cast<std::size_t>((e + 1) % 4)];
        if (!(std::min(a.y, b.y) <= y && y <= std::max(a.y, b.y) && a.y != b.y))
            continue;
        float x = a.x;
        if (a.x == b.x) {
            out.list({"EQ pts"});
        } else {
            const float s = (b.y - a.y) / (b.x - a.x);
            x = (y - a.y + a.x * s) / s;
        }
        pti[static_cast<std::size_t>(n++)] = x;
    }
    return n;
}

[[noreturn]] void too_few_crossings(OutUnit& out, const Raster& ras, const std::array<Point, 4>& p, float y,
                                    const Rows& rows, int r, int n) {
    stop(out, {StopLine::cause({"UPScor : internal error;"}),
               StopLine::cause({"(number of line intersections: ", n, ")"}),
               {p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y},
               {y, rows.a, rows.b, r},
               {ras.row_y_or_beyond(r - 1), y, ras.row_y_or_beyond(r + 1)}});
}

void four_crossings(OutUnit& out, const std::array<Point, 4>& p, float y, const Rows& rows, int r, int n) {
    out.list({"UPScor : WARNING - something strange"});
    out.list({"(4 intersect. = 2 peaks ?", n});
    out.list({p[3].x, p[3].y, p[0].x, p[0].y});
    out.list({y, rows.a, rows.b, r});
    out.list({"Please check UPScor / CORINE"});
}

void count_cell(OutUnit& out, const Raster& ras, int nclass, const PixelCode& code,
                const CellCorners& corners, int i, int j, CellFractions& res) {
    std::array<int, CORINE_MAX_CLASSES> meshfr{};
    int total = 0;
    const std::array<Point, 4> p = cell_corners(corners, i, j);
    const Rows rows = cell_rows(ras, p);
    // Also a cell too small to hold a row, lying beyond the raster.
    if (rows.last > ras.ny() || rows.first < 1)
        out.list({"UPScor: ERROR - VKR dom out of CORINE grid"});
    // Rows and columns outside the raster hold no pixel: they are left out.
    for (int r = std::max(rows.first, 1); r <= std::min(rows.last, ras.ny()); ++r) {
        const float y = ras.row_y(r);
        std::array<float, 4> pti{};
        const int n = crossings(out, p, y, pti);
        if (n < 2)
            too_few_crossings(out, ras, p, y, rows, r, n);
        const int used = std::min(n, 3);
        const float xlo = *std::min_element(pti.begin(), pti.begin() + used);
        const float xhi = *std::max_element(pti.begin(), pti.begin() + used);
        if (n == 4)
            four_crossings(out, p, y, rows, r, n);
        const double x1 = ras.x[0];
        const int c0 = floor_index((static_cast<double>(xlo) - x1) / ras.dx) + 2;
        const int c1 = floor_index((static_cast<double>(xhi) - x1) / ras.dx) + 1;
        for (int c = std::max(c0, 1); c <= std::min(c1, ras.nx()); ++c) {
            const std::int32_t v = code(c, r);
            if (v > nclass)
                stop(out, {StopLine::cause({"Error: CORINE nclass / file (UPScor)"}),
                           StopLine::cause({"i,j,read val,nclass: ", c, r, v, nclass})});
            if (v < 1) {
                res.negative_codes += v < 0 ? 1 : 0;
                continue; // no data
            }
            ++meshfr[static_cast<std::size_t>(v - 1)];
            ++total;
        }
    }
    res.pixels(i, j) = total;
    for (int k = 1; k <= nclass; ++k)
        res.frac(i, j, k) = total > 0 ? static_cast<float>(meshfr[static_cast<std::size_t>(k - 1)]) /
                                            static_cast<float>(total)
                                      : 0.0f;
}

// The log gets no line, as it never did; standard error names the count.
[[noreturn]] void stop_too_many_classes(OutUnit& out, int nclass) {
    stop(out, {StopLine::summary("UPScor: " + std::to_string(nclass) + " land-cover classes, more than the " +
                                 std::to_string(CORINE_MAX_CLASSES) + " it counts")});
}

} // namespace

void UPScor(OutUnit& out, std::span<const float> AINX, std::span<const float> AINY, int NCLASS,
            const PixelCode& code, const CellCorners& corners, CellFractions& result) {
    if (NCLASS > CORINE_MAX_CLASSES)
        stop_too_many_classes(out, NCLASS);
    const Raster ras{AINX, AINY, static_cast<double>(AINX[1]) - static_cast<double>(AINX[0]),
                     static_cast<double>(AINY[1]) - static_cast<double>(AINY[0])};
    result.negative_codes = 0;
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            count_cell(out, ras, NCLASS, code, corners, i, j, result);
}

void UPScor(OutUnit& out, std::span<const float> AINX, std::span<const float> AINY, int NCLASS,
            DatasetNc& file, std::string_view name, const CellCorners& corners, CellFractions& result) {
    if (NCLASS > CORINE_MAX_CLASSES)
        stop_too_many_classes(out, NCLASS);
    const int var = file.var(name);
    const std::string item = "variable \"" + std::string(name) + "\"";
    const PixelCode code = [&](int c, int r) {
        std::int32_t v = 0;
        const int status =
            file.read_pixel(var, static_cast<std::size_t>(c - 1), static_cast<std::size_t>(r - 1), v);
        if (status != 0) {
            out.list({"UPScor: CORINE reading error"});
            out.list({"  Req point was ", c, r});
            out.flush();
            file.check(status, "ncvarget", item);
        }
        return v;
    };
    UPScor(out, AINX, AINY, NCLASS, code, corners, result);
}

} // namespace velkar
