// LSCfil.dat and the forcing file of the rain-disaggregation case (run mode 2): output of the nested model
// itself ("ZEB" forcing, the only one that carries precipitation), one yearly file input/LSC/ZEB_2000.nc
// with 6-hourly records from 2000-01-01 00h to the run's end. It is written with libZN, as the nested
// model writes its own output: km axes "x", "y", 30 sigma levels "level", 2-D longitudes and latitudes,
// the date words "date" (MMDDHH) and "year" per record.
//
// Grid: 32 x 48 points 100 km apart on a plane centred on 10 E, 48 N at point (16, 24): x = (i - 16) 100 km,
// y = (j - 24) 100 km, lat = 48 + y / 111.2, lon = 10 + x / (111.2 cos lat). The disaggregation grid of the
// case's ZEBgrd.ctr (25 km around 10 E, 48 N) then refines it by 4 and lies inside it with three forcing
// cells to spare.
//
// The atmosphere (p in kPa, h in m, t in hours since 2000-01-01 00h):
// - surface height h = 2000 exp(-((lon - 10)/6)^2 - ((lat - 46.5)/2)^2), an Alpine ridge;
// - sea-level temperature T0 = 281 - 0.75 (lat - 45) K, surface pressure ps = 101.3 (1 - 0.0065 h /
// T0)^5.2559;
// - levels p = 0.01 + sigma (ps - 0.01), sigma_k = (k / 30.5)^1.6; temperature T0 (p / 101.3)^0.19026, at
//   least 216.65 K; the air 1 K warmer than the ground ("tairSL");
// - wind u = 10 + 15 exp(-((p - 25)/15)^2) m/s from the west, v = 2 m/s; vertical wind (cm/s) 0.5 plus the
//   flow up the ridge, 100 u dh/dx, fading to zero at 30 kPa;
// - humidity q = rh qsat(T, p), rh = 0.75 + 0.2 exp(-((ps - p)/40)^2): moist enough aloft to condense;
// - precipitation rate 0.1 mm/h (1 + 4 h / 2000), accumulated from the file's start as rain ("rainHY", m)
//   where the ground is above freezing and as snow ("snowHY", m) elsewhere; sensible heat flux 20 W/m2.

#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "forcing/LSCvar.hpp"
#include "blocks/state.hpp"
#include "core/stop.hpp"
#include "mkcase.hpp"
#include "netcdf/ZNread.hpp"
#include "netcdf/ZNscreate.hpp"
#include "netcdf/ZNwrite.hpp"

namespace velkar::mkcase {

namespace {

constexpr int RAIN_NI = 32, RAIN_NJ = 48, RAIN_NK = 30;
constexpr int CENTRE_I = 16, CENTRE_J = 24;
constexpr float SPACING_KM = 100.0f;
constexpr float KM_PER_DEGREE = 111.2f;
constexpr float CENTRE_LON = 10.0f, CENTRE_LAT = 48.0f;
constexpr int STEP_HOURS = 6;
constexpr float P_SEA = 101.3f;         // kPa
constexpr float P_TOP = 0.01f;          // kPa, top of the nested model
constexpr float TROPOPAUSE_T = 216.65f; // K
constexpr float T_FREEZE = 273.15f;     // K
constexpr float RATE_M_PER_H = 1.0e-4f; // m/h of water away from the ridge
constexpr float W_TOP_P = 30.0f;        // kPa: the flow up the ridge fades out here
constexpr const char* RAIN_FILE = "ZEB_2000.nc";

struct Point {
    float lon, lat, h, dhdx; // degrees, m, m/m along x
    float T0, ps, tsurf;     // K, kPa, K
};

float sigma(int k) {
    return std::pow(static_cast<float>(k) / (RAIN_NK + 0.5f), 1.6f);
}

float level_pressure(const Point& p, int k) {
    return P_TOP + sigma(k) * (p.ps - P_TOP);
}

float temperature_at(const Point& p, float pk) {
    return std::fmax(TROPOPAUSE_T, p.T0 * std::pow(pk / P_SEA, R_AIR * LAPSE / G_EARTH));
}

Point point(int i, int j) {
    Point p{};
    const float x = static_cast<float>(i - CENTRE_I) * SPACING_KM;
    const float y = static_cast<float>(j - CENTRE_J) * SPACING_KM;
    p.lat = CENTRE_LAT + y / KM_PER_DEGREE;
    const float km_per_lon = KM_PER_DEGREE * std::cos(p.lat * 0.017453292f);
    p.lon = CENTRE_LON + x / km_per_lon;
    const float a = (p.lon - 10.0f) / 6.0f, b = (p.lat - 46.5f) / 2.0f;
    p.h = 2000.0f * std::exp(-a * a - b * b);
    p.dhdx = p.h * (-2.0f * a / 6.0f) / (km_per_lon * 1000.0f);
    p.T0 = 281.0f - 0.75f * (p.lat - 45.0f);
    p.ps = P_SEA * std::pow(1.0f - LAPSE * p.h / p.T0, G_EARTH / (R_AIR * LAPSE));
    p.tsurf = temperature_at(p, p.ps) - 1.0f;
    return p;
}

float wind_u(float pk) {
    return 10.0f + 15.0f * std::exp(-std::pow((pk - 25.0f) / 15.0f, 2.0f));
}

float vertical_wind_cm(const Point& p, float pk) {
    const float fade = std::fmax(0.0f, (pk - W_TOP_P) / (p.ps - W_TOP_P));
    return 0.5f + 100.0f * wind_u(pk) * p.dhdx * fade;
}

float humidity(const Point& p, float pk, float T) {
    const float rh = 0.75f + 0.2f * std::exp(-std::pow((p.ps - pk) / 40.0f, 2.0f));
    return rh * qsat(T, pk);
}

// Dates of the records: 6-hourly from 2000-01-01 00h to the run's end.
struct RecordDate {
    float mmddhh, year, hours;
};

std::vector<RecordDate> record_dates(const CaseOptions& opt) {
    using namespace std::chrono;
    const sys_days start{year{2000} / January / 1};
    std::vector<RecordDate> dates;
    for (int n = 0; n <= opt.days * 24 / STEP_HOURS; ++n) {
        const int h = n * STEP_HOURS;
        const year_month_day d{start + days{h / 24}};
        const auto month = static_cast<int>(static_cast<unsigned>(d.month()));
        const auto day = static_cast<int>(static_cast<unsigned>(d.day()));
        dates.push_back({static_cast<float>(month * 10000 + day * 100 + h % 24),
                         static_cast<float>(static_cast<int>(d.year())), static_cast<float>(h)});
    }
    return dates;
}

// The file's description as ZNscreate takes it.
struct Description {
    static constexpr int NDIM = 3; // x, y, level besides time
    static constexpr int NVAR = 16;
    static constexpr int MXDIM = RAIN_NJ;
    Array1<Text<13>> NAMDIM{{NDIM + 1}, {0}};
    Array1<Text<31>> UNIDIM{{NDIM + 1}, {0}};
    std::array<std::int32_t, NDIM + 1> NDFDIM{0, RAIN_NI, RAIN_NJ, RAIN_NK};
    std::vector<float> VALDIM = std::vector<float>(static_cast<std::size_t>(MXDIM) * (NDIM + 1), 0.0f);
    Array1<Text<13>> NAMENC{{NVAR}};
    Array2<Text<13>> SDIMNC{{4, NVAR}};
    Array1<Text<31>> UNITNC{{NVAR}};
    Array1<Text<50>> LNAMNC{{NVAR}};
    int n = 0;

    void var(const char* name, std::array<const char*, 4> dims, const char* units, const char* long_name) {
        ++n;
        NAMENC(n) = name;
        for (int s = 1; s <= 4; ++s)
            SDIMNC(s, n) = dims[static_cast<std::size_t>(s - 1)];
        UNITNC(n) = units;
        LNAMNC(n) = long_name;
    }
};

void describe(Description& d) {
    const char* names[] = {"time", "x", "y", "level"};
    const char* units[] = {"HOURS since 2000-01-01 00:00:00", "km", "km", "sigma_level"};
    for (int j = 0; j <= Description::NDIM; ++j) {
        d.NAMDIM(j) = names[j];
        d.UNIDIM(j) = units[j];
    }
    for (int i = 1; i <= RAIN_NI; ++i)
        d.VALDIM[static_cast<std::size_t>(Description::MXDIM + i - 1)] =
            static_cast<float>(i - CENTRE_I) * SPACING_KM;
    for (int j = 1; j <= RAIN_NJ; ++j)
        d.VALDIM[static_cast<std::size_t>(2 * Description::MXDIM + j - 1)] =
            static_cast<float>(j - CENTRE_J) * SPACING_KM;
    for (int k = 1; k <= RAIN_NK; ++k)
        d.VALDIM[static_cast<std::size_t>(3 * Description::MXDIM + k - 1)] = sigma(k);

    const std::array<const char*, 4> T{"time", "-", "-", "-"}, XY{"x", "y", "-", "-"},
        XYT{"x", "y", "time", "-"}, XYZT{"x", "y", "level", "time"};
    d.var("date", T, "MMDDHH", "Date (month day hour)");
    d.var("year", T, "year", "Year");
    d.var("lon", XY, "degrees_east", "Longitude");
    d.var("lat", XY, "degrees_north", "Latitude");
    d.var("sh", XY, "m", "Surface Height");
    d.var("pstar", XYT, "kPa", "Surface Pressure");
    d.var("tairSL", XYT, "K", "Surface Air Temperature");
    d.var("hsenSL", XYT, "W/m2", "Sensible Heat Flux");
    d.var("rainHY", XYT, "m", "Accumulated Rain");
    d.var("snowHY", XYT, "m", "Accumulated Snow");
    d.var("tairDY", XYZT, "K", "Temperature");
    d.var("uairDY", XYZT, "m/s", "x-Wind Speed component");
    d.var("vairDY", XYZT, "m/s", "y-Wind Speed component");
    d.var("wairDY", XYZT, "cm/s", "Vertical Wind Speed");
    d.var("qvDY", XYZT, "kg/kg", "Specific Humidity");
}

using Plane = std::vector<float>; // x fastest

Plane plane(const std::function<float(const Point&)>& f) {
    Plane v(static_cast<std::size_t>(RAIN_NI) * RAIN_NJ);
    for (int j = 1; j <= RAIN_NJ; ++j)
        for (int i = 1; i <= RAIN_NI; ++i)
            v[static_cast<std::size_t>((j - 1) * RAIN_NI + i - 1)] = f(point(i, j));
    return v;
}

// All levels of one field, x fastest, then y, then the level.
Plane volume(const std::function<float(const Point&, float)>& f) {
    Plane v;
    v.reserve(static_cast<std::size_t>(RAIN_NI) * RAIN_NJ * RAIN_NK);
    for (int k = 1; k <= RAIN_NK; ++k)
        for (int j = 1; j <= RAIN_NJ; ++j)
            for (int i = 1; i <= RAIN_NI; ++i) {
                const Point p = point(i, j);
                v.push_back(f(p, level_pressure(p, k)));
            }
    return v;
}

float rate(const Point& p) {
    return RATE_M_PER_H * (1.0f + 4.0f * p.h / 2000.0f);
}

void write_record(State& st, int id, int r, const RecordDate& d) {
    const auto one = [&](const char* name, float v) { ZNwrite(st, id, name, r, 1, 1, 1, {&v, 1}); };
    one("time", d.hours);
    one("date", d.mmddhh);
    one("year", d.year);
    const auto put2 = [&](const char* name, const Plane& v) {
        ZNwrite(st, id, name, r, RAIN_NI, RAIN_NJ, 1, v);
    };
    const auto put3 = [&](const char* name, const Plane& v) {
        ZNwrite(st, id, name, r, RAIN_NI, RAIN_NJ, RAIN_NK, v);
    };
    put2("pstar", plane([](const Point& p) { return p.ps; }));
    put2("tairSL", plane([](const Point& p) { return p.tsurf; }));
    put2("hsenSL", plane([](const Point&) { return 20.0f; }));
    put2("rainHY", plane([&](const Point& p) { return p.tsurf > T_FREEZE ? rate(p) * d.hours : 0.0f; }));
    put2("snowHY", plane([&](const Point& p) { return p.tsurf > T_FREEZE ? 0.0f : rate(p) * d.hours; }));
    put3("tairDY", volume([](const Point& p, float pk) { return temperature_at(p, pk); }));
    put3("uairDY", volume([](const Point&, float pk) { return wind_u(pk); }));
    put3("vairDY", volume([](const Point&, float) { return 2.0f; }));
    put3("wairDY", volume([](const Point& p, float pk) { return vertical_wind_cm(p, pk); }));
    put3("qvDY", volume([](const Point& p, float pk) { return humidity(p, pk, temperature_at(p, pk)); }));
}

// The file created from the description, left open.
NcFile create_rain_file(State& st, const std::string& path) {
    Description d;
    describe(d);
    Array1<Text<13>> NAMRAT({1});
    NAMRAT(1) = "actual_range";
    const std::array<std::int32_t, 1> NVATNC{2};
    int id = -1;
    ZNscreate(st, path, "Synthetic ZEB output: rain-disaggregation forcing of the VELKAR case",
              Description::NDIM, d.NDFDIM, Description::MXDIM, d.NAMDIM, d.UNIDIM, d.VALDIM,
              Description::NVAR, d.n, d.NAMENC, d.SDIMNC, d.UNITNC, d.LNAMNC, 1, NAMRAT, NVATNC, id);
    return NcFile(id);
}

void write_rain_file(State& st, const std::string& path, const std::vector<RecordDate>& dates) {
    NcFile file = create_rain_file(st, path);
    ZNwrite(st, file.id(), "lon", 1, RAIN_NI, RAIN_NJ, 1, plane([](const Point& p) { return p.lon; }));
    ZNwrite(st, file.id(), "lat", 1, RAIN_NI, RAIN_NJ, 1, plane([](const Point& p) { return p.lat; }));
    ZNwrite(st, file.id(), "sh", 1, RAIN_NI, RAIN_NJ, 1, plane([](const Point& p) { return p.h; }));
    for (std::size_t r = 0; r < dates.size(); ++r)
        write_record(st, file.id(), static_cast<int>(r + 1), dates[r]);
    file.close(st, "ZNclose");
}

} // namespace

void write_rain_case(const CaseOptions& opt) {
    const std::filesystem::path dir = std::filesystem::path(opt.dir) / "input" / "LSC";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / RAIN_FILE).string();
    auto st = std::make_unique<State>();
    st->out.capture(); // libZN's notes would otherwise go to the generator's output
    try {
        write_rain_file(*st, path, record_dates(opt));
    } catch (const Stop&) {
        throw std::runtime_error("cannot write " + path + ":\n" + st->out.captured());
    }
    const std::string list = (std::filesystem::path(opt.dir) / "LSCfil.dat").string();
    std::ofstream out(list);
    out << "input/LSC/" << RAIN_FILE << '\n';
    if (!out.flush())
        throw std::runtime_error("cannot write " + list);
}

} // namespace velkar::mkcase
