#pragma once
// Choice of the forcing file and record of the current date from the list file LSCfil.dat.

#include <string>
#include <string_view>
#include <vector>

#include "blocks/state.hpp"

namespace velkar {

constexpr int LSC_MAXFILE = 200;  // paths a list may hold
constexpr int LSC_PATH_LEN = 100; // characters of a line that are read

// The paths of the list file, in list order: the first 100 characters of each line (trailing blanks
// kept), all-blank lines skipped. A line starting with a blank, or a 201st path, stops the run; a
// missing file stops it in the file layer, and so does a line whose last non-blank character lies
// past column 100 (a path cut there would name another file).
std::vector<Text<LSC_PATH_LEN>> read_lscfil(State& st, const std::string& path = "LSCfil.dat");

// The first line of LSCfil.dat, the file that gives the forcing grid of the regular output grid and the
// rain-disaggregation grid, by the same rule. An empty list stops the run naming the routine.
Text<LSC_PATH_LEN> first_lscfil_path(State& st, std::string_view routine);

// What LSCinp keeps from call to call besides LSCdat.
struct LscinpKept {
    bool other_year_noted = false; // the note on a forcing year other than the run's is printed once
};

// Matches the date DAT_H on month, day and hour against the "date" (MMDDHH) axis of every listed file;
// LSCfil, LSCtim and LSCdat receive the file, record and date words of the match. Among several
// matching files the one whose record year is the date's year is taken, else the one listed last (a
// climatological forcing serves every year): at the first date whose record year differs from the run's,
// one note names both years. No match stops the run.
void LSCinp(State& st);

} // namespace velkar
