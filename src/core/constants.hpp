#pragma once
// Physical constants shared by several routine families. A routine that uses a value of its own (a
// rounder pi, say) keeps it beside its code, with a comment saying so.

namespace velkar {

constexpr float G_EARTH = 9.81f;             // gravity, m/s2
constexpr float R_AIR = 287.0f;              // gas constant of dry air, J/(kg K)
constexpr float DEGRAD = 0.017453292f;       // radians per degree
constexpr float EARTH_RADIUS_M = 6371229.0f; // m
constexpr float SECONDS_PER_HOUR = 3600.0f;
constexpr int HOURS_PER_DAY = 24;      // an int, as the calendars count hours
constexpr float KPA_PER_PA = 0.001f;   // the nesting works in kPa, the forcing files give Pa
constexpr float M_PER_DEG = 111111.0f; // m per degree of latitude, the interpolations' and schemes' value

} // namespace velkar
