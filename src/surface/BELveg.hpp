#pragma once
// The IGBP land cover refined over Belgium from a 1-km national land-use map: the land points near
// the map take the two dominant IGBP classes of the map cells around them. No run selects it.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "blocks/state.hpp"
#include "core/array.hpp"

namespace velkar {

// The map: 310 columns x 260 rows of 1-km cells, listed in BELdir's "BELveg_KBW.asc" one cell per
// record, 37836 records in any order (empty lines, wherever they stand, are not records), each
// (2I6,2I3,2I4,5X,A1,F8.5,F9.5,I2): four integers not used, the cell's column and row, the land-use
// letter, the cell's longitude and latitude (degrees) and an integer not used.
inline constexpr std::string_view BELGIAN_MAP_FILE = "BELveg_KBW.asc";
inline constexpr std::string_view BELGIAN_RECORD_FORMAT = "(2I6,2I3,2I4,5X,A1,F8.5,F9.5,I2)";
constexpr int BEL_COLUMNS = 310;
constexpr int BEL_ROWS = 260;
constexpr int BEL_RECORDS = 37836;

constexpr int BEL_DEFAULT_IGBP = 10; // grasslands: cells the file does not list, and unknown letters
constexpr int SOL_BELGIAN_LAND = 5;  // VKRsol of land classified from the map

// IGBP class of a land-use letter: Z, M water (17); R wetlands (11); P grasslands (10); D barren (16);
// A croplands (12); W open shrublands (7); G closed shrublands (6); B deciduous broadleaf forest (4);
// N evergreen needleleaf forest (1); H, S urban (13); any other letter grasslands (10).
int belgian_igbp_class(char letter);

// The map as read: per cell its longitude and latitude (degrees) and IGBP class; `listed` marks the
// cells the file gives (the others have no place, so they are never the nearest cell, and count as
// grasslands), and each row's southmost and northmost listed latitude bounds the search.
struct BelgianMap {
    Array2<float> VEGLON{{BEL_COLUMNS, BEL_ROWS}};
    Array2<float> VEGLAT{{BEL_COLUMNS, BEL_ROWS}};
    Array2<int> IBGPCL{{BEL_COLUMNS, BEL_ROWS}};
    Array2<unsigned char> listed{{BEL_COLUMNS, BEL_ROWS}};
    struct RowSpan {
        float south = 0.0f, north = 0.0f;
        bool any = false;
    };
    std::array<RowSpan, BEL_ROWS> rows{};
};

// Reads the map at `path`. A record whose column or row lies outside the map is left out. A missing
// file or an unreadable field stops the run naming the file, the line and the field; so do records
// beyond the 37836th. A map with fewer records stops naming the file and the number found.
BelgianMap read_belgian_map(const std::string& path);

// The two IGBP classes of a point and their shares (percent).
struct BelgianClasses {
    int VEGCLS[2] = {0, 0};
    float VEGFRC[2] = {0.0f, 0.0f};
    bool found = false; // the box held a pixel of the two classes
};

// The classes of point (i, j), when a map cell lies closer to it than its diagonal grid spacing and
// it is land (VKRsol >= 4): the cells of a box around the nearest cell, as wide as the spacing, give
// the shares of the IGBP classes; slot 1 takes the largest of classes 1 .. 12 and 14 .. 16 (neither
// urban nor water), slot 2 the next (the lower class on ties), each with its part of the pair's
// share. The spacing of the first row and column is that of point (max(2, i), max(2, j)). Empty when
// the point is not land or no cell is near enough.
std::optional<BelgianClasses> belgian_point(const State& st, const BelgianMap& map, int i, int j);

// Every point: land points with map classes become VKRsol 5 (4 when the box held no pixel of the
// two classes); then VKRveg and VKRvfr (both slots) take the map's classes where VKRsol is 5 and 0
// everywhere else.
void BELveg(State& st);

} // namespace velkar
