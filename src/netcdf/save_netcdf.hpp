#pragma once
// Saved local state of the netcdf routines (tables, first-call switches, caches).

namespace velkar {

struct SaveNetcdf {
    // True until the first reset of the tuning values: the first open or create call of the run.
    bool LSTART = true;
};

} // namespace velkar
