#pragma once
// The nested-grid check file of run mode 1: one netCDF file per run, named
// <VKRdir>VKR.<YYYY.MM.DD.HH of the start>.<RUNlab>.nc, for inspection with ordinary netCDF tools. The
// variable list VKRvou.dat (working directory; created empty when missing) decides which of the fields
// the writer offers the file holds: the static surface description in record 1, and the atmosphere and
// surface state of every date as one record of the time axis ("HOURS since 1901-01-15 00:00:00", one
// value per date of the run, the hours counted in the run's calendar, which a 360-day or 365-day run
// names in the axis' "calendar" attribute). The file is created at the first date, reopened, extended
// and closed at every later one. The humidity written is the one floored by the date's
// step before the nested-model writer (nested_shared_fields).
//
// Dimensions: "time" (the run's dates), "x" and "y" (the grid's axes: "m", "km" for the 2-D version
// "Z2D"), "level" (the 30 sigma levels), "sector" (the 2 class slots), "soil" (7 levels). "TS" and "SW"
// carry class 1 of the soil temperature and wetness, layers 1 to 7.

#include <string>
#include <string_view>

namespace velkar {

struct State;

constexpr int VKR_MAX_DATES = 900;  // time values the check file foresees
constexpr int VKR_MAX_VARS = 80;    // variables a list may declare
constexpr int VKR_LONG_NAME_W = 25; // long-name column of VKRvou.dat
constexpr std::string_view VKR_LIST_FILE = "VKRvou.dat";

// The fields the writer offers: the static ones of record 1 (with "DATE", one value per date), then
// the ones of every date. A listed name outside these stays at the fill value. A listed field whose
// dimensions hold fewer levels than it has is written as far as they go (a variable without a level
// dimension gets level 1), with one note at the file's creation.

// The check file's name from the start date DATini; the start year also goes to the shared year word.
std::string vkrout_file_name(State& st);

// Appends the current date DAT_H to the check file (creating it at the first date). Called by the
// driver at every date of run mode 1 when CHKout is set.
void VKRout(State& st);

} // namespace velkar
