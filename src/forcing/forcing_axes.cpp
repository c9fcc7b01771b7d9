#include "forcing/forcing_axes.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/lon_difference.hpp"
#include "forcing/LSCvar.hpp"
#include "fortio/field_checks.hpp"
#include "fortio/finite_real.hpp"
#include "fortio/stop.hpp"
#include "interp/INTERp.hpp"
#include "netcdf/ZNparam.hpp"
#include "netcdf/ZNread.hpp"

namespace velkar {

namespace {

constexpr float AXES_LON_LIMIT = 360.0f; // degrees either way: 0 .. 360 and -180 .. 180 grids alike
constexpr float AXES_LAT_LIMIT = 90.0f;
constexpr float AXES_REFERENCE_PS = 100.0f; // kPa: where the hybrid levels are judged

// The error goes on a line of its own, also after a progress line left open (" 3-D fields : 40").
[[noreturn]] void axes_stop(State& st, int FILEid, const std::string& var, const std::string& problem) {
    st.out.end_record();
    stop(st.out,
         {StopLine::text("Error: forcing file \"" + nc_file_path(FILEid) + "\", " + var + ": " + problem)});
}

// The name of dimension d (0 the fastest) of `field`, which is the name of its coordinate variable.
std::string axes_dim_name(int FILEid, std::string_view field, int d) {
    if (const std::optional<std::string> name = zn_dim_name(FILEid, field, d))
        return *name;
    return std::string(d == 0 ? "x" : "y") + " axis of " + std::string(field);
}

// Each value of the 2-D coordinate `var` over the forcing window within -limit .. limit (check_field).
void check_coordinate_field(State& st, int FILEid, std::string_view var, const Array2<float>& v,
                            float limit) {
    const ValueBounds b{-limit, limit};
    const std::string file = nc_file_path(FILEid);
    const auto ni = static_cast<std::size_t>(std::max(st.LSCni, 0));
    for (int j = 1; j <= st.LSCnj; ++j)
        check_field(st.out, file, var, std::span<const float>(&v(1, j), ni), st.LSCni, j, b);
}

// The level pressures p (top first), finite and strictly increasing downward (axis_fault), or their stop.
void check_pressure_axis(State& st, int FILEid, const std::string& where, std::span<const float> p,
                         std::string_view units, std::string_view at = {}) {
    const std::string fault = axis_fault(p, std::numeric_limits<float>::infinity(), AxisOrder::increasing);
    if (!fault.empty())
        field_stop(st.out, nc_file_path(FILEid), where,
                   fault + " (the level pressures in " + std::string(units) + std::string(at) +
                       ", top first)");
}

// Units of pressure levels in hPa, as files name them (compared in lower case).
constexpr std::string_view HPA_UNITS[] = {"hpa", "hectopascal", "hectopascals", "mbar",
                                          "mb",  "millibar",    "millibars"};
// hPa: the largest level of a column in hPa lies in the lower troposphere, or at the surface.
constexpr float LEVELS_LARGEST_MIN_HPA = 100.0f;
constexpr float LEVELS_LARGEST_MAX_HPA = 1100.0f;

// An attribute's text without the NULs that some writers leave at its end, as a message shows it.
std::string without_nuls(std::string_view text) {
    const std::size_t e = text.find_last_not_of('\0');
    return e == std::string_view::npos ? std::string() : std::string(text.substr(0, e + 1));
}

// The text without surrounding blanks and NULs, in lower case.
std::string plain_lower(std::string_view text) {
    const std::string t = without_nuls(text);
    const std::size_t b = t.find_first_not_of(' ');
    if (b == std::string::npos)
        return "";
    std::string plain = t.substr(b, t.find_last_not_of(' ') - b + 1);
    for (char& c : plain)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return plain;
}

} // namespace

void check_forcing_axes(State& st, int FILEid, std::string_view field) {
    check_forcing_axes(st, FILEid, field, st.LSC1Dx, st.LSC1Dy);
}

void check_forcing_axes(State& st, int FILEid, std::string_view field, const Array1<float>& lon1,
                        const Array1<float>& lat1) {
    const auto ni = static_cast<std::size_t>(std::max(st.LSCni, 0));
    const auto nj = static_cast<std::size_t>(std::max(st.LSCnj, 0));
    std::string fault = axis_fault(lon1.span().first(ni), AXES_LON_LIMIT);
    if (!fault.empty())
        axes_stop(st, FILEid, field_variable(axes_dim_name(FILEid, field, 0)), fault);
    fault = axis_fault(lat1.span().first(nj), AXES_LAT_LIMIT);
    if (!fault.empty())
        axes_stop(st, FILEid, field_variable(axes_dim_name(FILEid, field, 1)), fault);
}

// The interpolation takes longitudes above 180 less 360: an axis that crosses 180 degrees (a global 0 to
// 357.2) is then no longer monotonic, and every point would be reported outside its domain.
void check_forcing_half_turn(State& st, int FILEid, std::string_view field) {
    const auto ni = static_cast<std::size_t>(std::max(st.LSCni, 0));
    const std::span<const float> lon = st.LSC1Dx.span().first(ni);
    std::vector<float> reduced(lon.begin(), lon.end());
    for (float& x : reduced)
        x = lon_west_of_180(x);
    if (ni < 2 || axis_fault(reduced, AXES_LON_LIMIT).empty())
        return;
    axes_stop(st, FILEid, field_variable(axes_dim_name(FILEid, field, 0)),
              "the longitudes (" + message_number(lon.front()) + " to " + message_number(lon.back()) +
                  ") cross 180 degrees; they must increase within -180..180: rotate the file, for example "
                  "with cdo sellonlatbox,-180,180,-90,90 in.nc out.nc");
}

namespace {

constexpr double FULL_CIRCLE = 360.0;     // degrees
constexpr double POLE = 90.0;             // degrees
constexpr double MARGIN_TOLERANCE = 1e-3; // steps: a window cut at the margin's point is wide enough

// The nested points' extent, folded as the interpolation folds them.
struct Extent {
    double lon_min = 0.0, lon_max = 0.0, lat_min = 0.0, lat_max = 0.0;
};
Extent nested_extent(const State& st) {
    Extent e{std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
             std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()};
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i) {
            const LonLat p = folded(st.LSCsph, st.VKRlon(i, j), st.VKRlat(i, j));
            e.lon_min = std::min(e.lon_min, static_cast<double>(p.lon));
            e.lon_max = std::max(e.lon_max, static_cast<double>(p.lon));
            e.lat_min = std::min(e.lat_min, static_cast<double>(p.lat));
            e.lat_max = std::max(e.lat_max, static_cast<double>(p.lat));
        }
    return e;
}

// The margins below and above [lo, hi] of an axis (either order) in steps of its end intervals; a wide
// side (`wide_low`, `wide_high`) counts as infinite.
std::pair<double, double> axis_margins(std::span<const double> axis, double lo, double hi, bool wide_low,
                                       bool wide_high) {
    const std::size_t n = axis.size();
    const bool up = axis[n - 1] > axis[0];
    const double first = up ? axis[0] : axis[n - 1], last = up ? axis[n - 1] : axis[0];
    const double step_low = std::fabs(up ? axis[1] - axis[0] : axis[n - 2] - axis[n - 1]);
    const double step_high = std::fabs(up ? axis[n - 1] - axis[n - 2] : axis[0] - axis[1]);
    constexpr double WIDE = std::numeric_limits<double>::infinity();
    return {wide_low ? WIDE : (lo - first) / step_low, wide_high ? WIDE : (last - hi) / step_high};
}

} // namespace

ForcingMargin forcing_margin(const State& st) {
    const auto ni = static_cast<std::size_t>(std::max(st.LSCni, 0));
    const auto nj = static_cast<std::size_t>(std::max(st.LSCnj, 0));
    constexpr double WIDE = std::numeric_limits<double>::infinity();
    ForcingMargin m{WIDE, WIDE, WIDE, WIDE};
    const Extent e = nested_extent(st);
    if (ni >= 2) {
        std::vector<double> lon(ni);
        for (std::size_t i = 0; i < ni; ++i)
            lon[i] = lon_west_of_180(st.LSC1Dx(static_cast<int>(i) + 1));
        const double step = std::fabs(lon[1] - lon[0]);
        const bool round = std::fabs(lon[ni - 1] - lon[0]) + step >= FULL_CIRCLE - MARGIN_TOLERANCE * step;
        std::tie(m.west, m.east) = axis_margins(lon, e.lon_min, e.lon_max, round, round);
    }
    if (nj >= 2) {
        std::vector<double> lat(nj);
        for (std::size_t j = 0; j < nj; ++j)
            lat[j] = st.LSC1Dy(static_cast<int>(j) + 1);
        const auto [lo, hi] = std::minmax({lat[0], lat[nj - 1]});
        const double step = std::fabs(lat[1] - lat[0]);
        std::tie(m.south, m.north) =
            axis_margins(lat, e.lat_min, e.lat_max, lo - step <= -POLE, hi + step >= POLE);
    }
    return m;
}

void note_forcing_margin(State& st) {
    bool& noted = st.saved.get<SaveForcing>().margin_noted;
    if (noted || st.RUNmod != 1 || !st.LSCreg)
        return;
    const ForcingMargin m = forcing_margin(st);
    const std::array<std::pair<const char*, double>, 4> sides{
        {{"west", m.west}, {"east", m.east}, {"south", m.south}, {"north", m.north}}};
    const auto narrowest = std::min_element(sides.begin(), sides.end(),
                                            [](const auto& a, const auto& b) { return a.second < b.second; });
    if (!(narrowest->second < FORCING_MARGIN_STEPS - MARGIN_TOLERANCE))
        return;
    noted = true;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", narrowest->second);
    st.out.list({"Note : VKRint: the forcing window reaches " + std::string(text) +
                 " grid steps beyond the nested domain on its " + narrowest->first + " side; " +
                 std::to_string(FORCING_MARGIN_STEPS) +
                 " are needed on every side for results that do not depend on the window."});
}

void check_forcing_lonlat(State& st, int FILEid, std::string_view lon, std::string_view lat) {
    check_forcing_lonlat(st, FILEid, lon, lat, st.LSC__x, st.LSC__y);
}

void check_forcing_lonlat(State& st, int FILEid, std::string_view lon, std::string_view lat,
                          const Array2<float>& x, const Array2<float>& y) {
    check_coordinate_field(st, FILEid, lon, x, AXES_LON_LIMIT);
    check_coordinate_field(st, FILEid, lat, y, AXES_LAT_LIMIT);
}

void check_level_pressures(State& st, int FILEid, std::string_view var, std::span<const float> p,
                           std::string_view units) {
    check_pressure_axis(st, FILEid, field_variable(var), p, units);
}

void check_hybrid_pressures(State& st, int FILEid, std::span<const float> CSTp_kPa,
                            std::span<const float> SIGp) {
    std::vector<float> p(CSTp_kPa.size());
    for (std::size_t k = 0; k < p.size() && k < SIGp.size(); ++k)
        p[k] = SIGp[k] * AXES_REFERENCE_PS + CSTp_kPa[k];
    check_pressure_axis(st, FILEid, "variables \"CSTp\" and \"SIGp\"", p, "kPa",
                        " at a surface pressure of " + message_number(AXES_REFERENCE_PS) + " kPa");
}

void check_level_units(State& st, int FILEid, std::string_view var) {
    const std::optional<std::string> units = zn_text_attribute(FILEid, var, "units");
    if (!units)
        return;
    const std::string u = plain_lower(*units);
    if (std::find(std::begin(HPA_UNITS), std::end(HPA_UNITS), u) != std::end(HPA_UNITS))
        return;
    axes_stop(
        st, FILEid, field_variable(var),
        "units \"" + without_nuls(*units) +
            "\": the pressure levels must be in hPa (units hPa, hectopascal(s), mbar, mb or millibar(s))");
}

void check_level_reach(State& st, int FILEid, std::string_view var, std::span<const float> hpa,
                       bool lowest_left_out) {
    const std::span<const float> taken = hpa.first(hpa.size() - (lowest_left_out && !hpa.empty() ? 1 : 0));
    if (taken.empty())
        return;
    const auto largest = std::max_element(taken.begin(), taken.end());
    if (*largest >= LEVELS_LARGEST_MIN_HPA && *largest <= LEVELS_LARGEST_MAX_HPA)
        return;
    const std::string which = lowest_left_out
                                  ? "the largest level above the lowest (which the surface pressure replaces)"
                                  : "the largest level";
    axes_stop(st, FILEid, field_variable(var),
              which + " is " + message_number(*largest) + " (level " +
                  std::to_string(largest - taken.begin() + 1) + "), outside " +
                  message_number(LEVELS_LARGEST_MIN_HPA) + " to " + message_number(LEVELS_LARGEST_MAX_HPA) +
                  ": the levels must be in hPa and reach the lower troposphere");
}

void check_hybrid_length(State& st, int FILEid, std::string_view var, int nlev) {
    const std::optional<std::vector<std::size_t>> len = zn_find_shape(st, FILEid, var, "ZNsread");
    if (!len)
        return; // the read reports a missing variable
    const std::size_t n = len->empty() ? 1 : len->front();
    if (n == static_cast<std::size_t>(nlev))
        return;
    axes_stop(st, FILEid, field_variable(var),
              std::to_string(n) + " values for the " + std::to_string(nlev) +
                  " levels of the forcing temperature: it must give one value per level");
}

namespace {

// Rounding of the hybrid coefficients as files store them: SIGp 1e-6 (dimensionless), CSTp 0.01 Pa, or
// half the packing step where the coefficient is packed, whichever is larger. A packed column top that
// should be 0 unpacks to -1.7e-9.
constexpr float SIGP_ROUNDING = 1.0e-6f;
constexpr float CSTP_ROUNDING_PA = 0.01f;
// No hybrid column has an A coefficient below 1 Pa at every level: a largest CSTp below it (and beyond
// rounding of 0, a pure sigma column) is a dimensionless coefficient not yet multiplied by its reference
// pressure.
constexpr float CSTP_LARGEST_MIN_PA = 1.0f;

float coefficient_rounding(int FILEid, std::string_view var, float rounding) {
    const std::optional<double> step = zn_packing_step(FILEid, var);
    return step ? std::max(rounding, static_cast<float>(0.5 * *step)) : rounding;
}

// A value beyond a bound by no more than rounding is the bound itself.
void to_bounds(std::span<float> v, float lo, float hi, float rounding) {
    for (float& x : v) {
        if (x < lo && x >= lo - rounding)
            x = lo;
        if (x > hi && x <= hi + rounding)
            x = hi;
    }
}

} // namespace

void check_hybrid_coefficients(State& st, int FILEid, std::span<float> CSTp_Pa, std::span<float> SIGp) {
    const float sig_rounding = coefficient_rounding(FILEid, "SIGp", SIGP_ROUNDING);
    const float cst_rounding = coefficient_rounding(FILEid, "CSTp", CSTP_ROUNDING_PA);
    to_bounds(SIGp, 0.0f, 1.0f, sig_rounding);
    to_bounds(CSTp_Pa, 0.0f, std::numeric_limits<float>::infinity(), cst_rounding);
    for (std::size_t k = 0; k < SIGp.size(); ++k)
        if (!(SIGp[k] >= 0.0f && SIGp[k] <= 1.0f))
            axes_stop(st, FILEid, field_variable("SIGp"),
                      "level " + std::to_string(k + 1) + " holds " + message_number(SIGp[k]) +
                          "; SIGp must lie within 0 and 1");
    for (std::size_t k = 0; k < CSTp_Pa.size(); ++k)
        if (CSTp_Pa[k] < 0.0f)
            axes_stop(st, FILEid, field_variable("CSTp"),
                      "level " + std::to_string(k + 1) + " holds " + message_number(CSTp_Pa[k]) +
                          " Pa; CSTp must not be below 0");
    if (CSTp_Pa.empty())
        return;
    const auto largest = std::max_element(CSTp_Pa.begin(), CSTp_Pa.end());
    if (*largest >= cst_rounding && *largest < CSTP_LARGEST_MIN_PA)
        axes_stop(st, FILEid, field_variable("CSTp"),
                  "the largest value is " + message_number(*largest) + " (level " +
                      std::to_string(largest - CSTp_Pa.begin() + 1) +
                      "), below 1 Pa: CSTp must be in Pa; a dimensionless coefficient (hyam, a) must be "
                      "multiplied by the reference pressure the file gives, often P0 or p0 (100000 Pa)");
}

void read_forcing_coordinates(State& st, int id, const ForcingCoordRead& how,
                              const ForcingCoordinates& into) {
    const ForcingCoordNames& n = how.names;
    const AtRecord at(st, how.record);
    if (!how.extent_routine.empty())
        lsc_set_extent(st, id, st.LSCreg ? n.sh : n.lon, how.extent_routine);
    if (st.LSCreg) {
        lsc_read(st, id, n.sh, 1, into.sh, into.lon1, into.lat1);
        valchk(st, Text<7>(n.sh), st.LSCni, st.LSCnj, into.sh, RANGE_SH, {id});
        check_forcing_axes(st, id, n.sh, into.lon1, into.lat1);
        for (int j = 1; j <= st.LSCnj; ++j) {
            for (int i = 1; i <= st.LSCni; ++i) {
                into.lon(i, j) = into.lon1(i);
                into.lat(i, j) = into.lat1(j);
            }
        }
        return;
    }
    if (how.west_of_180)
        lsc_read_longitudes(st, id, n.lon, into.lon, into.lon1, into.lat1);
    else
        lsc_read(st, id, n.lon, 1, into.lon, into.lon1, into.lat1);
    valchk(st, Text<7>(n.lon), st.LSCni, st.LSCnj, into.lon, RANGE_LON, {id});
    lsc_read(st, id, n.lat, 1, into.lat, into.lon1, into.lat1);
    valchk(st, Text<7>(n.lat), st.LSCni, st.LSCnj, into.lat, RANGE_LAT, {id});
    check_forcing_lonlat(st, id, n.lon, n.lat, into.lon, into.lat);
}

void read_forcing_coordinates(State& st, int id, std::string_view routine) {
    read_forcing_coordinates(st, id, {forcing_coordinate_names(st.LSCcod), 1, false, routine},
                             {st.LSC__x, st.LSC__y, st.LSC_sh, st.LSC1Dx, st.LSC1Dy});
}

ForcingCoordNames forcing_coordinate_names(const Text<3>& code) {
    if (code == "ZEB")
        return {"lon", "lat", "sh"};
    if (code == "LMD")
        return {"nav_lon", "nav_lat", "phis"};
    return {"lon", "lat", "SH"};
}

} // namespace velkar
