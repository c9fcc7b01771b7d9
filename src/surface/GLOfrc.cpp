#include "surface/GLOfrc.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "control/DATcnv.hpp"
#include "surface/ndvi_maps.hpp"
#include "surface/surface_types.hpp"
#include "surface/veg_classes.hpp"

namespace velkar {

namespace {

constexpr int FRC_TITLE_TILDES = 30;
constexpr int FRC_CAUTION_TILDES = 39;
constexpr float FRC_MIN_COVER = 0.01f;

// NDVI bounds in raw counts: the lower ones are 1.1 times the maps' smallest vegetated values.
constexpr float FRC_SCALE = 1.1f;
constexpr float FRC_EUROPE_LOWER = 98.0f, FRC_AFRICA_LOWER = 49.0f, FRC_ABSENT_LOWER = 1000.0f;
constexpr float FRC_PRESENT_UPPER = 185.0f;

constexpr int FRC_VAR_MIN = 0, FRC_VAR_MAX = 1; // places of "NDVImin", "NDVImax" in an open file

struct FrcPresence {
    bool europe = false, africa = false;
};

FrcPresence frc_presence(const State& st) {
    FrcPresence any;
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            any.europe = any.europe || st.VKRdsm(i, j, NDVI_EUROPE_WINDOW);
            any.africa = any.africa || st.VKRdsm(i, j, NDVI_AFRICA_WINDOW);
        }
    }
    return any;
}

void frc_caution(State& st) {
    st.out.list({"***************"});
    st.out.list({"*** CAUTION ***"});
    st.out.list({"***************"});
    st.out.list({});
    st.out.list({"No NDVI index available for this domain !!!"});
    st.out.list({std::string(FRC_CAUTION_TILDES, '~')});
    st.out.list({});
}

void frc_bounds(State& st, FrcPresence any) {
    st.NDVbnd[0] = (any.europe ? FRC_EUROPE_LOWER : FRC_ABSENT_LOWER) * FRC_SCALE;
    st.NDVbnd[2] = any.europe ? FRC_PRESENT_UPPER : 0.0f;
    st.NDVbnd[1] = (any.africa ? FRC_AFRICA_LOWER : FRC_ABSENT_LOWER) * FRC_SCALE;
    st.NDVbnd[3] = any.africa ? FRC_PRESENT_UPPER : 0.0f;
}

std::string frc_file_name(const NdviMap& m) {
    return std::string(m.region) + "ndv.nc";
}

// The best minimum and maximum of a point's windows, or none when a window's pixel lies too near its
// map's edge (the point is then left as it is).
struct FrcBest {
    float b1 = 0.0f, b2 = 0.0f;
};

void frc_take(FrcBest& best, float m1, float m2) {
    // Both or neither: the minimum and maximum come from the same window.
    if (m1 >= best.b1 && m2 >= best.b2) {
        best.b1 = m1;
        best.b2 = m2;
    }
}

std::optional<FrcBest> frc_best(State& st, std::optional<NdviFile> (&files)[2], int i, int j) {
    FrcBest best;
    for (int k = NDVI_EUROPE_WINDOW; k <= NDVI_AFRICA_WINDOW; ++k) {
        if (!st.VKRdsm(i, j, k))
            continue;
        NdviFile& f = *files[k - 1];
        const NdviPixel p = ndvi_pixel(st, f.map(), i, j);
        if (f.near_edge(p))
            return std::nullopt;
        NdviWindow w = f.window(p, 1);
        frc_take(best, f.mean(FRC_VAR_MIN, w), f.mean(FRC_VAR_MAX, w));
        if (st.VKRsol(i, j) == SOL_LAND && best.b1 == 0.0f && best.b2 == 0.0f) {
            st.out.list({"WARNING: no NDVImin data for (DOM,i,j):", k, i, j});
            w = f.window(p, 2);
            frc_take(best, f.mean(FRC_VAR_MIN, w), f.mean(FRC_VAR_MAX, w));
        }
    }
    return best;
}

// Land point (i, j).
void frc_point(State& st, int i, int j, FrcBest best) {
    // A land point outside both masks has no NDVI maximum: it counts as one without data (x = 0).
    float x = 0.0f;
    for (int k = NDVI_EUROPE_WINDOW; k <= NDVI_AFRICA_WINDOW; ++k) {
        if (!st.VKRdsm(i, j, k))
            continue;
        const float lo = ndvi_lower(st, k), hi = ndvi_upper(st, k);
        st.VKRdv2(i, j) = std::max(lo, std::min(best.b2, hi));
        st.VKRdv1(i, j) = std::max(lo, std::min(best.b1, hi));
        x = (st.VKRdv2(i, j) - lo) / (hi - lo);
    }
    st.VKRfrc(i, j) = vegetation_cover(x);
    fold_non_vegetated(st, i, j);
}

} // namespace

float vegetation_cover(float x) {
    return std::max(FRC_MIN_COVER, x * (2.0f - x - std::exp(-2.5f * x)));
}

void fold_non_vegetated(State& st, int i, int j) {
    const float V1 = st.VKRvfr(i, j, 1), V2 = st.VKRvfr(i, j, 2);
    const auto nv = static_cast<float>(std::lround(PERCENT * (1.0f - st.VKRfrc(i, j))));

    // The slot of the smaller IGBP fraction (slot 1 on a tie) takes the non-vegetated share.
    const int slot = V2 < std::min(PERCENT, std::trunc(V1)) ? 2 : 1;
    const int other = 3 - slot;
    st.VKRveg(i, j, slot) = IGBP_NONE;
    st.VKRvfr(i, j, slot) = nv;
    const int T = static_cast<int>(std::trunc(std::trunc(st.VKRvfr(i, j, 1)) + st.VKRvfr(i, j, 2) - nv));
    if (T == 0) {
        st.VKRvfr(i, j, 1) = 0.0f;
        st.VKRvfr(i, j, 2) = 0.0f;
        st.VKRvfr(i, j, slot) = PERCENT;
    } else {
        st.VKRvfr(i, j, other) =
            static_cast<float>(std::lround((PERCENT - nv) * st.VKRvfr(i, j, other) / static_cast<float>(T)));
    }
    st.VKRsvt(i, j, 2) = 1;

    if (std::trunc(std::max(0.0f, st.VKRvfr(i, j, 1))) < st.VKRvfr(i, j, 2)) {
        const float v1 = st.VKRvfr(i, j, 1);
        st.VKRvfr(i, j, 1) = std::trunc(st.VKRvfr(i, j, 2));
        st.VKRvfr(i, j, 2) = v1;
        std::swap(st.VKRveg(i, j, 1), st.VKRveg(i, j, 2));
    }

    const float Tp = std::trunc(st.VKRsrf(i, j, 1));
    if (Tp == 0.0f) {
        st.VKRsrf(i, j, 1) = 0.0f;
        st.VKRsrf(i, j, 2) = PERCENT;
    } else {
        st.VKRsrf(i, j, 2) = nv;
        st.VKRsrf(i, j, 1) = static_cast<float>(std::lround((PERCENT - nv) * st.VKRsrf(i, j, 1) / Tp));
    }
}

void GLOfrc(State& st) {
    const FrcPresence any = frc_presence(st);
    if (any.africa)
        st.out.list({"NDVI Min/Max index over Africa"});
    if (any.europe)
        st.out.list({"NDVI Min/Max index over Europe"});
    if (!any.africa && !any.europe) {
        frc_caution(st);
        return;
    }
    st.out.list({std::string(FRC_TITLE_TILDES, '~')});
    st.out.list({});

    DATcnv(st, st.iyrDAT, st.mmaDAT, st.jdaDAT, st.jhuDAT, st.DAT_H, false);

    // Window 1 is Europe, window 2 Africa; a window's file is opened only where its mask holds.
    std::optional<NdviFile> files[2];
    if (any.africa)
        files[1].emplace(NDVI_AFRICA, std::string(st.AFNdir.trimmed()) + frc_file_name(NDVI_AFRICA),
                         std::initializer_list<std::string_view>{"NDVImin", "NDVImax"});
    if (any.europe)
        files[0].emplace(NDVI_EUROPE, std::string(st.EUNdir.trimmed()) + frc_file_name(NDVI_EUROPE),
                         std::initializer_list<std::string_view>{"NDVImin", "NDVImax"});
    st.VKRfrc.fill(0.0f);
    st.VKRdv1.fill(0.0f);
    st.VKRdv2.fill(0.0f);
    // The maps are read window by window in the scan below; these lines keep their place in the log.
    for (int k = NDVI_EUROPE_WINDOW; k <= NDVI_AFRICA_WINDOW; ++k) {
        if (!files[k - 1])
            continue;
        const std::string name = frc_file_name(ndvi_map(k));
        st.out.list({" "});
        st.out.list({"INPUT from " + name + " BEGIN"});
        st.out.list({"INPUT from " + name + " ENDED"});
        st.out.list({" "});
    }
    frc_bounds(st, any);

    for (int j = 2; j <= my - 1; ++j) {
        for (int i = 2; i <= mx - 1; ++i) {
            // Water and ice keep VKRfrc, VKRdv1 and VKRdv2 at 0 whatever their windows hold.
            if (st.VKRsol(i, j) <= SOL_LAND_ICE)
                continue;
            // A point whose pixel lies near a map's edge keeps everything (VKRfrc 0, slots unfolded).
            if (const std::optional<FrcBest> best = frc_best(st, files, i, j))
                frc_point(st, i, j, *best);
        }
    }
    for (std::optional<NdviFile>& f : files) {
        if (f)
            f->close();
    }
}

} // namespace velkar
