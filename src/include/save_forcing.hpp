#pragma once
// Saved local state of the forcing routines (tables, first-call switches, caches, open files).

namespace velkar {

struct SaveForcing {};

}  // namespace velkar
