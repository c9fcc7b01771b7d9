// LSCfil.dat and the forcing files of the synthetic case: a reanalysis of the ECMWF family ("ER5",
// 40 hybrid levels "CSTp", "SIGp", a 1200 x 167 window at 0.25 degrees) or of the NCEP family ("NCP",
// 17 pressure levels "level", a 100 x 56 window at 1 degree), 6-hourly records from the run's start
// to its end, one netCDF-4 file per month. Fields are chunked by horizontal plane (a level of a record
// is one read) and deflated after rounding to 5 significant digits (0.01 K, 1 Pa), which halves the
// files; missing values stay exact.
//
// Windows: ER5 150 W to 149.75 E, 68 N down to 26.5 N; NCP 40 W to 59 E, 75 N down to 20 N. Both hold
// the nested grid (14.7 W to 35.2 E, 28.6 N to 66.5 N) with two degrees or more to spare; latitudes
// run north to south as in the reanalysis files.
//
// The atmosphere (lon, lat in degrees, t hours since the run's start, p in kPa):
// - land east of the coast lon > -9 + 4 sin((lat - 36) pi / 30) and north of lat > 36 + 3 sin(lon pi / 20);
// - surface height, land only: 150 + 2200 G(lon - 10, 5; lat - 46.5, 1.2) (an Alpine ridge)
//   + 900 G(lon + 4, 3; lat - 40, 2) + 1200 G(lon - 15, 3; lat - 64, 4), G(a, sa; b, sb) = exp(-(a/sa)^2 -
//   (b/sb)^2);
// - sea-level temperature T0 = 281 - 0.75 (lat - 45), 3 K colder on land, with a diurnal cycle of 3 K
//   on land peaking at 14 h local solar time;
// - sea-level pressure P0 = 101300 + 800 cos((lat - 35) pi / 30) - 2200 G(lon - lc, 12; lat - 58, 6) Pa,
//   a low whose centre lc = -30 + 10 t / 24 moves east 10 degrees a day;
// - surface pressure ps = P0 (1 - 0.0065 h / T0)^(g / (R 0.0065)), the standard atmosphere's;
// - temperature T = T0 (p / P0)^(R 0.0065 / g), at least 216.65 K (the tropopause);
// - wind u = (8 + 40 exp(-((p - 25)/10)^2) exp(-((lat - 48)/8)^2)) (0.4 + 0.6 min(1, (ps - p)/10)),
//   a jet at 25 kPa over 48 N slowed in the lowest 10 kPa; v = 5 sin((lon - lc) pi / 25)
//   cos((lat - 48) pi / 50) (0.6 + 0.4 exp(-((p - 30)/15)^2));
// - humidity q = rh qsat(T, p), rh = 0.2 + 0.65 exp(-((ps - p)/12)^2): a moist boundary layer;
// - sea-surface temperature max(271.4, 290 - 0.45 (lat - 30)); sea ice min(1, (lat - 64)/3) north of 64 N;
//   both missing (1e21) on land; the skin temperature: on land T0 - 0.0065 h with the diurnal cycle,
//   at sea the SST, below 271.35 K under ice;
// - cloud water (rh - 0.75) qsat(T, p) where rh > 0.75, so that the vapour and the cloud water together
//   stay below 0.95 of saturation, as liquid above 258 K ("CLWC") and as ice below ("CIWC"): in every
//   ER5 file (an ECMWF reanalysis carries them, and the nesting may add them to the humidity) and in
//   every file of run mode 3 (the gust estimation reads them).
// - soil water of the two top layers, "SWVL1", "SWVL2" (ER5) or "SWL1", "SWL2" (the others): the
//   relative wetness w1 = 0.55 + 0.25 sin(lon pi / 15) cos(lat pi / 20) and w2 = 0.8 w1 + 0.15 on land, 1 at
//   sea, times the family's saturated value (ER5 0.47, the others 0.032).
// "ZEB" (the nested model's own output as forcing, --forcing ZEB) carries the same atmosphere on a
// curvilinear grid made from NCP's: point (i, j), from 1, at lon = -41 + i + 0.5 sin((j - 1) pi / 11),
// lat = 76 - j + 0.4 sin((i - 1) pi / 13), 2-D "lon" and "lat" on km axes "x", "y" of 100 km, 30 sigma
// levels "level" sigma_k = (k / 30.5)^1.6 at p = 0.01 + sigma (ps - 0.01) kPa, the fields under the
// nested model's names ("sh", "pstar" in kPa, "tairSL" the skin temperature, "sicSL", "isol" 4 on land
// and 1 at sea, "uairDY", "vairDY" east and north, "qvDY", "tairDY", "SWL1", "SWL2") and the date words
// "date" and "year", in one file per month. Its files of run mode 3 also carry what the gust estimation
// reads of the nested model's output: the surface-layer "SLutsl" = u* theta* (K m/s) = -0.05 max(0,
// cos((solar hour - 14) pi / 12)) on land (heat going up by day) and -0.005 at sea; the turbulent kinetic
// energy "ect_TE" = 0.1 + 1.5 exp(-((ps - p)/10)^2) m2/s2, turbulent in the boundary layer; the cloud
// water as above, "qwHY" liquid and "qiHY" ice, with a tenth of each falling as rain "qrHY" and snow
// "qsHY" (kg/kg).
// "CM3" (a climate model of twelve 30-day months, the "GCM" family) has the hybrid levels of ER5 on the
// 1-degree window of NCP, "SST1", "SST2" as skin and sea temperatures, and dates of its own calendar from
// 2000-02-29 00h (so they pass 30 February); "time" counts hours of that calendar.
// Hybrid levels of ER5: eta_k = 0.0015 + 0.9935 (k/40)^1.4, SIGp = eta ((eta - 0.2)/0.795)^1.5 above
// eta 0.2 (else 0), CSTp = 100000 (eta - SIGp) Pa: pressure levels aloft, the lowest at 0.995 ps; the
// levels stay in order for surface pressures from 70 kPa up.

#include "mkcase_forcing.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "mkcase_atmosphere.hpp"
#include "nc_writer.hpp"

namespace velkar::mkcase {

namespace {

using std::numbers::pi;

// The run of the case starts 2000-01-01 00h (VKRing.ctr record 21).
constexpr std::chrono::year_month_day RUN_START{std::chrono::year{2000}, std::chrono::January,
                                                std::chrono::day{1}};
constexpr float MISSING_VALUE = 1.0e21f;

struct Grid {
    float lon0, dlon;
    int ni;
    float lat0, dlat;
    int nj;
    float lon(int i) const { return lon0 + dlon * static_cast<float>(i); } // i from 0
    float lat(int j) const { return lat0 + dlat * static_cast<float>(j); }
};

struct Family {
    std::string code; // forcing code of the control file
    Grid grid;
    std::string lev_dim;   // "lev" (hybrid) or "level" (hPa)
    std::string skin, sst; // names of the skin and sea-surface temperatures
    int nk;
    bool hybrid;
    // The fields of the window's mirror image across the equator: a southern case's atmosphere is the
    // northern one's.
    bool mirrored = false;
};

const Family ER5{"ER5", {-150.0f, 0.25f, 1200, 68.0f, -0.25f, 167}, "lev", "STL1", "SSTK", 40, true};
const Family NCP{"NCP", {-40.0f, 1.0f, 100, 75.0f, -1.0f, 56}, "level", "SST1", "SST2", 17, false};
const Family CM3{"CM3", {-40.0f, 1.0f, 100, 75.0f, -1.0f, 56}, "lev", "SST1", "SST2", 40, true};
// The windows of the Antarctic case: 48 S (30 S) down to 89.5 S (85 S).
const Family ER5_SOUTH{"ER5", {-150.0f, 0.25f, 1200, -48.0f, -0.25f, 167}, "lev", "STL1", "SSTK", 40, true,
                       true};
const Family NCP_SOUTH{"NCP", {-40.0f, 1.0f, 100, -30.0f, -1.0f, 56}, "level", "SST1", "SST2", 17, false,
                       true};
// The curvilinear grid's code; its fields are written by write_zeb_file.
const Family ZEB{"ZEB", {-40.0f, 1.0f, 100, 75.0f, -1.0f, 56}, "level", "tairSL", "tairSL", 30, false};
const float NCP_LEVELS_HPA[] = {10,  20,  30,  50,  70,  100, 150, 200, 250,
                                300, 400, 500, 600, 700, 850, 925, 1000};

double gauss(double a, double sa, double b, double sb) {
    return std::exp(-(a / sa) * (a / sa) - (b / sb) * (b / sb));
}

double low_centre(double t) {
    return -30.0 + 10.0 * t / 24.0;
}

// The dates of the 360-day case: from 2000-02-29 00h in months of 30 days.
std::vector<Date> run_dates_360(const CaseOptions& opt) {
    constexpr int DAYS_360 = 30, YEAR_360 = 360;
    const int start_day = 1 * DAYS_360 + 28; // 29 February, days from 1 January
    std::vector<Date> dates;
    for (int n = 0; n <= opt.days * 24 / STEP_HOURS; ++n) {
        const int h = n * STEP_HOURS;
        const int d = start_day + h / 24;
        const int year = 2000 + d / YEAR_360, month = d % YEAR_360 / DAYS_360 + 1, day = d % DAYS_360 + 1;
        const double days_1900 = (year - 1900) * YEAR_360 + (month - 1) * DAYS_360 + day - 1;
        dates.push_back({year, month, day, h % 24, days_1900 * 24.0 + h % 24, static_cast<double>(h)});
    }
    return dates;
}

// Relative wetness of the two soil layers; the family's saturated soil water.
float soil_wetness(const Surface& s, float lon, float lat, int layer) {
    if (!s.land)
        return 1.0f;
    const double w1 = 0.55 + 0.25 * std::sin(lon * pi / 15.0) * std::cos(lat * pi / 20.0);
    return static_cast<float>(layer == 1 ? w1 : 0.8 * w1 + 0.15);
}
float saturated_soil_water(const Family& f) {
    return f.code == "ER5" ? 0.47f : 0.032f;
}

} // namespace

std::vector<Date> run_dates(const CaseOptions& opt) {
    using namespace std::chrono;
    if (calendar_360(opt))
        return run_dates_360(opt);
    const sys_days start{RUN_START};
    const auto origin = sys_days{year{1900} / January / 1};
    std::vector<Date> dates;
    for (int n = 0; n <= opt.days * 24 / STEP_HOURS; ++n) {
        const int h = n * STEP_HOURS;
        const sys_days day_of = start + days{h / 24};
        const year_month_day ymd{day_of};
        dates.push_back({static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                         static_cast<int>(static_cast<unsigned>(ymd.day())), h % 24,
                         static_cast<double>((start - origin).count()) * 24.0 + h, static_cast<double>(h)});
    }
    return dates;
}

// --- The analytic atmosphere --------------------------------------------------------------------

bool land(float lon, float lat) {
    return lon > -9.0 + 4.0 * std::sin((lat - 36.0) * pi / 30.0) &&
           lat > 36.0 + 3.0 * std::sin(lon * pi / 20.0);
}

float surface_height(float lon, float lat) {
    if (!land(lon, lat))
        return 0.0f;
    return static_cast<float>(150.0 + 2200.0 * gauss(lon - 10.0, 5.0, lat - 46.5, 1.2) +
                              900.0 * gauss(lon + 4.0, 3.0, lat - 40.0, 2.0) +
                              1200.0 * gauss(lon - 15.0, 3.0, lat - 64.0, 4.0));
}

Surface surface(float lon, float lat, const Date& d) {
    Surface s{};
    s.land = land(lon, lat);
    s.h = surface_height(lon, lat);
    const double solar_hour = d.hour + lon / 15.0;
    const double diurnal = s.land ? 3.0 * std::cos(2.0 * pi * (solar_hour - 14.0) / 24.0) : 0.0;
    s.T0 = static_cast<float>(281.0 - 0.75 * (lat - 45.0) - (s.land ? 3.0 : 0.0) + diurnal);
    s.P0 = static_cast<float>(0.001 * (101300.0 + 800.0 * std::cos((lat - 35.0) * pi / 30.0) -
                                       2200.0 * gauss(lon - low_centre(d.t), 12.0, lat - 58.0, 6.0)));
    const float exponent = G_EARTH / (R_AIR * LAPSE);
    s.ps = s.P0 * std::pow(1.0f - LAPSE * s.h / s.T0, exponent);
    if (s.land) {
        s.sst = MISSING_VALUE;
        s.ci = MISSING_VALUE;
        s.skin = s.T0 - LAPSE * s.h + static_cast<float>(0.5 * diurnal);
    } else {
        s.sst = std::fmax(271.4f, 290.0f - 0.45f * (lat - 30.0f));
        s.ci = lat > 64.0f ? std::fmin(1.0f, (lat - 64.0f) / 3.0f) : 0.0f;
        s.skin = s.ci > 0.0f ? std::fmin(s.sst, 271.35f - 2.0f * s.ci) : s.sst;
    }
    return s;
}

float temperature(const Surface& s, float p) {
    const float t = s.T0 * std::pow(p / s.P0, R_AIR * LAPSE / G_EARTH);
    return std::fmax(t, TROPOPAUSE_T);
}

namespace {

float relative_humidity(const Surface& s, float p) {
    const float dp = (s.ps - p) / 12.0f;
    return 0.2f + 0.65f * std::exp(-dp * dp);
}

// The cloud water of temperature t, relative humidity rh and saturation qs (see the top of the file).
struct CloudWater {
    float liquid, ice;
};
CloudWater cloud_water(float t, float rh, float qs) {
    const float cloud = rh > 0.75f ? (rh - 0.75f) * qs : 0.0f;
    return t > 258.0f ? CloudWater{cloud, 0.0f} : CloudWater{0.0f, cloud};
}

float wind_u(const Surface& s, float p, float lat) {
    const float jet = 40.0f * std::exp(-std::pow((p - 25.0f) / 10.0f, 2.0f)) *
                      std::exp(-std::pow((lat - 48.0f) / 8.0f, 2.0f));
    return (8.0f + jet) * (0.4f + 0.6f * std::fmin(1.0f, (s.ps - p) / 10.0f));
}

float wind_v(float p, float lon, float lat, const Date& d) {
    return static_cast<float>(5.0 * std::sin((lon - low_centre(d.t)) * pi / 25.0) *
                              std::cos((lat - 48.0) * pi / 50.0) *
                              (0.6 + 0.4 * std::exp(-std::pow((p - 30.0) / 15.0, 2.0))));
}

struct HybridCoefficients {
    std::vector<float> CSTp, SIGp; // Pa, dimensionless; level 1 at the top
};

HybridCoefficients hybrid_coefficients(int nk) {
    HybridCoefficients h;
    for (int k = 1; k <= nk; ++k) {
        const double eta = 0.0015 + 0.9935 * std::pow(static_cast<double>(k) / nk, 1.4);
        const double b = eta > 0.2 ? eta * std::pow((eta - 0.2) / 0.795, 1.5) : 0.0;
        h.SIGp.push_back(static_cast<float>(b));
        h.CSTp.push_back(static_cast<float>(100000.0 * (eta - b)));
    }
    return h;
}

// --- netCDF output --------------------------------------------------------------------------------

// A variable on dims (slowest first); fields are chunked by horizontal plane, rounded and deflated.
int def_var(NcWriter& nc, const std::string& name, nc_type type, const std::vector<int>& dims,
            const std::string& units, const std::string& long_name) {
    const int v = nc.var(name, type, dims);
    if (dims.size() >= 3) {
        std::vector<std::size_t> chunk(dims.size(), 1);
        for (std::size_t d = dims.size() - 2; d < dims.size(); ++d)
            chunk[d] = nc.dim_len(dims[d]);
        nc.chunking(v, chunk);
        nc.deflate(v, true, 1);
        nc.quantize(v, NC_QUANTIZE_GRANULARBR, 5);
    }
    if (!units.empty())
        nc.text(v, "units", units);
    nc.text(v, "long_name", long_name);
    return v;
}

void missing(NcWriter& nc, int v) {
    nc.fill_value(v, MISSING_VALUE);
    nc.floats(v, "missing_value", {MISSING_VALUE});
}

// Variables of one forcing file.
struct FileVars {
    int date, year, month, day, hour;
    int sh, sp, skin, sst, ci;
    int t, u, v, q, clwc = -1, ciwc = -1;
    int sw1, sw2;
};

std::vector<float> axis(float first, float step, int n) {
    std::vector<float> a;
    for (int i = 0; i < n; ++i)
        a.push_back(first + step * static_cast<float>(i));
    return a;
}

FileVars define_file(NcWriter& nc, const Family& f, bool clouds, const std::vector<Date>& dates) {
    const Grid& g = f.grid;
    const int dlon = nc.dim("lon", static_cast<std::size_t>(g.ni));
    const int dlat = nc.dim("lat", static_cast<std::size_t>(g.nj));
    const int dlev = nc.dim(f.lev_dim, static_cast<std::size_t>(f.nk));
    const int dtime = nc.dim("time", NC_UNLIMITED);
    const int vlon = def_var(nc, "lon", NC_FLOAT, {dlon}, "degrees_east", "longitude");
    const int vlat = def_var(nc, "lat", NC_FLOAT, {dlat}, "degrees_north", "latitude");
    const int vlev = f.hybrid ? def_var(nc, "lev", NC_FLOAT, {dlev}, "", "model level number, 1 at the top")
                              : def_var(nc, "level", NC_FLOAT, {dlev}, "hPa", "pressure level");
    const int vtime = def_var(nc, "time", NC_DOUBLE, {dtime}, "hours since 1900-01-01 00:00:00", "time");
    if (f.code == CM3.code)
        nc.text(vtime, "calendar", "360_day");
    int cstp = -1, sigp = -1;
    if (f.hybrid) {
        cstp = def_var(nc, "CSTp", NC_FLOAT, {dlev}, "Pa", "hybrid coefficient a of the level pressures");
        sigp = def_var(nc, "SIGp", NC_FLOAT, {dlev}, "1", "hybrid coefficient b of the level pressures");
    }
    FileVars v{};
    v.date = def_var(nc, "date", NC_FLOAT, {dtime}, "MMDDHH", "month, day and hour");
    v.year = def_var(nc, "YEAR", NC_FLOAT, {dtime}, "", "year");
    v.month = def_var(nc, "MONTH", NC_FLOAT, {dtime}, "", "month");
    v.day = def_var(nc, "DAY", NC_FLOAT, {dtime}, "", "day");
    v.hour = def_var(nc, "HOUR", NC_FLOAT, {dtime}, "", "hour");
    const std::vector<int> d2{dtime, dlat, dlon}, d3{dtime, dlev, dlat, dlon};
    v.sh = def_var(nc, "SH", NC_FLOAT, d2, "m", "surface height");
    v.sp = def_var(nc, "SP", NC_FLOAT, d2, "Pa", "surface pressure");
    v.skin = def_var(nc, f.skin, NC_FLOAT, d2, "K", "skin temperature");
    v.sst = def_var(nc, f.sst, NC_FLOAT, d2, "K", "sea-surface temperature");
    missing(nc, v.sst);
    v.ci = def_var(nc, "CI", NC_FLOAT, d2, "1", "sea-ice fraction");
    missing(nc, v.ci);
    const bool ecm = f.code == "ER5";
    v.sw1 = def_var(nc, ecm ? "SWVL1" : "SWL1", NC_FLOAT, d2, "m3 m-3", "soil water of the top layer");
    v.sw2 = def_var(nc, ecm ? "SWVL2" : "SWL2", NC_FLOAT, d2, "m3 m-3", "soil water of the second layer");
    v.t = def_var(nc, "T", NC_FLOAT, d3, "K", "temperature");
    v.u = def_var(nc, "U", NC_FLOAT, d3, "m s**-1", "eastward wind");
    v.v = def_var(nc, "V", NC_FLOAT, d3, "m s**-1", "northward wind");
    v.q = def_var(nc, "Q", NC_FLOAT, d3, "kg kg**-1", "specific humidity");
    if (clouds) {
        v.clwc = def_var(nc, "CLWC", NC_FLOAT, d3, "kg kg**-1", "cloud liquid water");
        v.ciwc = def_var(nc, "CIWC", NC_FLOAT, d3, "kg kg**-1", "cloud ice water");
    }
    nc.text(NC_GLOBAL, "title", "Synthetic " + f.code + " forcing of the VELKAR case");
    nc.text(NC_GLOBAL, "Conventions", "CF-1.6");
    nc.end_definitions();

    nc.put(vlon, axis(g.lon0, g.dlon, g.ni).data());
    nc.put(vlat, axis(g.lat0, g.dlat, g.nj).data());
    if (f.hybrid) {
        const HybridCoefficients h = hybrid_coefficients(f.nk);
        nc.put(vlev, axis(1.0f, 1.0f, f.nk).data());
        nc.put(cstp, h.CSTp.data());
        nc.put(sigp, h.SIGp.data());
    } else {
        nc.put(vlev, NCP_LEVELS_HPA);
    }
    std::vector<double> hours;
    for (const Date& d : dates)
        hours.push_back(d.hours_1900);
    nc.put(vtime, {0}, {hours.size()}, hours.data()); // as many records as dates
    return v;
}

void put_date_words(NcWriter& nc, const FileVars& v, const std::vector<Date>& dates) {
    std::vector<float> date, year, month, day, hour;
    for (const Date& d : dates) {
        date.push_back(static_cast<float>(d.month * 10000 + d.day * 100 + d.hour));
        year.push_back(static_cast<float>(d.year));
        month.push_back(static_cast<float>(d.month));
        day.push_back(static_cast<float>(d.day));
        hour.push_back(static_cast<float>(d.hour));
    }
    const std::vector<std::size_t> start{0}, count{dates.size()};
    nc.put(v.date, start, count, date.data());
    nc.put(v.year, start, count, year.data());
    nc.put(v.month, start, count, month.data());
    nc.put(v.day, start, count, day.data());
    nc.put(v.hour, start, count, hour.data());
}

// Pressure (kPa) of level k (from 1) over a surface of ps kPa.
float level_pressure(const Family& f, const HybridCoefficients& h, int k, float ps) {
    if (f.hybrid)
        return 0.001f * (h.CSTp[static_cast<std::size_t>(k - 1)] +
                         h.SIGp[static_cast<std::size_t>(k - 1)] * 1000.0f * ps);
    return NCP_LEVELS_HPA[k - 1] / 10.0f;
}

void put_record(NcWriter& nc, const Family& f, const FileVars& v, std::size_t rec, const Date& d) {
    const Grid& g = f.grid;
    const std::size_t n = static_cast<std::size_t>(g.ni) * static_cast<std::size_t>(g.nj);
    std::vector<Surface> surf(n);
    std::vector<float> sh(n), sp(n), skin(n), sst(n), ci(n), sw1(n), sw2(n);
    for (int j = 0; j < g.nj; ++j) {
        for (int i = 0; i < g.ni; ++i) {
            const std::size_t p =
                static_cast<std::size_t>(j) * static_cast<std::size_t>(g.ni) + static_cast<std::size_t>(i);
            const Surface s = surface(g.lon(i), f.mirrored ? -g.lat(j) : g.lat(j), d);
            surf[p] = s;
            sh[p] = s.h;
            sp[p] = 1000.0f * s.ps;
            skin[p] = s.skin;
            sst[p] = s.sst;
            ci[p] = s.ci;
            sw1[p] = saturated_soil_water(f) * soil_wetness(s, g.lon(i), g.lat(j), 1);
            sw2[p] = saturated_soil_water(f) * soil_wetness(s, g.lon(i), g.lat(j), 2);
        }
    }
    const std::vector<std::size_t> s2{rec, 0, 0},
        c2{1, static_cast<std::size_t>(g.nj), static_cast<std::size_t>(g.ni)};
    nc.put(v.sh, s2, c2, sh.data());
    nc.put(v.sp, s2, c2, sp.data());
    nc.put(v.skin, s2, c2, skin.data());
    nc.put(v.sst, s2, c2, sst.data());
    nc.put(v.ci, s2, c2, ci.data());
    nc.put(v.sw1, s2, c2, sw1.data());
    nc.put(v.sw2, s2, c2, sw2.data());

    const HybridCoefficients h = hybrid_coefficients(f.nk);
    std::vector<float> t(n), u(n), vv(n), q(n), lw(n), iw(n);
    const bool clouds = v.clwc >= 0;
    for (int k = 1; k <= f.nk; ++k) {
        for (int j = 0; j < g.nj; ++j) {
            for (int i = 0; i < g.ni; ++i) {
                const std::size_t p = static_cast<std::size_t>(j) * static_cast<std::size_t>(g.ni) +
                                      static_cast<std::size_t>(i);
                const Surface& s = surf[p];
                const float pk = level_pressure(f, h, k, s.ps);
                t[p] = temperature(s, pk);
                const float rh = relative_humidity(s, pk);
                const float qs = qsat(t[p], pk);
                q[p] = rh * qs;
                const float lat = f.mirrored ? -g.lat(j) : g.lat(j);
                u[p] = wind_u(s, pk, lat);
                vv[p] = wind_v(pk, g.lon(i), lat, d);
                const CloudWater c = cloud_water(t[p], rh, qs);
                lw[p] = c.liquid;
                iw[p] = c.ice;
            }
        }
        const std::vector<std::size_t> s3{rec, static_cast<std::size_t>(k - 1), 0, 0};
        const std::vector<std::size_t> c3{1, 1, static_cast<std::size_t>(g.nj),
                                          static_cast<std::size_t>(g.ni)};
        nc.put(v.t, s3, c3, t.data());
        nc.put(v.u, s3, c3, u.data());
        nc.put(v.v, s3, c3, vv.data());
        nc.put(v.q, s3, c3, q.data());
        if (clouds) {
            nc.put(v.clwc, s3, c3, lw.data());
            nc.put(v.ciwc, s3, c3, iw.data());
        }
    }
}

// --- The nested model's own output on its curvilinear grid ("ZEB") ---------------------------------

constexpr int ZEB_NI = 100, ZEB_NJ = 56, ZEB_NK = 30;
constexpr float ZEB_PTOP = 0.01f; // kPa

float zeb_lon(int i, int j) {
    return -41.0f + static_cast<float>(i) +
           0.5f * std::sin(static_cast<float>(j - 1) * static_cast<float>(pi) / 11.0f);
}

float zeb_lat(int i, int j) {
    return 76.0f - static_cast<float>(j) +
           0.4f * std::sin(static_cast<float>(i - 1) * static_cast<float>(pi) / 13.0f);
}

float zeb_sigma(int k) {
    return std::pow(static_cast<float>(k) / (ZEB_NK + 0.5f), 1.6f);
}

// One value per point of the plane, x fastest.
std::vector<float> zeb_plane(const std::function<float(int i, int j)>& f) {
    std::vector<float> v;
    for (int j = 1; j <= ZEB_NJ; ++j)
        for (int i = 1; i <= ZEB_NI; ++i)
            v.push_back(f(i, j));
    return v;
}

// The heat flux and turbulence that the gust estimation reads (see the top of the file).
float zeb_utsl(const Surface& s, float lon, const Date& d) {
    if (!s.land)
        return -0.005f;
    const double solar_hour = d.hour + lon / 15.0;
    return static_cast<float>(-0.05 * std::fmax(0.0, std::cos((solar_hour - 14.0) * pi / 12.0)));
}

float zeb_tke(const Surface& s, float p) {
    const float dp = (s.ps - p) / 10.0f;
    return 0.1f + 1.5f * std::exp(-dp * dp);
}

// `gusts`: the fields of run mode 3 too.
void write_zeb_file(const std::string& path, const std::vector<Date>& dates, bool gusts) {
    NcWriter nc(path, NC_NETCDF4);
    const int dtime = nc.dim("time", NC_UNLIMITED);
    const int dx = nc.dim("x", ZEB_NI), dy = nc.dim("y", ZEB_NJ), dlev = nc.dim("level", ZEB_NK);
    const int vtime = def_var(nc, "time", NC_FLOAT, {dtime}, "HOURS since 2000-01-01 00:00:00", "time");
    const int vx = def_var(nc, "x", NC_FLOAT, {dx}, "km", "x");
    const int vy = def_var(nc, "y", NC_FLOAT, {dy}, "km", "y");
    const int vlev = def_var(nc, "level", NC_FLOAT, {dlev}, "sigma_level", "level");
    const int vdate = def_var(nc, "date", NC_FLOAT, {dtime}, "MMDDHH", "Date (month day hour)");
    const int vyear = def_var(nc, "year", NC_FLOAT, {dtime}, "year", "Year");
    const std::vector<int> d2{dy, dx}, d2t{dtime, dy, dx}, d3{dtime, dlev, dy, dx};
    const int vlon = def_var(nc, "lon", NC_FLOAT, d2, "degrees_east", "Longitude");
    const int vlat = def_var(nc, "lat", NC_FLOAT, d2, "degrees_north", "Latitude");
    const int vsh = def_var(nc, "sh", NC_FLOAT, d2, "m", "Surface Height");
    const int visol = def_var(nc, "isol", NC_FLOAT, d2, "-", "Surface Type");
    const char* planes[][3] = {{"pstar", "kPa", "Surface Pressure"},
                               {"tairSL", "K", "Surface Air Temperature"},
                               {"sicSL", "-", "Sea Ice Fraction"},
                               {"SWL1", "m3 m-3", "soil water of the top layer"},
                               {"SWL2", "m3 m-3", "soil water of the second layer"}};
    const char* volumes[][3] = {{"tairDY", "K", "Temperature"},
                                {"uairDY", "m/s", "Eastward Wind"},
                                {"vairDY", "m/s", "Northward Wind"},
                                {"qvDY", "kg/kg", "Specific Humidity"}};
    const char* gust_planes[][3] = {{"SLutsl", "K m/s", "Surface Layer u* theta*"}};
    const char* gust_volumes[][3] = {{"ect_TE", "m2/s2", "Turbulent Kinetic Energy"},
                                     {"qwHY", "kg/kg", "Cloud Liquid Water"},
                                     {"qiHY", "kg/kg", "Cloud Ice"},
                                     {"qrHY", "kg/kg", "Rain Water"},
                                     {"qsHY", "kg/kg", "Snow Water"}};
    std::vector<int> vp, vv;
    for (const auto& f : planes)
        vp.push_back(def_var(nc, f[0], NC_FLOAT, d2t, f[1], f[2]));
    for (const auto& f : volumes)
        vv.push_back(def_var(nc, f[0], NC_FLOAT, d3, f[1], f[2]));
    if (gusts) {
        for (const auto& f : gust_planes)
            vp.push_back(def_var(nc, f[0], NC_FLOAT, d2t, f[1], f[2]));
        for (const auto& f : gust_volumes)
            vv.push_back(def_var(nc, f[0], NC_FLOAT, d3, f[1], f[2]));
    }
    nc.text(NC_GLOBAL, "title", "Synthetic ZEB output on a curvilinear grid: forcing of the VELKAR case");
    nc.end_definitions();

    nc.put(vx, axis(0.0f, 100.0f, ZEB_NI).data());
    nc.put(vy, axis(0.0f, 100.0f, ZEB_NJ).data());
    std::vector<float> sig;
    for (int k = 1; k <= ZEB_NK; ++k)
        sig.push_back(zeb_sigma(k));
    nc.put(vlev, sig.data());
    nc.put(vlon, zeb_plane(zeb_lon).data());
    nc.put(vlat, zeb_plane(zeb_lat).data());
    nc.put(vsh, zeb_plane([](int i, int j) { return surface_height(zeb_lon(i, j), zeb_lat(i, j)); }).data());
    nc.put(visol,
           zeb_plane([](int i, int j) { return land(zeb_lon(i, j), zeb_lat(i, j)) ? 4.0f : 1.0f; }).data());
    const std::size_t n2 = static_cast<std::size_t>(ZEB_NI) * ZEB_NJ;
    for (std::size_t r = 0; r < dates.size(); ++r) {
        const Date& d = dates[r];
        const float hours = static_cast<float>(d.t),
                    mmddhh = static_cast<float>(d.month * 10000 + d.day * 100 + d.hour);
        const float year = static_cast<float>(d.year);
        nc.put(vtime, {r}, {1}, &hours);
        nc.put(vdate, {r}, {1}, &mmddhh);
        nc.put(vyear, {r}, {1}, &year);
        const auto at = [&](int i, int j) { return surface(zeb_lon(i, j), zeb_lat(i, j), d); };
        std::vector<std::vector<float>> p2 = {
            zeb_plane([&](int i, int j) { return at(i, j).ps; }),
            zeb_plane([&](int i, int j) { return at(i, j).skin; }),
            zeb_plane([&](int i, int j) { return at(i, j).land ? 0.0f : at(i, j).ci; }),
            zeb_plane([&](int i, int j) {
                return 0.032f * soil_wetness(at(i, j), zeb_lon(i, j), zeb_lat(i, j), 1);
            }),
            zeb_plane([&](int i, int j) {
                return 0.032f * soil_wetness(at(i, j), zeb_lon(i, j), zeb_lat(i, j), 2);
            })};
        if (gusts)
            p2.push_back(zeb_plane([&](int i, int j) { return zeb_utsl(at(i, j), zeb_lon(i, j), d); }));
        for (std::size_t f = 0; f < p2.size(); ++f)
            nc.put(vp[f], {r, 0, 0}, {1, ZEB_NJ, ZEB_NI}, p2[f].data());
        std::vector<Surface> surf;
        for (int j = 1; j <= ZEB_NJ; ++j)
            for (int i = 1; i <= ZEB_NI; ++i)
                surf.push_back(at(i, j));
        for (int k = 1; k <= ZEB_NK; ++k) {
            std::vector<std::vector<float>> v3(vv.size(), std::vector<float>(n2));
            for (int j = 1; j <= ZEB_NJ; ++j) {
                for (int i = 1; i <= ZEB_NI; ++i) {
                    const std::size_t q = static_cast<std::size_t>((j - 1) * ZEB_NI + i - 1);
                    const Surface& s0 = surf[q];
                    const float pk = ZEB_PTOP + zeb_sigma(k) * (s0.ps - ZEB_PTOP);
                    const float t = temperature(s0, pk), rh = relative_humidity(s0, pk), qs = qsat(t, pk);
                    v3[0][q] = t;
                    v3[1][q] = wind_u(s0, pk, zeb_lat(i, j));
                    v3[2][q] = wind_v(pk, zeb_lon(i, j), zeb_lat(i, j), d);
                    v3[3][q] = rh * qs;
                    if (!gusts)
                        continue;
                    const CloudWater c = cloud_water(t, rh, qs);
                    v3[4][q] = zeb_tke(s0, pk);
                    v3[5][q] = c.liquid;
                    v3[6][q] = c.ice;
                    v3[7][q] = 0.1f * c.liquid;
                    v3[8][q] = 0.1f * c.ice;
                }
            }
            for (std::size_t f = 0; f < v3.size(); ++f)
                nc.put(vv[f], {r, static_cast<std::size_t>(k - 1), 0, 0}, {1, 1, ZEB_NJ, ZEB_NI},
                       v3[f].data());
        }
    }
    nc.close();
}

const Family& family_of(const CaseOptions& opt) {
    const bool south = opt.region == "ANT";
    if (opt.forcing == "ER5")
        return south ? ER5_SOUTH : ER5;
    if (opt.forcing == "NCP")
        return south ? NCP_SOUTH : NCP;
    if (opt.forcing == CM3.code)
        return CM3;
    throw std::runtime_error("forcing " + opt.forcing + " cannot be generated (ER5, NCP or CM3)");
}

void write_file(const std::string& path, const Family& f, bool clouds, const std::vector<Date>& dates) {
    NcWriter nc(path, NC_NETCDF4);
    const FileVars v = define_file(nc, f, clouds, dates);
    put_date_words(nc, v, dates);
    for (std::size_t r = 0; r < dates.size(); ++r)
        put_record(nc, f, v, r, dates[r]);
    nc.close();
}

} // namespace

void write_forcing(const CaseOptions& opt) {
    const Family& f = opt.forcing == "ZEB" ? ZEB : family_of(opt);
    const std::filesystem::path dir = std::filesystem::path(opt.dir) / "input" / "LSC";
    std::filesystem::create_directories(dir);
    const std::vector<Date> dates = run_dates(opt);

    std::vector<std::string> listed;
    for (std::size_t first = 0; first < dates.size();) {
        std::size_t last = first;
        while (last < dates.size() && dates[last].year == dates[first].year &&
               dates[last].month == dates[first].month)
            ++last;
        char name[32];
        std::snprintf(name, sizeof name, "%s_%04d%02d.nc", f.code.c_str(), dates[first].year,
                      dates[first].month);
        const std::vector<Date> month(dates.begin() + static_cast<std::ptrdiff_t>(first),
                                      dates.begin() + static_cast<std::ptrdiff_t>(last));
        if (opt.forcing == "ZEB") {
            write_zeb_file((dir / name).string(), month, opt.mode == 3);
        } else {
            write_file((dir / name).string(), f, f.code == "ER5" || opt.mode == 3, month);
        }
        listed.push_back(std::string("input/LSC/") + name);
        first = last;
    }
    const std::string list = (std::filesystem::path(opt.dir) / "LSCfil.dat").string();
    std::ofstream out(list);
    for (const std::string& p : listed)
        out << p << '\n';
    if (!out.flush())
        throw std::runtime_error("cannot write " + list);
}

} // namespace velkar::mkcase
