#pragma once
// Saved local state of the output routines (tables, first-call switches, caches, open files).

namespace velkar {

struct SaveOutput {};

}  // namespace velkar
