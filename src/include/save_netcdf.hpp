#pragma once
// Saved local state of the netcdf routines (tables, first-call switches, caches).

namespace velkar {

struct SaveNetcdf {};

}  // namespace velkar
