/*
 * Sorts forcing model codes into families and fills the 18 field names of each family. It sizes
 * the forcing window from the dimensions of one variable, reads 2-D records of that window into
 * arrays with fixed row length, and checks or stores the fields it reads. lsc_set_extent must run
 * first, because lsc_read and lsc_planned_read take LSCni and LSCnj from State. LSCtim picks the
 * record, and read_forcing_record swaps it for the length of one read through AtRecord. valchk
 * scans rows in parallel and merges the results of each row into one report that stops the run.
 */
#include "forcing/LSCvar.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/lon_difference.hpp"
#include "core/parallel.hpp"
#include "forcing/save_forcing.hpp"
#include "fortio/finite_real.hpp"
#include "fortio/stop.hpp"
#include "netcdf/ZNparam.hpp"
#include "netcdf/ZNread.hpp"

namespace velkar {

namespace {

// Forcing model codes and the family each belongs to.
struct FamilyCode {
    std::string_view code, family;
};

// Each family code is also a code of its own family, so lsc_family of a family gives that family
// back. GFS belongs to NCP here, which is why lsc_names looks at the raw code.
constexpr FamilyCode FAMILIES[] = {
    {"ECM", "ECM"}, {"E15", "ECM"}, {"E20", "ECM"}, {"E40", "ECM"}, {"EIN", "ECM"}, {"ER5", "ECM"},
    {"CM3", "GCM"}, {"EM5", "GCM"}, {"CAN", "GCM"}, {"NOR", "GCM"}, {"CSI", "GCM"}, {"BCC", "GCM"},
    {"MIR", "GCM"}, {"CM5", "GCM"}, {"AC3", "GCM"}, {"CM6", "GCM"}, {"GCM", "GCM"}, {"20C", "NCP"},
    {"NCP", "NCP"}, {"ME2", "NCP"}, {"NC1", "NCP"}, {"NC2", "NCP"}, {"JRA", "NCP"}, {"GFS", "NCP"},
    {"ECP", "ECP"}, {"ZEB", "ZEB"},
};

// Names in the order of ForcingNames.
struct NameRow {
    std::string_view family;
    // One entry for each slot that lsc_names fills, in the same order.
    std::array<std::string_view, 18> names;
};

// The row "GFS" is not a family in FAMILIES; lsc_names picks it only for family NCP with raw code
// GFS.
const NameRow NAME_TABLE[] = {
    {"ECM",
     {"lon", "lat", "SH", "SP", "STL1", "STL1", "SSTK", "CI", "U", "V", "Q", "-", "-", "T", "CLWC", "-", "-",
      "CIWC"}},
    {"GCM",
     {"lon", "lat", "SH", "SP", "SST1", "SST1", "SST2", "CI", "U", "V", "Q", "-", "-", "T", "-", "-", "-",
      "-"}},
    {"NCP",
     {"lon", "lat", "SH", "SP", "SST1", "SST1", "SST2", "CI", "U", "V", "Q", "-", "-", "T", "-", "-", "-",
      "-"}},
    {"GFS",
     {"lon", "lat", "SH", "SP", "SST", "SST", "SST", "CI", "U", "V", "Q", "-", "-", "T", "-", "-", "-", "-"}},
    {"ECP",
     {"lon", "lat", "SH", "SP", "SKT", "SKT", "SSTK", "CI", "U", "V", "Q", "-", "-", "T", "-", "-", "-",
      "-"}},
    {"ZEB",
     {"lon", "lat", "sh", "pstar", "tairSL", "tairSL", "tairSL", "sicSL", "uairDY", "vairDY", "qvDY",
      "ect_TE", "SLutsl", "tairDY", "qwHY", "qrHY", "qsHY", "qiHY"}},
};

// Dimensions of a variable, fastest first; a missing one is reported as ZNsread reports it.
std::vector<std::size_t> var_dims(State& st, int FILEid, TextArg VARname) {
    const std::string name(cut(VARname.view()));
    // A missing variable is only listed here and then handed on to zn_shape, so the failure is
    // reported under the routine name ZNsread.
    if (!zn_has_variable(FILEid, name))
        st.out.list({"Error reading variable: ", name});
    return zn_shape(st, FILEid, name, "ZNsread");
}

constexpr float ABSURD = 1.0e29f; // no interpolated field holds such a value
constexpr float T_TRIPLE = 273.16f;
constexpr float INV_T_TRIPLE = 0.0036608581f; // 1 / 273.16, K-1

} // namespace

// Linear search over the 26 codes: "ER5" gives "ECM", and an unknown "XYZ" comes back as "XYZ".
Text<3> lsc_family(const Text<3>& code) {
    for (const FamilyCode& f : FAMILIES)
        if (code == f.code)
            return Text<3>(f.family);
    return code;
}

Text<3> lsc_control_code(const State& st) {
    const SaveForcing& w = st.saved.get<SaveForcing>();
    // While LSCcod equals the saved family code, the saved control code is given back; otherwise
    // LSCcod is already that code.
    return st.LSCcod == w.family_code ? w.control_code : st.LSCcod;
}

bool lsc_names(const Text<3>& family, const Text<3>& raw, ForcingNames& n) {
    // Family "NCP" with raw "JRA" takes the NCP row, while raw "GFS" takes the GFS row, whose
    // three surface temperature names are all "SST".
    const std::string_view row_name = (family == "NCP" && raw == "GFS") ? "GFS" : family.view();
    const auto row = std::find_if(std::begin(NAME_TABLE), std::end(NAME_TABLE),
                                  [&](const NameRow& r) { return r.family == row_name; });
    // Nothing is written before this return, so names keep their values for an unknown family.
    if (row == std::end(NAME_TABLE))
        return false;
    // The order of these 18 pointers must match NameRow::names; a new field needs both lists and
    // the array size changed together.
    Text<7>* slots[] = {&n.NAMLON, &n.NAMLAT, &n.NAM_SH, &n.NAM_SP, &n.NAMST1, &n.NAMST2,
                        &n.NAMSST, &n.NAMSIC, &n.NAM__U, &n.NAM__V, &n.NAM__Q, &n.NAMTKE,
                        &n.NAMUTS, &n.NAM__T, &n.NAM_QW, &n.NAM_QR, &n.NAM_QS, &n.NAM_QI};
    for (std::size_t k = 0; k < row->names.size(); ++k)
        *slots[k] = row->names[k];
    return true;
}

NcFile lsc_open(State& st, TextArg path) {
    Text<200> title;
    int id = -1;
    // The title is read but not used, and id is set by ZNropen.
    ZNropen(st, path, id, title);
    return NcFile(id);
}

void lsc_set_extent(State& st, int FILEid, TextArg VARname, std::string_view routine) {
    const std::vector<std::size_t> len = var_dims(st, FILEid, VARname);
    // Dimensions come fastest first. For {360, 181, 37, 4} this gives ni 360, nj 181 and nk 37.
    // Only a 4-D variable has a level dimension, and an absent dimension counts as 1.
    const std::size_t ni = !len.empty() ? len[0] : 1;
    const std::size_t nj = len.size() >= 2 ? len[1] : 1;
    const std::size_t nk = len.size() == 4 ? len[2] : 1;
    // The check is made in size_t before narrowing to int, so an oversized dimension cannot wrap
    // into a small value.
    if (ni > static_cast<std::size_t>(LSCmx) || nj > static_cast<std::size_t>(LSCmy) ||
        nk > static_cast<std::size_t>(LSCmz)) {
        stop(st.out,
             {StopLine::cause({"Forcing file ", nc_file_path(FILEid)}),
              StopLine::cause({"holds", static_cast<int>(ni), "x", static_cast<int>(nj), "points and",
                               static_cast<int>(nk),
                               "levels (variable " + std::string(cut(VARname.view())) + ");"}),
              StopLine::cause({"at most", LSCmx, "x", LSCmy, "points and", LSCmz, "levels are accepted."}),
              {"--- STOP in " + std::string(routine) + " ---"}});
    }
    // The extent is stored only after it passes the limits.
    st.LSCni = static_cast<int>(ni);
    st.LSCnj = static_cast<int>(nj);
    st.LSCnk = static_cast<int>(nk);
}

PlannedRead lsc_planned_read(const State& st, TextArg VARname, int level) {
    // These are the same arguments that lsc_read passes to ZNread: record LSCtim, the level, start
    // (1, 1) and count LSCni x LSCnj.
    return {std::string(VARname.view()), st.LSCtim, level, 1, 1, st.LSCni, st.LSCnj};
}

void lsc_read(State& st, int FILEid, TextArg VARname, int level, Array2<float>& v, Array1<float>& x,
              Array1<float>& y) {
    const int ni = st.LSCni;
    const int nj = st.LSCnj;
    const auto n = static_cast<std::size_t>(ni) * static_cast<std::size_t>(nj);
    Text<40> units;
    float z = 0.0f;
    // x and y must hold at least ni and nj values; span::first needs that.
    std::span<float> cx = x.span().first(static_cast<std::size_t>(ni));
    std::span<float> cy = y.span().first(static_cast<std::size_t>(nj));
    // When the row length of v equals ni, the ni x nj values lie together at its start and are
    // read in directly. Otherwise, for example ni 360 in rows of 1200, they go through the window
    // buffer and lsc_lay_out.
    if (ni == v.extent(1)) {
        ZNread(st, FILEid, VARname, st.LSCtim, level, 1, 1, ni, nj, 1, cx, cy, {&z, 1}, units,
               v.span().first(n));
        return;
    }
    // The buffer is kept in SaveForcing and reused by each read; assign resizes it to n and zeroes
    // it.
    std::vector<float>& w = st.saved.get<SaveForcing>().window;
    w.assign(n, 0.0f);
    ZNread(st, FILEid, VARname, st.LSCtim, level, 1, 1, ni, nj, 1, cx, cy, {&z, 1}, units, w);
    lsc_lay_out(w, ni, nj, v);
}

void read_forcing_record(State& st, int FILEid, TextArg VARname, int record, int level, Array2<float>& v) {
    // LSCtim goes back to the date's record when this scope ends, even if lsc_read leaves early.
    const AtRecord at(st, record);
    lsc_read(st, FILEid, VARname, level, v, st.LSC1Dx, st.LSC1Dy);
}

void lsc_read_longitudes(State& st, int FILEid, TextArg VARname, Array2<float>& x, Array1<float>& x1,
                         Array1<float>& y1) {
    lsc_read(st, FILEid, VARname, 1, x, x1, y1);
    // Only the window ni x nj is converted; the rest of x is left as it is.
    for (int j = 1; j <= st.LSCnj; ++j)
        for (int i = 1; i <= st.LSCni; ++i)
            x(i, j) = lon_west_of_180(x(i, j));
}

void lsc_lay_out(std::span<const float> window, int ni, int nj, Array2<float>& v) {
    // Row j of the window starts at (j-1)*ni, so window must hold at least ni*nj values.
    for (int j = 1; j <= nj; ++j)
        std::copy_n(window.begin() + static_cast<std::ptrdiff_t>(j - 1) * ni, ni, &v(1, j));
}

namespace {

// The line of the range report that says where the field comes from and what it may hold:
//   Forcing file "input/LSC/x.nc", variable "T", level 12: values must lie within 100 and 370
std::string range_source_line(const Text<7>& name, ValueRange r, FieldSource from) {
    std::string s = "Forcing file \"" + nc_file_path(from.FILEid) + "\", variable \"" +
                    std::string(cut(name.view())) + "\"";
    // Level 0, used for surface fields and axes, leaves the level out of the line.
    if (from.level > 0)
        s += ", level " + std::to_string(from.level);
    s += ": values must lie within " + message_number(r.values.lo) + " and " + message_number(r.values.hi);
    if (r.values.missing_marks)
        s += ", or be a missing mark from " + message_number(MISSING_MARKS_FROM) + " to " +
             message_number(MISSING_STORED);
    return s;
}

} // namespace

void valchk(State& st, const Text<7>& name, int ni, int nj, const Array2<float>& v, ValueRange r,
            FieldSource from) {
    // Rows checked in parallel; the report names the last bad point in the order i fastest.
    struct RowCheck {
        int count = 0, ibad = 0;
        float bad = 0.0f;
        bool above = false; // a bad value above the upper bound (not NaN)
    };
    // Index j from 1 is used directly, so slot 0 is unused. Each parallel range writes only its
    // own rows, so no locking is needed.
    std::vector<RowCheck> rows(static_cast<std::size_t>(std::max(nj, 0)) + 1);
    // Within finite closed bounds a value is held whatever the marks: a row of such values, the common
    // case, passes in one vector loop, and only a row with another value is looked at value by value.
    const ValueBounds& b = r.values;
    // The fast path holds only for finite bounds that are not refused. A NaN fails both
    // comparisons in within, which sends its row to the value-by-value loop.
    const bool closed = !b.lo_refused && !b.hi_refused && std::isfinite(b.lo) && std::isfinite(b.hi);
    // & instead of && leaves the loop without an early exit, so all ni values are compared in one
    // pass.
    const auto within = [lo = b.lo, hi = b.hi, ni](const float* a) {
        int in = 1;
        for (int i = 0; i < ni; ++i)
            in &= static_cast<int>(a[i] >= lo) & static_cast<int>(a[i] <= hi);
        return in != 0;
    };
    parallel_ranges(1, nj, [&](int j0, int j1) {
        for (int j = j0; j <= j1; ++j) {
            if (closed && ni > 0 && within(&v(1, j)))
                continue;
            RowCheck& row = rows[static_cast<std::size_t>(j)];
            for (int i = 1; i <= ni; ++i) {
                const float a = v(i, j);
                if (!r.values.holds(a)) {
                    ++row.count;
                    // i rises, so the row keeps its last bad point.
                    row.ibad = i, row.bad = a;
                    // A NaN fails a > hi, so it never sets above.
                    row.above = row.above || a > r.values.hi;
                }
            }
        }
    });
    int count = 0, ibad = 0, jbad = 0;
    float bad = 0.0f;
    bool above = false;
    // Merging in j order makes the result independent of how the rows were split. Bad points (5,2)
    // and (3,7) give count 2 and (i,j)=(3,7).
    for (int j = 1; j <= nj; ++j) {
        const RowCheck& row = rows[static_cast<std::size_t>(j)];
        if (row.count > 0) {
            count += row.count;
            ibad = row.ibad, jbad = j, bad = row.bad;
            above = above || row.above;
        }
    }
    if (count == 0)
        return;
    const std::string named = "  " + name.str() + " in large-scale fields";
    for (const StopLine& line :
         {StopLine{}, StopLine{}, StopLine{"The range of values for the variable"}, StopLine{named},
          StopLine{"is probably incorrect (out of specified"},
          StopLine{"bounds). Please check it before running"}, StopLine{"Error is found on", count, "points"},
          StopLine{"such as (i,j)=", ibad, jbad}, StopLine{"value        =", bad}})
        line.print(st.out);
    if (from.FILEid >= 0)
        st.out.list({range_source_line(name, r, from)});
    // Advice is given only for values above the upper bound: a sea ice of 85 (percent) prints it,
    // while a negative one does not.
    if (r.advice != nullptr && above)
        st.out.list({r.advice});
    const std::string cause =
        cause_line({{"The range of values for the variable", named, " is probably incorrect: error found on",
                     count, "points such as (i,j)=", ibad, jbad, "value =", bad}});
    stop(st.out, {{}, {"VELKAR.                        --- STOP"}, {}, StopLine::summary(cause)});
}

void put2D3(State& st, const Array2<float>& plane, int k, Array3<float>& column) {
    // The whole mx x my plane is copied, whatever the forcing window.
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            const float a = plane(i, j);
            // The negated test also catches NaN, since NaN fails <=; infinities exceed ABSURD.
            if (!(std::fabs(a) <= ABSURD)) {
                stop(st.out, {StopLine::cause({"LSget - put2D3 control :"}),
                              StopLine::cause({"Strange value at i,j,lev ="}),
                              StopLine::cause({" ", i, j, k}), StopLine::cause({"Value = ", a})});
            }
            column(i, j, k) = a;
        }
    }
}

void lsuchg(Array2<float>& v, float f, int ni, int nj) {
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i)
            v(i, j) = v(i, j) * f;
}

void stggrd(const Array1<float>& x1, const Array1<float>& y1, Array2<float>& x2, Array2<float>& y2, int ni,
            int nj) {
    // Only the first row of x2 and the first column of y2 are written.
    for (int i = 1; i <= ni; ++i)
        x2(i, 1) = x1(i);
    for (int j = 1; j <= nj; ++j)
        y2(1, j) = y1(j);
}

float esat(float T) {
    // a is 0 at T = 273.16, so the water branch gives 6.1078 hPa there and the ice branch 6.107
    // hPa; the two branches meet within 0.001 hPa.
    const float a = INV_T_TRIPLE - 1.0f / T;
    if (T >= T_TRIPLE)
        return 6.1078f * std::exp(5.138f * std::log(T_TRIPLE / T)) * std::exp(6827.0f * a);
    return 6.107f * std::exp(6150.0f * a);
}

float qsat(float T, float p) {
    const float es = esat(T);
    // 10*p turns kPa into hPa to match es. At T 273.16 K and p 100 kPa: 0.622*6.1078/(1000-2.309)
    // is about 0.00381 kg/kg.
    return 0.622f * es / (10.0f * p - 0.378f * es);
}

} // namespace velkar
