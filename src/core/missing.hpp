#pragma once
// Missing data. A value of MISSING_MARKS_FROM or more marks a missing datum wherever the program meets
// one (the forcing files' marks, a packed value equal to its fill, an SST the neighbour fill has not
// reached); MISSING_STORED is the value the program stores for one.

namespace velkar {

constexpr float MISSING_MARKS_FROM = 1.0e20f;
constexpr float MISSING_STORED = 1.0e21f;

} // namespace velkar
