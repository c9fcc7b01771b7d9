#pragma once
// Surface height, first surface type and orographic roughness from the GTOPO30 global elevation data
// (30 arc-seconds, 1/120 degree), stored as tiles listed in a text file; and the Belgian 30-m variant.

#include <memory>
#include <string>
#include <vector>

#include "blocks/state.hpp"
#include "netcdf/dataset_nc.hpp"

namespace velkar {

constexpr int GTOPO_TILES = 33;        // records of File_List
constexpr float G_RESO = 0.008333334f; // degrees per pixel
constexpr int GTOPO_MISSING = 9999;    // a pixel without data (sea)
constexpr int GTOPO_OCEAN = -9999;     // the ocean of real tiles: sea at 0 m
constexpr int GTOPO_WINDOW = 100;      // row length of the pixel windows
constexpr int GTOPO_MAX_HALF = 49;     // largest window half-width, pixels (windows of 99)

// One record of File_List: a tile of GRIDX columns (from the west edge) by GRIDY rows (from the south
// edge), whole-degree edges.
struct GtopoTile {
    std::string NAMFIL; // tile name, trailing blanks cut
    int G_LON1 = 0, G_LON2 = 0, G_LAT1 = 0, G_LAT2 = 0;
    int GRIDY = 0, GRIDX = 0;
};

// The family's saved state: the tile table, the selected tiles (indices into the table, list order)
// and their open files, which stay open until the end of the run.
struct SaveGtopo {
    std::vector<GtopoTile> tiles;
    std::vector<std::string> paths;
    std::vector<int> selected;
    std::vector<std::unique_ptr<DatasetNc>> open;
};

// File_List: 6 header lines, then 33 records (A7,5X,I5,5X,I5,6X,I4,6X,I4,6X,I5,5X,I5). A missing file,
// a short list or an unreadable field stops the run naming the file, the line and the field.
std::vector<GtopoTile> read_gtopo_file_list(const std::string& path);

// The domain's box, degrees.
struct LonLatBox {
    float XMIN, XMAX, YMIN, YMAX;
};
// A tile is taken when its box overlaps or touches the domain box (closed intervals).
bool gtopo_tile_selected(const GtopoTile& t, const LonLatBox& box);

// VKR_sh (m, floored at 0), VKRsol (1 open water, 4 land) and VKRzor (m) at every nested point from the
// mean of a window of pixels as wide as the nested spacing. Missing pixels (9999) stay out of the mean
// and enter the roughness window as 0 m; a point whose window holds no pixel with data keeps its
// height. The ocean value -9999 of real tiles counts as sea at 0 m; any other height outside -1000 to
// 9000 m stops the run (status 1, naming the tile, the pixel and the value). Reads GTOdir's
// "File_List" and the tiles "<GTOdir><name>.nc" (variable "topo", 2-byte integers, columns fastest)
// near the domain. A point that no selected tile holds stops the run.
void GTOP30(State& st);

// Effective orographic roughness length (m) of a window of NI columns by NJ rows (each at most 99) of
// heights HH (row length 100, floored at 0 in place), for the nested spacing DX (m) and the point's
// mean height SHMEAN (m): the heights are detrended by the plane through the window's corners, their
// spread H and number of peaks (more than 20 m above all eight neighbours) give a slope parameter.
// No interior (fewer than 3 rows or columns), H <= 20 m or a slope of 0.01 or less give 0.
float z_orog(int NI, int NJ, std::vector<float>& HH, float DX, float SHMEAN);

// The Belgian 30-m topography, BTOdir's "B_TOPO.nc" (variable "topo", 14401 x 8101 pixels of 1/3600
// degree from 2.5 E, 49.25 N): the mean of the heights 0 .. 2000 m of a window as wide as the nested
// spacing replaces VKR_sh at the points inside the map (2.5 .. 6.5 E, 49.25 .. 51.5 N) whose window
// holds such a pixel. No run selects it.
void BETOPO(State& st);

} // namespace velkar
