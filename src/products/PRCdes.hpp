#pragma once
// Rain disaggregation of one forcing date: the forcing of the date carried onto the disaggregation grid
// by the cell weights of DEShgd (surface fields, levels, vertical step, precipitation of the interval),
// then the disaggregation scheme of the run.

#include <array>
#include <initializer_list>
#include <span>

#include "blocks/state.hpp"
#include "core/array.hpp"
#include "core/sizes.hpp"
#include "netcdf/ZNparam.hpp"
#include "products/save_products.hpp"

namespace velkar {

// Start-up check of run mode 2, for the driver's start-up checks. The forcing code of the control file
// must belong to a family with a vertical grid (its levels are then taken from that family), and the
// nested code must have a vertical grid ("ZEB", "Z2D", or "GRA", which stops at its first vertical
// step); any other code stops the run here, before the grid is built. Sets
// st.saved.get<SaveProducts>().vertical_code.
void check_rain_forcing(State& st);

// Rain disaggregation of the current date (run mode 2, after LSCinp): the forcing of record LSCtim of
// LSCfil on the grid (VKR_st, VKRst2, VKRuts, VKR_sp, VKRpr0, VKR_zc, VKR_pp, VKR_uu, VKR_vv, VKR_ww,
// VKR_pt, VKR_qq, VKRtke, VKR_tt, VKR_zz, VKRsig, axes VKR_xx, VKR_yy in m), then the Sinclair scheme
// when DSGsin is set or the Alpert scheme when DSGalp is (VKRLPR, m of water for the interval), and the
// conservation of the water at every date (VKRpr1, VKRpr2, VKRpr3).
void PRCdes(State& st);

// The forcing half of PRCdes on its own.
void des_forcing(State& st);

// Forcing files may store their rows either way; the rain disaggregation takes them south to north (the
// y axis increasing), as it builds its grid on them. When the y axis of the last read (LSC1Dy, LSCnj
// values) decreases, the rows of the fields given are turned over in the window LSCni x LSCnj and the
// axis is reversed; otherwise nothing changes. Checks that name a point of the file run before it.
void des_rows_south_to_north(State& st, std::initializer_list<Array2<float>*> fields);

// Heights z (m) of the 30 levels of every grid point from the temperature T (K), surface height zs (m),
// surface pressure ps and level pressures p (kPa), integrated upward from the surface.
void GEOpot(const Array3<float>& T, const Array2<float>& zs, const Array2<float>& ps, const Array3<float>& p,
            Array3<float>& z);

// Linear interpolation of a column (coordinate Z(1..n), increasing downward) at x, by bisection:
// values at the first knot above Z(1), at the last below Z(n), the first of two equal knots.
struct DesBracket {
    int lo = 1;          // x lies between knots lo and lo + 1
    float a = 0.0f;      // weight of knot lo + 1
    float b = 1.0f;      // weight of knot lo
    bool single = false; // one knot's value: lo + 1 when a is 1, else lo
};
DesBracket des_column_bracket(std::span<const float> Z, int n, float x);
float des_column_value(const DesBracket& b, std::span<const float> V);
float des_column_linear(std::span<const float> Z, std::span<const float> V, int n, float x);

// ---- Sinclair (1994) rain-disaggregation scheme ----

constexpr int SIN_NZ = mz; // levels of a column, 1 the top

// One column of the grid, levels 1 (top) to 30 (lowest); pressures in kPa.
struct SinColumn {
    std::array<float, SIN_NZ> T{}, q{}, p{}, z{}, theta{}, u{}, v{}, w{};
    float ps = 0.0f; // surface pressure, kPa
    float zs = 0.0f; // surface height, m
};

// The profiles the scheme derives for one column.
struct SinProfiles {
    std::array<float, SIN_NZ> RST{}, r{}, RELHUM{}, OMEGAP{}, LAMBDA{}, FFACT{}, RATEQV{}, VFALL{}, TIMEF{};
};

// Level of the lifting condensation of a parcel from the lowest 200 m, clamped into 3..29 (3 without one).
int sin_lcl_level(const SinColumn& c);

// Saturation mixing ratio RST, mixing ratio r and relative humidity RELHUM of every level.
void sin_humidity(const SinColumn& c, SinProfiles& pr);

// Steering-layer means of the winds and the relative humidity, below max(h(29), min(1500 m, h(kLCL))).
void sin_steering(const SinColumn& c, const SinProfiles& pr, int kLCL, float& US, float& VS, float& H);

// Great-circle distance (m) between two points given in degrees, in double precision.
double sin_distance(float lat1, float lon1, float lat2, float lon2);

// Thickness-weighted Brunt-Vaisala frequency of the column, 1/s.
float sin_stability(const SinColumn& c);

// Vertical wind of the flow up the upwind slopes; 0 for a calm steering layer.
float sin_orographic_wind(float US, float VS, float DHX1, float DHX2, float DHY1, float DHY2);

// Vertical velocity OMEGAP (Pa/s) and condensation rate RATEQV of every level; f scales the forcing's
// vertical wind to m/s. A calm lowest level gets no orographic term.
void sin_condensation(const SinColumn& c, SinProfiles& pr, float f, float w_o, float Nbar, float H);

// Melting level, fall speeds VFALL (m/s) and formation times TIMEF (s) of every level.
void sin_fall(const SinColumn& c, SinProfiles& pr);

// Trajectory time step (s): min(300, trunc(0.5 min(dX, dY) / max(1e-5, umax))); 0 becomes 1 with the
// message "dt_max 0 vers 1".
int sin_time_step(State& st, double dX, double dY, float umax);

// Fall time (s) of condensate formed at level k down to the lowest level, in double precision.
double sin_fall_time(const SinColumn& c, const SinProfiles& pr, int k);

// Where the condensate of one source level ends: landed at (x, y) in box (I, J), or given up.
struct SinLanding {
    bool landed = false;
    float x = 0.0f, y = 0.0f;
    int I = 0, J = 0;
};

// Drifts the condensate of level k from grid point (i, j) with the winds of the four points around it
// (uc, vc: (i, j), (i+1, j), (i, j+1), (i+1, j+1) at level k) in steps of dt s until it lands, after its
// formation time TIMEF and fall time Tf; a fall longer than 6000 s, a non-finite time or position, or a
// drift far beyond any grid gives it up.
SinLanding sin_trajectory(const std::array<float, 4>& uc, const std::array<float, 4>& vc, float x0, float y0,
                          int i, int j, float dx, int dt, double TIMEF, double Tf);

// Adds amount A (m) at a landing point to the cells around it, VKR_xx, VKR_yy (m) being the cell centres.
void sin_deposit(Array2<float>& LPR, const Array1<float>& xx, const Array1<float>& yy, float dx,
                 const SinLanding& l, float A);

// The Sinclair scheme over every interior column of the grid into st.saved.get<SaveProducts>().VKRLPR.
void sinclair_scheme(State& st);

} // namespace velkar
