#include "products/PRCdes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "forcing/LSCvar.hpp"
#include "forcing/VERgrd.hpp"
#include "forcing/VERspl.hpp"
#include "forcing/forcing_axes.hpp"
#include "fortio/field_checks.hpp"
#include "fortio/finite_real.hpp"
#include "fortio/fortio.hpp"
#include "fortio/stop.hpp"
#include "interp/intbic.hpp"
#include "netcdf/ZNread.hpp"
#include "products/DEShgd.hpp"
#include "products/PRCdes_alpert.hpp"
#include "products/PRCdes_conserve.hpp"
#include "products/save_products.hpp"

namespace velkar {

namespace {

constexpr float P_REF = 100.0f;  // kPa, reference of the potential temperature
constexpr float LOW_LAND = 1.0f; // m: lower points take the forcing's surface temperature
constexpr float BARO_EXP = G_EARTH / (LAPSE * R_AIR); // exponent of the barometric height correction
constexpr float R_OVER_G = 29.255859f;                // m/K
constexpr float R_OVER_2G = 14.62793f;                // m/K
constexpr float SPLINE_END = 1.0e30f;                 // natural spline ends
constexpr int SURFACE = INTnz;                        // surface slot of the interpolation columns
constexpr int LEVEL_BREAK = 20;                       // the level log starts a new line before this level
constexpr std::string_view BLANK_CODE = "   ";
// Accumulated precipitation, in the file's unit (m for the nested model's files): model and packed
// accumulations dip this far below 0, and an unpacked total below its last one, by rounding alone.
constexpr float ACCUMULATION_NOISE = 1.0e-6f;
constexpr ValueBounds ACCUMULATIONS{.lo = -ACCUMULATION_NOISE,
                                    .after = ": an accumulated amount is not negative"};
// A missing accumulation (a packed fill reads as MISSING_STORED) would pass for that much rain.
constexpr ValueBounds ACCUMULATIONS_GIVEN{.hi = MISSING_MARKS_FROM,
                                          .hi_refused = true,
                                          .after =
                                              ": a missing mark, but an accumulated amount must be given"};

// Forcing variable names of the rain disaggregation; "-" marks a field the forcing does not give.
struct DesNames {
    std::string_view sh, sp, st1, st2, swl1, u10, v10, w, q, tke, uts, rain, snow, t, u, v;
};

constexpr DesNames ZEB_NAMES{"sh",   "pstar", "tairSL", "tairSL", "-",      "-",      "-",      "wairDY",
                             "qvDY", "-",     "hsenSL", "rainHY", "snowHY", "tairDY", "uairDY", "vairDY"};
constexpr DesNames OTHER_NAMES{"SH", "SP", "STL1", "STL2", "SWL1", "10U", "10V", "-",
                               "Q",  "-",  "-",    "-",    "-",    "T",   "U",   "V"};

const DesNames& des_names(const State& st) {
    return st.LSCcod == "ZEB" ? ZEB_NAMES : OTHER_NAMES;
}

// Nested codes whose vertical grid the dispatch knows.
bool nested_has_levels(const Text<3>& code) {
    return code == "ZEB" || code == "Z2D" || code == "GRA";
}

// Forcing families whose vertical grid the dispatch knows.
bool forcing_has_levels(const Text<3>& family) {
    for (std::string_view c : {"ECM", "LMz", "E15", "E40", "GCM", "ECP", "NCP", "LMD", "ZEB"})
        if (family == c)
            return true;
    return false;
}

// Work columns of one vertical-coordinate call (forcing levels plus the bottom entry). The forcing levels
// leave their sigma in LSCsig (filled only by a forcing that is the nested model).
struct VerColumn {
    std::array<float, LSCmz + 1> p{}, x{}, sig{}, wk1{}, wk2{}, wk3{};
    void forcing(State& st, int id, int klev, int nlev, float ps, float sh) {
        VERgrd(st, st.saved.get<SaveProducts>().vertical_code.view(), BLANK_CODE, id, klev, nlev, ps, sh,
               0.0f, p, x, st.LSCsig.span(), wk1, wk2, wk3);
    }
    void nested(State& st, int id, float ps, float sh) {
        VERgrd(st, BLANK_CODE, st.VKRmod.view(), id, 0, mz, ps, sh, 0.0f, p, x, sig, wk1, wk2, wk3);
    }
};

// The date's forcing file, read field by field at record LSCtim, with the log line of the 2-D fields.
// Fields come with their rows south to north (des_rows_south_to_north) unless read as stored.
class DateReader {
public:
    DateReader(State& st, const NcFile& file) : st_(st), file_(file) {}
    void read_as_stored(std::string_view name, int level, Array2<float>& v) {
        lsc_read(st_, file_.id(), name, level, v, st_.LSC1Dx, st_.LSC1Dy);
    }
    void read(std::string_view name, int level, Array2<float>& v) {
        read_as_stored(name, level, v);
        des_rows_south_to_north(st_, {&v});
    }
    // A 2-D field, named in the log line; `check` sees it as stored, so that a report names the file's
    // point.
    void read2d(std::string_view name, int level, Array2<float>& v,
                const std::function<void(const Array2<float>&)>& check = {}) {
        st_.out.fmt("(A,$)", {std::string(first_ ? "" : " - ") + std::string(name)});
        first_ = false;
        read_as_stored(name, level, v);
        if (check)
            check(v);
        des_rows_south_to_north(st_, {&v});
    }
    int id() const { return file_.id(); }

private:
    State& st_;
    const NcFile& file_;
    bool first_ = true;
};

template <typename F> void over_window(const State& st, F&& f) {
    for (int j = 1; j <= st.LSCnj; ++j)
        for (int i = 1; i <= st.LSCni; ++i)
            f(i, j);
}

void clear_level(Array3<float>& out, int k) {
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            out(i, j, k) = 0.0f;
}

// The DES rule into one level of a column field.
void des_level(const State& st, const Array2<float>& F, Array3<float>& out, int k) {
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            out(i, j, k) = des_rule(st, F, i, j);
}

// The winds held in LSC__u, LSC__v into level k of the interpolation columns.
void store_winds(State& st, int k) {
    SaveProducts& s = st.saved.get<SaveProducts>();
    des_field(st, st.LSC__u, s.TMP2DU);
    des_field(st, st.LSC__v, s.TMP2DV);
    put2D3(st, s.TMP2DU, k, st.INT__u);
    put2D3(st, s.TMP2DV, k, st.INT__v);
}

void potential_temperature(State& st, const Array2<float>& p) {
    over_window(st,
                [&](int i, int j) { st.LSC_pt(i, j) = st.LSC__t(i, j) * std::pow(P_REF / p(i, j), KAPPA); });
}

NcFile open_date(State& st) {
    st.VERnew = {true, true};
    NcFile file = lsc_open(st, st.LSCfil);
    st.out.list({"Horizontal and vertical interpolations"});
    st.out.list({"~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~"});
    st.out.list({"Open file  : ", st.LSCfil});
    st.out.list({"Time step  : ", st.LSCtim});
    return file;
}

// The coordinates, checked as stored, then taken south to north.
void read_coordinates(State& st, DateReader& in, const DesNames& n) {
    if (st.LSCreg) {
        in.read_as_stored(n.sh, 1, st.LSC_sh);
        check_forcing_axes(st, in.id(), n.sh);
        des_rows_south_to_north(st, {&st.LSC_sh});
        over_window(st, [&](int i, int j) {
            st.LSC__x(i, j) = st.LSC1Dx(i);
            st.LSC__y(i, j) = st.LSC1Dy(j);
        });
        return;
    }
    in.read_as_stored("lon", 1, st.LSC__x);
    in.read_as_stored("lat", 1, st.LSC__y);
    check_forcing_lonlat(st, in.id(), "lon", "lat");
    des_rows_south_to_north(st, {&st.LSC__x, &st.LSC__y});
}

// An accumulated amount (rain or snow) as read from record `record`: a value below -ACCUMULATION_NOISE,
// one at or above the missing marks, or one that is not a number, stops the run naming the file, the
// variable, the record and the point.
void check_accumulation(State& st, int FILEid, std::string_view name, int record, const Array2<float>& v) {
    const std::string path = nc_file_path(FILEid);
    for (int j = 1; j <= st.LSCnj; ++j)
        for (int i = 1; i <= st.LSCni; ++i) {
            const auto where = [&] {
                return field_variable(name) + ", " + field_record(record) + ", " + field_point(i, j);
            };
            check_value(st.out, path, v(i, j), ACCUMULATIONS, where);
            check_value(st.out, path, v(i, j), ACCUMULATIONS_GIVEN, where);
        }
}

// read_forcing_record of an accumulated amount, checked as stored, then taken south to north.
void read_accumulation(State& st, int FILEid, std::string_view name, int record, Array2<float>& v) {
    read_forcing_record(st, FILEid, name, record, 1, v);
    check_accumulation(st, FILEid, name, record, v);
    des_rows_south_to_north(st, {&v});
}

// The rounding of an accumulated total (rain, plus snow where named) as read from the file: the sum of
// the packing steps of its parts, 0 where they are not packed.
float accumulation_step(int FILEid, const DesNames& n) {
    double step = zn_packing_step(FILEid, n.rain).value_or(0.0);
    if (named(n.snow))
        step += zn_packing_step(FILEid, n.snow).value_or(0.0);
    return static_cast<float>(step);
}

// Accumulated precipitation of the record before the first date, when the file holds one.
void previous_total(State& st, int id, const DesNames& n) {
    SaveProducts& s = st.saved.get<SaveProducts>();
    if (st.ITEnum != 1)
        return;
    if (named(n.rain) && st.LSCtim > 1) {
        s.previous_total_step = accumulation_step(id, n);
        read_accumulation(st, id, n.rain, st.LSCtim - 1, st.LSC_pr);
        if (named(n.snow)) {
            read_accumulation(st, id, n.snow, st.LSCtim - 1, s.LSC_SF);
            over_window(st, [&](int i, int j) { st.LSC_pr(i, j) = st.LSC_pr(i, j) + s.LSC_SF(i, j); });
        }
        s.previous_total_known = true;
    } else {
        st.LSC_pr.fill(0.0f);
        s.previous_total_known = false;
    }
}

void surface_fields(State& st, DateReader& in, const DesNames& n) {
    const int nk = st.LSCnk;
    in.read2d(n.sh, 1, st.LSC_sh);
    in.read2d(n.sp, 1, st.LSC_sp);
    if (!(st.LSCcod == "ZEB"))
        lsuchg(st.LSC_sp, KPA_PER_PA, st.LSCni, st.LSCnj);
    in.read2d(n.st1, 1, st.LSC_st);
    in.read2d(n.st2, 1, st.LSCst2);
    if (named(n.uts))
        in.read2d(n.uts, 1, st.LSCuts);
    else
        st.LSCuts.fill(0.0f);
    in.read2d(n.t, nk, st.LSC__t);
    over_window(st, [&](int i, int j) { st.LSC_dT(i, j) = st.LSC__t(i, j) - st.LSC_st(i, j); });
    potential_temperature(st, st.LSC_sp);

    des_level(st, st.LSC_pt, st.INT_pt, nk);
    des_field(st, st.LSC_dT, st.INT_dT);
    des_field(st, st.LSCst2, st.INTst2);
    des_field(st, st.LSCuts, st.INTuts);
    des_field(st, st.LSC_st, st.INT_st);
    des_field(st, st.LSC_sp, st.INT_sp);
    des_field(st, st.LSC_sh, st.INT_sh);

    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            if (st.VKR_sh(i, j) > LOW_LAND)
                st.VKR_st(i, j) =
                    st.INT_pt(i, j, nk) * std::pow(st.INT_sp(i, j) / P_REF, KAPPA) - st.INT_dT(i, j);
            else
                st.VKR_st(i, j) = st.INT_st(i, j);
            st.VKRst2(i, j) = st.INTst2(i, j);
            st.VKRuts(i, j) = st.INTuts(i, j);
            const float t = 1.0f - LAPSE * (st.VKR_sh(i, j) - st.INT_sh(i, j)) / st.INT_st(i, j);
            st.VKR_sp(i, j) = st.INT_sp(i, j) * std::pow(t, BARO_EXP);
        }
    }
}

// Wind, humidity and potential temperature of the surface slot.
void surface_slot(State& st, DateReader& in, const DesNames& n) {
    const int nk = st.LSCnk;
    if (named(n.u10) && named(n.v10)) {
        in.read2d(n.u10, 1, st.LSC__u);
        in.read2d(n.v10, 1, st.LSC__v);
    } else {
        in.read2d(n.u, nk, st.LSC__u);
        in.read2d(n.v, nk, st.LSC__v);
    }
    store_winds(st, SURFACE);

    if (named(n.swl1))
        in.read2d(n.swl1, 1, st.LSC__q);
    else
        in.read2d(n.q, nk, st.LSC__q);
    des_level(st, st.LSC__q, st.INT__q, SURFACE);

    if (named(n.st1))
        in.read2d(n.st1, 1, st.LSC__t);
    else
        in.read2d(n.t, nk, st.LSC__t);
    potential_temperature(st, st.LSC_sp);
    des_level(st, st.LSC_pt, st.INT_pt, SURFACE);
}

// The first point (in storage order) of a date where the accumulated total falls below the previous
// one by more than rounding: a restart of the accumulation, as a new run of the model that wrote the
// file starts from zero.
struct AccumulationFall {
    bool found = false;
    int i = 0, j = 0;
    float from = 0.0f, to = 0.0f;
};

// Precipitation of the forcing interval: the accumulated total of this record less that of the previous
// date (or of the record before the first date). A total that falls by more than rounding has restarted,
// so what fell since the restart is the new total itself; a smaller fall is rounding, and no rain.
// Rounding is ACCUMULATION_NOISE, or the larger packing step of the two totals, as a dry point unpacks a
// step apart from two files packed with different factors.
AccumulationFall interval_precipitation(State& st, DateReader& in, const DesNames& n) {
    SaveProducts& s = st.saved.get<SaveProducts>();
    AccumulationFall fall;
    if (!named(n.rain))
        return fall;
    over_window(st, [&](int i, int j) { st.LSCppr(i, j) = st.LSC_pr(i, j); });
    in.read2d(n.rain, 1, st.LSC_pr,
              [&](const Array2<float>& v) { check_accumulation(st, in.id(), n.rain, st.LSCtim, v); });
    if (named(n.snow)) {
        in.read2d(n.snow, 1, s.LSC_SF,
                  [&](const Array2<float>& v) { check_accumulation(st, in.id(), n.snow, st.LSCtim, v); });
        over_window(st, [&](int i, int j) { st.LSC_pr(i, j) = st.LSC_pr(i, j) + s.LSC_SF(i, j); });
    }
    const float step = accumulation_step(in.id(), n);
    const float rounding = std::max({ACCUMULATION_NOISE, s.previous_total_step, step});
    over_window(st, [&](int i, int j) {
        const float d = s.previous_total_known ? st.LSC_pr(i, j) - st.LSCppr(i, j) : 0.0f;
        if (d >= 0.0f) {
            s.LSCDPR(i, j) = d;
        } else if (d >= -rounding) {
            s.LSCDPR(i, j) = 0.0f;
        } else {
            s.LSCDPR(i, j) = st.LSC_pr(i, j);
            if (!fall.found)
                fall = {true, i, j, st.LSCppr(i, j), st.LSC_pr(i, j)};
        }
    });
    des_field(st, s.LSCDPR, st.VKRpr0);
    s.previous_total_known = true;
    s.previous_total_step = step;
    return fall;
}

// One note per forcing file, at the first fall of its accumulated total.
void note_fall(State& st, int FILEid, const DesNames& n, const AccumulationFall& fall) {
    const std::string path = nc_file_path(FILEid);
    if (!fall.found || !st.saved.get<SaveProducts>().falls_noted.insert(path).second)
        return;
    const std::string total = std::string(n.rain) + (named(n.snow) ? " + " + std::string(n.snow) : "");
    st.out.list({"Note : PRCdes: accumulated " + total + " in \"" + path + "\" falls at " +
                 field_record(st.LSCtim) + ", " + field_point(fall.i, fall.j) + " (" +
                 message_number(fall.from) + " to " + message_number(fall.to) +
                 "), the first fall in this file; a fall is taken as a restart of the accumulation, and the "
                 "precipitation of its interval as the new total"});
}

void level_log(State& st, int k) {
    if (k == LEVEL_BREAK) {
        st.out.fmt("(A)", {""});
        st.out.fmt("(A,$)", {std::string(13, ' ')});
    }
    st.out.fmt("(I3,$)", {k});
}

// Forcing levels, lowest first, onto the interpolation columns.
void forcing_levels(State& st, DateReader& in, const DesNames& n) {
    SaveProducts& s = st.saved.get<SaveProducts>();
    const int nk = st.LSCnk;
    VerColumn col;
    st.out.fmt("(A,$)", {" 3-D fields :"});
    for (int k = nk; k >= 1; --k) {
        level_log(st, k);
        in.read(n.u, k, st.LSC__u);
        in.read(n.v, k, st.LSC__v);
        store_winds(st, k);
        if (named(n.w)) {
            in.read(n.w, k, st.LSC__w);
            des_level(st, st.LSC__w, s.INT__W, k);
        } else {
            clear_level(s.INT__W, k);
        }
        in.read(n.q, k, st.LSC__q);
        des_level(st, st.LSC__q, st.INT__q, k);
        if (named(n.tke)) {
            in.read(n.tke, k, st.LSCtke);
            des_level(st, st.LSCtke, st.INTtke, k);
        } else {
            clear_level(st.INTtke, k);
        }
        in.read(n.t, k, st.LSC__t);
        over_window(st, [&](int i, int j) {
            col.forcing(st, in.id(), k, nk, st.LSC_sp(i, j), st.LSC_sh(i, j));
            st.LSC_pt(i, j) =
                st.LSC__t(i, j) * std::pow(P_REF / col.p[static_cast<std::size_t>(k - 1)], KAPPA);
        });
        des_level(st, st.LSC_pt, st.INT_pt, k);
    }
    st.out.fmt("(A)", {""});
    st.out.fmt("(A)", {""});
}

void grid_levels(State& st, int id) {
    VerColumn col;
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            col.nested(st, id, st.VKR_sp(i, j), st.VKR_sh(i, j));
            for (int k = 1; k <= mz; ++k) {
                st.VKR_zc(i, j, k) = col.x[static_cast<std::size_t>(k - 1)];
                st.VKR_pp(i, j, k) = col.p[static_cast<std::size_t>(k - 1)];
            }
        }
    }
    for (int k = 1; k <= mz; ++k)
        st.VKRsig(k) = col.sig[static_cast<std::size_t>(k - 1)];
}

void check_vertical_order(State& st) {
    if (st.VERint != 1 && st.VERint != 3) {
        st.out.list({"CAUTION :"});
        st.VERint = 1;
    }
}

// The six interpolation columns of one grid point, the surface last.
struct DesColumns {
    static constexpr int N = 6; // u, v, w, potential temperature, humidity, turbulent kinetic energy
    std::array<std::array<float, LSCmz + 1>, N> v{};
    std::array<float, LSCmz + 1> y2{};
    std::array<std::int32_t, LSCmz + 1>
        idx{}; // the spline's knots: places in the column, coordinates, values
    std::array<float, LSCmz + 1> zk{}, fk{};
};

void fill_columns(const State& st, int i, int j, int nk, DesColumns& c) {
    const Array3<float>* fields[DesColumns::N] = {
        &st.INT__u, &st.INT__v, &st.saved.get<SaveProducts>().INT__W, &st.INT_pt, &st.INT__q, &st.INTtke};
    for (int f = 0; f < DesColumns::N; ++f) {
        for (int k = 1; k <= nk; ++k)
            c.v[static_cast<std::size_t>(f)][static_cast<std::size_t>(k - 1)] = (*fields[f])(i, j, k);
        // No wind at the surface; the other fields take their surface slot.
        c.v[static_cast<std::size_t>(f)][static_cast<std::size_t>(nk)] =
            f < 3 ? 0.0f : (*fields[f])(i, j, SURFACE);
    }
}

void vertical_interpolation(State& st, int id) {
    const int nk = st.LSCnk;
    const int n = nk + 1;
    Array3<float>* out[DesColumns::N] = {&st.VKR_uu, &st.VKR_vv, &st.VKR_ww,
                                         &st.VKR_pt, &st.VKR_qq, &st.VKRtke};
    VerColumn col;
    DesColumns c;
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            col.forcing(st, id, 0, nk, st.INT_sp(i, j), st.INT_sh(i, j));
            fill_columns(st, i, j, nk, c);
            const std::span<const float> Z(col.x.data(), static_cast<std::size_t>(n));
            const auto V = [&](int f) {
                return std::span<const float>(c.v[static_cast<std::size_t>(f)].data(),
                                              static_cast<std::size_t>(n));
            };
            if (st.VERint == 3) {
                // The knots of the nesting path's rule; the broken line's value where the spline leaves
                // the values of the two knots around the level.
                const bool below = surface_level_below_ground(st, st.LSCcod.view(), nk, st.INT_sp(i, j));
                const int m = choose_spline_knots(Z, col.p, n, below, c.idx, c.zk);
                for (int f = 0; f < DesColumns::N; ++f) {
                    for (int q = 0; q < m; ++q)
                        c.fk[static_cast<std::size_t>(q)] =
                            V(f)[static_cast<std::size_t>(c.idx[static_cast<std::size_t>(q)])];
                    spline(st, c.zk, c.fk, m, SPLINE_END, SPLINE_END, c.y2);
                    for (int k = 1; k <= mz; ++k) {
                        float s = 0.0f;
                        splint(st, c.zk, c.fk, c.y2, m, st.VKR_zc(i, j, k), s);
                        (*out[f])(i, j, k) =
                            spline_or_linear(s, c.zk, c.fk, m, st.VKR_zc(i, j, k),
                                             des_column_linear(Z, V(f), n, st.VKR_zc(i, j, k)));
                    }
                }
                continue;
            }
            // The six columns share their coordinate: one bracket per level serves them all.
            for (int k = 1; k <= mz; ++k) {
                const DesBracket b = des_column_bracket(Z, n, st.VKR_zc(i, j, k));
                for (int f = 0; f < DesColumns::N; ++f)
                    (*out[f])(i, j, k) = des_column_value(b, V(f));
            }
        }
    }
}

void temperature_and_saturation(State& st) {
    for (int k = 1; k <= mz; ++k) {
        for (int j = 1; j <= my; ++j) {
            for (int i = 1; i <= mx; ++i) {
                const float p = st.VKR_pp(i, j, k);
                st.VKR_tt(i, j, k) = st.VKR_pt(i, j, k) / std::pow(P_REF / p, KAPPA);
                st.VKR_qq(i, j, k) = std::min(st.VKR_qq(i, j, k), qsat(st.VKR_tt(i, j, k), p));
            }
        }
    }
}

void close_date(State& st) {
    st.saved.get<SaveProducts>().US_AVG.fill(0.0f);
    st.saved.get<SaveProducts>().VS_AVG.fill(0.0f);
    st.saved.get<SaveProducts>().WS_AVG.fill(0.0f);
    // The schemes work in metres from the grid's corner; the x spacing serves both axes.
    for (int i = 1; i <= mx; ++i)
        st.VKR_xx(i) = (static_cast<float>(i) - 0.5f) * st.VKR_dx;
    for (int j = 1; j <= my; ++j)
        st.VKR_yy(j) = (static_cast<float>(j) - 0.5f) * st.VKR_dx;
}

} // namespace

void check_rain_forcing(State& st) {
    const Text<3> family = lsc_family(st.LSCcod);
    if (!forcing_has_levels(family)) {
        stop(st.out,
             {StopLine::cause({"The forcing model code " + st.LSCcod.str() + " has no vertical grid:"}),
              StopLine::cause({"rain disaggregation (run mode 2) cannot use it."}),
              {"STOP in PRCdes"}});
    }
    if (!nested_has_levels(st.VKRmod)) {
        stop(st.out,
             {StopLine::cause({"The nested model code " + st.VKRmod.str() + " has no vertical grid:"}),
              StopLine::cause({"rain disaggregation (run mode 2) cannot use it."}),
              {"STOP in PRCdes"}});
    }
    st.saved.get<SaveProducts>().vertical_code = family;
    st.saved.get<SaveProducts>().forcing_checked = true;
}

void des_rows_south_to_north(State& st, std::initializer_list<Array2<float>*> fields) {
    const int nj = st.LSCnj;
    if (!(nj > 1 && st.LSC1Dy(1) > st.LSC1Dy(nj)))
        return;
    for (Array2<float>* f : fields)
        for (int j = 1; j <= nj / 2; ++j)
            for (int i = 1; i <= st.LSCni; ++i)
                std::swap((*f)(i, j), (*f)(i, nj + 1 - j));
    std::reverse(&st.LSC1Dy(1), &st.LSC1Dy(1) + nj);
}

DesBracket des_column_bracket(std::span<const float> Z, int n, float x) {
    int lo = 1, hi = n;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (Z[static_cast<std::size_t>(mid - 1)] > x)
            hi = mid;
        else
            lo = mid;
    }
    DesBracket b;
    b.lo = lo;
    const float zlo = Z[static_cast<std::size_t>(lo - 1)], zhi = Z[static_cast<std::size_t>(lo)];
    // Above the first knot, below the last, or on two equal knots (a surface-bound lowest level): one value.
    if (x < zlo) {
        b.a = 0.0f, b.b = 1.0f;
        b.single = true;
    } else if (x > zhi) {
        b.a = 1.0f, b.b = 0.0f;
        b.single = true;
    } else if (zhi == zlo) {
        b.a = 0.0f, b.b = 1.0f;
        b.single = true;
    } else {
        b.a = (x - zlo) / (zhi - zlo);
        b.b = (zhi - x) / (zhi - zlo);
    }
    return b;
}

float des_column_value(const DesBracket& b, std::span<const float> V) {
    const float vlo = V[static_cast<std::size_t>(b.lo - 1)], vhi = V[static_cast<std::size_t>(b.lo)];
    if (b.single)
        return b.a == 1.0f ? vhi : vlo;
    return vhi * b.a + vlo * b.b;
}

float des_column_linear(std::span<const float> Z, std::span<const float> V, int n, float x) {
    return des_column_value(des_column_bracket(Z, n, x), V);
}

void GEOpot(const Array3<float>& T, const Array2<float>& zs, const Array2<float>& ps, const Array3<float>& p,
            Array3<float>& z) {
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            z(i, j, mz) = zs(i, j) + R_OVER_G * T(i, j, mz) * std::log(ps(i, j) / p(i, j, mz));
            for (int k = mz - 1; k >= 1; --k)
                z(i, j, k) = z(i, j, k + 1) + R_OVER_2G * (T(i, j, k) + T(i, j, k + 1)) *
                                                  std::log(p(i, j, k + 1) / p(i, j, k));
        }
    }
}

void des_forcing(State& st) {
    if (!st.saved.get<SaveProducts>().forcing_checked)
        check_rain_forcing(st);
    const DesNames& n = des_names(st);
    NcFile file = open_date(st);
    lsc_set_extent(st, file.id(), n.t, "PRCdes");
    // The cells were checked against the first forcing file; a later file must hold them too.
    des_check_cells(st, "PRCdes");
    DateReader in(st, file);
    st.out.fmt("(A,$)", {" 2-D fields : "});

    read_coordinates(st, in, n);
    des_forcing_spacing(st, st.saved.get<SaveProducts>().dxL, st.saved.get<SaveProducts>().dyL);
    st.LSCsig.fill(0.0f);
    previous_total(st, file.id(), n);
    surface_fields(st, in, n);
    surface_slot(st, in, n);
    const AccumulationFall fall = interval_precipitation(st, in, n);
    st.out.fmt("(A)", {""});
    note_fall(st, file.id(), n, fall);

    forcing_levels(st, in, n);
    grid_levels(st, file.id());
    check_vertical_order(st);
    vertical_interpolation(st, file.id());
    temperature_and_saturation(st);
    GEOpot(st.VKR_tt, st.VKR_sh, st.VKR_sp, st.VKR_pp, st.VKR_zz);
    file.close(st, "ZNclose");
    close_date(st);
}

void PRCdes(State& st) {
    des_forcing(st);
    // Nothing is disaggregated without a scheme: VKRLPR starts every date from zero.
    st.saved.get<SaveProducts>().VKRLPR.fill(0.0f);
    if (st.DSGsin)
        sinclair_scheme(st);
    if (st.DSGalp)
        alpert_scheme(st);
    conserve_water(st);
}

} // namespace velkar
