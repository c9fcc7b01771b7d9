// The Reynolds sea-surface temperature of the synthetic case, ./input/SST/sst_1981-2001_hanning.nc: the
// data set's 1-degree grid ("lon" 0.5 .. 359.5 E, "lat" 89.5 S .. 89.5 N), weekly records of "sst" in
// hundredths of a degree Celsius (16-bit, _FillValue and missing_value -32768 over land), "mask" (1 sea,
// 0 land), "time" in days since day 14 of year 1 (year 0 a leap year). Only the weeks around the run are
// written, from two weeks before its first date to two weeks after its last one (dates counted as
// Gregorian ones, as the reader counts them): netCDF-4, a chunk per record, deflated.
//
// Land: the coast of the case's relief (tools/mkcase_topo.cpp), lon - 4 sin((lat - 30) pi / 18) > 0,
// between 25 N and 75 N and west of 45 E; its interior lies farther from the sea than the reader's
// neighbour fill reaches.
// Sea, with d the day of the year of the record's middle (stamp + 3.5 days):
//   T (deg C) = max(-1.8, 27 - 0.36 |lat| + 0.02 lon + 3 (|lat| / 60) cos(2 pi (d - 225) / 365.25) s),
//   s = 1 north of the equator, -1 south of it: warmest in August in the north, in February in the south.

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "mkcase.hpp"
#include "mkcase_forcing.hpp"
#include "nc_writer.hpp"

namespace velkar::mkcase {

namespace {

constexpr int SST_NX = 360, SST_NY = 180;
constexpr short SST_FILL = -32768;
constexpr double SST_WEEK_MIDDLE = 3.5;  // days from a stamp to the middle of its week
constexpr double SST_DAY_ORIGIN = 379.0; // days from year 0, January 1 to year 1, January 14
constexpr double SST_MARGIN_DAYS = 14.0; // weeks written before and after the run

bool sst_land(double lon, double lat) {
    const double l = lon >= 180.0 ? lon - 360.0 : lon;
    return lat > 25.0 && lat < 75.0 && l < 45.0 && l - 4.0 * std::sin((lat - 30.0) * PI / 18.0) > 0.0;
}

double sst_sea_celsius(double lon, double lat, double yday) {
    const double l = lon >= 180.0 ? lon - 360.0 : lon;
    const double season = 3.0 * (std::fabs(lat) / 60.0) * std::cos(2.0 * PI * (yday - 225.0) / 365.25) *
                          (lat >= 0.0 ? 1.0 : -1.0);
    return std::fmax(-1.8, 27.0 - 0.36 * std::fabs(lat) + 0.02 * l + season);
}

bool sst_leap(int y) {
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

// Days from year 0, January 1 to the date, every date counted in the Gregorian calendar.
double sst_gregorian_days(int y, int m, int d, int h) {
    static const int MONTH[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    double days = 0.0;
    for (int k = 0; k < y; ++k)
        days += sst_leap(k) ? 366 : 365;
    for (int k = 1; k < m; ++k)
        days += MONTH[k - 1] + (k == 2 && sst_leap(y) ? 1 : 0);
    return days + (d - 1) + h / 24.0;
}

// Day of the year (from 0) of a time in the file's units.
double sst_day_of_year(double t) {
    double days = t + SST_DAY_ORIGIN;
    int y = 0;
    while (days >= (sst_leap(y) ? 366 : 365))
        days -= sst_leap(y++) ? 366 : 365;
    return days;
}

} // namespace

void write_reynolds_sst(const CaseOptions& opt) {
    const std::vector<Date> dates = run_dates(opt);
    const double first =
        sst_gregorian_days(dates.front().year, dates.front().month, dates.front().day, dates.front().hour) -
        SST_DAY_ORIGIN;
    const double last =
        sst_gregorian_days(dates.back().year, dates.back().month, dates.back().day, dates.back().hour) -
        SST_DAY_ORIGIN;
    std::vector<double> stamps;
    for (double t = std::floor(first - SST_MARGIN_DAYS); t <= last + SST_MARGIN_DAYS; t += 7.0)
        stamps.push_back(t - SST_WEEK_MIDDLE);

    const std::filesystem::path dir = std::filesystem::path(opt.dir) / "input" / "SST";
    std::filesystem::create_directories(dir);
    NcWriter nc((dir / "sst_1981-2001_hanning.nc").string(), NC_NETCDF4);
    const int dlon = nc.dim("lon", SST_NX), dlat = nc.dim("lat", SST_NY);
    const int dtime = nc.dim("time", stamps.size());
    const int vlon = nc.var("lon", NC_FLOAT, {dlon});
    nc.text(vlon, "units", "degrees_east");
    const int vlat = nc.var("lat", NC_FLOAT, {dlat});
    nc.text(vlat, "units", "degrees_north");
    const int vtime = nc.var("time", NC_DOUBLE, {dtime});
    nc.text(vtime, "units", "days since 0001-01-14 00:00:00");
    const int vmask = nc.var("mask", NC_SHORT, {dlat, dlon});
    nc.text(vmask, "long_name", "sea mask, 1 sea, 0 land");
    const int vsst = nc.var("sst", NC_SHORT, {dtime, dlat, dlon});
    nc.chunking(vsst, {1, SST_NY, SST_NX});
    nc.deflate(vsst, true, 4);
    nc.numbers(vsst, "_FillValue", NC_SHORT, {SST_FILL});
    nc.numbers(vsst, "missing_value", NC_SHORT, {SST_FILL});
    nc.text(vsst, "units", "0.01 degC");
    nc.text(vsst, "long_name", "weekly sea-surface temperature, synthetic climatology");
    nc.text(NC_GLOBAL, "title", "Synthetic Reynolds SST of the VELKAR case");
    nc.end_definitions();

    std::vector<float> lon, lat;
    for (int i = 0; i < SST_NX; ++i)
        lon.push_back(0.5f + static_cast<float>(i));
    for (int j = 0; j < SST_NY; ++j)
        lat.push_back(-89.5f + static_cast<float>(j));
    nc.put(vlon, lon.data());
    nc.put(vlat, lat.data());
    nc.put(vtime, stamps.data());
    std::vector<int> mask, sst(static_cast<std::size_t>(SST_NX) * SST_NY);
    for (int j = 0; j < SST_NY; ++j)
        for (int i = 0; i < SST_NX; ++i)
            mask.push_back(sst_land(lon[i], lat[j]) ? 0 : 1);
    nc.put(vmask, {0, 0}, {SST_NY, SST_NX}, mask.data());
    for (std::size_t r = 0; r < stamps.size(); ++r) {
        const double d = sst_day_of_year(stamps[r] + SST_WEEK_MIDDLE);
        for (int j = 0; j < SST_NY; ++j) {
            for (int i = 0; i < SST_NX; ++i) {
                const std::size_t p = static_cast<std::size_t>(j) * SST_NX + static_cast<std::size_t>(i);
                sst[p] = sst_land(lon[i], lat[j])
                             ? SST_FILL
                             : static_cast<int>(std::lround(100.0 * sst_sea_celsius(lon[i], lat[j], d)));
            }
        }
        nc.put(vsst, {r, 0, 0}, {1, SST_NY, SST_NX}, sst.data());
    }
    nc.close();
}

} // namespace velkar::mkcase
