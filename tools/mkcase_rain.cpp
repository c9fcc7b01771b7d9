// LSCfil.dat and the forcing file of the rain-disaggregation case (run mode 2): output of the nested model
// itself ("ZEB" forcing, the only one that carries precipitation), one yearly file input/LSC/ZEB_2000.nc
// with 6-hourly records from 2000-01-01 00h to the run's end. It is laid out as the nested model's own
// output files are (the conventions of libZN's ZNscreate and ZNwrite): km axes "x", "y", 30 sigma levels
// "level", 2-D longitudes and latitudes, the date words "date" (MMDDHH) and "year" per record, every field
// with its "actual_range".
//
// Grid: 32 x 48 points 100 km apart on a plane centred on 10 E, 48 N at point (16, 24): x = (i - 16) 100 km,
// y = (j - 24) 100 km, lat = 48 + y / 111.2, lon = 10 + x / (111.2 cos lat). The disaggregation grid of the
// case's ZEBgrd.ctr (25 km around 10 E, 48 N) then refines it by 4 and lies inside it with three forcing
// cells to spare. Tests may move the whole case (every field with it) to another centre longitude lon0
// (10 above becomes lon0, also in the ridge below), and store the same data in other legal forms: "lon"
// folded into [-180, 180) as a global model does rather than running on past 180 as the nested model's
// own grid does, or in the 0 .. 360 form (lon + 360 where lon < 0, the values first rounded to 2^-15
// degrees so that both forms hold them exactly), and the rows north to south (y, lat and every field in
// reverse row order, as "ncpdq -a -y" leaves a file).
//
// The atmosphere (p in kPa, h in m, t in hours since 2000-01-01 00h):
// - surface height h = 2000 exp(-((lon - lon0)/6)^2 - ((lat - 46.5)/2)^2), an Alpine ridge;
// - sea-level temperature T0 = 281 - 0.75 (lat - 45) K, surface pressure ps = 101.3 (1 - 0.0065 h /
// T0)^5.2559;
// - levels p = 0.01 + sigma (ps - 0.01), sigma_k = (k / 30.5)^1.6; temperature T0 (p / 101.3)^0.19026, at
//   least 216.65 K; the air 1 K warmer than the ground ("tairSL");
// - wind u = 10 + 15 exp(-((p - 25)/15)^2) m/s from the west, v = 2 m/s; vertical wind (cm/s) 0.5 plus the
//   flow up the ridge, 100 u dh/dx, fading to zero at 30 kPa;
// - humidity q = rh qsat(T, p), rh = 0.75 + 0.2 exp(-((ps - p)/40)^2): moist enough aloft to condense;
// - precipitation rate 0.1 mm/h (1 + 4 h / 2000), accumulated from the file's start as rain ("rainHY", m)
//   where the ground is above freezing and as snow ("snowHY", m) elsewhere; sensible heat flux 20 W/m2.

#include "mkcase_rain.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/lon_difference.hpp"
#include "mkcase_atmosphere.hpp"
#include "nc_writer.hpp"

namespace velkar::mkcase {

namespace {

constexpr int RAIN_NI = 32, RAIN_NJ = 48, RAIN_NK = 30;
constexpr int CENTRE_I = 16, CENTRE_J = 24;
constexpr float SPACING_KM = 100.0f;
constexpr float KM_PER_DEGREE = 111.2f;
constexpr float CENTRE_LAT = 48.0f;
constexpr float P_SEA = 101.3f;         // kPa
constexpr float P_TOP = 0.01f;          // kPa, top of the nested model
constexpr float T_FREEZE = 273.15f;     // K
constexpr float RATE_M_PER_H = 1.0e-4f; // m/h of water away from the ridge
constexpr float W_TOP_P = 30.0f;        // kPa: the flow up the ridge fades out here
constexpr const char* RAIN_FILE = "ZEB_2000.nc";

float sigma(int k) {
    return std::pow(static_cast<float>(k) / (RAIN_NK + 0.5f), 1.6f);
}

float level_pressure(const Point& p, int k) {
    return P_TOP + sigma(k) * (p.ps - P_TOP);
}

float temperature_at(const Point& p, float pk) {
    return std::fmax(TROPOPAUSE_T, p.T0 * std::pow(pk / P_SEA, R_AIR * LAPSE / G_EARTH));
}

} // namespace

Point point(int i, int j, float centre_lon) {
    Point p{};
    const float x = static_cast<float>(i - CENTRE_I) * SPACING_KM;
    const float y = static_cast<float>(j - CENTRE_J) * SPACING_KM;
    p.lat = CENTRE_LAT + y / KM_PER_DEGREE;
    const float km_per_lon = KM_PER_DEGREE * std::cos(p.lat * 0.017453292f);
    p.lon = centre_lon + x / km_per_lon;
    const float a = (p.lon - centre_lon) / 6.0f, b = (p.lat - 46.5f) / 2.0f;
    p.h = 2000.0f * std::exp(-a * a - b * b);
    p.dhdx = p.h * (-2.0f * a / 6.0f) / (km_per_lon * 1000.0f);
    p.T0 = 281.0f - 0.75f * (p.lat - 45.0f);
    p.ps = P_SEA * std::pow(1.0f - LAPSE * p.h / p.T0, G_EARTH / (R_AIR * LAPSE));
    p.tsurf = temperature_at(p, p.ps) - 1.0f;
    return p;
}

float rate(const Point& p) {
    return RATE_M_PER_H * (1.0f + 4.0f * p.h / 2000.0f);
}

namespace {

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

using Plane = std::vector<float>; // x fastest

// The grid row stored as row r (from 1) of the file.
int stored_row(const RainPlacement& w, int r) {
    return w.north_to_south ? RAIN_NJ + 1 - r : r;
}

Plane plane(const RainPlacement& w, const std::function<float(const Point&)>& f) {
    Plane v(static_cast<std::size_t>(RAIN_NI) * RAIN_NJ);
    for (int r = 1; r <= RAIN_NJ; ++r)
        for (int i = 1; i <= RAIN_NI; ++i)
            v[static_cast<std::size_t>((r - 1) * RAIN_NI + i - 1)] =
                f(point(i, stored_row(w, r), w.centre_lon));
    return v;
}

// All levels of one field, x fastest, then y, then the level.
Plane volume(const RainPlacement& w, const std::function<float(const Point&, float)>& f) {
    Plane v;
    v.reserve(static_cast<std::size_t>(RAIN_NI) * RAIN_NJ * RAIN_NK);
    for (int k = 1; k <= RAIN_NK; ++k)
        for (int r = 1; r <= RAIN_NJ; ++r)
            for (int i = 1; i <= RAIN_NI; ++i) {
                const Point p = point(i, stored_row(w, r), w.centre_lon);
                v.push_back(f(p, level_pressure(p, k)));
            }
    return v;
}

// --- The file -------------------------------------------------------------------------------------

// The shape of a field: its dimensions besides x and y.
enum class Shape { dates, plane, plane_per_date, volume_per_date };

struct Field {
    const char* name;
    Shape shape;
    const char* units;
    const char* long_name;
};

const Field FIELDS[] = {
    {"date", Shape::dates, "MMDDHH", "Date (month day hour)"},
    {"year", Shape::dates, "year", "Year"},
    {"lon", Shape::plane, "degrees_east", "Longitude"},
    {"lat", Shape::plane, "degrees_north", "Latitude"},
    {"sh", Shape::plane, "m", "Surface Height"},
    {"pstar", Shape::plane_per_date, "kPa", "Surface Pressure"},
    {"tairSL", Shape::plane_per_date, "K", "Surface Air Temperature"},
    {"hsenSL", Shape::plane_per_date, "W/m2", "Sensible Heat Flux"},
    {"rainHY", Shape::plane_per_date, "m", "Accumulated Rain"},
    {"snowHY", Shape::plane_per_date, "m", "Accumulated Snow"},
    {"tairDY", Shape::volume_per_date, "K", "Temperature"},
    {"uairDY", Shape::volume_per_date, "m/s", "x-Wind Speed component"},
    {"vairDY", Shape::volume_per_date, "m/s", "y-Wind Speed component"},
    {"wairDY", Shape::volume_per_date, "cm/s", "Vertical Wind Speed"},
    {"qvDY", Shape::volume_per_date, "kg/kg", "Specific Humidity"},
};
constexpr std::size_t NFIELD = std::size(FIELDS);

// The nested model's "standard_name": the long name with blanks, '.', '(', ')' and '/' made '_'.
std::string standard_name(std::string s) {
    for (char& c : s) {
        if (c == ' ' || c == '.' || c == '(' || c == ')' || c == '/')
            c = '_';
    }
    return s;
}

// A text as the nested model's files store it: up to the first three blanks in a row.
std::string cut(std::string s) {
    s += "   ";
    return s.substr(0, s.find("   "));
}

std::string local_time() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[64] = {};
    std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &tm);
    return buf;
}

// "actual_range" as the nested model's writer keeps it, write by write: the minimum and maximum of the
// values of +-1e20 at most, where a pair still (0, 0) counts as not yet set (so the zeros of a write
// that leaves it so are forgotten by the next).
struct ActualRange {
    static constexpr float VALID = 1.0e20f;
    float lo = 0.0f, hi = 0.0f;
    void add(const std::vector<float>& values) {
        bool set = !(lo == NC_FILL_FLOAT || (lo == 0.0f && hi == 0.0f));
        for (float v : values) {
            if (!(-VALID <= v && v <= VALID))
                continue;
            if (!set) {
                lo = hi = v;
                set = true;
            } else {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
    }
};

class RainFile {
public:
    RainFile(const std::string& path, const RainPlacement& where) : nc_(path, 0), where_(where) { define(); }

    // The date words and fields of record r (from 0).
    void put_record(std::size_t r, const RecordDate& d);
    void put(const char* name, std::size_t record, const Plane& values);
    void close();

private:
    void define();
    std::size_t index(const char* name) const;

    NcWriter nc_;
    RainPlacement where_;
    int time_ = -1;
    std::vector<int> var_ = std::vector<int>(NFIELD, -1);
    std::vector<ActualRange> range_ = std::vector<ActualRange>(NFIELD);
};

void RainFile::define() {
    const int dtime = nc_.dim("time", NC_UNLIMITED);
    time_ = nc_.var("time", NC_FLOAT, {dtime});
    const int dx = nc_.dim("x", RAIN_NI);
    const int vx = nc_.var("x", NC_FLOAT, {dx});
    const int dy = nc_.dim("y", RAIN_NJ);
    const int vy = nc_.var("y", NC_FLOAT, {dy});
    const int dlev = nc_.dim("level", RAIN_NK);
    const int vlev = nc_.var("level", NC_FLOAT, {dlev});
    for (std::size_t n = 0; n < NFIELD; ++n) {
        const Field& f = FIELDS[n];
        std::vector<int> dims;
        switch (f.shape) {
        case Shape::dates:
            dims = {dtime};
            break;
        case Shape::plane:
            dims = {dy, dx};
            break;
        case Shape::plane_per_date:
            dims = {dtime, dy, dx};
            break;
        case Shape::volume_per_date:
            dims = {dtime, dlev, dy, dx};
            break;
        }
        const int v = var_[n] = nc_.var(f.name, NC_FLOAT, dims);
        nc_.text(v, "units", f.units);
        nc_.text(v, "long_name", f.long_name);
        nc_.text(v, "standard_name", standard_name(f.long_name));
        nc_.floats(v, "actual_range", {0.0f, 0.0f});
    }
    const struct {
        int var;
        const char *name, *units;
    } axes[] = {{time_, "time", "HOURS since 2000-01-01 00:00:00"},
                {vx, "x", "km"},
                {vy, "y", "km"},
                {vlev, "level", "sigma_level"}};
    for (const auto& a : axes) {
        nc_.text(a.var, "units", a.units);
        nc_.text(a.var, "long_name", a.name);
        nc_.text(a.var, "standard_name", a.name);
    }
    nc_.text(NC_GLOBAL, "title", "Synthetic ZEB output: rain-disaggregation forcing of the VELKAR case");
    nc_.text(NC_GLOBAL, "institution", "Ovl (Kestrune)");
    nc_.text(NC_GLOBAL, "history", "velkar-mkcase - " + local_time());
    nc_.text(NC_GLOBAL, "netcdf", cut(nc_inq_libvers()));
    nc_.end_definitions();

    std::vector<float> x, y, s;
    for (int i = 1; i <= RAIN_NI; ++i)
        x.push_back(static_cast<float>(i - CENTRE_I) * SPACING_KM);
    for (int r = 1; r <= RAIN_NJ; ++r)
        y.push_back(static_cast<float>(stored_row(where_, r) - CENTRE_J) * SPACING_KM);
    for (int k = 1; k <= RAIN_NK; ++k)
        s.push_back(sigma(k));
    nc_.put(vx, x.data());
    nc_.put(vy, y.data());
    nc_.put(vlev, s.data());
}

std::size_t RainFile::index(const char* name) const {
    for (std::size_t n = 0; n < NFIELD; ++n) {
        if (std::string(FIELDS[n].name) == name)
            return n;
    }
    throw std::logic_error(std::string("no field ") + name + " in the rain file");
}

// The values of one field: all of a plane, or of one record.
void RainFile::put(const char* name, std::size_t record, const Plane& values) {
    const std::size_t n = index(name);
    const std::size_t ni = RAIN_NI, nj = RAIN_NJ, nk = RAIN_NK;
    switch (FIELDS[n].shape) {
    case Shape::dates:
        nc_.put(var_[n], {record}, {1}, values.data());
        break;
    case Shape::plane:
        nc_.put(var_[n], {0, 0}, {nj, ni}, values.data());
        break;
    case Shape::plane_per_date:
        nc_.put(var_[n], {record, 0, 0}, {1, nj, ni}, values.data());
        break;
    case Shape::volume_per_date:
        nc_.put(var_[n], {record, 0, 0, 0}, {1, nk, nj, ni}, values.data());
        break;
    }
    range_[n].add(values);
}

void RainFile::put_record(std::size_t r, const RecordDate& d) {
    nc_.put(time_, {r}, {1}, &d.hours);
    put("date", r, {d.mmddhh});
    put("year", r, {d.year});
    put("pstar", r, plane(where_, [](const Point& p) { return p.ps; }));
    put("tairSL", r, plane(where_, [](const Point& p) { return p.tsurf; }));
    put("hsenSL", r, plane(where_, [](const Point&) { return 20.0f; }));
    put("rainHY", r,
        plane(where_, [&](const Point& p) { return p.tsurf > T_FREEZE ? rate(p) * d.hours : 0.0f; }));
    put("snowHY", r,
        plane(where_, [&](const Point& p) { return p.tsurf > T_FREEZE ? 0.0f : rate(p) * d.hours; }));
    put("tairDY", r, volume(where_, [](const Point& p, float pk) { return temperature_at(p, pk); }));
    put("uairDY", r, volume(where_, [](const Point&, float pk) { return wind_u(pk); }));
    put("vairDY", r, volume(where_, [](const Point&, float) { return 2.0f; }));
    put("wairDY", r, volume(where_, [](const Point& p, float pk) { return vertical_wind_cm(p, pk); }));
    put("qvDY", r,
        volume(where_, [](const Point& p, float pk) { return humidity(p, pk, temperature_at(p, pk)); }));
}

void RainFile::close() {
    for (std::size_t n = 0; n < NFIELD; ++n)
        nc_.floats(var_[n], "actual_range", {range_[n].lo, range_[n].hi});
    nc_.close();
}

// A longitude as computed in the form the placement stores.
float stored_lon(const RainPlacement& w, float lon) {
    constexpr float QUANTUM = 32768.0f; // 2^15 steps per degree: exact in both forms
    float v = w.folded ? lon_near(lon, 0.0f) : lon;
    if (w.quantized)
        v = std::round(v * QUANTUM) / QUANTUM;
    return w.zero_to_360 && v < 0.0f ? v + 360.0f : v;
}

void write_rain_file(const std::string& path, const std::vector<RecordDate>& dates,
                     const RainPlacement& where) {
    RainFile file(path, where);
    file.put("lon", 0, plane(where, [&](const Point& p) { return stored_lon(where, p.lon); }));
    file.put("lat", 0, plane(where, [](const Point& p) { return p.lat; }));
    file.put("sh", 0, plane(where, [](const Point& p) { return p.h; }));
    for (std::size_t r = 0; r < dates.size(); ++r)
        file.put_record(r, dates[r]);
    file.close();
}

} // namespace

void write_rain_case(const CaseOptions& opt) {
    write_rain_case(opt, RainPlacement{});
}

void write_rain_case(const CaseOptions& opt, const RainPlacement& where) {
    const std::filesystem::path dir = std::filesystem::path(opt.dir) / "input" / "LSC";
    std::filesystem::create_directories(dir);
    write_rain_file((dir / RAIN_FILE).string(), record_dates(opt), where);
    const std::string list = (std::filesystem::path(opt.dir) / "LSCfil.dat").string();
    std::ofstream out(list);
    out << "input/LSC/" << RAIN_FILE << '\n';
    if (!out.flush())
        throw std::runtime_error("cannot write " + list);
}

} // namespace velkar::mkcase
