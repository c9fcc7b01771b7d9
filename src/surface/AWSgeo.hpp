#pragma once
// The weather-station locator of the Antarctic RAMP path: the sites of the station table are placed on
// the nested grid, and every selected site inside the domain gets plot labels in the two label files
// (RAntMP_1_km_DEM.JNL for the 1-km check file, ZEBdom_NNkm_DEM.JNL for the nested one) and a line of
// the station text ZEBdom_NNkm_DEM.txt, beside its nearest nested point. No model field changes.

#include <string>
#include <string_view>

#include "blocks/state.hpp"

namespace velkar {

// The station table, in the input directory (INPdir): exactly 279 lines, one site per line, in the
// columns (I2,1X,F9.4,1X,F9.4,1X,F7.1,1X,A6,1X,A8,A8):
//   flag (0 not processed, 1 processed, 2 processed with two trace lines), latitude (degrees, negative
//   south), longitude (degrees east), altitude (m), code (stakes "B" + number right-aligned, gap "_"),
//   name in two halves of 8 characters.
// The real table of the 279 Antarctic sites is not shipped with the program.
inline constexpr std::string_view AWS_TABLE_FILE = "stations_ant.txt";
inline constexpr std::string_view AWS_TABLE_FORMAT = "(I2,1X,F9.4,1X,F9.4,1X,F7.1,1X,A6,1X,A8,A8)";

// Fills AWSflg, AWSpos, AWScod, AWSnam from the table. A missing file, a short table, a line beyond
// the 279th that is not blank, an unreadable field, a flag outside 0 .. 2, a latitude outside -90 .. 90,
// a longitude outside -180 .. 360, an altitude outside -500 .. 6000 m or not a number, or a line that
// holds nothing in the altitude columns stops the run naming the file (and the line and field). The code
// and name fields may be short or blank.
void read_station_table(State& st, const std::string& path);

// "NN" of the label and table files: int(VKR_dx / 1000) in (I2), a leading blank as "_".
std::string aws_file_tag(float VKR_dx);

// Places the table's sites (read from INPdir's table at each call) on the nested grid. X_RAMP, Y_RAMP:
// the nested points on the RAMP plane (m). Longitude differences are taken in -180 .. 180. A site whose
// nearest point lies on the grid's outermost ring or farther than 1000 km, whose bracket finds no
// neighbour on the other side, whose bracketing corner falls outside the grid, or whose position falls
// outside the nested axes is left out; the sites left out for want of a bracket or a corner are counted
// on one note line.
void AWSgeo(State& st, const Array2<float>& X_RAMP, const Array2<float>& Y_RAMP);

} // namespace velkar
