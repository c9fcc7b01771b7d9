#pragma once
// Checks of a forcing file's coordinates, made once per file read, before any field is interpolated:
// one bad value in an axis or a vertical coefficient would otherwise move every interpolated value
// without a trace. Each failure stops the run (status 1) with one line naming the file and the
// variable: a value of a 2-D coordinate or a column of level pressures that is not what it must be
// through the value checks (field_stop, "Error: file"), with the point or the values; the others after
// "Error: forcing file".

#include <span>
#include <string_view>

#include "blocks/state.hpp"

namespace velkar {

// Names of the forcing grid's longitudes, latitudes and surface height in the files of a forcing code:
// "lon", "lat", "sh" for ZEB, "nav_lon", "nav_lat", "phis" for LMD, "lon", "lat", "SH" otherwise.
struct ForcingCoordNames {
    std::string_view lon;
    std::string_view lat;
    std::string_view sh;
};
ForcingCoordNames forcing_coordinate_names(const Text<3>& code);

// Where the coordinates go: the 2-D longitudes and latitudes over the forcing window, the surface
// height (on a regular grid the field that brings the 1-D axes) and those axes.
struct ForcingCoordinates {
    Array2<float>& lon;
    Array2<float>& lat;
    Array2<float>& sh;
    Array1<float>& lon1;
    Array1<float>& lat1;
};

// How the coordinates are read: their names, the record, the form of a non-regular grid's longitudes
// (west_of_180: as lsc_read_longitudes gives them, for the interpolation's search boxes; otherwise as
// stored), and the routine for which the window is set from the first variable read (lsc_set_extent;
// empty where the window is already set).
struct ForcingCoordRead {
    ForcingCoordNames names;
    int record = 1;
    bool west_of_180 = false;
    std::string_view extent_routine{};
};

// The one checked read of a forcing file's coordinates from the open file `id`. On a regular grid the
// surface height, through valchk (RANGE_SH), brings the 1-D axes (check_forcing_axes), which are spread
// over the 2-D longitudes and latitudes; otherwise the 2-D longitudes and latitudes are read, each
// through valchk (RANGE_LON, RANGE_LAT) and then check_forcing_lonlat.
void read_forcing_coordinates(State& st, int id, const ForcingCoordRead& how, const ForcingCoordinates& into);

// read_forcing_coordinates of record 1 into LSC__x, LSC__y, LSC_sh, LSC1Dx and LSC1Dy, with the names of
// the forcing code, the longitudes as stored and the window set for `routine`: the grid builders' read.
void read_forcing_coordinates(State& st, int id, std::string_view routine);

// The 1-D axes that the read of `field` returned into lon1 (LSCni values, longitudes) and lat1 (LSCnj
// values, latitudes; by default LSC1Dx and LSC1Dy): finite, strictly monotonic (either way), longitudes
// within -360 to 360 degrees and latitudes within -90 to 90. The axes are named by the field's
// dimensions.
void check_forcing_axes(State& st, int FILEid, std::string_view field);
void check_forcing_axes(State& st, int FILEid, std::string_view field, const Array1<float>& lon1,
                        const Array1<float>& lat1);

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

// The 2-D coordinates of a non-regular forcing grid in x and y (by default LSC__x and LSC__y) over the
// forcing window: longitudes within -360 to 360, latitudes within -90 to 90.
void check_forcing_lonlat(State& st, int FILEid, std::string_view lon, std::string_view lat);
void check_forcing_lonlat(State& st, int FILEid, std::string_view lon, std::string_view lat,
                          const Array2<float>& x, const Array2<float>& y);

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
