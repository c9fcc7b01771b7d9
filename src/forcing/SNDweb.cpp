#include "forcing/SNDweb.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/constants.hpp"
#include "forcing/VERgrd.hpp"
#include "fortio/finite_real.hpp"
#include "fortio/fortio.hpp"
#include "fortio/stop.hpp"
#include "grids/ZEBvgd.hpp"
#include "interp/intbic.hpp"

namespace velkar {

namespace {

constexpr float KAPPA_SND = 0.28586f;   // R/cp of the sounding's potential temperature
constexpr float CP_SND = 1004.0f;       // J/(kg K), the dry-adiabatic lapse of level 0
constexpr float SND_T_ZERO_C = 273.15f; // K at 0 C
constexpr float SND_KNOTS_PER_MS = 1.92308f;
constexpr float SND_QV_MIN = 3.0e-6f;  // kg/kg
constexpr float SND_RH_MIN = 1.0f;     // %, levels above the first
constexpr float SND_KG_PER_G = 0.001f; // mixing ratio g/kg to kg/kg
constexpr float HPA_PER_KPA_SND = 10.0f;
constexpr float BELOW_STATION_M = 500.0f; // level 0 lies this far below the station
constexpr float TOP_SPAN_DIVISOR = 5.0f;  // the filled levels span max(p/5, p - 1) above the top level
constexpr float TOP_SPAN_LEFT = 1.0f;     // hPa (kPa in the 40-level version) left at the top

constexpr int SND_TOP = SNDnz - 1;     // level 100, the top of the completed profile
constexpr int SND_MAX_DATA_LINES = 96; // 95 levels and the line that ends them
constexpr int SND_SHORT_TOP = 40;      // the top level of the sounding file's version
constexpr int SND_SHORT_BASE = 30;     // levels up to this one stay as observed in the 40-level version

constexpr const char* SND_DATA_FORMAT = "(F7.1,F7.0,2F7.1,F7.0,F7.2,2F7.0)";
constexpr const char* SND_PRESSURE_FORMAT = "(F7.1)"; // the first field of a data line alone
constexpr std::size_t SND_FIELD_WIDTH = 7;            // columns of each field of a data line
constexpr std::size_t SND_TEMPERATURE_FIELD = 2;      // fields from 0: pressure, height, temperature,
constexpr std::size_t SND_DIRECTION_FIELD = 6;        // dew point, humidity, mixing ratio, direction,
constexpr std::size_t SND_SPEED_FIELD = 7;            // speed
constexpr const char* SND_DATE_FORMAT = "(45X,3I2,1X,I2)";
constexpr const char* SND_POSITION_FORMAT = "(45X,F7.2)";
constexpr const char* SND_LEVEL_PRINT = "(1X,5F8.0)";
constexpr int SND_CENTURY_SPLIT = 50; // two-digit years below it are 20yy, the others 19yy

// Values no sounding can hold (the dew point is not used and is not judged). The first pressure is the
// station's; a mixing ratio below 0 is raised to the floor of the profile like any small one.
constexpr ValueBounds SND_FIRST_PRESSURE_HPA{{}, 1100.0};
constexpr ValueBounds SND_TEMPERATURE_C{{}, 100.0};
constexpr ValueBounds SND_MIXING_RATIO_G_PER_KG{{}, 100.0};
constexpr ValueBounds SND_DIRECTION_DEG{0.0, 360.0};
constexpr ValueBounds SND_SPEED_KNOTS{0.0, 250.0};
constexpr ValueBounds SND_MONTH{1.0, 12.0};
constexpr ValueBounds SND_HOUR{0.0, 23.0};

// Every value of a line the sounding keeps must be a number: a NaN or an infinity would spread through
// every level derived from it.
void snd_require_finite(const LineReader& in, std::string_view field, const std::vector<FIn>& v) {
    for (std::size_t n = 0; n < v.size(); ++n)
        if (!std::isfinite(v[n].r))
            stop_text_value(in, field, "item " + std::to_string(n + 1) + " is not a finite real");
}

// Field n (from 0) of a data line is blank, as it reads 0.
bool snd_blank(const std::string& line, std::size_t n) {
    const std::size_t from = n * SND_FIELD_WIDTH;
    return from >= line.size() || line.find_first_not_of(' ', from) >= from + SND_FIELD_WIDTH;
}

// A blank field that would read as a value: a temperature of 0 C, or the direction of a wind whose
// speed is given. Web listings hold levels of wind alone (no temperature); a blank speed is a calm.
void snd_check_blanks(const LineReader& in, float speed) {
    const std::string& line = in.last_line();
    if (snd_blank(line, SND_TEMPERATURE_FIELD))
        stop_text_value(in, "temperature (C)",
                        "blank: every level needs its temperature; remove the wind-only levels (those "
                        "without a temperature) from the sounding");
    if (snd_blank(line, SND_DIRECTION_FIELD) && !snd_blank(line, SND_SPEED_FIELD) && speed != 0.0f)
        stop_text_value(in, "wind direction (degrees)",
                        "blank where the wind speed is given (" + message_number(speed) +
                            " knots): a wind needs its direction");
}

// The values of an observed level as the file gives them: C, g/kg, degrees (from), knots.
void snd_check_values(const LineReader& in, float T, float mixr, float dir, float speed) {
    require_within(in, "temperature (C)", T, SND_TEMPERATURE_C);
    require_within(in, "mixing ratio (g/kg)", mixr, SND_MIXING_RATIO_G_PER_KG);
    require_within(in, "wind direction (degrees)", dir, SND_DIRECTION_DEG);
    require_within(in, "wind speed (knots)", speed, SND_SPEED_KNOTS);
}

int snd_days_in_month(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Month, day (within the month of that year) and hour of the sounding's date line.
void snd_check_date(const LineReader& in, int year, int month, int day, int hour) {
    require_within(in, "sounding date, month", month, SND_MONTH);
    require_within(in, "sounding date, day", day,
                   ValueBounds{1.0, static_cast<double>(snd_days_in_month(year, month))});
    require_within(in, "sounding date, hour", hour, SND_HOUR);
}

void snd_print_title(State& st) {
    const std::string title = "Vertical sounding (used instead 3-D fields)";
    st.out.list({title});
    st.out.list({std::string(title.size(), '~')});
    st.out.list({" "});
}

void snd_print_table_head(State& st) {
    st.out.list({});
    st.out.list({"Pressure   Temp.  Rel.H.   Wind  Direct."});
    st.out.list({"--------   -----  ------   ----  -------"});
}

void snd_print_level(State& st, int k) {
    st.out.fmt(SND_LEVEL_PRINT, {st.SND_pp(k), st.SND_tt(k), st.SND_rh(k), st.SND_ff(k), st.SND_dd(k)});
}

// The checks of an observed level k (pressure not 0) that keep the profile one that can be completed:
// pressures positive and falling upwards, temperatures above absolute zero.
void snd_check_level(State& st, const LineReader& in, std::string_view field, int k) {
    const float p = st.SND_pp(k);
    std::string problem;
    if (!(p > 0.0f))
        problem = "pressure " + std::to_string(p) + " hPa is not positive";
    else if (k > 1 && !(p < st.SND_pp(k - 1)))
        problem = "pressure " + std::to_string(p) + " hPa is not below the " +
                  std::to_string(st.SND_pp(k - 1)) +
                  " hPa of the level before: the pressures must fall upwards";
    else if (!(st.SND_tt(k) > -SND_T_ZERO_C))
        problem = "temperature " + std::to_string(st.SND_tt(k)) + " C is below absolute zero";
    if (!problem.empty())
        stop_text_value(in, field, problem);
}

// One data line into level k: pressure hPa, temperature C, relative humidity %, mixing ratio kg/kg,
// direction degrees, speed knots. A line of pressure 0 (or blank) ends the levels: only its pressure
// is read.
void read_data_line(State& st, LineReader& in, int k) {
    const std::vector<FIn> p = in.read_values(SND_PRESSURE_FORMAT, "sounding level");
    snd_require_finite(in, "sounding level", p);
    st.SND_pp(k) = p[0].r;
    if (p[0].r == 0.0f)
        return;
    const std::vector<FIn> v = in.reread_values(SND_DATA_FORMAT, "sounding level");
    snd_require_finite(in, "sounding level", v);
    snd_check_blanks(in, v[7].r);
    if (k == 1)
        require_within(in, "pressure (hPa)", v[0].r, SND_FIRST_PRESSURE_HPA);
    snd_check_values(in, v[2].r, v[5].r, v[6].r, v[7].r);
    st.SND_tt(k) = v[2].r;
    st.SND_rh(k) = v[4].r;
    st.SND_qv(k) = v[5].r * SND_KG_PER_G;
    st.SND_dd(k) = v[6].r;
    st.SND_ff(k) = v[7].r;
}

// The data lines; returns N, the number of the line that ended them (pressure 0). Levels 1 to N - 1
// are the observed profile.
int read_data_lines(State& st, LineReader& in) {
    read_data_line(st, in, 1);
    if (st.SND_pp(1) == 0.0f)
        stop_text_value(in, "sounding level",
                        "the first data line has pressure 0: the sounding has no level");
    snd_check_level(st, in, "sounding level", 1);
    snd_print_level(st, 1);
    int n = 1;
    while (st.SND_pp(n) != 0.0f && n < SND_MAX_DATA_LINES) {
        ++n;
        read_data_line(st, in, n);
        st.SND_rh(n) = std::max(st.SND_rh(n), SND_RH_MIN);
        if (st.SND_pp(n) == 0.0f)
            break;
        if (n == SND_MAX_DATA_LINES)
            stop_text_value(in, "sounding level",
                            "a 96th level: a sounding holds at most 95 levels, then a line of pressure 0");
        snd_check_level(st, in, "sounding level", n);
        // A calm level keeps the wind of the level below it.
        if (st.SND_ff(n) == 0.0f) {
            st.SND_ff(n) = st.SND_ff(n - 1);
            st.SND_dd(n) = st.SND_dd(n - 1);
        }
        snd_print_level(st, n);
    }
    return n;
}

int snd_full_year(int yy) {
    return yy < SND_CENTURY_SPLIT ? 2000 + yy : 1900 + yy;
}

void read_date_and_position(State& st, LineReader& in) {
    in.skip("line after the sounding levels");
    in.skip("line after the sounding levels");
    const std::vector<FIn> d = in.read_values(SND_DATE_FORMAT, "sounding date (yymmdd hh)");
    st.SNDdat = {snd_full_year(d[0].i), d[1].i, d[2].i, d[3].i};
    snd_check_date(in, st.SNDdat[0], st.SNDdat[1], st.SNDdat[2], st.SNDdat[3]);
    st.out.fmt("(' Date: ',I2,'/',I2,'/',I4,' at ',I2,'h.')",
               {st.SNDdat[2], st.SNDdat[1], st.SNDdat[0], st.SNDdat[3]});
    std::array<float, 3> pos{};
    for (float& v : pos) {
        const std::vector<FIn> p = in.read_values(SND_POSITION_FORMAT, "sounding position");
        snd_require_finite(in, "sounding position", p);
        v = p[0].r;
    }
    st.SNDlat = pos[0];
    st.SNDlon = pos[1];
    st.out.fmt("(' Latitude: ',F6.2,' - Longitude: ',F6.2)", {st.SNDlat, st.SNDlon});
    st.out.list({});
}

// Level 0, 500 m below the station: dry-adiabatically warmer, hydrostatically higher pressure, the
// station's humidity.
void level_below_station(State& st) {
    const float T1 = st.SND_tt(1);
    st.SND_tt(0) = T1 + BELOW_STATION_M * G_EARTH / CP_SND;
    st.SND_pp(0) = st.SND_pp(1) * std::exp(G_EARTH * BELOW_STATION_M / (R_AIR * (T1 + SND_T_ZERO_C)));
    st.SND_rh(0) = st.SND_rh(1);
    st.SND_qv(0) = st.SND_qv(1);
}

// Levels n to 100 repeat the top observed level n - 1 at pressures falling by equal steps, to a top of
// about 1 hPa.
void fill_levels_above(State& st, int n) {
    const int t = n - 1;
    const float top = st.SND_pp(t);
    const float dp = std::max(top / TOP_SPAN_DIVISOR, top - TOP_SPAN_LEFT) / static_cast<float>(SNDnz - n);
    for (int k = n; k <= SND_TOP; ++k) {
        st.SND_pp(k) = top - static_cast<float>(k - t) * dp;
        st.SND_tt(k) = st.SND_tt(t);
        st.SND_qv(k) = st.SND_qv(t);
        st.SND_ff(k) = st.SND_ff(t);
        st.SND_dd(k) = st.SND_dd(t);
        st.SND_rh(k) = st.SND_rh(t);
    }
}

// Speeds in m/s, temperatures in K, directions turned into the mathematical angle of the direction the
// wind blows to.
void snd_convert_units(State& st) {
    for (int k = 0; k <= SND_TOP; ++k) {
        st.SND_ff(k) = st.SND_ff(k) / SND_KNOTS_PER_MS;
        st.SND_tt(k) = st.SND_tt(k) + SND_T_ZERO_C;
        const float a = 90.0f - st.SND_dd(k);
        st.SND_dd(k) = a < 180.0f ? a + 180.0f : a - 180.0f;
    }
}

void snd_potential_temperature(State& st) {
    for (int k = 1; k <= SND_TOP; ++k)
        st.SND_pt(k) = st.SND_tt(k) * std::pow(st.SND_pp(1) / st.SND_pp(k), KAPPA_SND);
    st.SND_pt(0) = st.SND_pt(1);
}

void wind_components_and_floor(State& st) {
    for (int k = 1; k <= SND_TOP; ++k) {
        st.SND_uu(k) = st.SND_ff(k) * std::cos(st.SND_dd(k) * DEGRAD);
        st.SND_vv(k) = st.SND_ff(k) * std::sin(st.SND_dd(k) * DEGRAD);
        st.SND_qv(k) = std::max(st.SND_qv(k), SND_QV_MIN);
    }
    st.SND_qv(0) = st.SND_qv(1);
    st.SND_rh(0) = st.SND_rh(1);
    st.SND_pt(0) = st.SND_pt(1);
    st.SND_uu(0) = st.SND_uu(1);
    st.SND_vv(0) = st.SND_vv(1);
    st.SND_dd(0) = st.SND_dd(1);
    st.SND_ff(0) = 0.0f;
}

// Thickness of the layer from level a to level b (b above a gives a positive height) for a
// temperature linear in pressure: isothermal when the layer's lapse rate is 0.
float snd_layer_thickness(const State& st, int a, int b) {
    const float pa = st.SND_pp(a), pb = st.SND_pp(b), Ta = st.SND_tt(a), Tb = st.SND_tt(b);
    const float gamma = G_EARTH * 0.5f * (pa + pb) * ((Tb - Ta) / (pb - pa)) / (R_AIR * 0.5f * (Ta + Tb));
    if (gamma == 0.0f)
        return -(R_AIR * Ta / G_EARTH) * std::log(pb / pa);
    return -(Ta / gamma) * (std::pow(pb / pa, R_AIR * gamma / G_EARTH) - 1.0f);
}

void snd_heights(State& st) {
    st.SND_zz(1) = 0.0f;
    for (int k = 1; k < SND_TOP; ++k)
        st.SND_zz(k + 1) = st.SND_zz(k) + snd_layer_thickness(st, k, k + 1);
    // The layer between levels 0 and 1, taken from level 0: a negative height near -500 m.
    const float p0 = st.SND_pp(0), p1 = st.SND_pp(1), T0 = st.SND_tt(0), T1 = st.SND_tt(1);
    const float gamma = G_EARTH * 0.5f * (p0 + p1) * ((T1 - T0) / (p1 - p0)) / (R_AIR * 0.5f * (T0 + T1));
    st.SND_zz(0) = gamma == 0.0f ? (R_AIR * T0 / G_EARTH) * std::log(p1 / p0)
                                 : (T0 / gamma) * (std::pow(p1 / p0, R_AIR * gamma / G_EARTH) - 1.0f);
}

void pressures_in_kpa_and_coordinate(State& st) {
    for (int k = 0; k <= SND_TOP; ++k)
        st.SND_pp(k) = st.SND_pp(k) / HPA_PER_KPA_SND;
    std::array<float, SNDnz> p{}, x{};
    for (int k = 0; k <= SND_TOP; ++k)
        p[static_cast<std::size_t>(k)] = st.SND_pp(k);
    VERhyb(SND_TOP, st.SND_pp(1), p, x);
    for (int k = 0; k <= SND_TOP; ++k)
        st.SND_lp(k) = x[static_cast<std::size_t>(k)];
}

// Levels 0 to 100 completed from the observed levels 1 to n - 1 (pressures still in hPa, temperatures
// in C, speeds in knots, meteorological directions).
void complete_profile(State& st, int n) {
    level_below_station(st);
    fill_levels_above(st, n);
    snd_convert_units(st);
    snd_potential_temperature(st);
    wind_components_and_floor(st);
    snd_heights(st);
    pressures_in_kpa_and_coordinate(st);
}

// The nested levels of column (1, 1) for the station pressure, and the sounding interpolated onto them
// linearly in the interpolation coordinate. No other column changes.
void snd_nested_column(State& st) {
    std::array<float, mz + 1> p{}, x{}, wk1{}, wk2{}, wk3{};
    std::array<float, mz> sig{};
    VERgrd(st, "   ", st.VKRmod.view(), 0, 0, mz, st.SND_pp(1), 0.0f, 0.0f, p, x, sig, wk1, wk2, wk3);
    Array2<float> station({1, 1});
    station(1, 1) = st.SND_pp(1);
    check_top_below_surface(st, station, st.SNDdat, [&](int, int) {
        return "The nested surface pressure is the pressure of the first level of the sounding file \"" +
               std::string(st.SNDfil.trimmed()) + "\".";
    });
    for (int k = 1; k <= mz; ++k) {
        st.VKR_zc(1, 1, k) = x[static_cast<std::size_t>(k - 1)];
        st.VKRsig(k) = sig[static_cast<std::size_t>(k - 1)];
    }
    // The coordinate grows downwards: level 100 first, level 0 last.
    std::array<float, SNDnz> xa{}, u{}, v{}, pt{}, qv{};
    for (int n = 0; n < SNDnz; ++n) {
        const int k = SND_TOP - n;
        const auto s = static_cast<std::size_t>(n);
        xa[s] = st.SND_lp(k);
        u[s] = st.SND_uu(k);
        v[s] = st.SND_vv(k);
        pt[s] = st.SND_pt(k);
        qv[s] = st.SND_qv(k);
    }
    for (int k = 1; k <= mz; ++k) {
        const float at = st.VKR_zc(1, 1, k);
        intlin(xa, u, SNDnz, at, st.VKR_uu(1, 1, k));
        intlin(xa, v, SNDnz, at, st.VKR_vv(1, 1, k));
        intlin(xa, pt, SNDnz, at, st.VKR_pt(1, 1, k));
        intlin(xa, qv, SNDnz, at, st.VKR_qq(1, 1, k));
    }
}

// The profiles of the 40-level version, copied level by level.
struct ShortProfiles {
    std::array<Array1<float>*, 6> rows;
};
ShortProfiles short_profiles(State& st) {
    return {{&st.SND_pp, &st.SND_tt, &st.SND_rh, &st.SND_qv, &st.SND_ff, &st.SND_dd}};
}

// Levels 0 to 40 for the sounding file. A long sounding keeps levels 0 to 30 and samples the levels
// above every m-th, from a copy of the profile taken before any level is replaced (a level read after
// it was overwritten would repeat another); level 40 is the top. A short one is filled up to 40 above
// its top observed level n - 1, at pressures falling by equal steps.
void forty_levels(State& st, int n) {
    ShortProfiles prof = short_profiles(st);
    if (n > SND_SHORT_TOP) {
        const int m = (n - SND_SHORT_BASE) / 10 + 1;
        const int s = (n - SND_SHORT_BASE) / m;
        for (Array1<float>* row : prof.rows) {
            const Array1<float> before = *row;
            for (int k = SND_SHORT_TOP - 1; k >= SND_SHORT_TOP - 1 - s; --k)
                (*row)(k) = before(std::min(SND_TOP, (k - SND_SHORT_TOP + s) * m + SND_SHORT_BASE - 1));
            (*row)(SND_SHORT_TOP) = before(SND_TOP);
        }
        return;
    }
    const int t = n - 1;
    const float top = st.SND_pp(t);
    const float dp =
        std::max(top / TOP_SPAN_DIVISOR, top - TOP_SPAN_LEFT) / static_cast<float>(SND_SHORT_TOP + 1 - n);
    for (Array1<float>* row : prof.rows)
        for (int k = n; k <= SND_SHORT_TOP; ++k)
            (*row)(k) = (*row)(t);
    for (int k = n; k <= SND_SHORT_TOP; ++k)
        st.SND_pp(k) = top - static_cast<float>(k - t) * dp;
}

std::string sounding_path(const State& st) {
    std::string_view name = st.SNDfil.view();
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0'))
        name.remove_suffix(1);
    return std::string(name);
}

} // namespace

void SNDweb(State& st) {
    st.VERnew = {true, true};
    snd_print_title(st);
    LineReader in(sounding_path(st), "SNDfil (sounding file)");
    const std::string station = in.read_text(60, "station name");
    for (int l = 0; l < 4; ++l)
        in.skip("sounding header");
    st.out.list({"Sounding station: ", station});
    snd_print_table_head(st);
    const int n = read_data_lines(st, in);
    read_date_and_position(st, in);
    complete_profile(st, n);
    snd_nested_column(st);
    forty_levels(st, n);
}

void SOUNDg(State& st) {
    st.VERnew = {true, true};
    snd_print_title(st);
    LineReader in(sounding_path(st), "SNDfil (sounding file)");
    const std::vector<FIn> h = in.read_values("(F5.1,4X,F5.1,11X,3I3)", "sounding header");
    snd_require_finite(in, "sounding header", {h[0], h[1]});
    st.SNDlat = h[0].r;
    st.SNDlon = h[1].r;
    st.SNDdat[1] = h[3].i;
    st.SNDdat[2] = h[2].i;
    st.SNDdat[3] = h[4].i;
    snd_print_table_head(st);
    auto level = [&](int k) {
        const std::vector<FIn> v = in.read_values("(F5.0,4F4.0)", "sounding level");
        snd_require_finite(in, "sounding level", v);
        snd_check_values(in, v[1].r, 0.0f, v[4].r, v[3].r);
        st.SND_pp(k) = v[0].r;
        st.SND_tt(k) = v[1].r;
        st.SND_rh(k) = k > 1 ? std::max(v[2].r, SND_RH_MIN) : v[2].r;
        st.SND_qv(k) = 0.0f;
        st.SND_ff(k) = v[3].r;
        st.SND_dd(k) = v[4].r;
        snd_check_level(st, in, "sounding level", k);
        if (k > 1 && st.SND_ff(k) == 0.0f) {
            st.SND_ff(k) = st.SND_ff(k - 1);
            st.SND_dd(k) = st.SND_dd(k - 1);
        }
        snd_print_level(st, k);
    };
    level(1);
    const std::int32_t more =
        require_within(in, "number of further levels", in.read_int(5, "number of further levels"),
                       ValueBounds{0.0, SND_MAX_DATA_LINES - 2.0});
    for (int k = 2; k <= more + 1; ++k)
        level(k);
    st.out.fmt("(' Latitude: ',F6.2,' - Longitude: ',F6.2)", {st.SNDlat, st.SNDlon});
    st.out.list({});
    complete_profile(st, more + 2);
    st.SND_zz(0) = -BELOW_STATION_M;
}

} // namespace velkar
