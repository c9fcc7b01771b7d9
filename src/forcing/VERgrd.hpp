#pragma once
// Vertical coordinates of one column: the level pressures of the forcing families and of the nested
// grids, the interpolation coordinate of a pressure profile, and the hydrostatic heights of the nested
// levels. Pressures in kPa; levels count from the top, entry nlev + 1 is the bottom (the surface).

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "blocks/state.hpp"
#include "forcing/save_forcing.hpp"

namespace velkar {

// Dispatch on the forcing code LSCcode (forcing levels) or the nested code VKRcode (nested levels);
// the code not wanted is passed blank. klev selects one level (0 or out of range: all). Outputs p and x
// (nlev + 1 values), sig (nlev, nested families and "ZEB" forcing). sh and T are not used. wk1 to wk3
// are the caller's work columns (nlev + 1 values). Any other code does nothing.
void VERgrd(State& st, std::string_view LSCcode, std::string_view VKRcode, int FILEid, int klev, int nlev,
            float ps, float sh, float T, std::span<float> p, std::span<float> x, std::span<float> sig,
            std::span<float> wk1, std::span<float> wk2, std::span<float> wk3);

// Pressure (kPa) of one forcing level as a function of a column's surface pressure: element k of the
// profile that VERgrd gives for the forcing code LSCcode and that surface pressure, without the rest of
// the profile. Built once per level (the family's level values are read as VERgrd reads them), then
// applied to every column of a plane. Codes whose level pressures are not a function of the surface
// pressure alone ("ZEB") are asked of VERgrd column by column.
class ForcingLevel {
public:
    ForcingLevel(State& st, std::string_view LSCcode, int FILEid, int k, int nlev, std::span<float> sig);
    float operator()(float ps);
    // The formula's value; only when by_formula().
    float formula(float ps) const;
    // True when the level's pressure is a formula of ps alone (no column of the vertical grid is worked
    // out per call), so that calls from several threads at once are safe.
    bool by_formula() const { return kind_ != Kind::column; }

private:
    enum class Kind { hybrid, fixed, surface, ratio, column };
    State& st_;
    Kind kind_ = Kind::column;
    const HybridLevels* hybrid_ = nullptr;
    float a_ = 0.0f; // fixed: the level's pressure; ratio: the level's "pres" (Pa)
    std::string_view code_;
    int FILEid_, k_, nlev_;
    std::span<float> sig_;
    std::array<float, LSCmz + 1> p_{}, x_{}, wk1_{}, wk2_{}, wk3_{};
};

// The forcing levels of one column (levels 1..nlev and the bottom entry nlev + 1) as VERgrd gives them
// for the forcing code LSCcode and klev 0, for the families whose level pressures are a formula of the
// surface pressure (not "ZEB"). Built after a VERgrd call for the open file, it reads nothing, and it
// neither prints nor changes State when it is used, so that several threads may use it at once;
// formula() is false for the codes that must be asked of VERgrd column by column.
class ForcingColumn {
public:
    ForcingColumn(State& st, std::string_view LSCcode, int FILEid, int nlev, std::span<float> sig);
    bool formula() const { return ok_; }
    // Pressures p (kPa) and coordinates x of levels 1..nlev + 1 over ps (kPa).
    void operator()(float ps, std::span<float> p, std::span<float> x) const;

private:
    bool ok_ = true;
    bool top_bottom_ = false; // the bottom entry is the pressure-level families' 105 kPa, not ps
    std::vector<ForcingLevel> levels_;
};

// The nested levels of one column (all nlev = mz levels) as VERgrd gives them for the nested code
// VKRcode, worked out from the level store that VERgrd keeps, without reading, printing or changing
// State, so that several threads may work out columns at once. Only for the codes whose levels are fixed
// once built ("ZEB", "Z2D", "CPL"), and only after VERgrd has built them and while it would neither print
// nor rebuild them at its next call: formula() says whether that holds.
class NestedLevels {
public:
    NestedLevels(State& st, std::string_view VKRcode);
    bool formula() const { return ok_; }
    // Pressures p (kPa) and coordinates x of levels 1..mz + 1 (the last the surface) over ps (kPa).
    void operator()(float ps, std::span<float> p, std::span<float> x) const;

private:
    bool ok_ = false;
    const float* sig_ = nullptr; // mz values, top to bottom
    float ptop_ = 0.0f;          // kPa
};

// Hybrid levels p(k) = SIGp(k) ps + CSTp(k) of "CSTp" (Pa) and "SIGp", read at the routine's first
// call of the run (and again only when a file of another level count comes). klev below 1 or above
// nlev + 1: all levels; 1..nlev that level only; nlev + 1 the bottom entry only. p(nlev + 1) = ps always.
void ECMvgd(State& st, int FILEid, int klev, int nlev, float ps, std::span<float> p, std::span<float> x);
// The same for the climate models, whose coefficients are read from record and level 1.
void cm3vgd(State& st, int FILEid, int klev, int nlev, float ps, std::span<float> p, std::span<float> x);

// Pressure levels "level" (hPa) of the open file, read once per open forcing file (whenever VERnew(1)
// is set or another file comes; the read clears VERnew(1)) and handed back in wk1. Levels 1..kto
// (kto = klev when 1 <= klev <= nlev, else nlev) and p(nlev + 1) = 105 kPa; x for 1..kto + 1.
void ECPvgd(State& st, int FILEid, int klev, int nlev, float ps, std::span<float> p, std::span<float> x,
            std::span<float> wk1);
// ECPvgd with a surface-bound bottom: p(nlev) = p(nlev + 1) = ps.
void NCPvgd(State& st, int FILEid, int klev, int nlev, float ps, std::span<float> p, std::span<float> x,
            std::span<float> wk1);
// The pressures "pres" (Pa) of the first forcing point at record 1 for every column (read once per open
// file like ECPvgd, after "pres_nivs"); wk1 receives their vertical coordinate values, wk2 pres / ps.
void LMDvgd(State& st, int FILEid, int klev, int nlev, float ps, std::span<float> p, std::span<float> x,
            std::span<float> wk1, std::span<float> wk2);

// The 12 pressure levels of the regular output grid; any other level count stops the run.
void GRAvgd(State& st, int FILEid, int klev, int nlev, float ps, std::span<float> p, std::span<float> x);

// True when the surface point of a forcing column over a surface of ps kPa holds the values of a level
// below the ground: the surface-bound family ("NCP") moves its lowest level to the surface pressure
// whatever that level's own pressure, so where the ground lies above that level (1000 hPa under a
// mountain) its values are the forcing's extrapolation under the ground. The level values are those
// the last VERgrd call for the code read; it reads nothing and changes nothing.
bool surface_level_below_ground(const State& st, std::string_view LSCcode, int nlev, float ps);

// x(k) = interpolation coordinate of p(k) in a column of surface pressure ps, k = 1..n + 1.
void VERhyb(int n, float ps, std::span<const float> p, std::span<float> x);

// Heights z (m) of the levels of every column by hydrostatic integration from the surface (zs m, ps
// kPa): the term A c (1 + 0.608 q) in the Exner form, a level at or below the previous pressure
// keeping the height below it. A, q, p, z are (mx, my, nlev). The columns are worked out on the run's
// threads (call it from the thread that runs the loops).
void VERhyd(const Array3<float>& A, const Array3<float>& q, const Array2<float>& zs, const Array2<float>& ps,
            const Array3<float>& p, float c, int mx, int my, int nlev, Array3<float>& z);

} // namespace velkar
