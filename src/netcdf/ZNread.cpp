#include "netcdf/ZNread.hpp"

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fortio/fortio.hpp"
#include "fortio/stop.hpp"
#include "netcdf/ZNparam.hpp"
#include "netcdf/save_netcdf.hpp"
#include "netcdf/zn_packing.hpp"
#include "netcdf/zn_window.hpp"

namespace velkar {

namespace {

constexpr std::string_view LABEL_LOOKUP = "ZNsread";
constexpr std::string_view LABEL_UNITS = "ZNread";
constexpr std::string_view LABEL_READ = "ZNread    "; // as stored in its 10-character label

// The note of a variable without "units": once per file and variable of the run, on lines of its own (a
// progress line left open by $ is ended first), so that a field read at every level and date does not
// repeat it.
void note_units_missing(State& st, int FILEid, std::string_view VARname) {
    auto& noted = st.saved.get<SaveNetcdf>().units_noted;
    if (!noted.emplace(nc_file_path(FILEid), std::string(cut(VARname))).second)
        return;
    st.out.end_record();
    st.out.list({"Note (ZNread): units not found for"});
    st.out.list({"     ", VARname});
}

// Where a read reports. In its turn a read prints on the run's log and stops the run as libZN does. A read
// made ahead of its turn (ZNread_ahead) prints nothing: it keeps its notes for the caller to print when
// it takes the read, and at the first other line it would print, or at a stop, it gives up, so that the
// read is made again in its turn and reports there, in the log's order.
struct OnlyInTurn {};

class Reporter {
public:
    explicit Reporter(State& st) : st_(&st), s_(zn_read_settings(st)) {}
    Reporter(const ZnReadSettings& s, ZnNotes& notes) : notes_(&notes), s_(s) {}
    const ZnReadSettings& settings() const { return s_; }
    // What only a read in its turn can give as ZNread gives it: a read ahead gives up here.
    void in_turn_only() const {
        if (st_ == nullptr)
            throw OnlyInTurn{};
    }
    void units_missing(int FILEid, std::string_view VARname) {
        if (st_ == nullptr)
            notes_->units_missing = true;
        else
            note_units_missing(*st_, FILEid, VARname);
    }

    void check(std::string_view label, int status) {
        if (status == NC_NOERR)
            return;
        in_turn_only();
        handle_err(*st_, label, status);
    }
    void say(std::initializer_list<FValue> items) {
        in_turn_only();
        st_->out.list(items);
    }
    [[noreturn]] void fail(std::initializer_list<StopLine> lines) {
        in_turn_only();
        stop(st_->out, lines);
    }
    void extent(std::string_view what, std::size_t have, long long need) {
        if (need >= 0 && static_cast<long long>(have) >= need)
            return;
        in_turn_only();
        check_extent(*st_, "ZNread", what, have, need);
    }

private:
    State* st_ = nullptr;
    ZnNotes* notes_ = nullptr;
    ZnReadSettings s_;
};

struct ReadDim {
    std::string name;
    Text<21> shown; // as the messages print it
    long long len = 0;
    long long start = 1; // from 1
    long long count = 1;
};

// Reads a text attribute into the caller's text from its first character on, as far as it reaches.
// Returns the netCDF status of the inquiry.
int get_text_att(int ncid, int varid, const char* name, TextOut out) {
    std::size_t len = 0;
    int status = nc_inq_attlen(ncid, varid, name, &len);
    if (status != NC_NOERR)
        return status;
    std::string buf(len, ' ');
    status = nc_get_att_text(ncid, varid, name, buf.data());
    if (status != NC_NOERR)
        return status;
    for (std::size_t i = 0; i < std::min(len, out.size()); ++i)
        out[i] = buf[i];
    return NC_NOERR;
}

void fill_missing(Reporter& r, std::string_view VARname, std::span<float> var, std::size_t n) {
    if (r.settings().NOVAR_WARNING == 1) {
        r.say({"WARNING (ZNsread): variable not found:"});
        r.say({"     ", VARname});
    }
    std::fill_n(var.begin(), n, r.settings().NOVAR_REPLACE);
}

std::vector<ReadDim> inquire_dims(Reporter& r, int ncid, int varid) {
    int nd = 0;
    r.check(LABEL_LOOKUP, nc_inq_varndims(ncid, varid, &nd));
    std::vector<int> ids(static_cast<std::size_t>(std::max(nd, 1)));
    r.check(LABEL_LOOKUP, nc_inq_vardimid(ncid, varid, ids.data()));
    std::vector<ReadDim> dims(static_cast<std::size_t>(nd));
    for (int d = 0; d < nd; ++d) { // netCDF lists the slowest first
        char name[NC_MAX_NAME + 1] = {};
        std::size_t len = 0;
        r.check(LABEL_READ, nc_inq_dim(ncid, ids[static_cast<std::size_t>(nd - 1 - d)], name, &len));
        auto& dim = dims[static_cast<std::size_t>(d)];
        dim.name = name;
        dim.shown = dim.name;
        dim.len = static_cast<long long>(len);
    }
    return dims;
}

void set_window(std::vector<ReadDim>& dims, int itime, int level, int Bi, int Bj, int Ni, int Nj, int Nlev) {
    const int nd = static_cast<int>(dims.size());
    dims[0].start = std::max(Bi, 1);
    dims[0].count = Ni;
    if (nd >= 2) {
        dims[1].start = std::max(Bj, 1);
        dims[1].count = Nj;
    }
    if (nd == 4) {
        dims[2].start = level > 0 ? level : 1;
        dims[2].count = level > 0 ? 1 : Nlev;
    }
    if (nd >= 3) {
        dims[static_cast<std::size_t>(nd - 1)].start = itime;
        dims[static_cast<std::size_t>(nd - 1)].count = 1;
    }
}

// A start outside the file (also a record or level index below 1) stops; a window past the end is cut.
void check_window(Reporter& r, std::vector<ReadDim>& dims) {
    for (auto& d : dims) {
        if (d.start > d.len || d.start < 1) {
            r.fail({{"ZNread - ERROR   : requested area out      "},
                    {"                   of file area.          "},
                    {"  (for the dimension:", d.shown, ")"}});
        }
        if (d.start + d.count - 1 > d.len) {
            r.say({"ZNread - WARNING : empty portion in field, "});
            r.say({"  requested region > file contents       "});
            r.say({"  (for the dimension:", d.shown, ")"});
            d.count = d.len - d.start + 1;
        }
    }
}

int coordinate_id(Reporter& r, int ncid, const ReadDim& d) {
    int id = -1;
    const int status = nc_inq_varid(ncid, d.name.c_str(), &id);
    if (status == NC_ENOTVAR)
        r.say({"Coordinate values not found:", d.shown});
    r.check(LABEL_READ, status);
    return id;
}

// The window's values of a coordinate variable (a 1-D variable; any slower dimensions at their first index).
void read_coordinate(Reporter& r, int ncid, int varid, const ReadDim& d, std::span<float> out,
                     std::string_view what) {
    r.extent(what, out.size(), d.count);
    int nd = 0;
    r.check(LABEL_READ, nc_inq_varndims(ncid, varid, &nd));
    std::vector<std::size_t> start(static_cast<std::size_t>(std::max(nd, 1)), 0);
    std::vector<std::size_t> count(start.size(), 1);
    start.back() = static_cast<std::size_t>(d.start - 1);
    count.back() = static_cast<std::size_t>(d.count);
    if (nd == 0) {
        r.check(LABEL_READ, nc_get_var_float(ncid, varid, out.data()));
        return;
    }
    r.check(LABEL_READ, nc_get_vara_float(ncid, varid, start.data(), count.data(), out.data()));
}

void read_data(Reporter& r, int ncid, int varid, const std::vector<ReadDim>& dims, int Ni, int Nj,
               std::span<float> var, Window3 w) {
    const std::size_t nd = dims.size();
    std::vector<std::size_t> start(nd), count(nd);
    for (std::size_t d = 0; d < nd; ++d) {
        start[nd - 1 - d] = static_cast<std::size_t>(dims[d].start - 1);
        count[nd - 1 - d] = static_cast<std::size_t>(dims[d].count);
    }
    if (w.natural(Ni, Nj)) {
        r.check(LABEL_READ, nc_get_vara_float(ncid, varid, start.data(), count.data(), var.data()));
        return;
    }
    std::vector<float> block(w.size());
    r.check(LABEL_READ, nc_get_vara_float(ncid, varid, start.data(), count.data(), block.data()));
    scatter_window(block, var, Ni, Nj, w);
}

// The marks of a variable that is not packed which its read as float changes (a quantized double's):
// a value read as such a mark is the mark, as the variable's float copy holds it. A value that is
// neither is a value.
void restore_marks(int ncid, int varid, int Ni, int Nj, std::span<float> var, Window3 w) {
    std::vector<ReadMark> changed = marks_as_read(ncid, varid);
    std::erase_if(changed, [](const ReadMark& m) { return m.as_read == m.mark; });
    if (changed.empty())
        return;
    for (int k = 0; k < w.cz; ++k)
        for (int j = 0; j < w.cy; ++j)
            for (int i = 0; i < w.cx; ++i) {
                float& v = var[field_index(Ni, Nj, i, j, k)];
                for (const ReadMark& m : changed)
                    if (v == m.as_read)
                        v = m.mark;
            }
}

[[noreturn]] void fail_packing(Reporter& r, const PackingFault& f) {
    r.fail({{"ZNread - ERROR   : " + f.what}, {"  in file " + f.file}, {"  " + f.why}});
}

// The packing of the variable; a fault of it stops the read before any value is read.
Packing packing_of(Reporter& r, int ncid, int varid, std::string_view VARname) {
    PackingRead p = read_packing(ncid, varid, cut(VARname));
    r.check(LABEL_READ, p.status);
    if (p.fault)
        fail_packing(r, *p.fault);
    return std::move(p.packing);
}

// Plane k of the window (a level; the only plane of a variable without levels) as stored, in double:
// the comparison with the missing marks must be exact, and a float cannot tell apart neighbouring
// values of a 32-bit integer.
void read_stored_plane(Reporter& r, int ncid, int varid, const std::vector<ReadDim>& dims, Window3 w, int k,
                       std::vector<double>& plane) {
    const std::size_t nd = dims.size();
    std::vector<std::size_t> start(nd), count(nd);
    for (std::size_t d = 0; d < nd; ++d) {
        start[nd - 1 - d] = static_cast<std::size_t>(dims[d].start - 1);
        count[nd - 1 - d] = static_cast<std::size_t>(dims[d].count);
    }
    if (nd == 4) { // netCDF's order: time, level, y, x
        start[1] += static_cast<std::size_t>(k);
        count[1] = 1;
    }
    plane.resize(static_cast<std::size_t>(w.cx) * static_cast<std::size_t>(w.cy));
    r.check(LABEL_READ, nc_get_vara_double(ncid, varid, start.data(), count.data(), plane.data()));
}

// A packed variable's window, unpacked into var. Only the values this call reads are unpacked, so a
// caller's unread remainder is left as it was. A value equal to one of the missing marks becomes the
// program's missing value, not scale x mark + offset, which would pass for data (a sea ice of 0.995,
// an SST of 298.8 K over land). A factor of 0 gives every value add_offset: that is the field only
// where every stored value (the marks aside) is the same.
void read_packed(Reporter& r, int ncid, int varid, std::string_view VARname, const std::vector<ReadDim>& dims,
                 const Packing& p, int Ni, int Nj, std::span<float> var, Window3 w) {
    std::vector<double> plane;
    if (p.has_scale && p.scale == 0.0) {
        std::optional<double> first;
        for (int k = 0; k < w.cz; ++k) {
            read_stored_plane(r, ncid, varid, dims, w, k, plane);
            for (const double s : plane) {
                if (p.is_mark(s))
                    continue;
                if (first && !(s == *first))
                    fail_packing(r, zero_scale_fault(ncid, cut(VARname)));
                first = s;
            }
        }
    }
    for (int k = 0; k < w.cz; ++k) {
        read_stored_plane(r, ncid, varid, dims, w, k, plane);
        for (int j = 0; j < w.cy; ++j)
            for (int i = 0; i < w.cx; ++i)
                var[field_index(Ni, Nj, i, j, k)] =
                    p.value(plane[static_cast<std::size_t>(i) + static_cast<std::size_t>(w.cx) * j]);
    }
}

void bounds_warning(Reporter& r, std::string_view VARname, std::span<const float> var, std::size_t n) {
    const auto [lo, hi] = std::minmax_element(var.begin(), var.begin() + static_cast<std::ptrdiff_t>(n));
    if (r.settings().READ_MIN_WARN > *lo || *hi > r.settings().READ_MAX_WARN) {
        r.say({"WARNING (ZNread): variable ", VARname});
        r.say({"  is out of specified bounds;"});
        r.say({"  min is:", *lo});
        r.say({"  max is:", *hi});
    }
}

// The read of ZNread, reporting through r.
void read_field(Reporter& r, int FILEid, std::string_view VARname, int itime, int level, int Bi, int Bj,
                int Ni, int Nj, int Nlev, std::span<float> CoordX, std::span<float> CoordY,
                std::span<float> CoordZ, TextOut VARunits, std::span<float> var) {
    const long long n_field = field_size(Ni, Nj, Nlev);
    r.extent("var", var.size(), n_field);
    const auto n = static_cast<std::size_t>(n_field);

    int varid = -1;
    const std::string name(cut(VARname));
    const int status = nc_inq_varid(FILEid, name.c_str(), &varid);
    if (status == NC_ENOTVAR && r.settings().NOVAR_WARNING <= 1) {
        r.in_turn_only(); // the caller's coordinates keep what they held
        fill_missing(r, VARname, var, n);
        return;
    }
    if (status != NC_NOERR) {
        r.say({"Error reading variable: ", name});
        r.check(LABEL_LOOKUP, status);
    }

    std::vector<ReadDim> dims = inquire_dims(r, FILEid, varid);
    const int nd = static_cast<int>(dims.size());
    if (nd < 1 || nd > 4) {
        r.fail({{"ZNread ERROR : data field dimension ?"}});
    }
    if (nd < 2)
        r.in_turn_only(); // a series has no coordinates to hand over
    set_window(dims, itime, level, Bi, Bj, Ni, Nj, Nlev);
    check_window(r, dims);

    int x_id = -1, y_id = -1, z_id = -1;
    if (nd >= 2) {
        x_id = coordinate_id(r, FILEid, dims[0]);
        y_id = coordinate_id(r, FILEid, dims[1]);
    }
    if (nd >= 3)
        coordinate_id(r, FILEid, dims[static_cast<std::size_t>(nd - 1)]);
    if (nd == 4)
        z_id = coordinate_id(r, FILEid, dims[2]);

    if (nd >= 2) {
        VARunits.assign("");
        const int us = get_text_att(FILEid, varid, "units", VARunits);
        if (us == NC_ENOTATT) {
            r.units_missing(FILEid, VARname);
        } else {
            r.check(LABEL_UNITS, us);
        }
    }

    const Packing packing = packing_of(r, FILEid, varid, VARname);

    if (nd >= 2) {
        read_coordinate(r, FILEid, x_id, dims[0], CoordX, "CoordX");
        read_coordinate(r, FILEid, y_id, dims[1], CoordY, "CoordY");
    }
    if (nd == 4)
        read_coordinate(r, FILEid, z_id, dims[2], CoordZ, "CoordZ");

    Window3 w;
    w.cx = static_cast<int>(dims[0].count);
    w.cy = nd >= 2 ? static_cast<int>(dims[1].count) : 1;
    w.cz = nd == 4 ? static_cast<int>(dims[2].count) : 1;
    if (packing.packed)
        read_packed(r, FILEid, varid, VARname, dims, packing, Ni, Nj, var, w);
    else {
        read_data(r, FILEid, varid, dims, Ni, Nj, var, w);
        restore_marks(FILEid, varid, Ni, Nj, var, w);
    }

    if (r.settings().READ_WARN_ON >= 1)
        bounds_warning(r, VARname, var, n);
}

} // namespace

void ZNropen(State& st, TextArg FILEnc, int& FILEid, TextOut TITLEnc) {
    const NetcdfLock lock;
    zn_reset(st);
    FILEid = zn_open(st, FILEnc, false, "ZNropen");
    TITLEnc.assign("");
    get_text_att(FILEid, NC_GLOBAL, "title", TITLEnc);
}

ZnReadSettings zn_read_settings(const State& st) {
    return {st.NOVAR_WARNING, st.NOVAR_REPLACE, st.READ_WARN_ON, st.READ_MIN_WARN, st.READ_MAX_WARN};
}

void ZNread(State& st, int FILEid, TextArg VARname, int itime, int level, int Bi, int Bj, int Ni, int Nj,
            int Nlev, std::span<float> CoordX, std::span<float> CoordY, std::span<float> CoordZ,
            TextOut VARunits, std::span<float> var) {
    const NetcdfLock lock;
    Reporter r(st);
    read_field(r, FILEid, VARname.view(), itime, level, Bi, Bj, Ni, Nj, Nlev, CoordX, CoordY, CoordZ,
               VARunits, var);
}

bool ZNread_ahead(const ZnReadSettings& settings, int FILEid, TextArg VARname, int itime, int level, int Bi,
                  int Bj, int Ni, int Nj, int Nlev, std::span<float> CoordX, std::span<float> CoordY,
                  std::span<float> CoordZ, TextOut VARunits, std::span<float> var, ZnNotes& notes) {
    const NetcdfLock lock;
    notes = {};
    Reporter r(settings, notes);
    try {
        read_field(r, FILEid, VARname.view(), itime, level, Bi, Bj, Ni, Nj, Nlev, CoordX, CoordY, CoordZ,
                   VARunits, var);
    } catch (const OnlyInTurn&) {
        return false;
    }
    return true;
}

void zn_print_notes(State& st, int FILEid, TextArg VARname, const ZnNotes& notes) {
    if (notes.units_missing)
        note_units_missing(st, FILEid, VARname.view());
}

void ZNsread(State& st, int FILEid, TextArg VARname, int itime, int level, int Bi, int Bj, int Ni, int Nj,
             int Nlev, TextOut VARunits, std::span<float> var) {
    std::vector<float> cx(static_cast<std::size_t>(std::max(Ni, 0)));
    std::vector<float> cy(static_cast<std::size_t>(std::max(Nj, 0)));
    std::vector<float> cz(static_cast<std::size_t>(std::max(Nlev, 0)));
    ZNread(st, FILEid, VARname, itime, level, Bi, Bj, Ni, Nj, Nlev, cx, cy, cz, VARunits, var);
}

void ZNclose(State& st, int FILEid) {
    const NetcdfLock lock;
    handle_err(st, "ZNclose", nc_close(FILEid));
}

namespace {

// The status of the variable's lookup; once it is found, len holds its lengths, fastest first.
int find_shape(State& st, int FILEid, std::string_view name, std::string_view label,
               std::vector<std::size_t>& len) {
    int varid = -1;
    const int status = nc_inq_varid(FILEid, std::string(name).c_str(), &varid);
    if (status != NC_NOERR)
        return status;
    int nd = 0;
    handle_err(st, label, nc_inq_varndims(FILEid, varid, &nd));
    std::vector<int> ids(static_cast<std::size_t>(std::max(nd, 1)));
    handle_err(st, label, nc_inq_vardimid(FILEid, varid, ids.data()));
    len.assign(static_cast<std::size_t>(nd), 0);
    for (int d = 0; d < nd; ++d)
        handle_err(st, label,
                   nc_inq_dimlen(FILEid, ids[static_cast<std::size_t>(nd - 1 - d)],
                                 &len[static_cast<std::size_t>(d)]));
    return NC_NOERR;
}

} // namespace

bool zn_has_variable(int FILEid, std::string_view name) {
    const NetcdfLock lock;
    int varid = -1;
    return nc_inq_varid(FILEid, std::string(name).c_str(), &varid) == NC_NOERR;
}

std::optional<std::vector<std::size_t>> zn_find_shape(State& st, int FILEid, std::string_view name,
                                                      std::string_view label) {
    const NetcdfLock lock;
    std::vector<std::size_t> len;
    if (find_shape(st, FILEid, name, label, len) != NC_NOERR)
        return std::nullopt;
    return len;
}

std::vector<std::size_t> zn_shape(State& st, int FILEid, std::string_view name, std::string_view label) {
    const NetcdfLock lock;
    std::vector<std::size_t> len;
    handle_err(st, label, find_shape(st, FILEid, name, label, len));
    return len;
}

std::optional<std::string> zn_dim_name(int FILEid, std::string_view name, int d) {
    const NetcdfLock lock;
    int varid = -1, nd = 0;
    int ids[NC_MAX_VAR_DIMS] = {};
    char dim[NC_MAX_NAME + 1] = {};
    if (nc_inq_varid(FILEid, std::string(name).c_str(), &varid) != NC_NOERR ||
        nc_inq_varndims(FILEid, varid, &nd) != NC_NOERR || nd <= d || nd > NC_MAX_VAR_DIMS ||
        nc_inq_vardimid(FILEid, varid, ids) != NC_NOERR ||
        nc_inq_dimname(FILEid, ids[nd - 1 - d], dim) != NC_NOERR)
        return std::nullopt;
    return std::string(dim);
}

std::optional<double> zn_packing_step(int FILEid, std::string_view name) {
    const NetcdfLock lock;
    int varid = -1;
    if (nc_inq_varid(FILEid, std::string(name).c_str(), &varid) != NC_NOERR)
        return std::nullopt;
    const PackingRead p = read_packing(FILEid, varid, name);
    if (p.status != NC_NOERR || p.fault || !p.packing.packed)
        return std::nullopt;
    return p.packing.step();
}

MissingMarks zn_missing_marks(int FILEid, std::string_view name) {
    const NetcdfLock lock;
    int varid = -1;
    if (nc_inq_varid(FILEid, std::string(name).c_str(), &varid) != NC_NOERR)
        return {};
    return missing_marks(FILEid, varid);
}

std::optional<std::string> zn_text_attribute(int FILEid, std::string_view name, std::string_view att) {
    const NetcdfLock lock;
    int varid = -1;
    nc_type type = NC_NAT;
    std::size_t len = 0;
    const std::string a(att);
    if (nc_inq_varid(FILEid, std::string(name).c_str(), &varid) != NC_NOERR ||
        nc_inq_att(FILEid, varid, a.c_str(), &type, &len) != NC_NOERR)
        return std::nullopt;
    if (type == NC_CHAR) {
        std::string text(len, '\0');
        if (len > 0 && nc_get_att_text(FILEid, varid, a.c_str(), text.data()) != NC_NOERR)
            return std::string();
        return text;
    }
    if (type == NC_STRING && len > 0) {
        std::vector<char*> texts(len, nullptr);
        if (nc_get_att_string(FILEid, varid, a.c_str(), texts.data()) != NC_NOERR)
            return std::string();
        std::string first = texts[0] != nullptr ? texts[0] : "";
        nc_free_string(len, texts.data());
        return first;
    }
    return std::string();
}

} // namespace velkar
