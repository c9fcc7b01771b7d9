#include "surface/GLOcov.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "netcdf/dataset_nc.hpp"
#include "surface/USRgrd.hpp"
#include "surface/surface_types.hpp"
#include "surface/veg_classes.hpp"

namespace velkar {

namespace {

// Grid spacing (degrees) over this gives the box's half-width in pixels: half the spacing.
constexpr float TWO_PIXELS_DEG = 0.01666666f;
constexpr float FAR_NEIGHBOUR_LON_DEG = 50.0f; // a longitude step this large is the date line's
constexpr float FIRST_DEFAULT_HALF = 5.0f;     // pixels, before any non-land point set the default
constexpr float BOX_GROWTH = 1.5f;
constexpr float ICE_ABOVE_SHARE = 0.1f; // ice-mask pixels above this share of the box make ice
constexpr float LEAST_COVER = 10.0f;    // a land class below this share (%) leaves the point to class 1
constexpr int GLOCOV_SLOT2 = 1;         // the remainder's class
constexpr int GLOCOV_TITLE_TILDES = 26;
constexpr int ICE_TITLE_TILDES = 46;
constexpr std::size_t BLOCK_VALUES = 1u << 20; // largest block of pixels read at once

constexpr int NOT_COUNTED = -2;

// GlobCover code -> surface-scheme class, NOT_COUNTED for the codes left out.
constexpr std::array<int, 256> globcover_table() {
    std::array<int, 256> t{};
    for (int& c : t)
        c = NOT_COUNTED;
    constexpr std::pair<int, int> LEGEND[] = {{11, 0},   {14, 1},  {20, 2},  {30, 3},  {40, 9},  {50, 9},
                                              {60, 8},   {70, 12}, {90, 11}, {100, 7}, {110, 6}, {120, 5},
                                              {130, 10}, {140, 5}, {150, 4}, {160, 7}, {170, 9}, {180, 5},
                                              {190, 13}, {200, 0}, {220, 0}};
    for (const auto& [code, cls] : LEGEND)
        t[static_cast<std::size_t>(code)] = cls;
    return t;
}
constexpr std::array<int, 256> GLOBCOVER_TABLE = globcover_table();

// Indices of a box along one axis with the times each is taken, ascending.
using Taken = std::vector<std::pair<int, int>>;

Taken taken_once_each(std::vector<int>& idx) {
    std::sort(idx.begin(), idx.end());
    Taken t;
    for (int v : idx) {
        if (!t.empty() && t.back().first == v)
            ++t.back().second;
        else
            t.emplace_back(v, 1);
    }
    return t;
}

// Column c of a box: round the globe once, then kept within the map.
int wrapped_column(int c) {
    if (c <= 0)
        c += GLOBCOVER_NX;
    else if (c > GLOBCOVER_NX)
        c -= GLOBCOVER_NX;
    return std::clamp(c, 1, GLOBCOVER_NX);
}

bool covers_map(int jc, int hx, int hy) {
    return 2 * hx + 1 >= GLOBCOVER_NX && jc - hy <= 1 && jc + hy >= GLOBCOVER_NY;
}

// The open map (and the ice mask in "GRD" runs) and the counting of a box's pixels. The pixels of a
// box are read in blocks: a pixel the box takes more than once (rows clamped at the poles, columns
// that wrapped onto each other) is read once and counted as often as a pixel-by-pixel read would.
class GlobCoverBoxes {
public:
    explicit GlobCoverBoxes(State& st) : map_(std::string(GLOBCOVER_FILE)) {
        band_ = map_.var("Band1");
        map_.expect_grid(band_, "Band1", GLOBCOVER_NX, GLOBCOVER_NY);
        st.out.list({"GlobCover V.2.2 Land Cover"});
        st.out.list({std::string(GLOCOV_TITLE_TILDES, '~')});
        st.out.list({" "});
        if (st.REGcod == "GRD") {
            ice_ = std::make_unique<DatasetNc>(std::string(GLOBCOVER_ICE_FILE));
            mask_ = ice_->var("MASK");
            ice_->expect_grid(mask_, "MASK", GLOBCOVER_NX, GLOBCOVER_NY);
            st.out.list({"Ice mask ESA CCI Land Cover User Tool (v.3.10)"});
            st.out.list({std::string(ICE_TITLE_TILDES, '~')});
            st.out.list({" "});
        }
    }

    bool ice_region() const { return ice_ != nullptr; }

    GlobCoverCounts count(int ic, int jc, int hx, int hy) {
        cols_.clear();
        rows_.clear();
        for (int c = ic - hx; c <= ic + hx; ++c)
            cols_.push_back(wrapped_column(c));
        for (int r = jc - hy; r <= jc + hy; ++r)
            rows_.push_back(std::clamp(r, 1, GLOBCOVER_NY));
        const Taken cols = taken_once_each(cols_);
        const Taken rows = taken_once_each(rows_); // contiguous: a clamped range

        GlobCoverCounts counts;
        for (std::size_t a = 0; a < cols.size();) {
            std::size_t b = a + 1;
            while (b < cols.size() && cols[b].first == cols[b - 1].first + 1)
                ++b;
            count_run(cols, a, b, rows, counts);
            a = b;
        }
        return counts;
    }

    void close() {
        map_.close();
        if (ice_)
            ice_->close();
    }

private:
    // Columns cols[a .. b) (consecutive) over all rows, in blocks of whole rows.
    void count_run(const Taken& cols, std::size_t a, std::size_t b, const Taken& rows,
                   GlobCoverCounts& counts) {
        const std::size_t width = b - a;
        const std::size_t strip = std::max<std::size_t>(1, BLOCK_VALUES / width);
        const auto col0 = static_cast<std::size_t>(cols[a].first - 1);
        for (std::size_t r = 0; r < rows.size(); r += strip) {
            const std::size_t n = std::min(strip, rows.size() - r);
            const auto row0 = static_cast<std::size_t>(rows[r].first - 1);
            codes_.resize(width * n);
            map_.read_window(band_, "Band1", col0, width, row0, n, codes_);
            if (ice_) {
                mask_values_.resize(width * n);
                ice_->read_window(mask_, "MASK", col0, width, row0, n, mask_values_);
            }
            for (std::size_t q = 0; q < n; ++q) {
                for (std::size_t k = 0; k < width; ++k) {
                    const int times = rows[r + q].second * cols[a + k].second;
                    const std::size_t p = q * width + k;
                    if (ice_ && mask_values_[p] > 0.0f) {
                        counts[SVT_ICE] += times;
                        continue;
                    }
                    std::int32_t code = codes_[p];
                    if (code < 0)
                        code += 256; // signed bytes
                    if (const std::optional<int> cls = globcover_class(code))
                        counts[*cls] += times;
                }
            }
        }
    }

    DatasetNc map_;
    int band_ = -1;
    std::unique_ptr<DatasetNc> ice_;
    int mask_ = -1;
    std::vector<int> cols_, rows_;
    std::vector<std::int32_t> codes_;
    std::vector<float> mask_values_;
};

// Largest step (degrees) to the four neighbours, indices kept within the grid.
struct GlobCoverSteps {
    float dlon = 0.0f, dlat = 0.0f;
};
GlobCoverSteps globcover_steps(const State& st, int i, int j) {
    const int ni[4] = {i, i, std::min(i + 1, mx), std::max(i - 1, 1)};
    const int nj[4] = {std::max(j - 1, 1), std::min(j + 1, my), j, j};
    GlobCoverSteps s;
    for (int n = 0; n < 4; ++n) {
        s.dlon = std::max(s.dlon, std::abs(st.VKRlon(i, j) - st.VKRlon(ni[n], nj[n])));
        s.dlat = std::max(s.dlat, std::abs(st.VKRlat(i, j) - st.VKRlat(ni[n], nj[n])));
    }
    return s;
}

int globcover_nint(float v) {
    return static_cast<int>(std::lround(v));
}

} // namespace

std::optional<int> globcover_class(int code) {
    if (code < 0)
        code += 256;
    if (code < 0 || code > 255)
        return std::nullopt;
    const int cls = GLOBCOVER_TABLE[static_cast<std::size_t>(code)];
    if (cls == NOT_COUNTED)
        return std::nullopt;
    return cls;
}

int GlobCoverCounts::total() const {
    int n = 0;
    for (int v : LC)
        n += v;
    return n;
}

void globcover_point(State& st, int i, int j, const GlobCoverCounts& counts, bool ice_region) {
    const int N = counts.total();
    int c1 = SVT_BARE_SOIL;
    int most = counts[SVT_BARE_SOIL];
    for (int c = GLOCOV_SLOT2 + 1; c <= SVT_URBAN; ++c) {
        if (counts[c] >= most) {
            c1 = c;
            most = counts[c];
        }
    }
    if (ice_region && static_cast<float>(counts[SVT_ICE]) > ICE_ABOVE_SHARE * static_cast<float>(N))
        c1 = SVT_ICE;

    const bool ice = c1 == SVT_ICE;
    st.VKRsvt(i, j, 1) = c1;
    const float s = PERCENT * static_cast<float>(counts[c1]) / static_cast<float>(N);
    st.VKRice(i, j) = ice ? s : 0.0f;
    st.VKRsvt(i, j, 2) = GLOCOV_SLOT2;

    float p = std::clamp(s, 0.0f, PERCENT);
    const float r = std::clamp(PERCENT - p, 0.0f, PERCENT);
    if (!ice && p < LEAST_COVER)
        p = 0.0f;
    st.VKRsrf(i, j, 1) = PERCENT * p / (p + r);
    st.VKRsrf(i, j, 2) = PERCENT * r / (p + r);
    st.VKRvfr(i, j, 2) = st.VKRsrf(i, j, 2);

    for (int k = 1; k <= nvx; ++k) {
        st.VKRglf(i, j, k) = 1.0f;
        // Ice has no leaves; urban keeps the leaf area it had.
        if (st.VKRsvt(i, j, k) == SVT_ICE)
            st.VKRlmx(i, j, k) = 0.0f;
        else
            set_max_lai(st.VKRlmx(i, j, k), st.VKRsvt(i, j, k));
        st.VKRlai(i, j, k) = st.VKRlmx(i, j, k);
    }
    st.VKRveg(i, j, 2) = GLOCOV_SLOT2;
}

void GLOcov(State& st) {
    GlobCoverBoxes boxes(st);

    // The x half-width X carries from point to point; D, its default where the neighbours' longitudes
    // jump across the date line, is X as the last non-land point left it.
    float X = 0.0f;
    float D = FIRST_DEFAULT_HALF;
    int without_pixels = 0;
    for (int j = 1; j <= my; ++j) {
        st.out.fmt("(I4,$)", {j});
        for (int i = 1; i <= mx; ++i) {
            if (st.VKRsol(i, j) < SOL_LAND_ICE) {
                non_land_slots(st, i, j);
                D = X;
                continue;
            }
            const GlobCoverSteps s = globcover_steps(st, i, j);
            X = s.dlon < FAR_NEIGHBOUR_LON_DEG ? s.dlon / TWO_PIXELS_DEG : D;
            float Y = s.dlat / TWO_PIXELS_DEG;
            const int ic = globcover_nint((st.VKRlon(i, j) + 180.0f) / GLOBCOVER_PIXEL);
            const int jc = globcover_nint((st.VKRlat(i, j) + 90.0f) / GLOBCOVER_PIXEL);

            GlobCoverCounts counts;
            for (;;) {
                const int hx = globcover_nint(X), hy = globcover_nint(Y);
                counts = boxes.count(ic, jc, hx, hy);
                X *= BOX_GROWTH;
                Y *= BOX_GROWTH;
                if (counts.total() > 0)
                    break;
                if ((hx > GLOBCOVER_MAX_HALF && hy > GLOBCOVER_MAX_HALF) || covers_map(jc, hx, hy))
                    break;
                // A box of half-width 0 would never grow.
                if (globcover_nint(X) == 0)
                    X = 1.0f;
                if (globcover_nint(Y) == 0)
                    Y = 1.0f;
            }
            if (counts.total() == 0) {
                ++without_pixels;
                continue;
            }
            if (st.VKRsol(i, j) == SOL_LAND_ICE)
                st.VKRsol(i, j) = SOL_LAND;
            globcover_point(st, i, j, counts, boxes.ice_region());
        }
    }
    boxes.close();
    if (without_pixels > 0) {
        st.out.list({});
        st.out.list({"Note : GLOcov: " + std::to_string(without_pixels) +
                     " points without a counted GlobCover pixel within " +
                     std::to_string(GLOBCOVER_MAX_HALF) + " pixels keep their earlier land cover"});
    }
    if (st.REGpol == "GRD")
        USRgrd(st, "GLOcov");
}

} // namespace velkar
