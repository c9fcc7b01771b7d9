#include "netcdf/ZNgindx.hpp"

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace velkar {

namespace {

constexpr float NOT_FOUND = -1.0f;
constexpr float FAR_DISTANCE = 1.0E10f; // start of the nearest-value search
constexpr float TOO_FAR = 1.0E9f;       // a nearest value farther than this is no match

// A 1-D variable searched one value at a time; its index runs from 1 along its first (fastest) dimension.
struct Series {
    State& st;
    std::string_view label;
    int ncid = -1;
    int varid = -1;
    int ndims = 1;

    float at(int index) const {
        std::vector<std::size_t> where(static_cast<std::size_t>(std::max(ndims, 1)), 0);
        // An index below 1 has no element: netCDF's own report for a read outside the variable.
        if (index < 1)
            handle_err(st, label, NC_EINVALCOORDS);
        where.back() = static_cast<std::size_t>(index - 1);
        float v = 0.0f;
        handle_err(st, label, nc_get_var1_float(ncid, varid, where.data(), &v));
        return v;
    }
};

// Looks up the variable; returns the length of its first (fastest) dimension.
int open_series(Series& s, std::string_view name) {
    handle_err(s.st, s.label, nc_inq_varid(s.ncid, std::string(name).c_str(), &s.varid));
    handle_err(s.st, s.label, nc_inq_varndims(s.ncid, s.varid, &s.ndims));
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
    Series s{st, "ZNgindex", FILEid};
    const int N = open_series(s, cut(VARname.view()));
    bracket(s, N, Value, Vbefore, Vafter, Ibefore);
}

void ZNgtime(State& st, int FILEid, float Value, float& Vbefore, float& Vafter, int& Ibefore) {
    const NetcdfLock lock;
    Series s{st, "ZNgtime", FILEid};
    int dimid = -1;
    std::size_t len = 0;
    handle_err(st, s.label, nc_inq_dimid(FILEid, "time", &dimid));
    handle_err(st, s.label, nc_inq_dimlen(FILEid, dimid, &len));
    handle_err(st, s.label, nc_inq_varid(FILEid, "time", &s.varid));
    handle_err(st, s.label, nc_inq_varndims(FILEid, s.varid, &s.ndims));
    bracket(s, static_cast<int>(len), Value, Vbefore, Vafter, Ibefore);
}

void ZNfindx(State& st, int FILEid, TextArg VARname, float Value, float& Vfound, float& Vnext, int& Ifound) {
    const NetcdfLock lock;
    Series s{st, "ZNfindex", FILEid};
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
    int varid = -1, nd = 0;
    if (nc_inq_varid(FILEid, std::string(name).c_str(), &varid) != NC_NOERR ||
        nc_inq_varndims(FILEid, varid, &nd) != NC_NOERR || nd != 1)
        return std::nullopt;
    int dimid = -1;
    std::size_t len = 0;
    handle_err(st, label, nc_inq_vardimid(FILEid, varid, &dimid));
    handle_err(st, label, nc_inq_dimlen(FILEid, dimid, &len));
    std::vector<float> v(len);
    if (len > 0)
        handle_err(st, label, nc_get_var_float(FILEid, varid, v.data()));
    return v;
}

} // namespace velkar
