#pragma once
// Saved local state of the netcdf routines (tables, first-call switches, caches).

#include <set>
#include <string>
#include <utility>

namespace velkar {

struct SaveNetcdf {
    // True until the first reset of the tuning values: the first open or create call of the run.
    bool LSTART = true;
    // (file, variable) pairs whose missing units have been noted.
    std::set<std::pair<std::string, std::string>> units_noted;
};

} // namespace velkar
