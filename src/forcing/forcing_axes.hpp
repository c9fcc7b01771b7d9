#pragma once
// Checks of a forcing file's coordinates, made once per file read, before any field is interpolated:
// one bad value in an axis or a vertical coefficient would otherwise move every interpolated value
// without a trace. Each failure stops the run (status 1) with one line naming the file and the
// variable, after "Error: forcing file".

#include <span>
#include <string_view>

#include "blocks/state.hpp"

namespace velkar {

// Names of the forcing grid's longitudes, latitudes and surface height in the files of a forcing code:
// "lon", "lat", "sh" for ZEB, "nav_lon", "nav_lat", "phis" for LMD, "lon", "lat", "SH" otherwise.
struct ForcingCoordNames {
    const char* lon;
    const char* lat;
    const char* sh;
};
ForcingCoordNames forcing_coordinate_names(const Text<3>& code);

// The forcing coordinates of the open file `id` at record 1, its window set first (lsc_set_extent, for
// `routine`): on a regular grid the 1-D axes that the surface height brings (into LSC_sh, checked by
// check_forcing_axes) spread over LSC__x and LSC__y; otherwise the 2-D longitudes and latitudes, each
// through valchk.
void read_forcing_coordinates(State& st, int id, std::string_view routine);

// The 1-D axes that the read of `field` returned into LSC1Dx (LSCni values, longitudes) and LSC1Dy
// (LSCnj values, latitudes): finite, strictly monotonic (either way), longitudes within -360 to 360
// degrees and latitudes within -90 to 90. The axes are named by the field's dimensions.
void check_forcing_axes(State& st, int FILEid, std::string_view field);

// The longitudes of LSC1Dx (already through check_forcing_axes) as the interpolation takes them, those
// above 180 less 360: they must still be monotonic. A global axis from 0 to 357.2 crosses 180 degrees
// and stops the run, telling how to rotate the file; one wholly below or wholly above 180 passes.
void check_forcing_half_turn(State& st, int FILEid, std::string_view field);

// Forcing grid steps between the nested domain and the edge of a regular forcing window beyond which a
// bilinear run no longer depends on the window: the missing-value fill (INTmsk) carries a value one
// point per pass, and its six passes start from the window's edge, so the seven outermost points on
// each side may differ from a wider window's; the bilinear samples of a nested point lie within the
// extent of the nested points.
constexpr int FORCING_MARGIN_STEPS = 6;

// The margin of the window (LSC1Dx, LSC1Dy; regular grid) around the nested domain (VKRlon, VKRlat) on
// each side, in forcing grid steps; a side that the window cannot widen (a window once round the globe,
// an edge row within a step of a pole) counts as wide.
struct ForcingMargin {
    double west = 0.0, east = 0.0, south = 0.0, north = 0.0;
};
ForcingMargin forcing_margin(const State& st);

// In a nesting run, once per run, at the first window narrower than FORCING_MARGIN_STEPS on a side: one
// line "Note : VKRint: ..." naming the margin found and the margin needed.
void note_forcing_margin(State& st);

// The 2-D coordinates of a non-regular forcing grid in LSC__x and LSC__y over the forcing window:
// longitudes within -360 to 360, latitudes within -90 to 90 (both already checked as numbers).
void check_forcing_lonlat(State& st, int FILEid, std::string_view lon, std::string_view lat);

// Pressures of the forcing levels as the file gives them (variable `var`, in `units`), top first:
// finite and strictly increasing downward.
void check_level_pressures(State& st, int FILEid, std::string_view var, std::span<const float> p,
                           std::string_view units);

// The "units" of the pressure levels `var`, when the variable carries them: their whole text (case,
// surrounding blanks and NULs aside) must be hPa, hectopascal(s), mbar, mb or millibar(s).
void check_level_units(State& st, int FILEid, std::string_view var);

// The largest of the pressure levels (hPa, top first) that the run takes, without the lowest when
// lowest_left_out (the surface pressure stands in for it), must lie within 100 to 1100: levels in Pa, or
// divided by 100 once too often, stop here.
void check_level_reach(State& st, int FILEid, std::string_view var, std::span<const float> hpa,
                       bool lowest_left_out);

// The hybrid coefficient `var` ("CSTp", "SIGp") of the file must hold one value per level of the forcing
// temperature (nlev); a file without it is left to the read.
void check_hybrid_length(State& st, int FILEid, std::string_view var, int nlev);

// Each "SIGp" within 0 and 1 (NaN refused) and each "CSTp" (Pa) not below 0, where a value beyond a
// bound by no more than rounding is made the bound (SIGp 1e-6, CSTp 0.01 Pa, or half the packing step of
// a packed coefficient, whichever is larger). The largest CSTp must be 1 Pa or more unless it is 0 within
// that rounding (a pure sigma column): one below is a dimensionless coefficient.
void check_hybrid_coefficients(State& st, int FILEid, std::span<float> CSTp_Pa, std::span<float> SIGp);

// The hybrid coefficients "CSTp" (kPa) and "SIGp": the level pressures SIGp ps + CSTp that they give
// for the standard surface pressure of 100 kPa must be finite and strictly increasing downward.
void check_hybrid_pressures(State& st, int FILEid, std::span<const float> CSTp_kPa,
                            std::span<const float> SIGp);

} // namespace velkar
