#include "interp/INTmsk.hpp"

#include <cmath>

#include "core/missing.hpp"
#include "interp/INTERp.hpp"

namespace velkar {

namespace {

constexpr int FILL_PASSES = 6;

// NaN counts as missing and is never used as a neighbour.
bool is_valid(float v) {
    return std::fabs(v) <= MISSING_MARKS_FROM;
}

float neighbour_mean(const Array2<float>& v, int i, int j, float keep) {
    float sum = 0.0f;
    int n = 0;
    for (int ii = i - 1; ii <= i + 1; ++ii) {
        for (int jj = j - 1; jj <= j + 1; ++jj) {
            if ((ii != i || jj != j) && is_valid(v(ii, jj))) {
                sum += v(ii, jj);
                ++n;
            }
        }
    }
    return n > 0 ? sum / static_cast<float>(n) : keep;
}

// The passes over the interior. Each pass computes every new value from the field as it stood at the
// start of the pass and only then writes them, so a point filled in a pass helps its neighbours from
// the next pass on; only the points still missing are visited again.
void fill_interior(MskScratch& scratch, Array2<float>& v, int ni, int nj) {
    auto& pts = scratch.points;
    auto& vals = scratch.values;
    const int ld = v.extent(1);
    pts.clear();
    for (int i = 2; i <= ni - 1; ++i) {
        for (int j = 2; j <= nj - 1; ++j) {
            if (is_missing_mark(v(i, j)))
                pts.push_back((i - 1) + (j - 1) * ld);
        }
    }
    for (int pass = 0; pass < FILL_PASSES && !pts.empty(); ++pass) {
        vals.resize(pts.size());
        for (std::size_t k = 0; k < pts.size(); ++k) {
            const int i = pts[k] % ld + 1, j = pts[k] / ld + 1;
            vals[k] = neighbour_mean(v, i, j, v(i, j));
        }
        std::size_t kept = 0;
        for (std::size_t k = 0; k < pts.size(); ++k) {
            const int i = pts[k] % ld + 1, j = pts[k] / ld + 1;
            v(i, j) = vals[k];
            if (is_missing_mark(vals[k]))
                pts[kept++] = pts[k];
        }
        pts.resize(kept);
    }
}

void copy_if_missing(Array2<float>& v, int i, int j, int is, int js) {
    if (is_missing_mark(v(i, j)))
        v(i, j) = v(is, js);
}

} // namespace

void INTmsk(MskScratch& scratch, int ni, int nj, Array2<float>& v) {
    fill_interior(scratch, v, ni, nj);
    if (ni < 2 || nj < 2)
        return; // no inner neighbour inside the window
    for (int i = 1; i <= ni; ++i) {
        copy_if_missing(v, i, 1, i, 2);
        copy_if_missing(v, i, nj, i, nj - 1);
    }
    for (int j = 1; j <= nj - 1; ++j) {
        copy_if_missing(v, 1, j, 2, j);
        copy_if_missing(v, ni, j, ni - 1, j);
    }
    copy_if_missing(v, 1, nj, 2, nj);
    copy_if_missing(v, ni, nj, ni - 1, nj);
}

void INTmsk(State& st, Array2<float>& v) {
    const auto [ni, nj] = forcing_window(st, "INTmsk");
    INTmsk(st.saved.get<MskScratch>(), ni, nj, v);
}

} // namespace velkar
