#pragma once
// Rasterisation of the nested grid's cells over a fine land-cover raster (the CORINE raster): for every
// cell, a quadrilateral on the raster's projection plane, the share of each code among the raster
// pixels whose centres fall inside it. The cell is scanned row by row of the raster: each row is cut
// with the cell's four edges and the pixels between the outermost crossings are counted.
//
// What is counted: only pixels that exist (rows 1 .. NY, columns 1 .. NX; a cell reaching past the
// raster's rows is reported once on the log, one past its columns silently) and that carry a code of
// 1 .. NCLASS (a code below 1 is no data; the negative ones are counted apart, for the caller to tell
// of them). A cell's total is the number of pixels counted, so a cell that holds none has no fractions
// at all (its total is 0 and every fraction 0), which the caller must treat as a cell without data.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "blocks/state.hpp"
#include "core/array.hpp"

namespace velkar {

class DatasetNc;

constexpr int CORINE_MAX_CLASSES = 50;

// The code of the pixel at column c, row r (from 1), as the raster holds it.
using PixelCode = std::function<std::int32_t(int c, int r)>;

// Cell corners on the raster's plane (the raster's unit, metres for CORINE): (0:mx, 0:my), corner (c, d)
// between grid points (c, d) and (c + 1, d + 1), so cell (i, j) has the corners (i - 1, j - 1),
// (i, j - 1), (i, j), (i - 1, j).
struct CellCorners {
    Array2<float> x{{mx + 1, my + 1}, {0, 0}};
    Array2<float> y{{mx + 1, my + 1}, {0, 0}};
};

// The result per cell: FRAC(i, j, k), the fraction (0 .. 1) of the counted pixels that carry code k,
// and the number of pixels counted; and over all cells, the pixels left out for a negative code.
struct CellFractions {
    Array3<float> frac;
    Array2<std::int32_t> pixels{{mx, my}};
    std::int64_t negative_codes = 0;
    explicit CellFractions(int nclass) : frac({mx, my, nclass}) {}
};

// The rasterisation with the raster's coordinates AINX (its columns) and AINY (its rows), both equally
// spaced, AINX increasing and AINY increasing or decreasing, the spacing taken from their first two
// values. The log receives the
// warnings (a cell out of the raster, vertical edges "EQ pts", four crossings of a scan line). Stops
// the run: NCLASS above 50 (no message), a code above NCLASS, a scan line with fewer than two
// crossings.
void UPScor(OutUnit& out, std::span<const float> AINX, std::span<const float> AINY, int NCLASS,
            const PixelCode& code, const CellCorners& corners, CellFractions& result);

// The same over an open netCDF raster: the integer variable `name` indexed by column and row (columns
// fastest), read one pixel at a time. A failed read prints "UPScor: CORINE reading error" and the
// pixel, then stops with the netCDF readers' status 3, as does a failed variable look-up.
void UPScor(OutUnit& out, std::span<const float> AINX, std::span<const float> AINY, int NCLASS,
            DatasetNc& file, std::string_view name, const CellCorners& corners, CellFractions& result);

} // namespace velkar
