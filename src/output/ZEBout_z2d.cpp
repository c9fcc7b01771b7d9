// Column profiles of the 2-D version of the nested model ("Z2D"), which runs on one west-east line of
// mx columns: every 2-D field of the domain, soil-vegetation and leaf files is reduced to a profile
// along x by averaging over the rows of each column.

#include <algorithm>
#include <cmath>

#include "blocks/state.hpp"
#include "output/ZEBout.hpp"
#include "output/save_output.hpp"

namespace velkar {

namespace {

constexpr int SOL_LAND_ICE = 3; // surface types from 3 up are land (3 land ice, 4 land)
constexpr int SOL_LAND = 4;
constexpr int ISOL_WATER = 1, ISOL_LAND = 4;
constexpr int LAND_ROWS_MIN = 82;   // of the inner rows 2..164, so at least half of them
constexpr float SST_SET_MIN = 1.0f; // K: a smaller SST was never set; the surface temperature stands in

int nint(float x) {
    return static_cast<int>(std::lround(x));
}

void land_columns(State& st) {
    SaveOutput& o = st.saved.get<SaveOutput>();
    for (int i = 1; i <= mx; ++i) {
        int land = 0;
        for (int j = 2; j <= my - 1; ++j)
            if (st.VKRsol(i, j) >= SOL_LAND_ICE)
                ++land;
        o.isol1D(i) = land >= LAND_ROWS_MIN ? ISOL_LAND : ISOL_WATER;
    }
}

// Five-point pass over columns 3..mx-2 in place, upwards or downwards; water columns keep 0.
void smooth5(SaveOutput& o, bool up) {
    for (int n = 3; n <= mx - 2; ++n) {
        const int i = up ? n : mx + 1 - n;
        if (o.isol1D(i) <= 2)
            continue;
        o.sh_1D(i) =
            (o.sh_1D(i - 2) + o.sh_1D(i - 1) + 2.0f * o.sh_1D(i) + o.sh_1D(i + 1) + o.sh_1D(i + 2)) / 6.0f;
    }
}

void smooth3(SaveOutput& o, bool up) {
    for (int n = 2; n <= mx - 1; ++n) {
        const int i = up ? n : mx + 1 - n;
        if (o.isol1D(i) <= 2)
            continue;
        o.sh_1D(i) = (2.0f * o.sh_1D(i) + o.sh_1D(i - 1) + o.sh_1D(i + 1)) * 0.25f;
    }
}

void height_profile(State& st) {
    SaveOutput& o = st.saved.get<SaveOutput>();
    constexpr float INNER_ROWS = static_cast<float>(my - 2);
    for (int i = 1; i <= mx; ++i) {
        float sum = 0.0f;
        for (int j = 2; j <= my - 1; ++j)
            sum += st.VKR_sh(i, j);
        o.sh_1D(i) = o.isol1D(i) <= 2 ? 0.0f : sum / INNER_ROWS;
    }
    if (st.TOPfil) {
        for (int pass = 0; pass < 2; ++pass) {
            smooth5(o, true);
            smooth5(o, false);
        }
        smooth3(o, true);
        smooth3(o, false);
    }
    o.sh_1D(1) = o.sh_1D(2);
    o.sh_1D(mx) = o.sh_1D(mx - 1);
}

void sst_profile(State& st) {
    SaveOutput& o = st.saved.get<SaveOutput>();
    for (int i = 1; i <= mx; ++i) {
        float sum = 0.0f;
        int n = 0;
        for (int j = 1; j <= my; ++j) {
            if (st.VKRsol(i, j) >= SOL_LAND_ICE)
                continue;
            sum += st.VKRsst(i, j) >= SST_SET_MIN ? st.VKRsst(i, j) : st.VKR_st(i, j);
            ++n;
        }
        o.sst1D(i) = (n >= 1 && o.isol1D(i) < SOL_LAND_ICE) ? sum / static_cast<float>(n) : 0.0f;
    }
}

float column_mean(const Array2<float>& a, int i) {
    float sum = 0.0f;
    for (int j = 1; j <= my; ++j)
        sum += a(i, j);
    return sum / static_cast<float>(my);
}

// Means over all rows, land and sea.
void surface_parameters(State& st) {
    SaveOutput& o = st.saved.get<SaveOutput>();
    for (int i = 1; i <= mx; ++i) {
        const float z0 = column_mean(st.VKR_z0, i), r0 = column_mean(st.VKR_r0, i);
        for (int c = 1; c <= nvx; ++c) {
            o.z0__1D(i, c) = z0;
            o.r0__1D(i, c) = r0;
        }
        o.ch0_1D(i) = column_mean(st.VKRchq, i);
        o.rsur1D(i) = column_mean(st.VKRres, i);
        o.alb01D(i) = column_mean(st.VKRalb, i);
        o.eps01D(i) = column_mean(st.VKReps, i);
        o.d1__1D(i) = column_mean(st.VKRgrc, i);
    }
}

// Vegetation type of the 2-D model from the column's mean soil texture class.
int texture_to_vegetation(int texture) {
    switch (texture) {
    case 1:
        return 2;
    case 2:
        return 5;
    case 3:
        return 11;
    default:
        return 0;
    }
}

void clear_soil_column(SaveOutput& o, int i) {
    o.iwf_1D(i) = 0;
    o.dsa_1D(i) = 0.0f;
    o.veg_1D(i) = 0;
    for (int c = 1; c <= nvx; ++c) {
        o.svt_1D(i, c) = 0;
        o.sfr_1D(i, c) = 0;
        o.lai_1D(i, c) = 0.0f;
        for (int l = 1; l <= llx; ++l) {
            o.ts__1D(i, c, l) = 0.0f;
            o.sw__1D(i, c, l) = 0.0f;
        }
    }
}

// Soil and vegetation over the land rows of each column (land ice included).
void soil_profiles(State& st) {
    SaveOutput& o = st.saved.get<SaveOutput>();
    for (int i = 1; i <= mx; ++i) {
        clear_soil_column(o, i);
        int n = 0, iwf = 0, tex = 0;
        float dsa = 0.0f;
        for (int j = 1; j <= my; ++j) {
            if (st.VKRsol(i, j) < SOL_LAND_ICE)
                continue;
            ++n;
            iwf += st.VKRiwf(i, j);
            tex += st.VKRtex(i, j);
            dsa += st.VKRdsa(i, j);
            for (int c = 1; c <= nvx; ++c) {
                o.svt_1D(i, c) += st.VKRsvt(i, j, c);
                // The cover sum is kept whole: each point truncates the running sum.
                o.sfr_1D(i, c) = static_cast<int>(static_cast<float>(o.sfr_1D(i, c)) + st.VKRsrf(i, j, c));
                o.lai_1D(i, c) += st.VKRlai(i, j, c);
                for (int l = 1; l <= llx; ++l) {
                    o.ts__1D(i, c, l) += st.VKR_ts(i, j, c, l);
                    o.sw__1D(i, c, l) += st.VKR_sw(i, j, c, l);
                }
            }
        }
        if (n == 0) {
            clear_soil_column(o, i);
            continue;
        }
        const float fn = static_cast<float>(n);
        o.iwf_1D(i) = nint(static_cast<float>(iwf) / fn);
        o.dsa_1D(i) = dsa / fn;
        o.veg_1D(i) = texture_to_vegetation(nint(static_cast<float>(tex) / fn));
        for (int c = 1; c <= nvx; ++c) {
            o.svt_1D(i, c) = nint(static_cast<float>(o.svt_1D(i, c)) / fn);
            o.sfr_1D(i, c) = nint(static_cast<float>(o.sfr_1D(i, c)) / fn);
            o.lai_1D(i, c) /= fn;
            for (int l = 1; l <= llx; ++l) {
                o.ts__1D(i, c, l) /= fn;
                o.sw__1D(i, c, l) /= fn;
            }
        }
    }
}

// Green-leaf fraction of the land rows (land ice excluded), as a fraction of the first date's mean
// leaf area, at most 1.
void green_leaf_profile(State& st) {
    SaveOutput& o = st.saved.get<SaveOutput>();
    for (int i = 1; i <= mx; ++i)
        for (int c = 1; c <= nvx; ++c) {
            float g = 0.0f;
            int m = 0;
            for (int j = 1; j <= my; ++j) {
                if (st.VKRsol(i, j) < SOL_LAND)
                    continue;
                g += st.VKRlai(i, j, c) * st.VKRglf(i, j, c);
                ++m;
            }
            const float lai = o.lai_1D(i, c);
            o.glf_1D(i, c) =
                (m >= 1 && lai > 0.0f) ? std::min(1.0f, (g / static_cast<float>(m)) / lai) : 0.0f;
        }
}

} // namespace

void z2d_profiles(State& st, const ZebDate& z) {
    land_columns(st);
    height_profile(st);
    sst_profile(st);
    const bool whole_set = st.BNDfil && z.files == NestedFiles::nesting;
    if (z.first && whole_set)
        surface_parameters(st);
    if (z.first && whole_set && st.SVTini)
        soil_profiles(st);
    if (whole_set && st.SVTini)
        green_leaf_profile(st);
}

} // namespace velkar
