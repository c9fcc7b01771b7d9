/*
 * Keeps a netCDF file description in State and lets the other calls reach files by name.
 * cf_ini_file resets the counts, each cf_create_dim appends the next dimension from index 0, and
 * add_variable appends variables from index 1. cf_create_file passes the whole description to
 * ZNscreate once. Reads and writes go through CfFile, which reuses the id that cf_open stored when
 * the name matches and otherwise opens the file just for that call.
 */
#include "netcdf/cf_file.hpp"

#include <algorithm>

#include "fortio/stop.hpp"
#include "netcdf/ZNread.hpp"
#include "netcdf/ZNscreate.hpp"
#include "netcdf/ZNwrite.hpp"
#include "netcdf/var_list.hpp"

namespace velkar {

namespace {

using FileName = Text<200>;

// The name is converted to a FileName before comparing, so it is matched the same way cf_open
// stored it in cf_open_name.
bool is_kept(const State& st, TextArg name) {
    return FileName(name.view()) == st.cf_open_name;
}

// A file for one call: the kept one, which stays open, or one opened now and closed after the call.
class CfFile {
public:
    // For the kept file own_ stays empty, so id() falls back to cf_open_id. A read resets the zn
    // state before it opens; a write goes through ZNwopen.
    CfFile(State& st, TextArg name, bool write) : st_(st) {
        if (is_kept(st, name))
            return;
        if (write) {
            int id = -1;
            ZNwopen(st, name, id);
            own_ = NcFile(id);
        } else {
            zn_reset(st);
            own_ = NcFile(zn_open(st, name, false, "ZNropen"));
        }
    }
    int id() const { return own_.id() >= 0 ? own_.id() : st_.cf_open_id; }
    // Callers must call this after their ZN call, or a file opened here stays open.
    void done() { own_.close(st_, "ZNclose"); }

private:
    State& st_;
    NcFile own_; // empty for the kept file
};

void add_variable(State& st, TextArg name, TextArg lname, TextArg units, const std::array<TextArg, 4>& dims) {
    // The check comes before the increment, so i stays within 1 .. CF_MAXVAR.
    if (st.NvarNC >= CF_MAXVAR) {
        stop(st.out, {{"cf_create_var - ERROR: more variables than the description holds:", CF_MAXVAR}});
    }
    const int i = ++st.NvarNC;
    st.NAMENC(i) = name.view();
    st.LNAMNC(i) = lname.view();
    st.UNITNC(i) = units.view();
    // Slot s - 1 of dims goes to SDIMNC(s, i), so dims must already be in fastest-first order.
    for (int s = 1; s <= 4; ++s)
        st.SDIMNC(s, i) = dims[static_cast<std::size_t>(s - 1)].view();
}

} // namespace

void cf_ini_file(State& st, TextArg name, TextArg title) {
    st.cf_file_name = name.view();
    st.cf_file_title = title.view();
    st.NAMRAT(1) = "actual_range";
    st.NVATNC[0] = 2;
    st.NvarNC = 0;
    // Starting at -1 makes the first cf_create_dim take index 0, the time dimension.
    st.NdimNC = -1;
}

void cf_create_dim(State& st, TextArg name, TextArg units, int size, std::span<const float> values) {
    // Right after cf_ini_file, NdimNC is -1, so j = 0; the next call gets 1.
    const int j = std::max(st.NdimNC + 1, 0);
    if (j > CF_MAXDIM || size > CF_MAXVAL) {
        stop(st.out, {{"cf_create_dim - ERROR: the description holds dimensions 0 to", CF_MAXDIM,
                       "of at most", CF_MAXVAL, "values: ", name.view(), size}});
    }
    // A negative size is stored unchanged below but copies no values; size 0, the record
    // dimension, copies none either.
    const int n = std::max(size, 0);
    check_extent(st, "cf_create_dim", "values", values.size(), n);
    st.NdimNC = j;
    st.NAMDIM(j) = name.view();
    st.UNIDIM(j) = units.view();
    st.cf_file_creati::NDFDIM(j) = size;
    for (int k = 1; k <= n; ++k)
        st.VALDIM(k, j) = values[static_cast<std::size_t>(k - 1)];
}

void cf_create_var(State& st, TextArg name, TextArg lname, TextArg units, TextArg dim4, TextArg dim1,
                   TextArg dim2, TextArg dim3) {
    // dim4 comes first in the argument list but is placed last in the slots.
    add_variable(st, name, lname, units, {dim1, dim2, dim3, dim4});
}

void cf_create_var_via_file(State& st, TextArg listfile) {
    for (const VarListLine& v : read_var_list(file_name(FileName(listfile.view()).view()), CF_LONG_NAME_W)) {
        add_variable(st, v.name, v.long_name, v.units, {v.dim[0], v.dim[1], v.dim[2], v.dim[3]});
    }
}

void cf_create_file(State& st, TextArg name) {
    // Only the name given to cf_ini_file can be created.
    if (!(FileName(name.view()) == st.cf_file_name)) {
        stop(st.out, {{"ERROR: not ", st.cf_file_name}});
    }
    int id = -1;
    ZNscreate(st, st.cf_file_name, st.cf_file_title, st.NdimNC, st.cf_file_creati::NDFDIM.span(), CF_MAXVAL,
              st.NAMDIM, st.UNIDIM, st.VALDIM.span(), CF_MAXVAR, st.NvarNC, st.NAMENC, st.SDIMNC, st.UNITNC,
              st.LNAMNC, 1, st.NAMRAT, st.NVATNC, id);
    ZNclose(st, id);
}

void cf_open(State& st, TextArg name, int& FILEid) {
    ZNwopen(st, name, FILEid);
    // Later cf_* calls with this name reuse FILEid instead of opening the file again.
    st.cf_open_name = name.view();
    st.cf_open_id = FILEid;
}

void cf_close(State& st, TextArg name) {
    if (is_kept(st, name)) {
        ZNclose(st, st.cf_open_id);
    } else {
        st.out.list({name.view(), " not opened"});
    }
    // The kept file is forgotten even when the name did not match; in that case it is not closed.
    st.cf_open_name = "";
    st.cf_open_id = 0;
}

void cf_write(State& st, TextArg name, TextArg VARname, int itime, int Ni, int Nj, int Nlev,
              std::span<const float> var) {
    CfFile f(st, name, true);
    ZNwrite(st, f.id(), VARname, itime, Ni, Nj, Nlev, var);
    f.done();
}

void cf_read2d(State& st, TextArg name, TextArg VARname, int itime, int Ni, int Nj, int level,
               std::span<float> var) {
    CfFile f(st, name, false);
    Text<256> units;
    ZNsread(st, f.id(), VARname, itime, level, 1, 1, Ni, Nj, 1, units, var);
    f.done();
}

void cf_read3d(State& st, TextArg name, TextArg VARname, int itime, int Ni, int Nj, int Nlev,
               std::span<float> var) {
    CfFile f(st, name, false);
    Text<256> units;
    // Level 0 with Nlev levels, where cf_read2d asks for one given level.
    ZNsread(st, f.id(), VARname, itime, 0, 1, 1, Ni, Nj, Nlev, units, var);
    f.done();
}

} // namespace velkar
