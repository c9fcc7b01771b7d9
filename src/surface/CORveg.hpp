#pragma once
// Land cover over Europe from the CORINE raster (about 250 m pixels, 50 codes), on top of the IGBP land
// cover (GLOveg), which must have run: for every point of the grid, border points included, the share
// of each CORINE code in the grid cell decides open water or land, and the code shares become shares
// of the surface-scheme classes 0 .. 12 (by the class table CORINEtab.txt), of which the two dominant
// ones give the class slots, their cover, leaf area and green-leaf fraction; with Z0_veg also the
// roughness length.

#include <array>
#include <span>
#include <string>

#include "blocks/state.hpp"
#include "surface/UPScor.hpp"
#include "surface/veg_classes.hpp"

namespace velkar {

constexpr int CORINE_CLASSES = 50;
constexpr int CORINE_NO_DATA = 49;     // pixels without data
constexpr int CORINE_FIRST_WATER = 38; // codes 38 .. 50 are water in the land/water decision

// The raster's largest size, columns x rows; a file may be smaller (its axes say how big). Its axes must
// be finite, "x" strictly increasing and "y" strictly monotonic, else the run stops (status 1, naming
// the variable and the values).
constexpr int CORINE_NX = 18294;
constexpr int CORINE_NY = 18514;

// The raster's plane: spherical Lambert azimuthal equal-area centred at 9 E, 48 N, radius in metres.
constexpr float CORINE_LAM0 = 9.0f;
constexpr float CORINE_PHI0 = 48.0f;
constexpr float CORINE_RADIUS = 6378388.0f;

// CORINEtab.txt: per code 1 .. 50 (index code - 1) the share (percent) of the code's area that goes to
// each surface-scheme class 0 .. 12, and the roughness length (m). The no-vegetation, urban and water
// columns of the file are read and not used.
struct CorineTable {
    std::array<SvtShares, CORINE_CLASSES> convert{};
    std::array<float, CORINE_CLASSES> z0{};
};

// Reads `path`: four header lines, then 50 list-directed records of 18 values (code, 13 shares, three
// unused shares, roughness). A missing, short or unreadable file stops the run with the text readers'
// error; a record whose code is not its position prints "CORveg: error reading CORINEtab.txt " and
// stops. A class share outside 0 .. 100 %, or a roughness length outside 0 .. 10 m, not finite either,
// stops the run naming the table, the line, the record and the value.
CorineTable read_corine_table(State& st, const std::string& path);

// Land cover of one point from the code fractions of its cell (index code - 1) and the number of
// pixels counted: water or land, classes, cover, leaf area, green-leaf fraction and, with Z0_veg, the
// roughness. Returns false, changing nothing, for a point left to the earlier routines (no pixel, or
// half or more of its pixels without data).
bool corine_point(State& st, int i, int j, std::span<const float> frc, int pixels, const CorineTable& t);

// The cell corners of the grid on the raster's plane: corner (c, d) at the mean longitude and latitude
// of points (c, d) and (c + 1, d + 1), the border corners extrapolated straight from the two inside.
void corine_corners(const State& st, CellCorners& corners);

// One merging step of class shares 0 .. n: while `active`, when more than two shares exceed 0.1 the
// source's share goes to the target and `merged` becomes 1; else `active` becomes false and nothing
// changes from then on. CORveg's merging is this step over its ten pairs.
void agclasses(std::span<float> shares, int n, int target, int source, bool& active, int& merged);

// The land cover of every point from the CORINE raster and its class table (both in CORdir). Pixels of
// a negative code, which converted rasters may give to pixels without data, count as none; one "Note :"
// line on the log gives their number.
void CORveg(State& st);

} // namespace velkar
