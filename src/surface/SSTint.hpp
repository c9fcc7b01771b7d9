#pragma once
// The weekly Reynolds sea-surface temperature of the current date over open water.

#include <optional>
#include <string_view>
#include <vector>

#include "blocks/state.hpp"
#include "core/array.hpp"
#include "core/sizes.hpp"
#include "interp/INTbil.hpp"
#include "interp/INTmsk.hpp"
#include "interp/intbic.hpp"

namespace velkar {

// The data set's 1-degree grid.
constexpr int SST_NLON = 360;
constexpr int SST_NLAT = 180;
constexpr int SST_MOST_RECORDS = 1010; // weekly fields of the climatological period

// What SSTint keeps from call to call: the two interpolated planes (a plane the interpolation order
// leaves alone keeps its contents). The rest is rewritten at every call: the axes and time vector of
// the file, the current field in K (columns rotated to start at 180 W), its land mask, and the work
// storage of the fill and of the two interpolation methods, the cells the fill did not reach (1, else
// 0) and, for each plane, the nested points next to such cells (non-zero).
struct SaveSST {
    Array2<float> SST__1{{mx, my}}, SST__2{{mx, my}};

    Array1<float> lon{{SST_NLON}}, lat{{SST_NLAT}};
    std::vector<double> time;
    std::vector<double> mask; // the file's, in its own order (columns not rotated)
    Array2<float> field{{SST_NLON, SST_NLAT}};
    Array2<float> beyond{{SST_NLON, SST_NLAT}};
    bool any_beyond = false;
    Array2<float> beyond_1{{mx, my}}, beyond_2{{mx, my}};
    std::vector<float> raw;
    MskScratch fill;
    BilScratch bil;
    BicScratch bic;
    Array2<float> tmp, w1, w2;
};

// Replaces, at the date DAT_H, VKRsst everywhere and VKR_st over open water (VKRsol <= 2, where the
// value is not below freezing) by the Reynolds SST of SSTdir's "sst_1981-2001_hanning.nc",
// interpolated horizontally (HORint 1 bilinear, 3 bicubic) and linearly in time between the two weekly
// fields around the date. The shared date iyrDAT .. jhuDAT is set to the date. Values the file marks as
// missing (any value of the "_FillValue" or "missing_value" of "sst", over land) are filled from their
// neighbours before the interpolation; a nested point whose value still lies outside the range of a record's
// valid values, or next to a cell the fill does not reach, keeps the values the forcing gave it. A date
// outside the file's weeks changes nothing. "time" is read by its "units" (sst_time_units); a file
// without them counts days since day 14 of year 1. A failure of the netCDF library stops the run with
// status 3; values no such file holds stop it with status 1, naming the variable and the value: "units"
// of "time" that count no days or hours since a date, a "time" that is not finite and strictly
// increasing, and, in the two records read, a value at a cell the "mask" marks as sea (non-zero) that is
// neither such a mark nor -5 to 45 degrees Celsius.
void SSTint(State& st);

// The date's time in days since day 14 of year 1 (year 0 a leap year), from its date counted in the
// Gregorian calendar whatever the run's calendar, so the season is right in 365- and 360-day runs;
// single precision as the file's time axis was matched with.
float sst_time_of_date(int year, int month, int day, int hour);

// The time axis of a "units" text "days since DATE" or "hours since DATE" (the unit in any case, also
// "day" or "hour"; DATE as Y-M-D, optionally followed, after a blank or a "T", by the time h[:m[:s]] and
// "Z" or "UTC"): a value v of the axis is the time origin_days + v / values_per_day in days since day 14
// of year 1, DATE counted in the Gregorian calendar with year 0 a leap year. Nothing for any other text.
// "days since 0001-01-14 00:00:00" gives the axis as the file holds it.
struct SstTimeUnits {
    double values_per_day = 1.0; // 1 for days, 24 for hours
    double origin_days = 0.0;
};
std::optional<SstTimeUnits> sst_time_units(std::string_view units);

// The record c (from 1) with time(c) <= t < time(c + 1), or 0 when no two records bracket t.
int sst_bracket(const std::vector<double>& time, double t);

} // namespace velkar
