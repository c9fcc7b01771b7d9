#pragma once
// The file-description layer: a file is described step by step in the blocks cf_file_creati,
// cf_file_creatc and cf_file_creatr (cf_ini_file, one cf_create_dim per dimension beginning with time,
// cf_create_var or cf_create_var_via_file), created in one call (cf_create_file), then written and read
// by file name. Each call opens and closes the file around itself, unless it is the one file kept open
// from cf_open to cf_close.

#include <span>

#include "netcdf/ZNparam.hpp"

namespace velkar {

constexpr int CF_MAXDIM = 20;      // dimensions 0 (time) .. 20
constexpr int CF_MAXVAL = 99999;   // coordinate values per dimension
constexpr int CF_MAXVAR = 300;     // variables
constexpr int CF_LONG_NAME_W = 50; // long-name column of a variable-list file

void cf_ini_file(State& st, TextArg name, TextArg title);
// Adds the next dimension (the first is time, size 0 for the record dimension) with its first size values.
void cf_create_dim(State& st, TextArg name, TextArg units, int size, std::span<const float> values);
// Adds a variable; its dimensions, fastest first, are dim1, dim2, dim3, dim4.
void cf_create_var(State& st, TextArg name, TextArg lname, TextArg units, TextArg dim4, TextArg dim1,
                   TextArg dim2, TextArg dim3);
// Adds every variable of a variable-list file.
void cf_create_var_via_file(State& st, TextArg listfile);
// Creates the described file (it must be the described name) and closes it.
void cf_create_file(State& st, TextArg name);

void cf_open(State& st, TextArg name, int& FILEid);
void cf_close(State& st, TextArg name);

void cf_write(State& st, TextArg name, TextArg VARname, int itime, int Ni, int Nj, int Nlev,
              std::span<const float> var);
// Level `level` of record itime, window (1, 1) of Ni x Nj.
void cf_read2d(State& st, TextArg name, TextArg VARname, int itime, int Ni, int Nj, int level,
               std::span<float> var);
// All Nlev levels of record itime.
void cf_read3d(State& st, TextArg name, TextArg VARname, int itime, int Ni, int Nj, int Nlev,
               std::span<float> var);

} // namespace velkar
