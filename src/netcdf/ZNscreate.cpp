#include "netcdf/ZNscreate.hpp"

#include <netcdf.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include "core/new_file.hpp"
#include "fortio/stop.hpp"
#include "netcdf/classic_size.hpp"

namespace velkar {

namespace {

constexpr int MAX_DIMS = 100; // dimensions besides time
constexpr int KEY_LEN = 11;   // extra attribute names are compared on their first 11 characters
constexpr std::string_view LABEL = "ZNscreate";
constexpr std::string_view LABEL_FIELD = "ZNscreate (field)";
constexpr std::string_view LIB_DATE = "2005.04.08";

struct Description {
    int NdimNC;
    std::span<const std::int32_t> NDFDIM;
    int MXdim;
    TextTable NAMDIM, UNIDIM;
    std::span<const float> VALDIM;
    int NvarNC;
    TextTable NAMENC, SDIMNC, UNITNC, LNAMNC;
    int NattNC;
    TextTable NAMRAT;
    std::span<const std::int32_t> NVATNC;

    bool range_rule() const { return NattNC >= 1 && key(NAMRAT(NattNC)) == "[var]_range"; }
    static std::string key(std::string_view name) {
        std::string k(name.substr(0, std::min<std::size_t>(name.size(), KEY_LEN)));
        k.resize(KEY_LEN, ' ');
        return k;
    }
};

bool slot_used(std::string_view slot) {
    return !slot.empty() && slot[0] != ' ' && slot[0] != '-';
}

// Index of the dimension a slot names, or -1: dimension 0 answers to "time", dimension j to NAMDIM(j).
int find_dim(const Description& d, std::string_view slot) {
    const std::string_view name = cut(slot);
    if (name == "time")
        return 0;
    for (int j = 1; j <= d.NdimNC; ++j) {
        if (cut(d.NAMDIM(j)) == name)
            return j;
    }
    return -1;
}

// The description's faults that would otherwise show only once the old file is gone, or overrun a table.
void check_description(State& st, const Description& d) {
    if (d.NdimNC > MAX_DIMS) {
        stop(st.out, {{"ZNscreate - Error: so much dimensions ?", d.NdimNC}});
    }
    const int last = std::max(d.NdimNC, 0); // the time dimension is defined in any case
    if (static_cast<int>(d.NDFDIM.size()) <= last || !d.NAMDIM.holds(0) || !d.NAMDIM.holds(last) ||
        !d.UNIDIM.holds(0) || !d.UNIDIM.holds(last)) {
        stop(st.out, {{"ZNscreate - Error: the tables do not hold", last + 1, "dimensions"}});
    }
    for (int j = 0; j <= last; ++j) {
        const auto n = static_cast<long long>(d.NDFDIM[static_cast<std::size_t>(j)]);
        const long long room = static_cast<long long>(d.MXdim) * j + std::max(n, 0LL);
        if (n < 0 || n > d.MXdim || room > static_cast<long long>(d.VALDIM.size())) {
            stop(st.out, {{"ZNscreate - Error: coordinate values out of the table for ", cut(d.NAMDIM(j)),
                           static_cast<int>(n)}});
        }
    }
    if (d.NvarNC > 0 && (!d.NAMENC.holds(d.NvarNC) || !d.SDIMNC.holds(d.NvarNC) || d.SDIMNC.rows() < 4 ||
                         !d.UNITNC.holds(d.NvarNC) || !d.LNAMNC.holds(d.NvarNC))) {
        stop(st.out, {{"ZNscreate - Error: the tables do not hold", d.NvarNC, "variables"}});
    }
    if (d.NattNC > 0 && (!d.NAMRAT.holds(d.NattNC) || static_cast<int>(d.NVATNC.size()) < d.NattNC)) {
        stop(st.out, {{"ZNscreate - Error: the tables do not hold", d.NattNC, "extra attributes"}});
    }
    if (d.NAMDIM(0).substr(0, 4) != "time") {
        stop(st.out, {{"Sorry, NAMdim(0) must be 'time' ."}});
    }
    for (int i = 1; i <= d.NvarNC; ++i) {
        for (int s = 1; s <= 4; ++s) {
            if (slot_used(d.SDIMNC(s, i)) && find_dim(d, d.SDIMNC(s, i)) < 0) {
                stop(st.out, {{"ZNscreate-ERROR: Dimension not found:", d.SDIMNC(s, i)}});
            }
        }
    }
}

// The library's report of a step that writes the new file. Where the disk, a quota or a file-size limit
// leaves no room for it, a line naming the file comes first: the report alone names none.
void create_check(State& st, const std::string& path, std::string_view label, int status) {
    if (status == ENOSPC || status == EDQUOT || status == EFBIG)
        st.out.list({"Error creating file: ", path});
    handle_err(st, label, status);
}

void put_text(State& st, int ncid, int varid, const char* name, std::string_view text) {
    handle_err(st, LABEL, nc_put_att_text(ncid, varid, name, text.size(), text.data()));
}

// The variable's dimension ids in netCDF's order (slowest first).
std::vector<int> variable_dims(const Description& d, const std::vector<int>& dimid, int i) {
    std::vector<int> ids;
    for (int s = 4; s >= 1; --s) {
        if (slot_used(d.SDIMNC(s, i)))
            ids.push_back(dimid[static_cast<std::size_t>(find_dim(d, d.SDIMNC(s, i)))]);
    }
    return ids;
}

std::string standard_name(TextOut lname) {
    const int n = varsize(lname.view());
    for (int k = 0; k < n; ++k) {
        char& c = lname[static_cast<std::size_t>(k)];
        if (c == ' ' || c == '.' || c == '(' || c == ')' || c == '/')
            c = '_';
    }
    return std::string(lname.view().substr(0, static_cast<std::size_t>(n)));
}

// Extra attributes of one variable; returns false when one of them failed.
bool put_extras(State& st, int ncid, int varid, const Description& d) {
    bool ok = true;
    for (int l = 1; l <= d.NattNC; ++l) {
        const std::string_view name = d.NAMRAT(l);
        if (name.empty() || name[0] == ' ')
            continue;
        const std::string key = Description::key(name);
        int status = NC_NOERR;
        if (key == "valid_range") {
            const float range[2] = {st.VALID_RANGE_MIN, st.VALID_RANGE_MAX};
            status = nc_put_att_float(ncid, varid, "valid_range", NC_FLOAT, 2, range);
        } else if (key != "[var]_range") {
            const int n = d.NVATNC[static_cast<std::size_t>(l - 1)];
            const float zeros[2] = {0.0f, 0.0f};
            if (n == 1 || n == 2)
                status = nc_put_att_float(ncid, varid, std::string(cut(name)).c_str(), NC_FLOAT,
                                          static_cast<std::size_t>(n), zeros);
        }
        ok = ok && status == NC_NOERR;
    }
    return ok;
}

// Defines variable i (and its range variable under the range rule); returns false when an extra
// attribute failed.
bool define_variable(State& st, int ncid, Description& d, const std::vector<int>& dimid, int minmax, int i) {
    const std::vector<int> ids = variable_dims(d, dimid, i);
    const std::string name(cut(d.NAMENC(i)));
    if (minmax >= 0 && ids.size() == 4) {
        const int rdims[2] = {minmax, ids[1]}; // (level, MinMax) fastest first
        int rid = -1;
        handle_err(st, LABEL, nc_def_var(ncid, (name + "_range").c_str(), NC_FLOAT, 2, rdims, &rid));
    }
    int varid = -1;
    handle_err(st, LABEL_FIELD,
               nc_def_var(ncid, name.c_str(), NC_FLOAT, static_cast<int>(ids.size()), ids.data(), &varid));
    const std::string_view units = cut(d.UNITNC(i));
    put_text(st, ncid, varid, "units", units);
    if (units == "[sigma]" || units == "sigma_level")
        put_text(st, ncid, varid, "positive", "down");
    put_text(st, ncid, varid, "long_name", cut(d.LNAMNC(i)));
    put_text(st, ncid, varid, "standard_name", standard_name(d.LNAMNC.ref(i)));
    return put_extras(st, ncid, varid, d);
}

std::string history_text() {
    const std::string h = std::string("libZN (") + std::string(LIB_DATE) + ") - " + local_time_text();
    return std::string(cut(h));
}

void put_coordinates(State& st, int ncid, const std::string& path, const Description& d,
                     const std::vector<int>& coordid) {
    for (int j = 0; j <= d.NdimNC; ++j) {
        const std::size_t n = static_cast<std::size_t>(std::max(d.NDFDIM[static_cast<std::size_t>(j)], 0));
        if (n == 0)
            continue;
        const std::size_t start = 0;
        const float* values = d.VALDIM.data() + static_cast<std::size_t>(d.MXdim) * j;
        create_check(st, path, LABEL,
                     nc_put_vara_float(ncid, coordid[static_cast<std::size_t>(j)], &start, &n, values));
    }
}

// The file `path`, created as a new file (an old file of that name is removed first, so that no other
// directory holding a hard link to it sees the writes) in the given format (0: classic).
NcFile create_file(State& st, const std::string& path, int format) {
    NewFile how = NewFile::exclusive;
    create_check(st, path, LABEL, free_name_for_new_file(path, how));
    const int mode = how == NewFile::exclusive ? NC_NOCLOBBER : NC_CLOBBER;
    int id = -1;
    create_check(st, path, LABEL, nc_create(path.c_str(), mode | format, &id));
    return NcFile(id);
}

// Defines the described dimensions, coordinates, variables and attributes of the new file ncid, leaves
// define mode and writes the coordinate values; extras_ok becomes false when an extra attribute failed.
// Returns the status of leaving define mode, where the classic format refuses (NC_EVARSIZE) a file
// whose variables it cannot place; nothing is written then.
int write_description(State& st, int ncid, const std::string& path, Description& d, TextArg TIT_NC,
                      std::string_view time_calendar, bool& extras_ok) {
    const std::size_t ndim = static_cast<std::size_t>(std::max(d.NdimNC, 0)) + 1;
    std::vector<int> dimid(ndim, -1), coordid(ndim, -1);
    handle_err(st, LABEL,
               nc_def_dim(ncid, "time", static_cast<std::size_t>(std::max(d.NDFDIM[0], 0)), &dimid[0]));
    handle_err(st, LABEL, nc_def_var(ncid, "time", NC_FLOAT, 1, &dimid[0], &coordid[0]));
    for (int j = 1; j <= d.NdimNC; ++j) {
        const std::string name(cut(d.NAMDIM(j)));
        const auto k = static_cast<std::size_t>(j);
        handle_err(st, LABEL,
                   nc_def_dim(ncid, name.c_str(), static_cast<std::size_t>(d.NDFDIM[k]), &dimid[k]));
        handle_err(st, LABEL, nc_def_var(ncid, name.c_str(), NC_FLOAT, 1, &dimid[k], &coordid[k]));
    }
    int minmax = -1;
    if (d.range_rule())
        handle_err(st, LABEL, nc_def_dim(ncid, "MinMax", 2, &minmax));

    extras_ok = true;
    for (int i = 1; i <= d.NvarNC; ++i)
        extras_ok = define_variable(st, ncid, d, dimid, minmax, i) && extras_ok;

    for (int j = 0; j <= d.NdimNC; ++j) {
        const int cid = coordid[static_cast<std::size_t>(j)];
        put_text(st, ncid, cid, "units", cut(d.UNIDIM(j)));
        if (j == 0 && !time_calendar.empty())
            put_text(st, ncid, cid, "calendar", time_calendar);
        put_text(st, ncid, cid, "long_name", cut(d.NAMDIM(j)));
        put_text(st, ncid, cid, "standard_name", cut(d.NAMDIM(j)));
    }
    put_text(st, ncid, NC_GLOBAL, "title", cut(TIT_NC.view()));
    put_text(st, ncid, NC_GLOBAL, "institution", "Ovl (Kestrune)");
    put_text(st, ncid, NC_GLOBAL, "history", history_text());
    put_text(st, ncid, NC_GLOBAL, "netcdf", cut(nc_inq_libvers()));
    const int status = nc_enddef(ncid);
    if (status == NC_NOERR)
        put_coordinates(st, ncid, path, d, coordid);
    return status;
}

// The caller's long names as they stand, so that a second definition of the file writes them again.
std::vector<std::string> long_names(const Description& d) {
    std::vector<std::string> names;
    for (int i = 1; i <= d.NvarNC; ++i)
        names.emplace_back(d.LNAMNC(i));
    return names;
}

void restore_long_names(Description& d, const std::vector<std::string>& names) {
    for (int i = 1; i <= d.NvarNC; ++i)
        d.LNAMNC.ref(i).assign(names[static_cast<std::size_t>(i - 1)]);
}

// One line for a file that the classic format cannot hold: its name, the format it gets instead, and the
// variable that the classic format could not place.
void note_64bit_offset(State& st, int ncid, const std::string& path) {
    create_check(st, path, LABEL, nc_sync(ncid)); // the header on disk, to be read
    const std::string misfit = classic_misfit(path);
    st.out.list({"Note : ZNscreate: file \"" + path + "\" created in the 64-bit offset format: " +
                 (misfit.empty() ? "the classic netCDF format cannot place its variables"
                                 : "in the classic netCDF format " + misfit)});
}

} // namespace

std::string local_time_text() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[64] = {};
    std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &tm);
    return buf;
}

void ZNscreate(State& st, TextArg FNAMNC, TextArg TIT_NC, int NdimNC, std::span<const std::int32_t> NDFDIM,
               int MXdim, TextTable NAMDIM, TextTable UNIDIM, std::span<const float> VALDIM, int /*MX_var*/,
               int NvarNC, TextTable NAMENC, TextTable SDIMNC, TextTable UNITNC, TextTable LNAMNC, int NattNC,
               TextTable NAMRAT, std::span<const std::int32_t> NVATNC, int& FILEid,
               std::string_view time_calendar) {
    const NetcdfLock lock;
    zn_reset(st);
    Description d{NdimNC, NDFDIM, MXdim,  NAMDIM, UNIDIM, VALDIM, NvarNC,
                  NAMENC, SDIMNC, UNITNC, LNAMNC, NattNC, NAMRAT, NVATNC};
    check_description(st, d);

    // The classic format wherever it holds the file; the 64-bit offset format, which every netCDF
    // reader since 3.6 reads, where a variable would start beyond the 2 GiB its offsets reach (as in a
    // file of many dates on a fixed time axis).
    const std::vector<std::string> names = long_names(d);
    const std::string path = file_name(FNAMNC.view());
    NcFile file = create_file(st, path, 0); // closed again if the run stops before the file is handed over
    bool extras_ok = true;
    int status = write_description(st, file.id(), path, d, TIT_NC, time_calendar, extras_ok);
    if (status == NC_EVARSIZE) {
        nc_abort(file.release()); // a new file left in define mode is removed
        restore_long_names(d, names);
        file = create_file(st, path, NC_64BIT_OFFSET);
        status = write_description(st, file.id(), path, d, TIT_NC, time_calendar, extras_ok);
        if (status == NC_NOERR)
            note_64bit_offset(st, file.id(), path);
    }
    create_check(st, path, LABEL, status);
    if (!extras_ok) {
        st.out.flush();
        stop(error_unit(), {StopLine::text("STOP ZNscreate : Sorry, an error occured.")});
    }
    FILEid = file.release();
}

} // namespace velkar
