#pragma once
// Saved local state of the surface routines (tables, first-call switches, caches, open files).

namespace velkar {

struct SaveSurface {};

}  // namespace velkar
