/*
 * Maps a grid point onto a regional NDVI map and averages the valid counts around it. ndvi_pixel
 * works from the point's coordinates alone. An NdviFile checks at opening that its variables share
 * one size. It then rejects pixels near its edge, clips the widened window to that size, and reads
 * each variable's window as one block into a reused buffer for ndvi_mean.
 */
#include "surface/ndvi_maps.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "surface/surface_types.hpp"

namespace velkar {

namespace {

constexpr int NDVI_EDGE_PIXELS = 2; // a point's pixel must lie this far inside a map

int ndvi_nint(float v) {
    return static_cast<int>(std::lround(v));
}

} // namespace

NdviPixel ndvi_pixel(const State& st, const NdviMap& m, int i, int j) {
    const LonLat p = folded(true, st.VKRlon(i, j), st.VKRlat(i, j));
    const LonLat q = folded(true, st.VKRlon(i - 1, j - 1), st.VKRlat(i - 1, j - 1));
    NdviPixel px{};
    // Example on the European map (lon1 -11, reso 0.01): a point at 4.35 E gives 15.35 / 0.01 =
    // 1535, plus 1, so ix = 1536.
    px.ix = ndvi_nint((p.lon - m.lon1) / m.reso) + 1;
    px.iy = ndvi_nint((p.lat - m.lat1) / m.reso) + 1;
    // A diagonal spacing of 0.1 degree is 10 pixels; half of that is 5, less the centre pixel
    // gives nx = 4, so the window spans 9 columns. A spacing under 3 pixels gives 0.
    px.nx = std::max(0, ndvi_nint(std::abs(p.lon - q.lon) / m.reso / 2.0f) - 1);
    px.ny = std::max(0, ndvi_nint(std::abs(p.lat - q.lat) / m.reso / 2.0f) - 1);
    return px;
}

NdviFile::NdviFile(const NdviMap& map, std::string path, std::initializer_list<std::string_view> vars)
    : map_(map), nc_(std::move(path)) {
    for (std::string_view v : vars) {
        const int id = nc_.var(v);
        const std::vector<std::size_t> len = nc_.shape(id, v);
        // Dimensions come as (y, x), so len[1] counts the columns and len[0] the rows.
        const bool fits = len.size() == 2 && len[0] >= 1 && len[1] >= 1 &&
                          len[1] <= static_cast<std::size_t>(map.size_x) &&
                          len[0] <= static_cast<std::size_t>(map.size_y);
        // The first variable fixes the size that every later one must match, and a mismatch names
        // that first variable.
        const bool same = ids_.empty() || (fits && static_cast<int>(len[1]) == size_x_ &&
                                           static_cast<int>(len[0]) == size_y_);
        if (!fits || !same) {
            const std::string why = !fits ? "not dimensioned (x, y) with at most " +
                                                std::to_string(map.size_x) + " x " +
                                                std::to_string(map.size_y) + " pixels"
                                          : "not of the size of variable \"" + names_.front() + "\"";
            nc_.fail("ncvarinq", "variable \"" + std::string(v) + "\"", why);
        }
        size_x_ = static_cast<int>(len[1]);
        size_y_ = static_cast<int>(len[0]);
        ids_.push_back(id);
        names_.emplace_back(v);
    }
}

bool NdviFile::near_edge(const NdviPixel& p) const {
    return p.ix < NDVI_EDGE_PIXELS + 1 || p.ix > size_x_ - NDVI_EDGE_PIXELS || p.iy < NDVI_EDGE_PIXELS + 1 ||
           p.iy > size_y_ - NDVI_EDGE_PIXELS;
}

NdviWindow NdviFile::window(const NdviPixel& p, int widen) const {
    const int nx = p.nx * widen, ny = p.ny * widen;
    return {std::max(1, p.ix - nx), std::min(size_x_, p.ix + nx), std::max(1, p.iy - ny),
            std::min(size_y_, p.iy + ny)};
}

float NdviFile::mean(int v, const NdviWindow& w) {
    if (w.empty())
        return 0.0f;
    const auto ncols = static_cast<std::size_t>(w.c1 - w.c0 + 1);
    const auto nrows = static_cast<std::size_t>(w.r1 - w.r0 + 1);
    buf_.resize(ncols * nrows);
    const auto k = static_cast<std::size_t>(v);
    // The file counts from 0 and the window from 1, hence the - 1 on both starts.
    nc_.read_window(ids_[k], names_[k], static_cast<std::size_t>(w.c0 - 1), ncols,
                    static_cast<std::size_t>(w.r0 - 1), nrows, buf_);
    return ndvi_mean(buf_);
}

float ndvi_mean(const std::vector<std::int32_t>& pixels) {
    // The sum is 64-bit because a wide window of counts can pass the 32-bit range before the
    // division.
    long long sum = 0;
    int n = 0;
    for (const std::int32_t v : pixels) {
        if (v > NDVI_NO_DATA) {
            sum += v;
            ++n;
        }
    }
    return n == 0 ? 0.0f : static_cast<float>(sum) / static_cast<float>(n);
}

} // namespace velkar
