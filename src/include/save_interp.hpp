#pragma once
// Saved local state of the interp routines (tables, first-call switches, caches).

namespace velkar {

struct SaveInterp {};

}  // namespace velkar
