// The vertical step of one date: the interpolation columns (forcing levels and the surface at every
// nested point) onto the nested levels, temperature, the surface-temperature rules and the optional
// 600 hPa correction of the surface pressure; then the derived fields: heights, parameterised cloud
// water, the humidity floor, column water, and the turbulence and condensed water of run mode 3.

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <string>

#include "control/DATcnv.hpp"
#include "core/parallel.hpp"
#include "forcing/LSCvar.hpp"
#include "forcing/VERgrd.hpp"
#include "forcing/VERspl.hpp"
#include "forcing/VKRint_detail.hpp"
#include "forcing/VKRzz6.hpp"
#include "forcing/save_forcing.hpp"
#include "fortio/finite_real.hpp"
#include "grids/ZEBvgd.hpp"
#include "interp/intbic.hpp"

namespace velkar::vkrint {

namespace {

using Column = VerticalColumn::Column;

constexpr int ORDER_LINEAR = 1;
constexpr int ORDER_SPLINE = 3;
constexpr float NATURAL_END = 1.0e30f; // end slopes of a natural spline
constexpr std::string_view NO_CODE = "   ";

constexpr float LAND_T_BAND = 10.0f;  // K: land surface temperature within this of the lowest level's
constexpr float WATER_T_BAND = 15.0f; // K: the same over water
constexpr float ICE_MAX_T = 273.15f;  // K: the ice part of a water point is not warmer
constexpr float OPEN_MIN_T = 270.15f; // K: the open part is not colder
constexpr float WATER_MIN_T = 271.35f;

constexpr int CHECK_I = 39; // the point whose 600 hPa correction is logged
constexpr int CHECK_J = 22;
constexpr float Z600_ERROR_M = 1.0f;

constexpr float CLOUD_RATIO = 0.0005f; // parameterised cloud water at saturation, of qsat
constexpr float CLOUD_DECAY = 3.0f;    // its decay with the saturation deficit, per 0.2
constexpr float CLOUD_DEFICIT = 0.2f;
constexpr float NEAR_SATURATION = 0.999f;
constexpr float PA_PER_KPA = 1000.0f;

// The nested points numbered 1..POINTS in the order of for_nested (i fastest).
constexpr int POINTS = mx * my;
constexpr int point_i(int n) {
    return (n - 1) % mx + 1;
}
constexpr int point_j(int n) {
    return (n - 1) / mx + 1;
}

template <typename F> void for_points(int first, int last, F f) {
    for (int n = first; n <= last; ++n)
        f(point_i(n), point_j(n));
}

// column(c, i, j) for the points first..last in parts on the run's threads, each part in a work column
// of its own. column must neither print nor stop, and touch only column (i, j) of the shared fields.
template <typename F> void parallel_points(int first, int last, F column) {
    parallel_ranges(first, last, [&](int lo, int hi) {
        VerticalColumn c{};
        for_points(lo, hi, [&](int i, int j) { column(c, i, j); });
    });
}

// The same for a column(c, i, j) that returns false when it has left its column undone because the
// column could stop the run; then the parts give up, and the result is false: the caller runs the loop
// again on one thread in order, so that the first column that stops does so as it always has and
// nothing after it is done.
template <typename F> bool parallel_points_checked(int first, int last, F column) {
    std::atomic<bool> left{false};
    parallel_ranges(first, last, [&](int lo, int hi) {
        VerticalColumn c{};
        for (int n = lo; n <= hi && !left.load(std::memory_order_relaxed); ++n) {
            if (!column(c, point_i(n), point_j(n)))
                left = true;
        }
    });
    return !left;
}

// f(j0, j1) for parts of the rows 1..my on the run's threads.
template <typename F> void parallel_rows(F f) {
    parallel_ranges(1, my, f);
}

// The nested levels of one point in c into VKR_pp, with `coordinates` also the interpolation
// coordinates into VKR_zc.
void store_point_levels(State& st, const VerticalColumn& c, int i, int j, bool coordinates) {
    for (int k = 1; k <= mz; ++k)
        st.VKR_pp(i, j, k) = c.VKR1_P[k - 1];
    if (coordinates) {
        for (int k = 1; k <= mz; ++k)
            st.VKR_zc(i, j, k) = c.VKR1HP[k - 1];
    }
}

// The nested levels of point (i, j) for its surface pressure, through VERgrd.
void nested_point_levels(State& st, VerticalColumn& c, int FILEid, int i, int j, bool coordinates) {
    VERgrd(st, NO_CODE, st.VKRmod.view(), FILEid, 0, mz, st.VKR_sp(i, j), st.VKR_sh(i, j), 0.0f, c.VKR1_P,
           c.VKR1HP, c.sig, c.wk1, c.wk2, c.wk3);
    store_point_levels(st, c, i, j, coordinates);
}

// Where the surface pressure of nested point (i, j) comes from, for the stop of a model top below it.
std::string nested_surface_pressure_source(const State& st, int i, int j, bool z600_corrected) {
    return "The nested surface pressure is the forcing's, " + message_number(st.INT_sp(i, j)) + " kPa at " +
           message_number(st.INT_sh(i, j)) + " m (forcing file \"" + std::string(st.LSCfil.trimmed()) +
           "\", record " + std::to_string(st.LSCtim) + "), reduced to the nested topography, " +
           message_number(st.VKR_sh(i, j)) + " m" +
           (z600_corrected ? ", then corrected by the forcing's 600 hPa height." : ".");
}

// The nested levels of every point; the sigma levels they come from into VKRsig. The first point's
// VERgrd call may build the levels (and report that); when the levels are then fixed, the points up to
// the last are worked out on the run's threads, and the last through VERgrd again, which leaves its
// work column as the loop of VERgrd calls does. z600_corrected: the surface pressures have had the
// correction by the 600 hPa height.
void nested_levels(State& st, int FILEid, bool coordinates, bool z600_corrected) {
    VerticalColumn& w = st.saved.get<SaveForcing>().column;
    nested_point_levels(st, w, FILEid, 1, 1, coordinates);
    std::array<int, 4> date{};
    int hours = st.DAT_H;
    DATcnv(st, date[0], date[1], date[2], date[3], hours, false);
    check_top_below_surface(st, st.VKR_sp, date, [&](int i, int j) {
        return nested_surface_pressure_source(st, i, j, z600_corrected);
    });
    const NestedLevels levels(st, st.VKRmod.view());
    if (levels.formula()) {
        parallel_points(2, POINTS - 1, [&](VerticalColumn& c, int i, int j) {
            levels(st.VKR_sp(i, j), c.VKR1_P, c.VKR1HP);
            store_point_levels(st, c, i, j, coordinates);
        });
        nested_point_levels(st, w, FILEid, mx, my, coordinates);
    } else {
        for_points(2, POINTS, [&](int i, int j) { nested_point_levels(st, w, FILEid, i, j, coordinates); });
    }
    for (int k = 1; k <= mz; ++k)
        st.VKRsig(k) = w.sig[k - 1];
}

// An order other than linear or spline falls back to linear for the rest of the run.
void check_order(State& st) {
    if (st.VERint != ORDER_LINEAR && st.VERint != ORDER_SPLINE) {
        st.out.list({"CAUTION :"});
        st.VERint = ORDER_LINEAR;
    }
}

// The knots of the splines of the column of point (i, j) (n points: the forcing levels, then the
// surface), coordinates z, pressures p.
void choose_knots(const State& st, VerticalColumn& c, const Column& z, const Column& p, int n, int i, int j) {
    const bool below = surface_level_below_ground(st, st.LSCcod.view(), n - 1, st.INT_sp(i, j));
    c.SPLn = choose_spline_knots(z, p, n, below, c.SPLidx, c.SPLz);
}

// The broken line's weights at the nested coordinates of point (i, j) over the knots z (n points),
// one search per level for all the profiles of the column.
using LevelWeights = std::array<LinearWeights, mz>;
void column_weights(const State& st, const Column& z, int n, int i, int j, LevelWeights& lw) {
    for (int k = 1; k <= mz; ++k)
        lw[k - 1] = linear_weights(z, n, st.VKR_zc(i, j, k));
}

// The profile f over the knots z (n points, the last the surface; lw their weights from column_weights)
// at the nested coordinates of point (i, j), into out(i, j, 1..mz): a broken line through all points
// (the nested levels lying above the surface, it never reaches a surface knot that repeats the lowest
// level), or a natural spline through the knots chosen for the column, the broken line's value where
// the spline leaves the values of the two knots around the level.
void interpolate_column(State& st, VerticalColumn& w, const LevelWeights& lw, const Column& f, Column& wk,
                        int i, int j, Array3<float>& out) {
    if (st.VERint == ORDER_SPLINE) {
        for (int m = 0; m < w.SPLn; ++m)
            w.SPLf[m] = f[w.SPLidx[m]];
        spline(st, w.SPLz, w.SPLf, w.SPLn, NATURAL_END, NATURAL_END, wk);
        for (int k = 1; k <= mz; ++k) {
            float s = 0.0f;
            splint(st, w.SPLz, w.SPLf, wk, w.SPLn, st.VKR_zc(i, j, k), s);
            out(i, j, k) =
                spline_or_linear(s, w.SPLz, w.SPLf, w.SPLn, st.VKR_zc(i, j, k), linear_value(lw[k - 1], f));
        }
    } else {
        for (int k = 1; k <= mz; ++k)
            out(i, j, k) = linear_value(lw[k - 1], f);
    }
}

// The interpolation columns of point (i, j) with the surface as the last point: no wind, the lowest
// level's potential temperature and humidities, the interpolated surface pressure.
void point_profiles(State& st, VerticalColumn& w, int i, int j) {
    const int nk = st.LSCnk;
    for (int k = 1; k <= nk; ++k) {
        const int c = k - 1;
        w.INT1DU[c] = st.INT__u(i, j, k);
        w.INT1DV[c] = st.INT__v(i, j, k);
        w.INT1DT[c] = st.INT_pt(i, j, k);
        w.INT1DQ[c] = st.INT__q(i, j, k);
        w.INT1DP[c] = st.INT__p(i, j, k);
        w.INT1DH[c] = st.INT_rh(i, j, k);
    }
    const int s = nk;
    w.INT1DU[s] = 0.0f;
    w.INT1DV[s] = 0.0f;
    w.INT1DT[s] = w.INT1DT[s - 1];
    w.INT1DQ[s] = w.INT1DQ[s - 1];
    w.INT1DH[s] = w.INT1DH[s - 1];
    w.INT1DP[s] = st.INT_sp(i, j);
    VERhyb(nk, st.INT_sp(i, j), w.INT1DP, w.INT1DZ);
}

// The atmosphere of point (i, j) at its nested levels. With `checked`, a column whose spline could
// stop the run is left undone, and the result is false.
bool atmosphere_column(State& st, VerticalColumn& w, int n, int i, int j, bool checked) {
    point_profiles(st, w, i, j);
    choose_knots(st, w, w.INT1DZ, w.INT1DP, n, i, j);
    if (checked && st.VERint == ORDER_SPLINE && spline_may_stop(w.SPLz, w.SPLn))
        return false;
    LevelWeights lw;
    column_weights(st, w.INT1DZ, n, i, j, lw);
    interpolate_column(st, w, lw, w.INT1DU, w.WK1DU, i, j, st.VKR_uu);
    interpolate_column(st, w, lw, w.INT1DV, w.WK1DV, i, j, st.VKR_vv);
    interpolate_column(st, w, lw, w.INT1DT, w.WK1DT, i, j, st.VKR_pt);
    interpolate_column(st, w, lw, w.INT1DQ, w.WK1DQ, i, j, st.VKR_qq);
    interpolate_column(st, w, lw, w.INT1DH, w.WK1DH, i, j, st.VKR_rh);
    return true;
}

// The points up to the last on the run's threads, the last in the saved work column; a column whose
// spline could stop sends the whole loop to one thread.
void interpolate_atmosphere(State& st) {
    VerticalColumn& w = st.saved.get<SaveForcing>().column;
    const int n = st.LSCnk + 1;
    const bool done = parallel_points_checked(1, POINTS - 1, [&](VerticalColumn& c, int i, int j) {
        return atmosphere_column(st, c, n, i, j, true);
    });
    if (!done) {
        for_points(1, POINTS, [&](int i, int j) { atmosphere_column(st, w, n, i, j, false); });
        return;
    }
    atmosphere_column(st, w, n, mx, my, false);
}

void temperature(State& st) {
    parallel_rows([&](int j0, int j1) {
        for (int k = 1; k <= mz; ++k) {
            for (int j = j0; j <= j1; ++j) {
                for (int i = 1; i <= mx; ++i)
                    st.VKR_tt(i, j, k) = st.VKR_pt(i, j, k) * std::pow(st.VKR_pp(i, j, k) / REF_P, KAPPA);
            }
        }
    });
}

// The surface temperature kept near the lowest nested level's; over water bounded by the freezing
// rules of its ice and open parts.
void surface_rules(State& st) {
    for_nested([&](int i, int j) {
        const float T30 = st.VKR_tt(i, j, mz);
        float& ts = st.VKR_st(i, j);
        if (st.VKRsol(i, j) >= LAND_MIN) {
            ts = std::fmin(std::fmax(ts, T30 - LAND_T_BAND), T30 + LAND_T_BAND);
            st.VKRsst(i, j) = ts;
        } else {
            const float fi = st.VKRsic(i, j);
            ts = std::fmin(std::fmax(ts, T30 - WATER_T_BAND), T30 + WATER_T_BAND);
            ts = std::fmax(WATER_MIN_T,
                           fi * std::fmin(ICE_MAX_T, ts) + (1.0f - fi) * std::fmax(OPEN_MIN_T, ts));
        }
    });
}

void copy_level(const Array3<float>& a, int k, Array2<float>& plane) {
    std::copy_n(&a(1, 1, k), mx * my, plane.data());
}

// The 600 hPa height of every nested column, VKR_Z6, integrated upward from the surface.
void nested_z600(State& st) {
    SaveForcing& w = st.saved.get<SaveForcing>();
    for (int k = mz; k >= 1; --k) {
        if (k < mz && w.VKRZ6done)
            break; // every column has passed 60 kPa
        copy_level(st.VKR_pt, k, w.INTMP1);
        copy_level(st.VKR_qq, k, w.INTMP2);
        copy_level(st.VKR_pp, k, w.INTMP3);
        VKRzz6(w.INTMP1, w.INTMP2, st.VKR_sh, st.VKR_sp, w.INTMP3, k, mx, my, mz, w.VKRPK6, w.VKRPX1,
               w.VKRLP1, w.VKRIZP, w.VKRZ6done, w.VKR_Z6);
    }
}

float largest_z600_error(const SaveForcing& w) {
    float e = 0.0f;
    for_nested([&](int i, int j) { e = std::fmax(e, std::fabs(w.INT_Z6(i, j) - w.VKR_Z6(i, j))); });
    return e;
}

// The surface pressure moved hypsometrically so that the nested column's 600 hPa surface lies at the
// forcing's height. The interpolated fields stay those of the uncorrected pressure; the level
// pressures follow the corrected one.
void z600_correction(State& st, int FILEid) {
    SaveForcing& w = st.saved.get<SaveForcing>();
    nested_z600(st);
    st.out.list({"VKR surf press at chk pt", st.VKR_sp(CHECK_I, CHECK_J)});
    st.out.list({"INT Z600       at chk pt", w.INT_Z6(CHECK_I, CHECK_J)});
    st.out.list({"VKR Z600       at chk pt", w.VKR_Z6(CHECK_I, CHECK_J)});
    st.out.list({});
    const float p600_kappa = std::pow(P600, KAPPA);
    for_nested([&](int i, int j) {
        const float dz = w.INT_Z6(i, j) - w.VKR_Z6(i, j);
        st.VKR_sp(i, j) = st.VKR_sp(i, j) * (1.0f + G_EARTH * dz / (R_AIR * w.VKRPK6(i, j) * p600_kappa));
    });
    nested_levels(st, FILEid, false, true);
    nested_z600(st);
    const float e = largest_z600_error(w);
    if (e >= Z600_ERROR_M) {
        st.out.list({"WARNING (VKRint): "});
        st.out.list({"Z600 error remains after correction: ", e});
        st.out.list({" (this should not occur)"});
    }
    st.out.list({"new surf press at chk pt", st.VKR_sp(CHECK_I, CHECK_J)});
    st.out.list({"new Z600       at chk pt", w.VKR_Z6(CHECK_I, CHECK_J)});
    st.out.list({"Z600 error after correction (control): ", e});
    st.out.list({});
}

// Column (i, j): air density and layer thicknesses, the parameterised cloud water when asked for, the
// humidity floor of the interpolated relative humidity, and the column water content.
void column_water(State& st, VerticalColumn& w, int i, int j, bool cloud) {
    for (int k = 1; k <= mz; ++k)
        w.RHOAIR[k - 1] = PA_PER_KPA * st.VKR_pp(i, j, k) / (R_AIR * st.VKR_tt(i, j, k));
    w.DELTAZ[mz - 1] = (st.VKR_zz(i, j, mz) - st.VKR_sh(i, j)) / 2.0f;
    for (int k = 2; k < mz; ++k)
        w.DELTAZ[k - 1] = (st.VKR_zz(i, j, k - 1) - st.VKR_zz(i, j, k + 1)) / 2.0f;
    w.DELTAZ[0] = w.DELTAZ[1]; // the top layer as thick as the one below
    if (cloud) {
        // The cloud water formed at a level brings it and the levels below, as far as it reaches, to
        // 0.999 of saturation.
        for (int k = mz; k >= 1; --k) {
            const float qs = qsat(st.VKR_tt(i, j, k), st.VKR_pp(i, j, k));
            w.QV_SAT[k - 1] = qs;
            w.QV_MAX[k - 1] = NEAR_SATURATION * qs;
            w.QCLOUD[k - 1] =
                CLOUD_RATIO * std::exp(-CLOUD_DECAY * (1.0f - st.VKR_qq(i, j, k) / qs) / CLOUD_DEFICIT);
            float cw = w.QCLOUD[k - 1] * qs * w.RHOAIR[k - 1];
            for (int m = k; m <= mz; ++m) {
                float& q = st.VKR_qq(i, j, m);
                if (cw / (w.QV_SAT[m - 1] * w.RHOAIR[m - 1]) + q > w.QV_MAX[m - 1]) {
                    cw = std::fmax(0.0f, cw - (w.QV_MAX[m - 1] - q) * w.QV_SAT[m - 1] * w.RHOAIR[m - 1]);
                    q = std::fmax(q, w.QV_MAX[m - 1]);
                }
            }
        }
    }
    float ewc = 0.0f;
    for (int k = 1; k <= mz; ++k) {
        float& q = st.VKR_qq(i, j, k);
        q = std::fmax(q, st.VKR_rh(i, j, k) * qsat(st.VKR_tt(i, j, k), st.VKR_pp(i, j, k)));
        ewc = ewc + q * w.RHOAIR[k - 1] * w.DELTAZ[k - 1];
    }
    st.VKRewc(i, j) = ewc;
}

// Run mode 3: the forcing's surface heat flux, turbulent kinetic energy and condensed water.
void read_gust_fields(State& st, int FILEid) {
    const ForcingNames& n = st.saved.get<SaveForcing>().names;
    if (named(n.NAMUTS.view())) {
        st.out.fmt("(A,A,$)", {" 2-D fields : ", n.NAMUTS});
        read_checked(st, FILEid, n.NAMUTS, 0, st.LSCuts, RANGE_UTS);
        to_nested(st, st.LSCuts, st.INTuts);
    }
    if (!(named(n.NAMTKE.view()) || named(n.NAM_QW.view()) || named(n.NAM_QR.view()) ||
          named(n.NAM_QI.view()) || named(n.NAM_QS.view())))
        return;
    st.out.list({});
    st.out.fmt("(A,$)", {" 3-D fields :"});
    for (int k = st.LSCnk; k >= 1; --k) {
        log_level(st, k);
        if (named(n.NAMTKE.view())) {
            read_checked(st, FILEid, n.NAMTKE, k, st.LSCtke, RANGE_TKE);
            store_level(st, st.LSCtke, k, st.INTtke);
        }
        if (named(n.NAM_QW.view())) {
            read_checked(st, FILEid, n.NAM_QW, k, st.LSCqhy, RANGE_WATER);
            add_species(st, FILEid, n.NAM_QR, k, st.LSCqhy);
            add_species(st, FILEid, n.NAM_QI, k, st.LSCqhy);
            add_species(st, FILEid, n.NAM_QS, k, st.LSCqhy);
            store_level(st, st.LSCqhy, k, st.INTqhy);
        }
    }
    st.out.list({});
    st.out.list({});
}

// Turbulent kinetic energy and condensed water onto the nested levels of the corrected surface
// pressure, over the forcing coordinate of each point.
// Point (i, j) over its forcing levels in w (LSC1_P, LSC1HP); with `checked`, false and nothing done
// when its spline could stop the run.
bool gust_column(State& st, VerticalColumn& w, int nk, int i, int j, bool checked) {
    for (int k = 1; k <= nk; ++k) {
        w.INT1DE[k - 1] = st.INTtke(i, j, k);
        w.INT1DW[k - 1] = st.INTqhy(i, j, k);
    }
    w.INT1DE[nk] = st.INTtke(i, j, nk);
    w.INT1DW[nk] = st.INTqhy(i, j, nk);
    choose_knots(st, w, w.LSC1HP, w.LSC1_P, nk + 1, i, j);
    if (checked && st.VERint == ORDER_SPLINE && spline_may_stop(w.SPLz, w.SPLn))
        return false;
    LevelWeights lw;
    column_weights(st, w.LSC1HP, nk + 1, i, j, lw);
    interpolate_column(st, w, lw, w.INT1DE, w.WK1DE, i, j, st.VKRtke);
    interpolate_column(st, w, lw, w.INT1DW, w.WK1DW, i, j, st.VKR_qw);
    return true;
}

// Point (i, j) with both sets of levels through VERgrd.
void gust_point(State& st, VerticalColumn& w, int FILEid, int i, int j) {
    nested_point_levels(st, w, FILEid, i, j, true);
    VERgrd(st, st.LSCcod.view(), NO_CODE, FILEid, 0, st.LSCnk, st.INT_sp(i, j), st.INT_sh(i, j), 0.0f,
           w.LSC1_P, w.LSC1HP, st.LSCsig.span(), w.wk1, w.wk2, w.wk3);
    gust_column(st, w, st.LSCnk, i, j, false);
}

// The first point's VERgrd calls read and report whatever they need; when both sets of levels are
// formulas after them, the points up to the last are worked out on the run's threads, and the last
// through VERgrd in the saved work column.
void interpolate_gust_fields(State& st, int FILEid) {
    VerticalColumn& w = st.saved.get<SaveForcing>().column;
    const int nk = st.LSCnk;
    gust_point(st, w, FILEid, 1, 1);
    const NestedLevels nested(st, st.VKRmod.view());
    const ForcingColumn forcing(st, st.LSCcod.view(), FILEid, nk, st.LSCsig.span());
    const bool done = nested.formula() && forcing.formula() &&
                      parallel_points_checked(2, POINTS - 1, [&](VerticalColumn& c, int i, int j) {
                          nested(st.VKR_sp(i, j), c.VKR1_P, c.VKR1HP);
                          store_point_levels(st, c, i, j, true);
                          forcing(st.INT_sp(i, j), c.LSC1_P, c.LSC1HP);
                          return gust_column(st, c, nk, i, j, true);
                      });
    if (!done) {
        for_points(2, POINTS, [&](int i, int j) { gust_point(st, w, FILEid, i, j); });
        return;
    }
    gust_point(st, w, FILEid, mx, my);
}

} // namespace

void vertical_step(State& st, int FILEid) {
    nested_levels(st, FILEid, true, false);
    check_order(st);
    interpolate_atmosphere(st);
    temperature(st);
    surface_rules(st);
    if (st.CORzz6)
        z600_correction(st, FILEid);
}

void derived_fields(State& st, int FILEid) {
    const float c = std::exp(KAPPA * std::log(0.01f)); // 100^-kappa, theta referred to 100 kPa
    VERhyd(st.VKR_pt, st.VKR_qq, st.VKR_sh, st.VKR_sp, st.VKR_pp, c, mx, my, mz, st.VKR_zz);
    const bool cloud = st.CLDqv && !named(st.saved.get<SaveForcing>().names.NAM_QW.view());
    if (cloud)
        st.out.fmt("(A)", {" Adding parameterized cloud water to Qv"});
    // The columns up to the last on the run's threads, the last in the saved work column.
    parallel_points(1, POINTS - 1,
                    [&](VerticalColumn& work, int i, int j) { column_water(st, work, i, j, cloud); });
    column_water(st, st.saved.get<SaveForcing>().column, mx, my, cloud);
    if (st.RUNmod == 3) {
        read_gust_fields(st, FILEid);
        interpolate_gust_fields(st, FILEid);
    }
    VerticalColumn& w = st.saved.get<SaveForcing>().column;
    w.wk1.fill(0.0f);
    w.wk2.fill(0.0f);
    w.wk3.fill(0.0f);
}

} // namespace velkar::vkrint
