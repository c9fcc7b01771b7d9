#pragma once
// Opening, reading and closing netCDF files by variable name.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "netcdf/ZNparam.hpp"

namespace velkar {

// Opens an existing file read-only; TITLEnc receives its global "title" (blank when it has none).
void ZNropen(State& st, TextArg FILEnc, int& FILEid, TextOut TITLEnc);

// Reads a window of one record of VARname into var (extents Ni x Nj x Nlev, first index fastest), by
// the variable's number of dimensions, fastest first:
//   4 (x, y, level, time): record itime; level > 0 that level into var(., ., 1), level <= 0 levels 1..Nlev
//   3 (x, y, time): record itime;  2 (x, y);  1 (x): elements Bi.. of the series.
// The window starts at (max(Bi, 1), max(Bj, 1)). A window starting outside the file stops the run, one
// running past its end is cut with a warning and the rest of var keeps what it held. The coordinates of
// the window go to CoordX (Ni), CoordY (Nj), CoordZ (Nlev, 4-D only), the units to VARunits (2-D and
// up); a variable without units is noted once per file and variable of the run, on lines of its own.
// Packed values are unpacked with "scale_factor" and "add_offset"; in a packed variable (one that
// carries either attribute) a stored value that equals one of its missing marks is missing and becomes
// exactly 1e21 (the marks: netcdf/zn_packing.hpp). A packed variable none of whose marks its type holds,
// or one with a scale_factor of 0 whose stored values in the window differ, stops the run.
void ZNread(State& st, int FILEid, TextArg VARname, int itime, int level, int Bi, int Bj, int Ni, int Nj,
            int Nlev, std::span<float> CoordX, std::span<float> CoordY, std::span<float> CoordZ,
            TextOut VARunits, std::span<float> var);

// The settings of libZN that a read depends on (State's ZNparam block), taken once for reads made ahead.
struct ZnReadSettings {
    int NOVAR_WARNING = 0;
    float NOVAR_REPLACE = 0.0f;
    int READ_WARN_ON = 0;
    float READ_MIN_WARN = 0.0f, READ_MAX_WARN = 0.0f;
};
ZnReadSettings zn_read_settings(const State& st);

// The notes of a read made ahead, which the run's thread prints when it takes the read.
struct ZnNotes {
    bool units_missing = false; // the variable has no "units"
};

// ZNread made ahead of its turn, from another thread than the run's: the same values, coordinates and
// units as ZNread with these settings, when it returns true, and in notes what ZNread would note there.
// It prints nothing and never stops: where ZNread would print any other line (a warning, the fill of a
// missing variable) or stop, it returns false at that point, leaving the outputs undefined, and the
// caller makes the read again with ZNread in its turn.
bool ZNread_ahead(const ZnReadSettings& settings, int FILEid, TextArg VARname, int itime, int level, int Bi,
                  int Bj, int Ni, int Nj, int Nlev, std::span<float> CoordX, std::span<float> CoordY,
                  std::span<float> CoordZ, TextOut VARunits, std::span<float> var, ZnNotes& notes);

// Prints the notes of a read of VARname of file FILEid made ahead, as ZNread prints them in its turn.
void zn_print_notes(State& st, int FILEid, TextArg VARname, const ZnNotes& notes);

// ZNread without the coordinates.
void ZNsread(State& st, int FILEid, TextArg VARname, int itime, int level, int Bi, int Bj, int Ni, int Nj,
             int Nlev, TextOut VARunits, std::span<float> var);

void ZNclose(State& st, int FILEid);

// Inquiries of an open file for the readers that check a variable before they read it.

// Whether the file holds a variable of this name (taken as given, not cut).
bool zn_has_variable(int FILEid, std::string_view name);
// Lengths of the dimensions of the variable, fastest first (netCDF's order reversed); nothing when the
// file holds no variable of this name. Once it is found, a failing inquiry gives the fatal report with
// the label.
std::optional<std::vector<std::size_t>> zn_find_shape(State& st, int FILEid, std::string_view name,
                                                      std::string_view label);
// The same of a variable the file must hold: a failing lookup gives the fatal report with the label.
std::vector<std::size_t> zn_shape(State& st, int FILEid, std::string_view name, std::string_view label);
// The name of dimension d (0 the fastest) of the variable; nothing when the file cannot say.
std::optional<std::string> zn_dim_name(int FILEid, std::string_view name, int d);
// The step of a packed variable's values, |scale_factor| (0 for an add_offset alone): the rounding
// that packing leaves in them. Nothing when the file holds no variable of this name, it is not packed,
// or its packing cannot be read (its read reports that).
std::optional<double> zn_packing_step(int FILEid, std::string_view name);
// The whole text of attribute `att` of variable `name` (a text, or the first of netCDF-4 strings; a
// number gives an empty text); nothing when the variable or the attribute is not there.
std::optional<std::string> zn_text_attribute(int FILEid, std::string_view name, std::string_view att);
// The missing marks of variable `name` (missing_marks); none when the file holds no such variable.
MissingMarks zn_missing_marks(int FILEid, std::string_view name);

} // namespace velkar
