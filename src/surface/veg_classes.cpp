/*
 * Builds the table that converts IGBP classes to surface-scheme classes, folds it by height group,
 * picks the two dominant classes of a set of shares, and sets the slots of a point that is not
 * land. The table starts at zero, so any class a row leaves out has share 0. Folding and picking
 * then work on its rows or on any other SvtShares.
 */
#include "surface/veg_classes.hpp"

#include "core/sizes.hpp"
#include "surface/surface_types.hpp"

#include <initializer_list>
#include <utility>

namespace velkar {

namespace {

constexpr int HEIGHT_GROUPS = 4; // 1-3, 4-6, 7-9, 10-12
constexpr int GROUP_SIZE = 3;

// (class, percent) pairs of one IGBP class.
using Shares = std::initializer_list<std::pair<int, float>>;

void set_row(ConvertTable& t, int igbp, Shares shares) {
    for (const auto& [svt, percent] : shares)
        t(igbp, svt) = percent;
}

} // namespace

ConvertTable igbp_convert_table() {
    ConvertTable t;
    set_row(t, 1, {{11, 30.0f}, {12, 70.0f}});
    set_row(t, 2, {{8, 30.0f}, {9, 70.0f}});
    set_row(t, 3, {{11, 70.0f}, {12, 30.0f}});
    set_row(t, 4, {{8, 70.0f}, {9, 30.0f}});
    set_row(t, 5, {{7, 10.0f}, {8, 20.0f}, {9, 20.0f}, {10, 10.0f}, {11, 20.0f}, {12, 20.0f}});
    set_row(t, 6, {{7, 60.0f}, {8, 40.0f}});
    set_row(t, 7, {{5, 30.0f}, {7, 40.0f}, {8, 30.0f}});
    set_row(t, 8, {{5, 30.0f}, {8, 35.0f}, {9, 35.0f}});
    set_row(t, 9, {{6, 60.0f}, {8, 40.0f}});
    set_row(t, 10, {{4, 70.0f}, {5, 30.0f}});
    set_row(t, 11, {{4, 20.0f}, {5, 50.0f}, {6, 30.0f}});
    set_row(t, 12, {{0, 30.0f}, {1, 20.0f}, {2, 30.0f}, {3, 20.0f}});
    set_row(t, 13, {{9, 100.0f}});
    set_row(t, 14, {{1, 20.0f}, {2, 20.0f}, {3, 20.0f}, {5, 20.0f}, {7, 20.0f}});
    // 15 snow and ice, 17 water: no vegetated share.
    set_row(t, 16, {{0, 75.0f}, {4, 20.0f}, {7, 5.0f}});
    return t;
}

void fold_height_groups(ConvertTable& t) {
    for (SvtShares& r : t.row) {
        for (int g = 0; g < HEIGHT_GROUPS; ++g) {
            // Example: shares 30, 30, 40 give the third member 100, while 50, 50, 0 are tied, so
            // the middle member gets 100.
            const auto first = static_cast<std::size_t>(1 + g * GROUP_SIZE);
            const float a = r[first], b = r[first + 1], c = r[first + 2];
            std::size_t dominant = first + 1;
            if (c > a && c > b) {
                dominant = first + 2;
            } else if (a > b && a > c) {
                dominant = first;
            }
            // All three members are zeroed before the write, so the dominant one takes the whole
            // sum whichever place it holds.
            r[first] = r[first + 1] = r[first + 2] = 0.0f;
            r[dominant] = a + b + c;
        }
    }
}

// shares is taken by value, so zeroing the first winner leaves the caller's array as it was.
TwoClasses two_largest_shares(SvtShares shares) {
    TwoClasses two{};
    for (std::size_t slot = 0; slot < 2; ++slot) {
        std::size_t best = 0;
        for (std::size_t c = 1; c < shares.size(); ++c) {
            // Example: shares of 40 in class 8 and 40 in class 9 give class 8 first, then class 9
            // once class 8 is zeroed.
            if (shares[c] > shares[best])
                best = c;
        }
        two.cls[slot] = static_cast<int>(best);
        two.share[slot] = shares[best];
        shares[best] = 0.0f;
    }
    return two;
}

void non_land_slots(State& st, int i, int j) {
    st.VKRsvt(i, j, 2) = SVT_BARE_SOIL;
    st.VKRveg(i, j, 2) = IGBP_NONE;
    st.VKRsrf(i, j, 2) = PERCENT;
    st.VKRvfr(i, j, 2) = PERCENT;
    // Leaf area index and green-leaf fraction are cleared in every vegetation slot 1 .. nvx, not
    // only in slot 2.
    for (int k = 1; k <= nvx; ++k) {
        st.VKRlai(i, j, k) = 0.0f;
        st.VKRglf(i, j, k) = 0.0f;
    }
}

} // namespace velkar
