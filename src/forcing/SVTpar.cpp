#include "forcing/SVTpar.hpp"

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "forcing/LSCvar.hpp"
#include "forcing/forcing_axes.hpp"
#include "fortio/field_checks.hpp"
#include "fortio/stop.hpp"
#include "interp/INTERp.hpp"
#include "netcdf/ZNread.hpp"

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

// Soil water as read: finite and below the missing marks. Finite values beyond a layer's bounds are
// real (and clamped by the wetness step).
constexpr ValueBounds SVT_SOIL_WATER_READ{
    .hi = MISSING_MARKS_FROM, .hi_refused = true, .after = ": a missing mark"};

// A forcing point whose soil water is no value.
struct SvtBadPoint {
    int i, j;
};

// Why the soil water v read from a variable with the missing marks `marks` is no value, or "": not
// finite, a missing mark of the program's, or (unpacked: a packed read stores its marks as 1e21) one
// of the variable's own marks.
std::string svt_soil_water_fault(float v, const MissingMarks& marks, bool packed) {
    std::string fault = SVT_SOIL_WATER_READ.fault(v);
    if (!fault.empty() || packed)
        return fault;
    for (const MissingMarks::Mark& m : marks.marks) {
        if (static_cast<float>(m.value) == v)
            return message_number(v) + " is its " + m.attribute + ": a missing mark";
    }
    return "";
}

// True when the horizontal step of field v onto the nested grid, made again on the field that is 1 at
// the first n points of bad and 0 elsewhere, reaches a nested land point: the step is linear in the
// field, so it then takes one of those points into the soil water of the land. The grids are those
// just interpolated, so the step neither reports nor stops, nor builds anything anew.
bool svt_reaches_land(State& st, const std::vector<SvtBadPoint>& bad, std::size_t n, Array2<float>& marked,
                      Array2<float>& out) {
    SaveSoilInit& w = st.saved.get<SaveSoilInit>();
    marked.fill(0.0f);
    for (std::size_t b = 0; b < n; ++b)
        marked(bad[b].i, bad[b].j) = 1.0f;
    out.fill(0.0f);
    inthor(st, st.HORint, w.LSC__XS, w.LSC__YS, marked, st.LSCsph, st.VKRlon, st.VKRlat, out, st.LSCreg,
           w.POS_OX, w.POS_OY);
    bool reached = false;
    svt_each_point(
        [&](int i, int j) { reached = reached || (svt_land_point(st, i, j) && out(i, j) != 0.0f); });
    return reached;
}

// The soil water v of `name` as read, just interpolated: a value that is not finite or a missing mark
// at a forcing point that the interpolation takes into a nested land point stops the run naming the
// file, the variable, the record and the first such point (i fastest). Other points are not looked at:
// land-only archives mark the sea as missing, and the soil step gives water and ice saturated soil.
void svt_check_read_soil_water(State& st, int FILEid, const std::string& name, const Array2<float>& v) {
    const MissingMarks marks = zn_missing_marks(FILEid, name);
    const bool packed = zn_packing_step(FILEid, name).has_value();
    std::vector<SvtBadPoint> bad;
    for (int j = 1; j <= st.LSCnj; ++j)
        for (int i = 1; i <= st.LSCni; ++i)
            if (!svt_soil_water_fault(v(i, j), marks, packed).empty())
                bad.push_back({i, j});
    Array2<float> marked = v, out{{mx, my}};
    if (bad.empty() || !svt_reaches_land(st, bad, bad.size(), marked, out))
        return;
    // The fewest first points that reach the land: the last of them is the first that does.
    std::size_t lo = 0, hi = bad.size(); // the first lo do not reach it, the first hi do
    while (hi - lo > 1) {
        const std::size_t mid = lo + (hi - lo) / 2;
        (svt_reaches_land(st, bad, mid, marked, out) ? hi : lo) = mid;
    }
    const SvtBadPoint p = bad[hi - 1];
    field_stop(st.out, nc_file_path(FILEid),
               field_variable(name) + ", " + field_record(st.LSCtim) + ", " + field_point(p.i, p.j),
               svt_soil_water_fault(v(p.i, p.j), marks, packed));
}

// Soil water on the nested grid: anything but NaN, an infinity (clamped by the wetness step) too.
constexpr float SVT_INFINITIES[] = {std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity()};
constexpr ValueBounds SVT_SOIL_WATER_NESTED{.marks = SVT_INFINITIES};

// Soil water that is not a number at a land point (a weight of 0 on an infinity gives one) would end as
// a soil wetness of NaN in the nested model's files; other points get saturated soil whatever it is.
void svt_check_soil_water(State& st, const Array2<float>& v, const std::string& name) {
    const std::string file(st.LSCfil.trimmed());
    svt_each_point([&](int i, int j) {
        if (svt_land_point(st, i, j))
            check_value(st.out, file, v(i, j), SVT_SOIL_WATER_NESTED,
                        [&] { return field_variable(name) + ", nested " + field_point(i, j); });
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
    // The surface height of a regular grid goes to the soil water's array, which the next read fills.
    read_forcing_coordinates(st, id, {{"lon", "lat", "SH"}, st.LSCtim, true},
                             {w.LSC__XS, w.LSC__YS, w.LSC_SWS, w.LSC1DXS, w.LSC1DYS});
    const bool ecm = st.LSCcod == "ECM";
    const std::string top = ecm ? "SWVL1" : "SWL1";
    const std::string deep = ecm ? "SWVL2" : "SWL2";
    st.out.fmt("(A,A,$)", {" 2-D fields : ", top});
    lsc_read(st, id, top, 1, w.LSC_SWS, w.LSC1DXS, w.LSC1DYS);
    inthor(st, st.HORint, w.LSC__XS, w.LSC__YS, w.LSC_SWS, st.LSCsph, st.VKRlon, st.VKRlat, w.INT_SW,
           st.LSCreg, w.POS_OX, w.POS_OY);
    svt_check_read_soil_water(st, id, top, w.LSC_SWS);
    st.out.fmt("(A,A)", {" - ", deep});
    lsc_read(st, id, deep, 1, w.LSCDSWS, w.LSC1DXS, w.LSC1DYS);
    inthor(st, st.HORint, w.LSC__XS, w.LSC__YS, w.LSCDSWS, st.LSCsph, st.VKRlon, st.VKRlat, w.INTDSW,
           st.LSCreg, w.POS_OX, w.POS_OY);
    svt_check_read_soil_water(st, id, deep, w.LSCDSWS);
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
