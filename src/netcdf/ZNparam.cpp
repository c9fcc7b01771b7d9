/*
 * Implements the layer every libZN routine shares: texts passed to or filled for callers
 * (blank-padded, cut to varsize, or indexed as a Fortran text table), the tuning values ZNparam
 * sets in State, and the single fatal path through handle_err. Each function here that calls the
 * netCDF library first takes NetcdfLock. The lock is recursive, so zn_open and NcFile::close can
 * call handle_err while holding it, and handle_err can lock again in zn_strerror. zn_open checks
 * the path with input_file_fault before nc_open and records the id only after a successful open.
 */
#include "netcdf/ZNparam.hpp"

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "fortio/stop.hpp"
#include "netcdf/classic_size.hpp"
#include "netcdf/read_helpers.hpp"
#include "netcdf/save_netcdf.hpp"

namespace velkar {

namespace {

constexpr int VARSIZE_WORK = 512; // characters of the work text varsize looks at
// Returned when no run of three blanks begins within the first 510 positions of the work text.
constexpr int VARSIZE_MAX = 510;

constexpr float DEFAULT_NOVAR_REPLACE = 1.0E21f;
constexpr int DEFAULT_NOVAR_WARNING = 2;
constexpr float DEFAULT_VALID_MIN = -1.0E20f;
constexpr float DEFAULT_VALID_MAX = 1.0E20f;

// Clearing LSTART means later zn_reset calls, which pass 0.0, leave the values alone; only
// RESET_PARAMS_ with a value above 0.5 resets again.
void reset_params(State& st) {
    st.NOVAR_REPLACE = DEFAULT_NOVAR_REPLACE;
    st.NOVAR_WARNING = DEFAULT_NOVAR_WARNING;
    st.READ_WARN_ON = 0;
    st.READ_MIN_WARN = 0.0f;
    st.READ_MAX_WARN = 0.0f;
    // NOVAR_VALUE gets the same default as NOVAR_REPLACE, but ZNparam has no key that changes it.
    st.NOVAR_VALUE = DEFAULT_NOVAR_REPLACE;
    st.VALID_RANGE_MIN = DEFAULT_VALID_MIN;
    st.VALID_RANGE_MAX = DEFAULT_VALID_MAX;
    st.saved.get<SaveNetcdf>().LSTART = false;
}

} // namespace

void TextOut::assign(std::string_view s) {
    // With n_ = 5, "ab" becomes "ab   " and "abcdefg" becomes "abcde".
    const std::size_t n = std::min(n_, s.size());
    std::copy_n(s.begin(), n, p_);
    std::fill(p_ + n, p_ + n_, ' ');
}

TextTable::TextTable(char* base, std::size_t width, int rows, int columns, int lower)
    : base_(base), width_(width), rows_(rows), columns_(columns), lower_(lower) {}

char* TextTable::at(int row, int i) const {
    if (row < 1 || row > rows_ || !holds(i)) {
        stop(error_unit(),
             {StopLine::text("text table index (" + std::to_string(row) + ", " + std::to_string(i) +
                             ") outside (1:" + std::to_string(rows_) + ", " + std::to_string(lower_) + ":" +
                             std::to_string(lower_ + columns_ - 1) + ")")});
    }
    // Column-major layout with the row fastest: with 3 rows and lower bound 1, entry (2, 2) is
    // text k = 1 + 3*1 = 4, at byte 4*width.
    const auto k = static_cast<std::size_t>(row - 1) + static_cast<std::size_t>(rows_) * (i - lower_);
    return base_ + k * width_;
}

int varsize(std::string_view CHAvar) {
    // Positions past the end count as blank, so a short text acts as if it were padded to 512
    // characters.
    const auto blank = [&](int pos) { // pos from 1, within the 512-character work text
        return pos > static_cast<int>(CHAvar.size()) || CHAvar[pos - 1] == ' ';
    };
    if (CHAvar.size() > static_cast<std::size_t>(VARSIZE_WORK))
        CHAvar = CHAvar.substr(0, VARSIZE_WORK);
    if (blank(1) && blank(2) && blank(3))
        return 0;
    // Returns i when positions i+1 to i+3 are blank. For "a b" the first such i is 3, so one
    // embedded blank is kept; for "ab   c" the result is 2.
    for (int i = 1; i <= VARSIZE_WORK - 3; ++i) {
        if (blank(i + 1) && blank(i + 2) && blank(i + 3))
            return i;
    }
    return VARSIZE_MAX;
}

std::string_view cut(std::string_view s) {
    return s.substr(0, std::min(s.size(), static_cast<std::size_t>(varsize(s))));
}

std::string file_name(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ')
        --n;
    return std::string(s.substr(0, n));
}

void ZNparam(State& st, TextArg name_arg, float value) {
    const Text<VARSIZE_WORK> name(name_arg.view()); // blank-padded comparison with the keys
    if (name == "RESET_PARAMS_") {
        // The reset runs when LSTART is still set or the value is above 0.5.
        if (st.saved.get<SaveNetcdf>().LSTART || value > 0.5f)
            reset_params(st);
    } else if (name == "NOVAR_REPLACE") {
        st.NOVAR_REPLACE = value;
    } else if (name == "NOVAR_WARNING") {
        // Rounded to the nearest integer, so 1.6 gives 2.
        st.NOVAR_WARNING = static_cast<std::int32_t>(std::lround(value));
    } else if (name == "VALID_RANGE_MIN") {
        st.VALID_RANGE_MIN = value;
    } else if (name == "VALID_RANGE_MAX") {
        st.VALID_RANGE_MAX = value;
    } else if (name == "READOVER_WARN") {
        // Sets symmetric bounds: a value of 50 warns below -50 or above 50.
        st.READ_MIN_WARN = -value;
        st.READ_MAX_WARN = value;
        st.READ_WARN_ON = 1;
    } else if (name == "READ_MIN_WARN") {
        st.READ_MIN_WARN = value;
        st.READ_WARN_ON = 1;
    } else if (name == "READ_MAX_WARN") {
        st.READ_MAX_WARN = value;
        st.READ_WARN_ON = 1;
    } else {
        // An unknown name is reported on the log, but the run continues.
        st.out.list({"ZNparam (libZN) Error: "});
        st.out.list({"  parameter undefined:", name_arg.view()});
    }
}

void zn_reset(State& st) {
    ZNparam(st, "RESET_PARAMS_", 0.0f);
}

Text<80> zn_strerror(int status) {
    const NetcdfLock lock;
    return Text<80>(nc_strerror(status));
}

void handle_err(State& st, std::string_view label, int status, std::string_view what) {
    if (status == NC_NOERR)
        return;
    const Text<80> reason = zn_strerror(status);
    std::string cause(what);
    // When the label is all blanks, npos + 1 wraps to 0 and the name is empty.
    std::string_view name = label.substr(0, label.find_last_not_of(' ') + 1); // "ZNread    "
    // For example, what "Error opening file: "x"" with label "ZNopen" gives the summary "Error
    // opening file: "x": IN ROUTINE ZNopen: " followed by the reason.
    cause.append(what.empty() ? "" : ": ").append("IN ROUTINE ").append(name).append(": ");
    cause.append(reason.trimmed());
    stop(st.out, {{"IN ROUTINE ", label}, {reason}, StopLine::summary(cause)});
}

void znversion(Text<80>& libvers, Text<80>& ncvers) {
    const NetcdfLock lock;
    libvers = "2005.03.31";
    ncvers = nc_inq_libvers();
}

std::recursive_mutex& netcdf_mutex() {
    static std::recursive_mutex m; // the one netCDF library of the process
    return m;
}

std::string nc_file_path(int ncid) {
    const NetcdfLock lock;
    std::size_t n = 0;
    // The first call asks only for the path's length; the second fills a string of that length.
    if (nc_inq_path(ncid, &n, nullptr) != NC_NOERR)
        return "?";
    std::string path(n, '\0');
    nc_inq_path(ncid, &n, path.data());
    return path;
}

MissingMarks missing_marks(int ncid, int varid) {
    const NetcdfLock lock;
    MissingMarks m;
    // _FillValue comes first; each value becomes its own mark, so a two-valued missing_value adds
    // two marks.
    for (const char* name : {"_FillValue", "missing_value"}) {
        nc_type type = NC_NAT;
        std::size_t len = 0;
        if (nc_inq_att(ncid, varid, name, &type, &len) != NC_NOERR)
            continue;
        if (type == NC_CHAR || type == NC_STRING || len == 0)
            continue;
        std::vector<double> v(len);
        if (nc_get_att_double(ncid, varid, name, v.data()) != NC_NOERR)
            continue;
        for (const double x : v)
            m.marks.push_back({name, x});
    }
    return m;
}

std::string quoted_path(std::string_view path) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string s = "\"";
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\t') {
            s += "\\t";
        } else if (c == '\r') {
            s += "\\r";
        } else if (c == '\n') {
            s += "\\n";
        } else if (u < 0x20 || u == 0x7f) {
            // Two lowercase hex digits, high nibble first: byte 0x01 is shown as \x01.
            s += "\\x";
            s += HEX[u >> 4];
            s += HEX[u & 0xf];
        } else {
            s += c;
        }
    }
    return s + "\"";
}

int zn_open(State& st, TextArg FILEnc, bool write, std::string_view label) {
    const NetcdfLock lock;
    const std::string path = file_name(FILEnc.view());
    // Quoted, with its control characters shown: a tab at the end of a list file's line is invisible.
    const std::string opening = "Error opening file: " + quoted_path(path);
    // An empty result means the file can be read; otherwise the run stops before netCDF is asked.
    const std::string unreadable = input_file_fault(path);
    if (!unreadable.empty()) {
        st.out.list({opening});
        stop(st.out, {StopLine::text("Error: file \"" + path + "\": " + unreadable)});
    }
    int id = -1;
    const int status = nc_open(path.c_str(), write ? NC_WRITE : NC_NOWRITE, &id);
    // handle_err stops the run here, so note_opened_file is only reached with an id from a
    // successful open.
    if (status != NC_NOERR) {
        st.out.list({opening});
        handle_err(st, label, status, opening);
    }
    note_opened_file(id, path);
    return id;
}

NcFile::~NcFile() {
    if (id_ >= 0) {
        const NetcdfLock lock;
        // The status of the close is ignored, since a destructor cannot report.
        nc_close(id_);
    }
}

NcFile& NcFile::operator=(NcFile&& o) noexcept {
    if (this != &o) {
        // The file held now is closed before the other's id is taken over, and the other is left
        // at -1.
        if (id_ >= 0) {
            const NetcdfLock lock;
            nc_close(id_);
        }
        id_ = o.release();
    }
    return *this;
}

int NcFile::release() {
    const int id = id_;
    id_ = -1;
    return id;
}

void NcFile::close(State& st, std::string_view label) {
    const NetcdfLock lock;
    // The id is released before the close, so the destructor will not close it again after a
    // failure stops the run.
    const int id = release();
    if (id >= 0)
        handle_err(st, label, nc_close(id));
}

void check_extent(State& st, std::string_view routine, std::string_view what, std::size_t have,
                  long long need) {
    // A negative need, which field_size gives for an extent below 1, always stops the run; for the
    // message, need is capped at 2147483647.
    if (need >= 0 && static_cast<long long>(have) >= need)
        return;
    stop(st.out, {{routine, " - ERROR: the array ", what, " holds", static_cast<int>(have),
                   " values, the call needs", static_cast<int>(std::min<long long>(need, 2147483647LL))}});
}

} // namespace velkar
