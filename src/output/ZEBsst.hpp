#pragma once
// The sea-surface temperature series ZEBsst.dat of the 2-D model version "Z2D": created at the first
// date, one group per date of 96 lines, line i holding the column mean sst1D(i) in K (list-directed,
// no date line), closed after the last date's group. Always text.

#include "output/ZEBout.hpp"
#include "output/save_output.hpp"

namespace velkar {

struct State;

// The series file, open from the first date to the last.
struct SaveSstSeries {
    NestedFile sst;
};

// Opens the file at its first group, appends this date's group, closes it at the last date, and logs
// each action.
void ZEBsst_series(State& st, const ZebDate& z);

} // namespace velkar
