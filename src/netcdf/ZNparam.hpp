#pragma once
// libZN, the program's access layer over the netCDF C library: what every routine shares. Texts handed
// to the library are blank-padded fixed-length texts whose effective length is varsize; fields are
// single precision with the first index fastest, and dimension lists name the fastest dimension first
// (x, y, level, time), the reverse of netCDF's own order. No routine returns a status: a netCDF failure
// prints "IN ROUTINE <label>", the library's error text, and stops the run.

#include <cstddef>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "blocks/state.hpp"
#include "core/array.hpp"
#include "core/text.hpp"

namespace velkar {

// A text argument: a fixed text (all its characters, trailing blanks included), a literal or a string.
class TextArg {
public:
    template <std::size_t N>
    TextArg(const Text<N>& t) : v_(t.view()) {} // NOLINT: implicit, as a Fortran text argument
    TextArg(std::string_view v) : v_(v) {}      // NOLINT
    TextArg(const char* v) : v_(v) {}           // NOLINT
    TextArg(const std::string& v) : v_(v) {}    // NOLINT
    std::string_view view() const { return v_; }

private:
    std::string_view v_;
};

// A caller's fixed-length text that a routine writes into: its length is the caller's.
class TextOut {
public:
    template <std::size_t N>
    TextOut(Text<N>& t) : p_(&t[0]), n_(N) {}                  // NOLINT: implicit, as a Fortran text argument
    TextOut(std::span<char> s) : p_(s.data()), n_(s.size()) {} // NOLINT
    void assign(std::string_view s); // cut to the caller's length or padded with blanks
    std::string_view view() const { return {p_, n_}; }
    char& operator[](std::size_t i) { return p_[i]; }
    std::size_t size() const { return n_; }

private:
    char* p_;
    std::size_t n_;
};

// A table of fixed-length texts laid out as a Fortran text array: rows() texts per column (1 for a
// plain list), indexed from the caller's lower bound. Indices outside the table stop the run.
class TextTable {
public:
    template <std::size_t N>
    TextTable(Array1<Text<N>>& a) // NOLINT: implicit, as a Fortran text-array argument
        : TextTable(a.empty() ? nullptr : &a.data()[0][0], N, 1, a.extent(1), a.lower(1)) {}
    template <std::size_t N>
    TextTable(Array2<Text<N>>& a) // NOLINT
        : TextTable(a.empty() ? nullptr : &a.data()[0][0], N, a.extent(1), a.extent(2), a.lower(2)) {}
    TextTable(char* base, std::size_t width, int rows, int columns, int lower);

    std::string_view operator()(int i) const { return {at(1, i), width_}; }
    std::string_view operator()(int row, int i) const { return {at(row, i), width_}; }
    TextOut ref(int i) { return TextOut(std::span<char>(at(1, i), width_)); }
    // True when column i exists.
    bool holds(int i) const { return i >= lower_ && i < lower_ + columns_; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }

private:
    char* at(int row, int i) const;
    char* base_;
    std::size_t width_;
    int rows_, columns_, lower_;
};

// The effective length of a text: the position before its first run of three blanks (0 when it starts
// with three blanks, 510 at most).
int varsize(std::string_view CHAvar);
// The text cut to its varsize length.
std::string_view cut(std::string_view s);
// The text without its trailing blanks: how file names reach netCDF.
std::string file_name(std::string_view s);

// Sets one tuning value of znparams, or with "RESET_PARAMS_" resets them all (at the run's first reset,
// or always with a value above 0.5).
void ZNparam(State& st, TextArg name, float value);
// The reset step that opens and creates begin with: acts only at the run's first such call.
void zn_reset(State& st);

// Returns at once on status 0; otherwise prints "IN ROUTINE " with the label as given and netCDF's error
// text in 80 characters, and stops the run (status 1). Standard error gets one line: `what` (the line
// printed before that names the file, when the caller has one), "IN ROUTINE label" and the error text.
void handle_err(State& st, std::string_view label, int status, std::string_view what = {});
// netCDF's error text of a status, blank-padded or cut to 80 characters.
Text<80> zn_strerror(int status);

void znversion(Text<80>& libvers, Text<80>& ncvers);

// The netCDF library is called from one thread at a time: only this folder calls it (.ci/check-folders
// fails on a call elsewhere in src/), and every routine here holds this lock over its calls, so the run's
// thread may call any of them while a read is made ahead on another thread (ZNread_ahead).
std::recursive_mutex& netcdf_mutex();
// The lock held over a routine's calls of the library; a routine called under it may take it again.
struct NetcdfLock : std::lock_guard<std::recursive_mutex> {
    NetcdfLock() : std::lock_guard<std::recursive_mutex>(netcdf_mutex()) {}
};

// The path of an open file as netCDF holds it, for messages; "?" when the library cannot say.
std::string nc_file_path(int ncid);

// The marks of missing data that variable varid of an open file gives, the one rule of every reader:
// each value of its numeric "_FillValue" and "missing_value" attributes, as many as each holds, in
// double (which holds every value of the types a file stores). An attribute of text, or one that cannot
// be read, marks nothing.
struct MissingMarks {
    struct Mark {
        const char* attribute; // "_FillValue" or "missing_value"
        double value;
    };
    std::vector<Mark> marks;
};
MissingMarks missing_marks(int ncid, int varid);

// A path in a message: in double quotes, a tab, carriage return or line feed shown as \t, \r, \n and
// any other control character as \xNN.
std::string quoted_path(std::string_view path);

// Opens an existing file, read-only or for writing. A failure prints "Error opening file: " with the
// name as given (trailing blanks cut) in quoted_path's form, then the fatal report with the label.
int zn_open(State& st, TextArg FILEnc, bool write, std::string_view label);

// A netCDF file that closes itself: for files opened and closed within one call, so a stop on the way
// still closes them. release() hands the id over to a caller who keeps the file open.
class NcFile {
public:
    NcFile() = default;
    explicit NcFile(int id) : id_(id) {}
    ~NcFile();
    NcFile(const NcFile&) = delete;
    NcFile& operator=(const NcFile&) = delete;
    NcFile(NcFile&& o) noexcept : id_(o.release()) {}
    NcFile& operator=(NcFile&& o) noexcept;
    int id() const { return id_; }
    int release();
    void close(State& st, std::string_view label); // a failing close gives the fatal report

private:
    int id_ = -1;
};

// Values of a field of extents Ni x Nj x Nlev; -1 when an extent is below 1.
inline long long field_size(int Ni, int Nj, int Nlev) {
    return Ni < 1 || Nj < 1 || Nlev < 1 ? -1 : static_cast<long long>(Ni) * Nj * Nlev;
}

// Checks that a caller's array holds the extents it is declared with; stops naming the routine if not.
void check_extent(State& st, std::string_view routine, std::string_view what, std::size_t have,
                  long long need);

} // namespace velkar
