#pragma once
// The 2-D check files of the Antarctic elevation path: for2cdf on the 1-km grid (5501 x 4501, fields of
// for2cdf_var), for2nc on the nested grid (96 x 165, fields of for2nc_var), and for2bam on a 5601 x 5601
// grid (for2cdf_var shaped for it). Six dimensions: "time" (the record dimension, "HOURS since
// 1901-01-15 00:00:00"), "x", "y", "level", "level2", "sector". Record 1 creates the file from the
// variable-list file and stores the static fields it lists; every call adds the record's time value
// and closes the file. The caller fills the block just before the call.
//
// Arguments: record itime (1 creates the file), ntime records foreseen (at most 6000), FILEid (the file
// during the call), the date and time of the record, the units of x, y, the two level dimensions and
// the sector dimension (31 characters), the file name (20 characters, kept from record 1 on), the
// title (90) and the variable-list file name (10). The twenty unused texts of the historical interface
// carry nothing and are not taken.

#include "netcdf/ZNparam.hpp"

namespace velkar {

// Hours since 1901-01-15 00:00:00, every fourth year a leap year (exact from 1901 to 2099). A month
// outside 0 to 12 stops the run.
float STARTA(State& st, int year, int month, int day, int hour, int minute, int second);

void for2cdf(State& st, int itime, int ntime, int& FILEid, int year, int month, int day, int hour, int minute,
             int second, TextArg x_units, TextArg y_units, TextArg level_units, TextArg sector_units,
             TextArg file, TextArg title, TextArg list_file);
void for2nc(State& st, int itime, int ntime, int& FILEid, int year, int month, int day, int hour, int minute,
            int second, TextArg x_units, TextArg y_units, TextArg level_units, TextArg sector_units,
            TextArg file, TextArg title, TextArg list_file);
void for2bam(State& st, int itime, int ntime, int& FILEid, int year, int month, int day, int hour, int minute,
             int second, TextArg x_units, TextArg y_units, TextArg level_units, TextArg sector_units,
             TextArg file, TextArg title, TextArg list_file);

} // namespace velkar
