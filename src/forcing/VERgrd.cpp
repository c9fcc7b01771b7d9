/*
 * Builds the vertical pressure coordinate of one column for a forcing model or for the nested
 * model, with pressures in kPa and a vertical coordinate for each. VERgrd picks a layout from the
 * three-letter forcing and nested codes: hybrid levels (a sigma coefficient times surface pressure
 * plus a constant), fixed pressure levels, levels given as pressure ratios, or sigma levels of the
 * nested grid. The coefficients and level values are read from the open file and kept in
 * SaveForcing, so later calls need no new read. ForcingLevel, ForcingColumn and NestedLevels take
 * these kept values and turn each new surface pressure into pressures by formula. Columns hold
 * nlev+1 entries, the last being the surface or bottom entry, and VERhyd integrates heights up
 * from the ground.
 */
#include "forcing/VERgrd.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/constants.hpp"
#include "core/parallel.hpp"
#include "forcing/LSCvar.hpp"
#include "forcing/forcing_axes.hpp"
#include "forcing/save_forcing.hpp"
#include "fortio/stop.hpp"
#include "grids/CPLhgd.hpp"
#include "grids/ZEBvgd.hpp"
#include "netcdf/ZNread.hpp"

namespace velkar {

namespace {

constexpr float COORD_TOP_P = 105.0f; // kPa: bottom entry of the pressure-level families
constexpr float HPA_PER_KPA = 10.0f;
constexpr int GRA_LEVELS = 12;
constexpr float GRA_LEVELS_HPA[GRA_LEVELS] = {100, 150, 200, 250, 300, 400, 500, 600, 700, 850, 925, 1000};

// Only an exact three-character code matches, so a longer or shorter code matches no branch.
bool is(std::string_view code, const char (&c)[4]) {
    return code.size() == 3 && std::memcmp(code.data(), c, 3) == 0;
}

// Levels 1..kto of a selector klev: one level when 1 <= klev <= nlev, else all.
int levels_to(int klev, int nlev) {
    // Example: klev 3 with nlev 10 gives 3, so callers fill levels 1 to 3; klev 0 or 11 gives 10,
    // the whole column.
    return (klev >= 1 && klev <= nlev) ? klev : nlev;
}

void check_levels(State& st, std::string_view routine, int nlev) {
    // A count outside 1..LSCmz would overrun the level arrays, so it stops the run.
    if (nlev < 1 || nlev > LSCmz) {
        stop(st.out, {{"Wrong #levels in " + std::string(routine), ":", nlev}});
    }
}

void read_hybrid(State& st, HybridLevels& h, int FILEid, int nlev, int start) {
    Text<10> units;
    std::span<float> a(h.CSTp.data(), static_cast<std::size_t>(nlev));
    std::span<float> b(h.SIGp.data(), static_cast<std::size_t>(nlev));
    // Both lengths are checked before reading, because the spans hold exactly nlev values.
    check_hybrid_length(st, FILEid, "CSTp", nlev);
    check_hybrid_length(st, FILEid, "SIGp", nlev);
    ZNsread(st, FILEid, "CSTp", start, start, start, start, nlev, 1, 1, units, a);
    ZNsread(st, FILEid, "SIGp", start, start, start, start, nlev, 1, 1, units, b);
    // The coefficients are checked while CSTp is still in Pa, and the pressures only after it is
    // turned into kPa, so both checks see the units they expect.
    check_hybrid_coefficients(st, FILEid, a, b);
    for (float& v : a)
        v = v * KPA_PER_PA;
    check_hybrid_pressures(st, FILEid, a, b);
    // nlev is recorded last; hybrid_coefficients compares it to decide whether to read again.
    h.nlev = nlev;
}

// The coefficients belong to the forcing model and are kept for the run; a file of another level
// count has other coefficients.
const HybridLevels& hybrid_coefficients(State& st, HybridLevels& h, int start, int FILEid, int nlev) {
    check_levels(st, "VERgrd", nlev);
    if (h.nlev != nlev)
        read_hybrid(st, h, FILEid, nlev, start);
    return h;
}

float hybrid_pressure(const HybridLevels& h, int k, float ps) {
    // Example: SIGp 0.5, CSTp 10 and ps 100 put level k at 60, in the units of ps.
    return h.SIGp[k - 1] * ps + h.CSTp[k - 1];
}

// "pres" (Pa) of the first forcing point in kPa, by way of its ratio to the column's surface pressure.
float lmd_pressure(float pres, float ps) {
    return pres / ps * KPA_PER_PA * ps;
}

void hybrid_levels(State& st, HybridLevels& h, int start, int FILEid, int klev, int nlev, float ps,
                   std::span<float> p, std::span<float> x) {
    hybrid_coefficients(st, h, start, FILEid, nlev);
    const auto level = [&](int k) { p[k - 1] = hybrid_pressure(h, k, ps); };
    // The surface entry nlev is set on every path, so a call for a single level still leaves it in
    // place.
    p[nlev] = ps;
    if (klev >= 1 && klev <= nlev) {
        level(klev);
        x[klev - 1] = vertical_coordinate(p[klev - 1], ps);
    } else if (klev == nlev + 1) {
        x[nlev] = vertical_coordinate(p[nlev], ps);
    } else {
        for (int k = 1; k <= nlev; ++k)
            level(k);
        // Any other klev, 0 included, fills the whole column, and VERhyb then sets the nlev+1
        // coordinates.
        VERhyb(nlev, ps, p, x);
    }
}

// The level values of the open file, read when the file's levels are due again. The surface-bound
// family takes the surface pressure for its lowest level, so the file's value there is not checked.
// Levels that cannot be pressures in hPa (other units, a largest level far from the lower troposphere)
// stop here, before any value of the date is interpolated with them.
const PressureLevels& pressure_levels(State& st, std::string_view family, int FILEid, int nlev,
                                      bool surface_bound = false) {
    PressureLevels& c = st.saved.get<SaveForcing>().plev;
    // The values are read again when VERnew[0] is set or when the file, level count or family
    // differs from the kept ones.
    if (!st.VERnew[0] && c.FILEid == FILEid && c.nlev == nlev && c.family == family)
        return c;
    check_levels(st, "VERgrd", nlev);
    Text<10> units;
    std::span<float> v(c.values.data(), static_cast<std::size_t>(nlev));
    if (family == "LMD") {
        ZNsread(st, FILEid, "pres_nivs", 0, 0, 0, 0, nlev, 1, 1, units, v);
        float cx = 0.0f, cy = 0.0f;
        ZNread(st, FILEid, "pres", 1, 0, 1, 1, 1, 1, nlev, {&cx, 1}, {&cy, 1},
               std::span<float>(c.coord.data(), static_cast<std::size_t>(nlev)), units, v);
    } else {
        float cx = 0.0f, cy = 0.0f, cz = 0.0f;
        ZNread(st, FILEid, "level", 0, 0, 0, 0, nlev, 1, 1, {&cx, 1}, {&cy, 1}, {&cz, 1}, units, v);
    }
    if (family == "LMD") {
        check_level_pressures(st, FILEid, "pres", v, "Pa");
    } else {
        check_level_units(st, FILEid, "level");
        // For the surface-bound family the last value is left out of the pressure check, since the
        // surface pressure takes its place.
        check_level_pressures(st, FILEid, "level", v.first(v.size() - (surface_bound ? 1 : 0)), "hPa");
        check_level_reach(st, FILEid, "level", v, surface_bound);
    }
    c.family = family;
    c.FILEid = FILEid;
    c.nlev = nlev;
    // Clearing the flag here makes later calls for the same file reuse the kept values.
    st.VERnew[0] = false;
    return c;
}

void pressure_level_column(State& st, bool surface_bound, int FILEid, int klev, int nlev, float ps,
                           std::span<float> p, std::span<float> x, std::span<float> wk1) {
    const PressureLevels& c = pressure_levels(st, "ECP", FILEid, nlev, surface_bound);
    std::copy_n(c.values.begin(), nlev, wk1.begin());
    const int kto = levels_to(klev, nlev);
    for (int k = 1; k <= kto; ++k)
        p[k - 1] = wk1[k - 1] / HPA_PER_KPA;
    // For levels fixed in pressure the extra entry is 105 kPa, which lies below the other levels
    // of the family.
    p[nlev] = COORD_TOP_P;
    if (surface_bound) {
        p[nlev - 1] = ps;
        // The surface-bound family puts both its lowest level and the extra entry at the surface
        // pressure.
        p[nlev] = ps;
    }
    // Coordinates are set for kto+1 entries, which for a whole column includes the extra entry.
    for (int k = 1; k <= kto + 1; ++k)
        x[k - 1] = vertical_coordinate(p[k - 1], ps);
}

} // namespace

void ECMvgd(State& st, int FILEid, int klev, int nlev, float ps, std::span<float> p, std::span<float> x) {
    // The hybrid coefficients are read from start index 0 here and from 1 in cm3vgd; each family
    // keeps its own HybridLevels.
    hybrid_levels(st, st.saved.get<SaveForcing>().ecm, 0, FILEid, klev, nlev, ps, p, x);
}

void cm3vgd(State& st, int FILEid, int klev, int nlev, float ps, std::span<float> p, std::span<float> x) {
    hybrid_levels(st, st.saved.get<SaveForcing>().cm3, 1, FILEid, klev, nlev, ps, p, x);
}

void ECPvgd(State& st, int FILEid, int klev, int nlev, float ps, std::span<float> p, std::span<float> x,
            std::span<float> wk1) {
    pressure_level_column(st, false, FILEid, klev, nlev, ps, p, x, wk1);
}

void NCPvgd(State& st, int FILEid, int klev, int nlev, float ps, std::span<float> p, std::span<float> x,
            std::span<float> wk1) {
    pressure_level_column(st, true, FILEid, klev, nlev, ps, p, x, wk1);
}

void LMDvgd(State& st, int FILEid, int klev, int nlev, float ps, std::span<float> p, std::span<float> x,
            std::span<float> wk1, std::span<float> wk2) {
    const PressureLevels& c = pressure_levels(st, "LMD", FILEid, nlev);
    // wk1 gets the file's coordinate values and wk2 gets each level value divided by ps.
    std::copy_n(c.coord.begin(), nlev, wk1.begin());
    for (int k = 1; k <= nlev; ++k)
        wk2[k - 1] = c.values[k - 1] / ps;
    const int kto = levels_to(klev, nlev);
    for (int k = 1; k <= kto; ++k)
        p[k - 1] = lmd_pressure(c.values[k - 1], ps);
    p[nlev] = ps;
    for (int k = 1; k <= kto + 1; ++k)
        x[k - 1] = vertical_coordinate(p[k - 1], ps);
}

void GRAvgd(State& st, int /*FILEid*/, int /*klev*/, int nlev, float ps, std::span<float> p,
            std::span<float> /*x*/) {
    // The 12 fixed levels fill p directly, so any other level count stops the run; x is not
    // written here.
    if (nlev != GRA_LEVELS) {
        stop(st.out, {{},
                      StopLine::cause({"GRADS output grid is valid only with 12 vertical"}),
                      StopLine::cause({"levels. Please set mz=12 in VKRdim.inc"}),
                      {},
                      {"--> STOP in GRAvgd"},
                      {}});
    }
    for (int k = 1; k <= GRA_LEVELS; ++k)
        p[k - 1] = GRA_LEVELS_HPA[k - 1] / HPA_PER_KPA;
    p[GRA_LEVELS] = ps;
}

void VERgrd(State& st, std::string_view LSCcode, std::string_view VKRcode, int FILEid, int klev, int nlev,
            float ps, float /*sh*/, float /*T*/, std::span<float> p, std::span<float> x, std::span<float> sig,
            std::span<float> wk1, std::span<float> wk2, std::span<float> /*wk3*/) {
    // The branches do not exclude each other: the forcing code and the nested code can both write
    // p and x in one call, and the later branch overwrites what an earlier one wrote. When neither
    // code matches, p and x stay as they were.
    if (is(LSCcode, "ECM") || is(LSCcode, "LMz") || is(LSCcode, "E15") || is(LSCcode, "E40"))
        ECMvgd(st, FILEid, klev, nlev, ps, p, x);
    if (is(LSCcode, "GCM"))
        cm3vgd(st, FILEid, klev, nlev, ps, p, x);
    if (is(LSCcode, "ECP"))
        ECPvgd(st, FILEid, klev, nlev, ps, p, x, wk1);
    if (is(LSCcode, "NCP"))
        NCPvgd(st, FILEid, klev, nlev, ps, p, x, wk1);
    if (is(LSCcode, "LMD"))
        LMDvgd(st, FILEid, klev, nlev, ps, p, x, wk1, wk2);
    if (is(LSCcode, "ZEB"))
        ZEBvgd(st, true, klev, nlev, FILEid, ps, x, sig, p);
    if (is(VKRcode, "ZEB") || is(VKRcode, "Z2D"))
        ZEBvgd(st, false, klev, nlev, FILEid, ps, x, sig, p);
    if (is(VKRcode, "GRA"))
        GRAvgd(st, FILEid, klev, nlev, ps, p, x);
    if (is(VKRcode, "CPL"))
        CPLvgd(st, false, klev, nlev, FILEid, ps, x, sig, p);
}

bool surface_level_below_ground(const State& st, std::string_view LSCcode, int nlev, float ps) {
    if (!is(LSCcode, "NCP"))
        return false;
    const PressureLevels& c = st.saved.get<SaveForcing>().plev;
    // True only when the kept level count matches, and the lowest NCP level, turned to kPa, lies
    // at a higher pressure than ps, that is below the ground. The kept values are used here and
    // nothing is read.
    return c.nlev == nlev && nlev >= 1 && c.values[static_cast<std::size_t>(nlev - 1)] / HPA_PER_KPA > ps;
}

ForcingLevel::ForcingLevel(State& st, std::string_view LSCcode, int FILEid, int k, int nlev,
                           std::span<float> sig)
    : st_(st), code_(LSCcode), FILEid_(FILEid), k_(k), nlev_(nlev), sig_(sig) {
    if (is(LSCcode, "ECM") || is(LSCcode, "LMz") || is(LSCcode, "E15") || is(LSCcode, "E40") ||
        is(LSCcode, "GCM")) {
        const bool gcm = is(LSCcode, "GCM");
        // Getting the coefficients here reads them if needed, so formula never reads the file.
        hybrid_ =
            &hybrid_coefficients(st, gcm ? st.saved.get<SaveForcing>().cm3 : st.saved.get<SaveForcing>().ecm,
                                 gcm ? 1 : 0, FILEid, nlev);
        kind_ = Kind::hybrid;
    } else if (is(LSCcode, "ECP") || is(LSCcode, "NCP")) {
        const PressureLevels& c = pressure_levels(st, "ECP", FILEid, nlev, is(LSCcode, "NCP"));
        // In the NCP family the last level follows the surface pressure; every other level is a
        // constant in kPa.
        kind_ = (is(LSCcode, "NCP") && k == nlev) ? Kind::surface : Kind::fixed;
        a_ = c.values[k - 1] / HPA_PER_KPA;
    } else if (is(LSCcode, "LMD")) {
        kind_ = Kind::ratio;
        // The value is kept as read, and lmd_pressure converts it for each ps.
        a_ = pressure_levels(st, "LMD", FILEid, nlev).values[k - 1];
    }
}

float ForcingLevel::operator()(float ps) {
    if (by_formula())
        return formula(ps);
    // With no formula for this level, the whole VERgrd path runs for level k_ alone. A blank
    // nested code keeps the nested branches out of the call.
    VERgrd(st_, code_, "   ", FILEid_, k_, nlev_, ps, 0.0f, 0.0f, p_, x_, sig_, wk1_, wk2_, wk3_);
    return p_[static_cast<std::size_t>(k_ - 1)];
}

float ForcingLevel::formula(float ps) const {
    switch (kind_) {
    case Kind::hybrid:
        return hybrid_pressure(*hybrid_, k_, ps);
    case Kind::fixed:
        return a_;
    case Kind::surface:
        return ps;
    case Kind::ratio:
        return lmd_pressure(a_, ps);
    case Kind::column:
        break;
    }
    // Kind::column has no formula and gives 0, so callers use formula only when by_formula holds.
    return 0.0f;
}

ForcingColumn::ForcingColumn(State& st, std::string_view LSCcode, int FILEid, int nlev, std::span<float> sig)
    : top_bottom_(is(LSCcode, "ECP")) {
    levels_.reserve(static_cast<std::size_t>(nlev));
    // Building stops at the first level that has no formula, and ok_ then stays false.
    for (int k = 1; k <= nlev && ok_; ++k) {
        levels_.emplace_back(st, LSCcode, FILEid, k, nlev, sig);
        ok_ = levels_.back().by_formula();
    }
}

// The levels of ECMvgd, cm3vgd, ECPvgd, NCPvgd and LMDvgd for klev 0.
void ForcingColumn::operator()(float ps, std::span<float> p, std::span<float> x) const {
    const int nlev = static_cast<int>(levels_.size());
    for (int k = 1; k <= nlev; ++k)
        p[k - 1] = levels_[static_cast<std::size_t>(k - 1)].formula(ps);
    // ECP ends with the 105 kPa bottom entry, as in pressure_level_column; the other families end
    // at ps.
    p[nlev] = top_bottom_ ? COORD_TOP_P : ps;
    VERhyb(nlev, ps, p, x);
}

NestedLevels::NestedLevels(State& st, std::string_view VKRcode) {
    if (is(VKRcode, "ZEB") || is(VKRcode, "Z2D")) {
        const VgdKept& kept = st.saved.get<VgdKept>();
        // For ZEB and Z2D the kept sigma levels are used only when a call to them would print
        // nothing. For CPL they are used only when built and VERnew[1] is clear.
        ok_ = !nested_call_prints(kept);
        sig_ = kept.nested_sig.data();
        ptop_ = kept.nested_ptop;
    } else if (is(VKRcode, "CPL")) {
        const CplKept& kept = st.saved.get<CplKept>();
        ok_ = kept.built && !st.VERnew[1];
        sig_ = kept.sig.data();
        ptop_ = kept.ptop;
    }
}

// The levels of ZEBvgd and CPLvgd for klev 0.
void NestedLevels::operator()(float ps, std::span<float> p, std::span<float> x) const {
    for (int k = 1; k <= mz + 1; ++k) {
        // Example: ptop 1, sig 0.5 and ps 101 give 51; entry mz+1 is the surface pressure.
        p[k - 1] = (k <= mz) ? ptop_ + sig_[k - 1] * (ps - ptop_) : ps;
        x[k - 1] = vertical_coordinate(p[k - 1], ps);
    }
}

void VERhyb(int n, float ps, std::span<const float> p, std::span<float> x) {
    for (int k = 1; k <= n + 1; ++k)
        x[k - 1] = vertical_coordinate(p[k - 1], ps);
}

void VERhyd(const Array3<float>& A, const Array3<float>& q, const Array2<float>& zs, const Array2<float>& ps,
            const Array3<float>& p, float c, int mxo, int myo, int nlev, Array3<float>& z) {
    // Rows are split across threads; each column is integrated on its own, so the threads share no
    // writes.
    parallel_ranges(1, myo, [&](int j0, int j1) {
        for (int j = j0; j <= j1; ++j) {
            for (int i = 1; i <= mxo; ++i) {
                float Z = zs(i, j);
                float Ep = exner_term(ps(i, j));
                float Xp = virtual_term(A(i, j, nlev), q(i, j, nlev), c);
                // The integration goes from the lowest level nlev up to level 1, starting at the
                // surface height zs and the surface pressure's term.
                for (int k = nlev; k >= 1; --k) {
                    const float Ek = exner_term(p(i, j, k));
                    const float Xk = virtual_term(A(i, j, k), q(i, j, k), c);
                    // A step is taken only when the level's term is below the previous reference.
                    // Otherwise the level gets the height below it and the reference stays, while
                    // Xp still moves to this level.
                    if (Ek < Ep) {
                        Z = hydrostatic_step(Z, Xp, Xk, Ep, Ek);
                        Ep = Ek;
                    }
                    Xp = Xk;
                    z(i, j, k) = Z;
                }
            }
        }
    });
}

} // namespace velkar
