#pragma once
// Saved local state of the products routines (tables, first-call switches, caches, open files).

namespace velkar {

struct SaveProducts {};

}  // namespace velkar
