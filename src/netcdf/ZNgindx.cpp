#include "netcdf/ZNgindx.hpp"

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fortio/finite_real.hpp"
#include "fortio/stop.hpp"
#include "netcdf/zn_packing.hpp"

namespace velkar {

namespace {

constexpr float NOT_FOUND = -1.0f;
constexpr float FAR_DISTANCE = 1.0E10f; // start of the nearest-value search
constexpr float TOO_FAR = 1.0E9f;       // a nearest value farther than this is no match

// A packed value of a series of whole numbers (dates), unpacked to u: the nearest whole number. One
// that lies farther than a packing step from it is no such value (the step NCO chooses for a month of
// dates is far below 1), and stops naming the file.
float whole_value(State& st, int ncid, std::string_view name, double step, double u, int index) {
    const double w = std::round(u);
    if (std::fabs(u - w) <= step)
        return static_cast<float>(w);
    stop(st.out, {StopLine::cause({"ZNgindx - ERROR : value " + std::to_string(index) +
                                   " of the packed variable " + std::string(name)}),
                  StopLine::cause({"  in file " + nc_file_path(ncid)}),
                  {"  unpacks to " + message_double(u, 9) + ", more than a packing step (" +
                   message_double(step, 6) + ") from a whole number;"},
                  {"  it must hold whole numbers (dates MMDDHH, years, months, days, hours)."}});
}

// A mark as ncdump shows it: a float attribute's 1e+20, not 1.00000002e+20; an int's -2147483647.
std::string mark_text(double mark) {
    const bool a_float = static_cast<double>(static_cast<float>(mark)) == mark;
    return message_double(mark, a_float ? 7 : 10);
}

// A date word at a missing mark: a date cannot be missing, and as 1e21 it would pass for a date beyond
// every other one. `mark` as the file gives it.
[[noreturn]] void fail_missing_date(State& st, int ncid, std::string_view name, int index, double mark,
                                    std::string_view attribute) {
    stop(st.out, {{"ZNgindx - ERROR : value " + std::to_string(index) + " of variable " + std::string(name)},
                  {"  in file " + nc_file_path(ncid)},
                  {"  is its missing mark " + mark_text(mark) + " (" + std::string(attribute) +
                   "); a date cannot be missing: every record must give its date."}});
}

// The attribute of the packed variable whose mark is stored value s.
std::string_view packed_mark_attribute(int ncid, int varid, double s) {
    for (const MissingMarks::Mark& m : missing_marks(ncid, varid).marks)
        if (m.value == s)
            return m.attribute;
    return "_FillValue";
}

// A value of a series of whole numbers that is not packed: one read as a missing mark stops.
void check_not_marked(State& st, int ncid, std::string_view name, const std::vector<ReadMark>& marks, float v,
                      int index) {
    for (const ReadMark& m : marks)
        if (v == m.as_read)
            fail_missing_date(st, ncid, name, index, m.value, m.attribute);
}

[[noreturn]] void fail_packing(State& st, std::string_view routine, const PackingFault& f) {
    stop(st.out, {StopLine::cause({std::string(routine) + " - ERROR : " + f.what}),
                  StopLine::cause({"  in file " + f.file}), StopLine::cause({"  " + f.why})});
}

// A 1-D variable searched one value at a time; its index runs from 1 along its first (fastest) dimension.
// A packed variable is unpacked as ZNread unpacks it; in a series of whole numbers its values are
// rounded to them.
struct Series {
    Series(State& s, std::string_view lab, std::string_view rout, int id, bool whole_numbers = false)
        : st(s), label(lab), routine(rout), ncid(id), whole(whole_numbers) {}

    State& st;
    std::string_view label;
    std::string_view routine;
    int ncid = -1;
    bool whole = false;
    int varid = -1;
    int ndims = 1;
    std::string name;
    Packing packing;
    std::vector<ReadMark> marks; // of a series of whole numbers that is not packed

    float at(int index) const {
        std::vector<std::size_t> where(static_cast<std::size_t>(std::max(ndims, 1)), 0);
        // An index below 1 has no element: netCDF's own report for a read outside the variable.
        if (index < 1)
            handle_err(st, label, NC_EINVALCOORDS);
        where.back() = static_cast<std::size_t>(index - 1);
        if (!packing.packed) {
            float v = 0.0f;
            handle_err(st, label, nc_get_var1_float(ncid, varid, where.data(), &v));
            check_not_marked(st, ncid, name, marks, v, index);
            return v;
        }
        double s = 0.0;
        handle_err(st, label, nc_get_var1_double(ncid, varid, where.data(), &s));
        return value(s, index);
    }
    // The value of stored value s at index.
    float value(double s, int index) const {
        if (whole && packing.is_mark(s))
            fail_missing_date(st, ncid, name, index, s, packed_mark_attribute(ncid, varid, s));
        if (!whole)
            return packing.value(s);
        return whole_value(st, ncid, name, packing.step(), s * packing.scale + packing.offset, index);
    }
};

void find_packing(Series& s) {
    PackingRead p = read_packing(s.ncid, s.varid, s.name);
    handle_err(s.st, s.label, p.status);
    if (p.fault)
        fail_packing(s.st, s.routine, *p.fault);
    s.packing = std::move(p.packing);
    if (s.whole && !s.packing.packed)
        s.marks = marks_as_read(s.ncid, s.varid);
}

// Looks up the variable and its packing; returns the length of its first (fastest) dimension.
int open_series(Series& s, std::string_view name) {
    s.name = name;
    handle_err(s.st, s.label, nc_inq_varid(s.ncid, s.name.c_str(), &s.varid));
    handle_err(s.st, s.label, nc_inq_varndims(s.ncid, s.varid, &s.ndims));
    find_packing(s);
    if (s.ndims < 1)
        return 1; // a scalar: one value
    std::vector<int> ids(static_cast<std::size_t>(s.ndims));
    handle_err(s.st, s.label, nc_inq_vardimid(s.ncid, s.varid, ids.data()));
    std::size_t len = 0;
    handle_err(s.st, s.label, nc_inq_dimlen(s.ncid, ids.back(), &len));
    return static_cast<int>(len);
}

void bracket(const Series& s, int N, float Value, float& Vbefore, float& Vafter, int& Ibefore) {
    int lower = 1;
    int upper = N;
    while (upper - lower > 1) {
        const int mid = (lower + upper) / 2;
        if (s.at(mid) > Value) {
            upper = mid;
        } else {
            lower = mid;
        }
    }
    Ibefore = lower;
    Vbefore = s.at(lower);
    Vafter = s.at(upper);
    if (Vafter <= Value) {
        Ibefore = upper;
        Vbefore = s.at(upper);
        Vafter = NOT_FOUND;
    }
}

} // namespace

void ZNgindx(State& st, int FILEid, TextArg VARname, float Value, float& Vbefore, float& Vafter,
             int& Ibefore) {
    const NetcdfLock lock;
    Series s{st, "ZNgindex", "ZNgindx", FILEid, true};
    const int N = open_series(s, cut(VARname.view()));
    bracket(s, N, Value, Vbefore, Vafter, Ibefore);
}

void ZNgtime(State& st, int FILEid, float Value, float& Vbefore, float& Vafter, int& Ibefore) {
    const NetcdfLock lock;
    Series s{st, "ZNgtime", "ZNgtime", FILEid};
    int dimid = -1;
    std::size_t len = 0;
    handle_err(st, s.label, nc_inq_dimid(FILEid, "time", &dimid));
    handle_err(st, s.label, nc_inq_dimlen(FILEid, dimid, &len));
    s.name = "time";
    handle_err(st, s.label, nc_inq_varid(FILEid, "time", &s.varid));
    handle_err(st, s.label, nc_inq_varndims(FILEid, s.varid, &s.ndims));
    find_packing(s);
    bracket(s, static_cast<int>(len), Value, Vbefore, Vafter, Ibefore);
}

void ZNfindx(State& st, int FILEid, TextArg VARname, float Value, float& Vfound, float& Vnext, int& Ifound) {
    const NetcdfLock lock;
    Series s{st, "ZNfindex", "ZNfindx", FILEid};
    const int N = open_series(s, cut(VARname.view()));
    float best = FAR_DISTANCE;
    int index = -1;
    for (int j = 1; j <= N; ++j) {
        const float d = std::fabs(s.at(j) - Value);
        if (d < best) {
            best = d;
            index = j;
        }
    }
    Ifound = index;
    Vfound = s.at(index);
    Vnext = s.at(std::min(index + 1, N));
    if (index == N)
        Vnext = NOT_FOUND;
    if (best > TOO_FAR) {
        Ifound = -1;
        Vnext = NOT_FOUND;
    }
}

std::optional<std::vector<float>> zn_series(State& st, int FILEid, std::string_view name,
                                            std::string_view label) {
    const NetcdfLock lock;
    Series s{st, label, "ZNgindx", FILEid, true};
    s.name = name;
    if (nc_inq_varid(FILEid, s.name.c_str(), &s.varid) != NC_NOERR ||
        nc_inq_varndims(FILEid, s.varid, &s.ndims) != NC_NOERR || s.ndims != 1)
        return std::nullopt;
    find_packing(s);
    int dimid = -1;
    std::size_t len = 0;
    handle_err(st, label, nc_inq_vardimid(FILEid, s.varid, &dimid));
    handle_err(st, label, nc_inq_dimlen(FILEid, dimid, &len));
    std::vector<float> v(len);
    if (len == 0)
        return v;
    if (!s.packing.packed) {
        handle_err(st, label, nc_get_var_float(FILEid, s.varid, v.data()));
        for (std::size_t k = 0; k < len; ++k)
            check_not_marked(st, FILEid, s.name, s.marks, v[k], static_cast<int>(k + 1));
        return v;
    }
    std::vector<double> stored(len);
    handle_err(st, label, nc_get_var_double(FILEid, s.varid, stored.data()));
    for (std::size_t k = 0; k < len; ++k)
        v[k] = s.value(stored[k], static_cast<int>(k + 1));
    return v;
}

float zn_whole_number(State& st, int FILEid, std::string_view name, int index, float value) {
    const NetcdfLock lock;
    int varid = -1;
    if (nc_inq_varid(FILEid, std::string(name).c_str(), &varid) != NC_NOERR)
        return value;
    const PackingRead p = read_packing(FILEid, varid, name);
    if (p.status != NC_NOERR || p.fault)
        return value;
    if (!p.packing.packed) {
        check_not_marked(st, FILEid, name, marks_as_read(FILEid, varid), value, index);
        return value;
    }
    if (value == MISSING_STORED) {
        // ZNread's value of a mark: the stored value tells which (a series is 1-D; a scalar has no index).
        int nd = 0;
        double s = 0.0;
        std::vector<std::size_t> where(1, static_cast<std::size_t>(std::max(index, 1) - 1));
        if (nc_inq_varndims(FILEid, varid, &nd) == NC_NOERR && nd <= 1 &&
            nc_get_var1_double(FILEid, varid, nd == 0 ? nullptr : where.data(), &s) == NC_NOERR &&
            p.packing.is_mark(s))
            fail_missing_date(st, FILEid, name, index, s, packed_mark_attribute(FILEid, varid, s));
    }
    if (std::fabs(value) >= MISSING_STORED)
        return value;
    return whole_value(st, FILEid, name, p.packing.step(), value, index);
}

} // namespace velkar
