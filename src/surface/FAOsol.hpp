#pragma once
// Soil texture from the FAO five-minute soil-unit map and its texture table, a reader that no run
// selects (GSWPsl and HWSDsl give the texture of every run). Texture classes here are the table's three:
// 1 coarse, 2 medium, 3 fine, with dry-soil albedo (VKRdsa) 0.4, 0.25 and 0.15.
//
//   open water and sea ice   texture 0, albedo 0.2 in polar runs (REGcod "GRD"), else 0.15
//   land ice                 texture 3, albedo 0.85
//   land                     the class most pixels of the point's window hold (the lowest on a tie);
//                            class 2 when no pixel holds a unit of the table. Polar runs then give
//                            every land point texture 2 (after the line "Special Texture for Polar
//                            region").
//
// Files in FAOdir:
//   TEXUNIT.ASC   4931 records, one a line: the unit number in columns 1-5, a blank, the unit's name in
//                 columns 7-26, then the percentages of coarse, medium and fine texture in three fields
//                 of 7 columns (any form of a real), further columns ignored. A unit's class is that of
//                 the largest of the three (the first on a tie).
//   FAO_SOIL.nc   the map: axes "lon" (at most 4320 values) and "lat" (at most 2160), each evenly spaced,
//                 pixel centres in degrees, and the integer variable "SOIL" (lon, lat), lon fastest, the
//                 soil unit of each pixel; a unit not in the table counts for nothing.
// A land point's window: its pixel (the nearest centre), and as many pixels either side as half its
// largest longitude (latitude) difference to its four direct neighbours spans, kept within the map.
// Only the band of the map's rows the windows need is read, at most FAO_ny rows: a wider domain stops
// the run, as does a land point whose pixel lies outside the map.

#include <string>
#include <unordered_map>
#include <vector>

#include "blocks/state.hpp"

namespace velkar {

constexpr int FAO_UNITS = 4931;             // records of the texture table
constexpr int FAO_ny = 1300;                // rows of the map read at most
constexpr int FAO_NX = 4320, FAO_NY = 2160; // the five-minute globe, the largest map accepted

// The table's units and their classes 1 .. 3 (a unit listed twice keeps its first record).
struct FaoTable {
    std::unordered_map<int, int> cls;
    int class_of(int u) const; // 0 for a unit not in the table
};

// The class of a unit from its coarse, medium and fine percentages.
int fao_class(float coarse, float medium, float fine);

// Reads TEXUNIT.ASC; a missing, short or unreadable file stops the run with the text readers' error.
FaoTable read_fao_table(const std::string& path);

void FAOsol(State& st);

} // namespace velkar
