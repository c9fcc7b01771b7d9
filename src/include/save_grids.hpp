#pragma once
// Saved local state of the grids routines (tables, first-call switches, caches).

namespace velkar {

struct SaveGrids {};

}  // namespace velkar
