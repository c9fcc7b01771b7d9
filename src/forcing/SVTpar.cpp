#include "forcing/SVTpar.hpp"

#include <cmath>
#include <string>

#include "forcing/LSCvar.hpp"
#include "fortio/stop.hpp"
#include "interp/INTERp.hpp"

namespace velkar {

namespace {

constexpr int SVT_TITLE_TILDES = 43;
constexpr int SVT_LAND = 4; // VKRsol of land; below it water, sea ice and land ice
constexpr float SVT_PERCENT = 100.0f;
constexpr float SVT_SOUNDING_LAPSE = 0.006f; // K/m, soil temperature under a sounding
constexpr float SVT_SATURATED = 1.0f;
// Soil water of a saturated soil in the forcing files, volumetric: ECMWF's, the others'.
constexpr float SVT_ECM_WATER_FULL = 0.47f;
constexpr float SVT_OTHER_WATER_FULL = 0.032f;
constexpr int SVT_LAYERS_TOP = 4; // layers 1 .. 4 take the first forcing layer, 5 the mean, 6 .. 7 the second
constexpr int SVT_LAYER_MIDDLE = 5;

// Texture classes 0 .. 12: dry and saturated volumetric soil water; 1 .. 11 the Clapp and Hornberger
// (1978) porosities of the USDA textures sand to clay.
constexpr SoilWaterLimits SVT_SOIL_WATER[13] = {
    {1.04e-5f, 1.0f},  {0.0138f, 0.395f}, {0.0172f, 0.410f}, {0.0307f, 0.435f}, {0.0532f, 0.485f},
    {0.0468f, 0.451f}, {0.0708f, 0.420f}, {0.0950f, 0.477f}, {0.1173f, 0.476f}, {0.1180f, 0.426f},
    {0.1526f, 0.492f}, {0.1628f, 0.482f}, {0.0f, 0.001f},
};

template <typename F> void svt_each_point(F f) {
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            f(i, j);
}

bool svt_land_point(const State& st, int i, int j) {
    return st.VKRsol(i, j) >= SVT_LAND;
}

void svt_class_consistency(State& st) {
    svt_each_point([&](int i, int j) {
        if (svt_land_point(st, i, j)) {
            st.VKRiwf(i, j) = 1;
            st.VKRglf(i, j, 1) = 1.0f;
            st.VKRglf(i, j, 2) = 1.0f;
            if (st.VKRsrf(i, j, 1) + st.VKRsrf(i, j, 2) != SVT_PERCENT) {
                if (st.VKRsrf(i, j, 1) != 0.0f)
                    st.VKRsrf(i, j, 1) = SVT_PERCENT - st.VKRsrf(i, j, 2);
                else
                    st.VKRsrf(i, j, 2) = SVT_PERCENT;
            }
        } else {
            st.VKRiwf(i, j) = 0;
            for (int n = 1; n <= nvx; ++n) {
                st.VKRglf(i, j, n) = 0.0f;
                st.VKRsvt(i, j, n) = 0;
            }
            st.VKRsrf(i, j, 1) = SVT_PERCENT;
            st.VKRsrf(i, j, 2) = 0.0f;
        }
    });
}

// Relative soil wetness of the top layers, the deep layers and the middle layer.
struct SvtWetness {
    float top, deep, middle;
};

void svt_sounding_temperature(State& st) {
    const float T0 = st.VKR_tt(1, 1, mz);
    svt_each_point([&](int i, int j) {
        const float t = T0 - SVT_SOUNDING_LAPSE * st.VKR_sh(i, j);
        for (int l = 1; l <= llx; ++l)
            for (int n = 1; n <= nvx; ++n)
                st.VKR_ts(i, j, n, l) = t;
    });
}

void svt_surface_temperature(State& st) {
    svt_each_point([&](int i, int j) {
        const float ts = st.VKR_st(i, j), t2 = st.VKRst2(i, j);
        const bool land = svt_land_point(st, i, j);
        for (int n = 1; n <= nvx; ++n) {
            for (int l = 1; l <= llx; ++l) {
                float t = ts;
                if (land && l == 2)
                    t = (ts + t2) / 2.0f;
                else if (land && l > 2)
                    t = t2;
                st.VKR_ts(i, j, n, l) = t;
            }
        }
    });
}

// Soil water that is not a number would end as a soil wetness of NaN in the nested model's files.
void svt_check_soil_water(State& st, const Array2<float>& v, const std::string& name) {
    svt_each_point([&](int i, int j) {
        if (std::isnan(v(i, j)))
            stop(st.out, {{"Soil water " + name + " of " + std::string(st.LSCfil.trimmed()) +
                               " is not a number at nested point",
                           i, j},
                          {"STOP in SVTpar"}});
    });
}

// The forcing's soil water of layers 1 and 2 on the nested grid, into INT_SW and INTDSW.
void svt_forcing_soil_water(State& st) {
    SaveSoilInit& w = st.saved.get<SaveSoilInit>();
    st.out.list({"Open file  : ", st.LSCfil});
    st.out.list({"Time step  : ", st.LSCtim});
    NcFile file = lsc_open(st, st.LSCfil);
    const int id = file.id();
    w.POS_OX.fill(0);
    w.POS_OY.fill(0);
    if (!st.LSCreg) {
        lsc_read_longitudes(st, id, "lon", w.LSC__XS, w.LSC1DXS, w.LSC1DYS);
        lsc_read(st, id, "lat", 1, w.LSC__YS, w.LSC1DXS, w.LSC1DYS);
    } else {
        // The surface height brings the 1-D axes.
        lsc_read(st, id, "SH", 1, w.LSC_SWS, w.LSC1DXS, w.LSC1DYS);
        for (int j = 1; j <= st.LSCnj; ++j) {
            for (int i = 1; i <= st.LSCni; ++i) {
                w.LSC__XS(i, j) = w.LSC1DXS(i);
                w.LSC__YS(i, j) = w.LSC1DYS(j);
            }
        }
    }
    const bool ecm = st.LSCcod == "ECM";
    const std::string top = ecm ? "SWVL1" : "SWL1";
    const std::string deep = ecm ? "SWVL2" : "SWL2";
    st.out.fmt("(A,A,$)", {" 2-D fields : ", top});
    lsc_read(st, id, top, 1, w.LSC_SWS, w.LSC1DXS, w.LSC1DYS);
    inthor(st, st.HORint, w.LSC__XS, w.LSC__YS, w.LSC_SWS, st.LSCsph, st.VKRlon, st.VKRlat, w.INT_SW,
           st.LSCreg, w.POS_OX, w.POS_OY);
    st.out.fmt("(A,A)", {" - ", deep});
    lsc_read(st, id, deep, 1, w.LSCDSWS, w.LSC1DXS, w.LSC1DYS);
    inthor(st, st.HORint, w.LSC__XS, w.LSC__YS, w.LSCDSWS, st.LSCsph, st.VKRlon, st.VKRlat, w.INTDSW,
           st.LSCreg, w.POS_OX, w.POS_OY);
    file.close(st, "ZNclose");
    svt_check_soil_water(st, w.INT_SW, top);
    svt_check_soil_water(st, w.INTDSW, deep);
}

float svt_clamp_unit(float w) {
    return std::fmin(1.0f, std::fmax(0.0f, w));
}

// Relative wetness at point (i, j): from the forcing's soil water, or the one imposed value.
SvtWetness svt_wetness_at(const State& st, bool from_forcing, int i, int j) {
    if (!from_forcing) {
        const float w = st.SWLimp / SVT_PERCENT;
        return {w, w, w};
    }
    const SaveSoilInit& s = st.saved.get<SaveSoilInit>();
    const float full = st.LSCcod == "ECM" ? SVT_ECM_WATER_FULL : SVT_OTHER_WATER_FULL;
    const float w1 = s.INT_SW(i, j) / full, w2 = s.INTDSW(i, j) / full;
    return {w1, w2, (w1 + w2) / 2.0f};
}

void svt_soil_wetness(State& st, bool from_forcing) {
    svt_each_point([&](int i, int j) {
        if (!svt_land_point(st, i, j)) {
            for (int n = 1; n <= nvx; ++n)
                for (int l = 1; l <= llx; ++l)
                    st.VKR_sw(i, j, n, l) = SVT_SATURATED;
            return;
        }
        const int tex = st.VKRtex(i, j);
        if (tex < 0 || tex > 12)
            stop(st.out,
                 {{"Soil texture VKRtex =", tex, " at land point", i, j, " must lie between 0 and 12"},
                  {"STOP in SVTpar"}});
        const SoilWaterLimits lim = soil_water_limits(tex);
        const float range = lim.wet - lim.dry;
        const SvtWetness w = svt_wetness_at(st, from_forcing, i, j);
        const float top = lim.dry + svt_clamp_unit(w.top) * range;
        const float middle = lim.dry + svt_clamp_unit(w.middle) * range;
        const float deep = lim.dry + svt_clamp_unit(w.deep) * range;
        for (int n = 1; n <= nvx; ++n) {
            for (int l = 1; l <= llx; ++l)
                st.VKR_sw(i, j, n, l) = l <= SVT_LAYERS_TOP ? top : (l == SVT_LAYER_MIDDLE ? middle : deep);
        }
    });
}

} // namespace

SoilWaterLimits soil_water_limits(int texture) {
    return SVT_SOIL_WATER[texture == 0 ? 2 : texture];
}

void SVTpar(State& st) {
    st.out.list({"Initialisation of soil prognostic variables"});
    st.out.list({std::string(SVT_TITLE_TILDES, '~')});
    svt_class_consistency(st);
    bool from_forcing = false;
    if (st.SNDing) {
        svt_sounding_temperature(st);
        st.out.list({"Imposed soil wetness"});
    } else {
        if (st.SWLlsc) {
            svt_forcing_soil_water(st);
            from_forcing = true;
        } else {
            st.out.list({"Imposed soil wetness"});
        }
        svt_surface_temperature(st);
    }
    svt_soil_wetness(st, from_forcing);
    st.out.list({" "});
}

} // namespace velkar
