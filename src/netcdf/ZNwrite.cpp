#include "netcdf/ZNwrite.hpp"

#include <netcdf.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fortio/stop.hpp"
#include "netcdf/zn_window.hpp"

namespace velkar {

namespace {

constexpr int MAX_RANGE_LEVELS = 500; // per-level ranges are kept for fewer levels than this

struct WriteDim {
    std::string name;
    Text<20> shown; // as the messages print it
    long long len = 0;
    bool unlimited = false;
    long long start = 1; // from 1
    long long count = 1;
};

struct Target {
    int ncid = -1;
    int varid = -1;
    std::string name;           // cut to its varsize length
    std::vector<WriteDim> dims; // fastest first
};

void inquire_dims(State& st, std::string_view label, Target& t) {
    int nd = 0;
    handle_err(st, label, nc_inq_varndims(t.ncid, t.varid, &nd));
    std::vector<int> ids(static_cast<std::size_t>(std::max(nd, 1)));
    handle_err(st, label, nc_inq_vardimid(t.ncid, t.varid, ids.data()));
    int unlim = -1;
    handle_err(st, label, nc_inq_unlimdim(t.ncid, &unlim));
    t.dims.assign(static_cast<std::size_t>(nd), {});
    for (int d = 0; d < nd; ++d) {
        const int id = ids[static_cast<std::size_t>(nd - 1 - d)];
        char name[NC_MAX_NAME + 1] = {};
        std::size_t len = 0;
        handle_err(st, label, nc_inq_dim(t.ncid, id, name, &len));
        auto& dim = t.dims[static_cast<std::size_t>(d)];
        dim.name = name;
        dim.shown = dim.name;
        dim.len = static_cast<long long>(len);
        dim.unlimited = id == unlim;
    }
}

// Looks the variable up and asks for its dimensions; false when the file does not have it.
bool find_target(State& st, std::string_view label, int ncid, std::string_view VARname, Target& t) {
    t.ncid = ncid;
    t.name = std::string(cut(VARname));
    if (nc_inq_varid(ncid, t.name.c_str(), &t.varid) != NC_NOERR)
        return false;
    inquire_dims(st, label, t);
    return true;
}

void field_warning(State& st, std::string_view first, std::string_view VARname, std::string_view what,
                   const WriteDim& d) {
    st.out.list({first});
    st.out.list({" Your field ", VARname, what});
    st.out.list({" (for the dimension:", d.shown, ")"});
}

// A count below the file's length leaves the rest as it was; above it, the count is cut, except along
// the record dimension when it may grow.
void check_dim(State& st, std::string_view first, std::string_view VARname, WriteDim& d, bool may_grow) {
    if (d.len > d.count) {
        field_warning(st, first, VARname, " has an empty part.", d);
    } else if (d.len < d.count && !(may_grow && d.unlimited)) {
        d.count = d.len;
        field_warning(st, first, VARname, " will be truncated.", d);
    }
}

// A record index below 1, or beyond a time dimension of fixed length, stops the run.
void check_record(State& st, std::string_view first, const WriteDim& d) {
    if (d.start < 1 || (d.start > d.len && !d.unlimited)) {
        stop(st.out, {StopLine::cause({first}), StopLine::cause({" Time index out of range "})});
    }
}

// Writes the window (x, y, third index) of the caller's field, mapped with (1, Ni, Ni * Nj).
void put_window(State& st, std::string_view label, const Target& t, std::span<const float> var, int Ni,
                int Nj, Window3 w) {
    const std::size_t nd = t.dims.size();
    std::vector<std::size_t> start(nd), count(nd);
    for (std::size_t d = 0; d < nd; ++d) {
        start[nd - 1 - d] = static_cast<std::size_t>(t.dims[d].start - 1);
        count[nd - 1 - d] = static_cast<std::size_t>(t.dims[d].count);
    }
    if (w.natural(Ni, Nj)) {
        handle_err(st, label, nc_put_vara_float(t.ncid, t.varid, start.data(), count.data(), var.data()));
        return;
    }
    const std::vector<float> block = gather_window(var, Ni, Nj, w);
    handle_err(st, label, nc_put_vara_float(t.ncid, t.varid, start.data(), count.data(), block.data()));
}

// Reads a float attribute of at least two values (missing values read 0); false when it is absent.
bool get_pair(State& st, std::string_view label, const Target& t, const char* name, float pair[2]) {
    std::size_t len = 0;
    if (nc_inq_attlen(t.ncid, t.varid, name, &len) != NC_NOERR)
        return false;
    std::vector<float> v(std::max<std::size_t>(len, 2), 0.0f);
    handle_err(st, label, nc_get_att_float(t.ncid, t.varid, name, v.data()));
    pair[0] = v[0];
    pair[1] = v[1];
    return true;
}

// "actual_range": minimum and maximum of every value written so far that lies inside the valid range.
// The window w of the caller's field (extents Ni x Nj) is counted.
void update_actual_range(State& st, std::string_view label, const Target& t, std::span<const float> var,
                         int Ni, int Nj, Window3 w) {
    float range[2];
    if (!get_pair(st, label, t, "actual_range", range))
        return;
    float valid[2] = {st.VALID_RANGE_MIN, st.VALID_RANGE_MAX};
    get_pair(st, label, t, "valid_range", valid);
    bool set = !(range[0] == NC_FILL_FLOAT || (range[0] == 0.0f && range[1] == 0.0f));
    for (int k = 0; k < w.cz; ++k)
        for (int j = 0; j < w.cy; ++j)
            for (int i = 0; i < w.cx; ++i) {
                const float v = var[field_index(Ni, Nj, i, j, k)];
                if (!(valid[0] <= v && v <= valid[1]))
                    continue;
                if (!set) {
                    range[0] = v;
                    range[1] = v;
                    set = true;
                } else {
                    range[0] = std::min(range[0], v);
                    range[1] = std::max(range[1], v);
                }
            }
    handle_err(st, label, nc_put_att_float(t.ncid, t.varid, "actual_range", NC_FLOAT, 2, range));
}

// Per-level minimum and maximum of levels first .. first + L - 1 of the range variable: a level whose
// stored pair is equal (never written) starts again from the field's first value of that level.
void update_level_ranges(State& st, std::string_view label, int ncid, int rangeid, int first,
                         std::span<const float> var, int Ni, int Nj, Window3 w) {
    const auto L = static_cast<std::size_t>(w.cz);
    std::vector<float> mm(2 * L); // netCDF order (MinMax, level): minima, then maxima
    const std::size_t start[2] = {0, static_cast<std::size_t>(first - 1)};
    const std::size_t count[2] = {2, L};
    handle_err(st, label, nc_get_vara_float(ncid, rangeid, start, count, mm.data()));
    for (std::size_t k = 0; k < L; ++k) {
        float& lo = mm[k];
        float& hi = mm[L + k];
        if (lo == hi)
            lo = hi = var[field_index(Ni, Nj, 0, 0, static_cast<int>(k))];
        for (int j = 0; j < w.cy; ++j)
            for (int i = 0; i < w.cx; ++i) {
                const float v = var[field_index(Ni, Nj, i, j, static_cast<int>(k))];
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
    }
    handle_err(st, label, nc_put_vara_float(ncid, rangeid, start, count, mm.data()));
}

int range_variable(const Target& t) {
    int id = -1;
    return nc_inq_varid(t.ncid, (t.name + "_range").c_str(), &id) == NC_NOERR ? id : -1;
}

int& extent_of(Window3& w, char role) {
    return role == 'x' ? w.cx : role == 'y' ? w.cy : w.cz;
}

bool starts_with_time(std::string_view s) {
    return s.substr(0, 4) == "time";
}

// Role of each dimension of the variable, fastest first: 'x', 'y', 'z' (level) or 'r' (record); empty
// for a shape ZNwrite does not write.
std::string layout(const std::vector<WriteDim>& dims, int Ni, int Nj, int Nlev) {
    switch (dims.size()) {
    case 4:
        return "xyzr";
    case 3:
        return Nlev == 1 ? "xyr" : "xyz";
    case 2:
        return Nj == 1 && starts_with_time(dims[1].name) ? "xr" : "xy";
    case 1:
        return Ni == 1 ? "r" : "x";
    default:
        return "";
    }
}

} // namespace

void ZNwrite(State& st, int FILEid, TextArg VARname_arg, int itime, int Ni, int Nj, int Nlev,
             std::span<const float> var) {
    const NetcdfLock lock;
    constexpr std::string_view label = "ZNwrite";
    const std::string_view VARname = VARname_arg.view();
    Target t;
    if (!find_target(st, label, FILEid, VARname, t))
        return;
    check_extent(st, label, "var", var.size(), field_size(Ni, Nj, Nlev));
    auto& dims = t.dims;
    const int nd = static_cast<int>(dims.size());

    const std::string roles = layout(dims, Ni, Nj, Nlev);
    if (roles.empty()) {
        stop(st.out, {{"ZNwrite ERROR : data field dimension ?"}});
    }

    // The part written, and counted in "actual_range": a layout without a level dimension writes level 1
    // of a field of several levels (and one without y its first row) and counts only that.
    Window3 put{1, 1, 1};
    for (int d = 0; d < nd; ++d) {
        auto& dim = dims[static_cast<std::size_t>(d)];
        const char role = roles[static_cast<std::size_t>(d)];
        if (role == 'r') {
            dim.start = itime;
            continue;
        }
        dim.count = role == 'x' ? Ni : role == 'y' ? Nj : Nlev;
        check_dim(st, "ZNwrite - WARNING: ", VARname, dim, true);
        extent_of(put, role) = static_cast<int>(dim.count);
    }
    if (roles.back() == 'r')
        check_record(st, "ZNwrite - ERROR:   ", dims.back());

    put_window(st, label, t, var, Ni, Nj, put);
    update_actual_range(st, label, t, var, Ni, Nj, put);

    if (nd != 4 || Nlev >= MAX_RANGE_LEVELS)
        return;
    const int rid = range_variable(t);
    if (rid >= 0)
        update_level_ranges(st, label, FILEid, rid, 1, var, Ni, Nj, put);
}

void ZNwopen(State& st, TextArg FILEnc, int& FILEid) {
    const NetcdfLock lock;
    zn_reset(st);
    FILEid = zn_open(st, FILEnc, true, "ZNwopen");
}

void ZNlwrite(State& st, int FILEid, TextArg VARname_arg, int itime, int level, int Ni, int Nj,
              std::span<const float> var) {
    const NetcdfLock lock;
    constexpr std::string_view label = "ZNlwrite";
    const std::string_view VARname = VARname_arg.view();
    Target t;
    if (!find_target(st, label, FILEid, VARname, t))
        return;
    check_extent(st, label, "var", var.size(), field_size(Ni, Nj, 1));
    auto& dims = t.dims;
    const int nd = static_cast<int>(dims.size());
    if (nd != 3 && nd != 4) {
        stop(st.out,
             {{"ZNlwrite ERROR : data field dimension ?"}, {"  NB: ZNlwrite = only for (2 or) 3D +time."}});
    }
    const int nh = nd - 2; // horizontal dimensions: x, or x and y
    Window3 put{Ni, 1, 1};
    dims[0].count = Ni;
    check_dim(st, "ZNlwrite - WARNING: ", VARname, dims[0], false);
    put.cx = static_cast<int>(dims[0].count);
    if (nh == 2) {
        dims[1].count = Nj;
        check_dim(st, "ZNlwrite - WARNING: ", VARname, dims[1], false);
        put.cy = static_cast<int>(dims[1].count);
    }
    WriteDim& lev = dims[static_cast<std::size_t>(nh)];
    lev.start = level;
    if (level < 1 || level > lev.len) {
        stop(st.out, {StopLine::cause({"ZNlwrite - ERROR: "}),
                      StopLine::cause({" The requested level =", level}),
                      StopLine::cause({" does not exist in the field ", VARname}),
                      {" (for the dimension:", lev.shown, ")"}});
    }
    dims.back().start = itime;
    check_record(st, "ZNlwrite - ERROR:  ", dims.back());

    put_window(st, label, t, var, Ni, nh == 2 ? Nj : 1, put);
    update_actual_range(st, label, t, var, Ni, Nj, Window3{Ni, Nj, 1});
    if (nd != 4)
        return;
    const int rid = range_variable(t);
    if (rid >= 0)
        update_level_ranges(st, label, FILEid, rid, level, var, Ni, Nj, Window3{Ni, Nj, 1});
}

void ZNwcatt(State& st, int FILEid, TextArg VARname, TextArg ATTname, TextArg ATTtext) {
    const NetcdfLock lock;
    constexpr std::string_view label = "ZNwcatt";
    int varid = NC_GLOBAL;
    if (!(Text<512>(VARname.view()) == "GLOBAL_ATT")) {
        if (nc_inq_varid(FILEid, std::string(cut(VARname.view())).c_str(), &varid) != NC_NOERR) {
            st.out.list({"ZNwcatt -ERROR : Variable ", VARname.view(), " not found -> not written."});
            return;
        }
    }
    const std::string_view text = cut(ATTtext.view());
    handle_err(st, label, nc_redef(FILEid));
    handle_err(
        st, label,
        nc_put_att_text(FILEid, varid, std::string(cut(ATTname.view())).c_str(), text.size(), text.data()));
    handle_err(st, label, nc_enddef(FILEid));
}

void ZNwratt(State& st, int FILEid, TextArg VARname, TextArg ATTname, int Nval,
             std::span<const float> ATTvalues) {
    const NetcdfLock lock;
    int varid = -1;
    if (nc_inq_varid(FILEid, std::string(cut(VARname.view())).c_str(), &varid) != NC_NOERR) {
        st.out.list({"ZNwratt -ERROR : Variable ", VARname.view(), " not found -> not written."});
        return;
    }
    check_extent(st, "ZNwratt", "ATTvalues", ATTvalues.size(), Nval);
    handle_err(st, "ZNwratt",
               nc_put_att_float(FILEid, varid, std::string(cut(ATTname.view())).c_str(), NC_FLOAT,
                                static_cast<std::size_t>(Nval), ATTvalues.data()));
}

} // namespace velkar
