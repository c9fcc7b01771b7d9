#include "surface/GLOglf.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "control/DATcnv.hpp"
#include "core/text.hpp"
#include "surface/ndvi_maps.hpp"
#include "surface/surface_types.hpp"

namespace velkar {

namespace {

constexpr int GLF_TITLE_TILDES = 47;
constexpr float GLF_COUNT_MAX = 256.0f; // extremes outside 0 .. 256 are not NDVI counts
constexpr float GLF_X_MAX = 0.99f;      // keeps ln(1 - x) finite
constexpr float GLF_LAI_DECAY = -0.15f;
constexpr float GLF_LAI_MAX = 10.0f;
constexpr float GLF_SLOT2_LAI = 1.0f;

// Europe: north of 36 N and east of 15 W, and the Aegean from 34 N between 22 E and 27 E.
bool glf_in_europe(LonLat p) {
    return (p.lat > 36.0f && p.lon > -15.0f) || (p.lat >= 34.0f && p.lon >= 22.0f && p.lon <= 27.0f);
}

struct GlfPresence {
    bool europe = false, africa = false;
};

GlfPresence glf_partition(State& st) {
    GlfPresence any;
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            const bool eur = glf_in_europe(folded(true, st.VKRlon(i, j), st.VKRlat(i, j)));
            st.VKRdsm(i, j, NDVI_EUROPE_WINDOW) = eur;
            st.VKRdsm(i, j, NDVI_AFRICA_WINDOW) = !eur;
            any.europe = any.europe || eur;
            any.africa = any.africa || !eur;
        }
    }
    return any;
}

int glf_window_of(const State& st, int i, int j) {
    return st.VKRdsm(i, j, NDVI_EUROPE_WINDOW) ? NDVI_EUROPE_WINDOW : NDVI_AFRICA_WINDOW;
}

std::string glf_file_name(const State& st, int window) {
    std::string month = std::to_string(st.mmaDAT);
    if (month.size() < 2)
        month.insert(month.begin(), '0');
    const Text<60>& dir = window == NDVI_EUROPE_WINDOW ? st.EUNdir : st.AFNdir;
    return std::string(dir.trimmed()) + std::string(ndvi_map(window).region) + "n" + month + ".nc";
}

// The NDVI of interior point (i, j) for its window's file; none for a point left as it is (its pixel
// near the map's edge at the first call).
std::optional<float> glf_ndvi(State& st, NdviFile& f, int i, int j, int window) {
    const NdviPixel p = ndvi_pixel(st, f.map(), i, j);
    if (!st.GLFini && f.near_edge(p))
        return std::nullopt;
    // Not land: NDV 0 whatever the map holds, so its window is not read.
    if (st.VKRsol(i, j) < SOL_LAND)
        return 0.0f;
    float best = std::max(0.0f, f.mean(0, f.window(p, 1)));
    if (best == 0.0f)
        best = std::max(best, f.mean(0, f.window(p, 2)));
    return std::max(ndvi_lower(st, window), std::min(best, ndvi_upper(st, window)));
}

} // namespace

void green_leaf_point(State& st, int i, int j, float NDV, float lo, float hi) {
    const float D1 = st.VKRdv1(i, j), D2 = st.VKRdv2(i, j);
    float g = 1.0f;
    // No span between the lower bound and the maximum (D2 = lo) gives g = 1, as equal extremes do.
    const bool no_span =
        D1 < 0.0f || D1 > GLF_COUNT_MAX || D2 < 0.0f || D2 > GLF_COUNT_MAX || D1 == D2 || D2 == lo;
    if (!no_span)
        g = std::max(0.0f, std::min(1.0f, (NDV - lo) / (D2 - lo)));
    if (st.REGcod == "AFW")
        g = 1.0f;

    if (st.VKRsol(i, j) < SOL_LAND) {
        for (int k = 1; k <= nvx; ++k) {
            st.VKRglf(i, j, k) = 0.0f;
            st.VKRlai(i, j, k) = 0.0f;
        }
        return;
    }
    st.VKRglf(i, j, 1) = g;
    st.VKRglf(i, j, 2) = g;

    // A window without bounds (the cover fraction found no map over the domain) has no span: x = 0.
    const float x = hi != lo ? std::max(0.0f, std::min(GLF_X_MAX, (NDV - lo) / (hi - lo))) : 0.0f;
    const float L = std::log(1.0f - x) / GLF_LAI_DECAY;

    const float s1 = st.VKRsrf(i, j, 1), s2 = st.VKRsrf(i, j, 2);
    const float m1 = st.VKRlmx(i, j, 1), m2 = st.VKRlmx(i, j, 2);
    float A = 0.0f;
    if (s1 == 0.0f) {
        A = 0.0f;
    } else if (s2 == 0.0f) {
        A = L / (s1 / PERCENT);
    } else {
        // Two classes without leaves share none.
        const float shared = s1 * m1 / PERCENT + s2 * m2 / PERCENT;
        A = shared != 0.0f ? L / shared * m1 : 0.0f;
    }
    // A point without cover fraction (left out near a map's edge) has no leaves to scale.
    const float frc = st.VKRfrc(i, j);
    A = frc != 0.0f ? A * ((s1 + s2) * 0.01f / frc) : 0.0f;
    st.VKRlai(i, j, 1) = std::max(0.0f, std::min(GLF_LAI_MAX, A));
    st.VKRlai(i, j, 2) = GLF_SLOT2_LAI;
}

void GLOglf(State& st) {
    const GlfPresence any = glf_partition(st);
    if (any.africa)
        st.out.list({"Green leaf fraction from NDVI index over Africa"});
    if (any.europe)
        st.out.list({"Green leaf fraction from NDVI index over Europe"});
    st.out.list({std::string(GLF_TITLE_TILDES, '~')});
    st.out.list({});

    st.VKRndv.fill(0.0f);
    st.VKRglf.fill(0.0f);

    DATcnv(st, st.iyrDAT, st.mmaDAT, st.jdaDAT, st.jhuDAT, st.DAT_H, false);
    std::optional<NdviFile> files[2];
    for (int k = NDVI_EUROPE_WINDOW; k <= NDVI_AFRICA_WINDOW; ++k) {
        if (!(k == NDVI_EUROPE_WINDOW ? any.europe : any.africa))
            continue;
        const std::string name = glf_file_name(st, k);
        st.out.list({"Open file : ", Text<80>(name)});
        files[k - 1].emplace(ndvi_map(k), name, std::initializer_list<std::string_view>{"NDVI"});
    }

    for (int j = 2; j <= my - 1; ++j) {
        for (int i = 2; i <= mx - 1; ++i) {
            const int k = glf_window_of(st, i, j);
            if (const std::optional<float> ndv = glf_ndvi(st, *files[k - 1], i, j, k))
                st.VKRndv(i, j) = *ndv;
        }
    }
    for (std::optional<NdviFile>& f : files) {
        if (f)
            f->close();
    }

    for (int j = 2; j <= my - 1; ++j) {
        for (int i = 2; i <= mx - 1; ++i) {
            const int k = glf_window_of(st, i, j);
            green_leaf_point(st, i, j, st.VKRndv(i, j), ndvi_lower(st, k), ndvi_upper(st, k));
        }
    }
    st.GLFini = true;
}

} // namespace velkar
