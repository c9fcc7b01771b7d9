#pragma once
// The nested model's run description ZEBdom.dat: a fixed-column header (values in the first 53 columns,
// labels from column 55) and titled blocks of the surface fields, longitude, latitude and sigma levels.
// The nested model reads the values by position.

#include <cstdint>

#include "output/ZEBout.hpp"

namespace velkar {

struct State;

// Time zone of the domain centre longitude lon0 (degrees east): the nearest whole multiple of 15
// degrees (halves away from zero), folded into -12..12.
std::int32_t time_zone(float lon0);

// Writes ZEBdom.dat at the output prefix and closes it.
void ZEBdom(const State& st, const ZebDate& z);

} // namespace velkar
