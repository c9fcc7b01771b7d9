#pragma once
// The analytic atmosphere of the case's forcing files (formulas at the top of mkcase_forcing.cpp), for
// tests that compare what the program makes of the files with the fields the files were made from.

#include <vector>

#include "mkcase.hpp"

namespace velkar::mkcase {

// One forcing date of the run.
struct Date {
    int year, month, day, hour;
    double hours_1900; // hours since 1900-01-01 00h
    double t;          // hours since the run's start
};

// The 6-hourly dates from the run's start (2000-01-01 00h; 2000-02-29 00h in the 360-day calendar of
// FORCING_360_DAY) to its end, both included.
std::vector<Date> run_dates(const CaseOptions& opt);

// The coast of the forcing files: land east of it and north of the southern shore.
bool land(float lon, float lat);
// m above sea level, 0 at sea.
float surface_height(float lon, float lat);

// One surface point of one record.
struct Surface {
    bool land;
    float h, T0, P0, ps; // m, K, kPa, kPa
    float sst, ci, skin; // K, fraction, K
};

Surface surface(float lon, float lat, const Date& d);
// K at p kPa over that surface: the standard atmosphere of its sea-level temperature and pressure,
// down to the tropopause's 216.65 K.
float temperature(const Surface& s, float p);

} // namespace velkar::mkcase
