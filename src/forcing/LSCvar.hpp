#pragma once
// What the forcing readers share: the forcing families and their variable names, the accepted value
// ranges, the physical constants of the nesting interpolation, the forcing window of the open file,
// and the small field utilities (range check, level store, scaling, staggered axes, saturation).

#include <cmath>
#include <span>
#include <string_view>

#include "blocks/state.hpp"
#include "core/constants.hpp"
#include "forcing/save_forcing.hpp"
#include "fortio/field_checks.hpp"
#include "netcdf/ZNparam.hpp"
#include "netcdf/read_ahead.hpp"

namespace velkar {

// Physical constants of the nesting interpolation.
constexpr float KAPPA = 0.28586f; // R / cp
constexpr float LAPSE = 0.0065f;  // K/m

// Hydrostatic integration in the Exner form: height increments 0.5 (X1 + X2) (E1 - E2) / g between two
// levels, with X = theta c (1 + 0.608 q), c = 100^-kappa referring theta to 100 kPa, and E = cp p^kappa.
constexpr float CP_EXNER = 1004.0f;      // J/(kg K)
constexpr float VIRTUAL_Q = 0.608f;      // virtual-temperature factor of specific humidity
constexpr float THETA_TO_T = 0.2680896f; // 1 / 100^kappa, kPa^-kappa
constexpr double G_HYDROSTATIC = 9.81;   // m/s2, the increments are summed in double precision
inline float exner_term(float p_kPa) {
    return CP_EXNER * std::pow(p_kPa, KAPPA);
}
inline float virtual_term(float theta, float q, float c = THETA_TO_T) {
    return theta * c * (1.0f + VIRTUAL_Q * q);
}
inline float hydrostatic_step(float Z, float X1, float X2, float E1, float E2) {
    return static_cast<float>(Z + 0.5 * static_cast<double>(X1 + X2) * static_cast<double>(E1 - E2) /
                                      G_HYDROSTATIC);
}

// Accepted ranges of the forcing fields (surface pressure in Pa; the "ZEB" forcing's own in kPa), both
// bounds included, and the further line of the range report, where a field has one. Sea ice and SST
// pass the missing marks too, which the fill replaces. A value between the field's own bound and the
// marks is one no data set holds (an SST of 400 K, a sea ice in percent), and stops the run like any
// other value out of range.
struct ValueRange {
    ValueBounds values;
    const char* advice = nullptr;
};
constexpr ValueRange RANGE_LON{{-400.0f, 400.0f}};
constexpr ValueRange RANGE_LAT{{-100.0f, 100.0f}};
constexpr ValueRange RANGE_SH{{-1000.0f, 10000.0f}};
constexpr ValueRange RANGE_SP{{10000.0f, 130000.0f}};
constexpr ValueRange RANGE_SP_ZEB{{10.0f, 130.0f}};
// 1.001: packed fractions round a little beyond 1.
constexpr ValueRange RANGE_SIC{{.lo = 0.0f, .hi = 1.001f, .missing_marks = true},
                               "The field must be a fraction (0 to 1), not percent."};
constexpr ValueRange RANGE_TEMP{{100.0f, 370.0f}};
constexpr ValueRange RANGE_SST{{.lo = 100.0f, .hi = 370.0f, .missing_marks = true}};
constexpr ValueRange RANGE_WIND{{-300.0f, 300.0f}};
constexpr ValueRange RANGE_WATER{{-0.01f, 1.0f}};
constexpr ValueRange RANGE_UTS{{-100.0f, 100.0f}};
constexpr ValueRange RANGE_TKE{{-0.1f, 10000.0f}};

// The family code of a forcing model code ("ER5" -> "ECM", "CM6" -> "GCM", "JRA" -> "NCP", ...); codes
// outside the five families come back unchanged.
Text<3> lsc_family(const Text<3>& code);

// The forcing code as the control file gives it, before or after VKRint rewrote LSCcod to its family.
Text<3> lsc_control_code(const State& st);

// The field names of a family code, for the raw code `raw` (only "GFS" changes names within its
// family). Returns false, leaving names as they are, for a code outside the five families.
bool lsc_names(const Text<3>& family, const Text<3>& raw, ForcingNames& names);

// Opens a forcing file read-only (ZNropen, its title unused); the file closes itself when dropped.
NcFile lsc_open(State& st, TextArg path);

// Reads the forcing window of the open file FILEid from the dimensions of its variable VARname (x, y
// and, for a field with levels, the level dimension) into LSCni, LSCnj, LSCnk. A window beyond
// 1200 x 167 points or 40 levels stops the run naming the file; a missing variable stops it as a read
// of that variable does.
void lsc_set_extent(State& st, int FILEid, TextArg VARname, std::string_view routine);

// The read lsc_read makes of VARname at `level`, as a read-ahead plans it.
PlannedRead lsc_planned_read(const State& st, TextArg VARname, int level);

// Reads record LSCtim of VARname (level `level` of a field with levels) over the forcing window into
// v, whose rows are 1200 long; the window's 1-D axes go to the first LSCni values of x and the first
// LSCnj values of y.
void lsc_read(State& st, int FILEid, TextArg VARname, int level, Array2<float>& v, Array1<float>& x,
              Array1<float>& y);

// Record `record` as the one that the reads of its lifetime take (LSCtim), the date's record given back
// at its end.
class AtRecord {
public:
    AtRecord(State& st, int record) : st_(st), date_record_(st.LSCtim) { st.LSCtim = record; }
    ~AtRecord() { st_.LSCtim = date_record_; }
    AtRecord(const AtRecord&) = delete;
    AtRecord& operator=(const AtRecord&) = delete;

private:
    State& st_;
    int date_record_;
};

// lsc_read at record `record` instead of the date's record (LSCtim is left as it was), the window's axes
// into LSC1Dx and LSC1Dy.
void read_forcing_record(State& st, int FILEid, TextArg VARname, int record, int level, Array2<float>& v);

// lsc_read of the 2-D longitudes VARname of a non-regular forcing (level 1) into x, each in the
// -180 .. 180 form (lon_west_of_180). Every reader of such a forcing takes its longitudes from here, so
// that they build the same search boxes of INTnrg2.
void lsc_read_longitudes(State& st, int FILEid, TextArg VARname, Array2<float>& x, Array1<float>& x1,
                         Array1<float>& y1);

// Lays the ni x nj values of a window read (i fastest) out in v, whose rows (from 1) are at least ni
// long: row j of the window into v(1..ni, j). The rest of v keeps what it held.
void lsc_lay_out(std::span<const float> window, int ni, int nj, Array2<float>& v);

// Where a checked field was read, for the range report: the open forcing file and, for a field on
// levels, its level (0 for a surface field or an axis). Without a file (FILEid < 0) the report names
// neither.
struct FieldSource {
    int FILEid = -1;
    int level = 0;
};

// Stops the run with the range report if a value of v(1..ni, 1..nj) lies outside r's values. After
// the report's own lines, one names the file, the variable, the level and the accepted range; r's
// advice follows when a value lies above the upper bound.
void valchk(State& st, const Text<7>& name, int ni, int nj, const Array2<float>& v, ValueRange r,
            FieldSource from = {});

// Copies the 96 x 165 plane into level k of column; a value of magnitude above 1e29, or not a number,
// stops the run (values met before it are already stored).
void put2D3(State& st, const Array2<float>& plane, int k, Array3<float>& column);

// Multiplies v(1..ni, 1..nj) by f.
void lsuchg(Array2<float>& v, float f, int ni, int nj);

// x2(i, 1) = x1(i) for i = 1..ni and y2(1, j) = y1(j) for j = 1..nj; nothing else is written.
void stggrd(const Array1<float>& x1, const Array1<float>& y1, Array2<float>& x2, Array2<float>& y2, int ni,
            int nj);

// Saturation vapour pressure (hPa) at T (K): over water from 273.16 K up, over ice below.
float esat(float T);
// Saturation specific humidity (kg/kg) at T (K) and p (kPa).
float qsat(float T, float p);

} // namespace velkar
