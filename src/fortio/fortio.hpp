#pragma once
// Fortran-compatible text and record I/O: formatted output from Fortran format texts, gfortran's
// list-directed layout, fixed-form line readers and sequential unformatted records. Users compare
// our log and files with what the nested model's Fortran tools print and read, so layouts follow
// gfortran to the character.

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/text.hpp"
#include "fortio/files.hpp"

namespace velkar {

// One value of an output list.
class FValue {
public:
    using Variant = std::variant<std::int32_t, float, double, bool, std::string_view>;
    FValue(int v) : v_(static_cast<std::int32_t>(v)) {} // NOLINT: implicit by design, as in a Fortran list
    FValue(float v) : v_(v) {}                          // NOLINT
    FValue(double v) : v_(v) {}                         // NOLINT
    FValue(bool v) : v_(v) {}                           // NOLINT
    FValue(std::string_view v) : v_(v) {}               // NOLINT
    FValue(const char* v) : v_(std::string_view(v)) {}  // NOLINT
    FValue(const std::string& v) : v_(std::string_view(v)) {}           // NOLINT
    template <std::size_t N> FValue(const Text<N>& t) : v_(t.view()) {} // NOLINT
    const Variant& get() const { return v_; }

private:
    Variant v_;
};

using FValues = std::span<const FValue>;

// Items are formatted from the Fortran format text `fmt` (with its parentheses, e.g. "(1P,10E13.6)"),
// parsed once and cached. Supported: Iw, Iw.m, Fw.d, Ew.d, Ew.dEe, kP, Aw and A, Lw, nX, 'literal' and
// "literal", /, n(...) groups, repeat counts, reversion to the last top-level group, and a final $
// that keeps the record open. A value too wide for its field prints w asterisks.
// Returns the text written: every record ends with '\n', except the last when the format ends with $.
std::string format_values(std::string_view fmt, FValues values);
inline std::string format_values(std::string_view fmt, std::initializer_list<FValue> values) {
    return format_values(fmt, FValues(values.begin(), values.size()));
}

// gfortran's list-directed layout of one output statement: a leading blank, integers in 12 columns,
// reals as gfortran prints REAL(4) and REAL(8) values, logicals as T/F, texts as they stand, with the
// separators gfortran uses (none between two texts). Like gfortran, the statement stays on one
// record however long it gets. Returns the text written, ending with '\n'.
std::string list_directed(FValues values);
inline std::string list_directed(std::initializer_list<FValue> values) {
    return list_directed(FValues(values.begin(), values.size()));
}

// A formatted output unit: standard output, a file it owns, or a string (for tests). It remembers
// whether the last write ended with $, so the next write of any kind continues that record, as
// gfortran does. When a write to a file it owns fails (a full disk, a file-size limit), a regular file
// is cut back to the end of the last write whose lines reached it whole, outside an unfinished group,
// before the run stops, so a reader never meets a partial line at its end.
class OutUnit {
public:
    OutUnit();                           // standard output
    explicit OutUnit(std::FILE* stream); // a stream it does not own (standard error)
    // Creates the file as a new one (an old file of that name is removed first, core/new_file.hpp);
    // stops the run naming it on failure.
    explicit OutUnit(const std::string& path);
    // Flushes and closes an owned file; like gfortran, a record left open by $ gets no line end.
    ~OutUnit();
    OutUnit(const OutUnit&) = delete;
    OutUnit& operator=(const OutUnit&) = delete;

    void fmt(std::string_view fmt, FValues values);
    void fmt(std::string_view fmt, std::initializer_list<FValue> values) {
        this->fmt(fmt, FValues(values.begin(), values.size()));
    }
    void list(FValues values);
    void list(std::initializer_list<FValue> values) { list(FValues(values.begin(), values.size())); }
    // Writes the text as it stands (no record logic).
    void raw(std::string_view text);
    // Ends a record that a write ending with $ left open, so that what follows starts a line of its own;
    // nothing when no record is open.
    void end_record();

    // Tests: from now on keep everything written in memory instead of sending it on.
    void capture();
    std::string captured() const { return buf_; }
    void clear_captured() { buf_.clear(); }

    void flush();
    void close(); // flushes and closes an owned file

    // The writes from begin_group() to end_group() (or to the next begin_group(), or a normal close())
    // belong together, as one date of a series file: after a failed write the file ends at the last
    // whole write outside such a group, or where the unfinished group began.
    void begin_group() { pieces_.begin_group(); }
    void end_group() { pieces_.end_group(); }

private:
    void put(std::string_view text);
    void write_out(); // sends scratch_ on to the file or stdout
    // Flushes a stream it does not own; closes an owned file, at unwinding (quietly) with a failure
    // reported on standard error only.
    void close_file(bool quietly);
    [[noreturn]] void stop_after_failure(int err);
    bool& open_record(); // of this unit, or standard output's own when it writes there
    std::FILE* f_ = nullptr;
    bool owned_ = false;
    bool capturing_ = false;
    bool open_record_ = false; // the last write ended with $ (kept in memory, or to a file)
    std::string path_;
    std::string buf_;
    std::string scratch_; // the text of one write, kept between writes to spare allocations
    // Of an owned file: the writes that ended their line.
    fortio_detail::WrittenPieces pieces_{"lines", "its last whole group of lines",
                                         "its last whole group of lines"};
};

// The errno value of the first write to standard output (the log) that failed, 0 when none did or the
// reason is not known.
int standard_output_error();

// One item of a formatted read: `i` for I, `r` for F and E, `l` for L, `a` for A.
struct FIn {
    std::int32_t i = 0;
    float r = 0.0f;
    bool l = false;
    std::string a;
};

// Reads a text file one record (line) per read, as a Fortran sequential formatted READ does.
// Every read error names the file, the line number and the field, then stops the run (status 1).
class LineReader {
public:
    // A missing or unreadable file stops the run naming the file and the field that was wanted.
    LineReader(std::string path, std::string_view what);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line, without its line end; at end of file the run stops naming the field.
    const std::string& next(std::string_view field);
    bool at_end(); // true when no further line exists (peeks; does not consume)
    void skip(std::string_view field = "") { next(field); }

    // Fixed-form fields on the next line, taken from column 1; anything after the field is ignored.
    std::int32_t read_int(int w, std::string_view field); // (Iw): blanks ignored, all blank reads 0
    std::string read_text(int w, std::string_view field); // (Aw): short lines blank-padded to w
    // (Aw) of a line that must fit the w columns: a line whose last non-blank character lies past
    // column w stops the run naming the line, its length and the limit (trailing blanks pass).
    std::string read_fitting_text(int w, std::string_view field);
    bool read_logical(int w, std::string_view field); // (Lw): blanks, optional '.', then T/F, any case
    // List-directed values: like gfortran, a read passes over blank lines and takes further lines
    // until it has its values; the rest of the last line is ignored. A null value (",") or a '/'
    // before the values stops the run, as no value is there to keep.
    std::int32_t read_list_int(std::string_view field);                // the first value, an integer
    float read_list_real(std::string_view field);                      // the first value, a real
    std::vector<float> read_list_reals(int n, std::string_view field); // the first n values, reals

    // Integers of a format of I and X items only, e.g. "(I4,3(1X,I2))", from one line.
    std::vector<std::int32_t> read_ints(std::string_view fmt, std::string_view field);
    // The items of a format of I, F, E, A, L and X edits from one line, e.g. "(A7,5X,I5,5X,I5)" or
    // "(F7.1,F7.0,2F7.1)": one FIn per data edit, in order, its member of the edit's kind set.
    std::vector<FIn> read_values(std::string_view fmt, std::string_view field);
    // The same items from the last line read, again (as a read after a BACKSPACE): for a line whose
    // first field tells whether the others are read at all.
    std::vector<FIn> reread_values(std::string_view fmt, std::string_view field);

    int line() const { return line_; }                    // number of the last line read, from 1
    const std::string& last_line() const { return cur_; } // the last line read, without its line end
    const std::string& path() const { return path_; }

private:
    // The error line naming the file, the current line and the field; a read error stops the run
    // with it on standard error.
    std::string error_line(std::string_view field, std::string_view problem) const;

    // The next n list-directed items, from as many lines as they take (non-null, r*v expanded).
    std::vector<std::string> list_values(int n, std::string_view field);
    std::vector<FIn> values_of(const std::string& l, std::string_view fmt, std::string_view field) const;
    std::FILE* f_ = nullptr;
    std::string path_;
    std::string cur_;
    int line_ = 0;
};

// Field parsers on a text already read (for readers that take one line apart in several ways).
// Each returns false when the field does not hold a value of its kind.
bool parse_int_field(std::string_view field, std::int32_t& out);  // Iw semantics
bool parse_logical_field(std::string_view field, bool& out);      // Lw semantics
bool parse_real_field(std::string_view field, int d, float& out); // Fw.d / Ew.d input semantics
// List-directed values of one line: separated by blanks or commas; r*v repeat counts accepted.
std::vector<std::string> list_items(std::string_view line);

// A Fortran sequential unformatted file: each record framed by its length in bytes as a 4-byte
// little-endian integer before and after the data, as gfortran writes and reads it. The destructor
// flushes and closes, so records written before a stop of the run stay readable. When a write fails
// (a full disk, a file-size limit), a regular file is cut back to the end of its last whole record
// before the run stops, so a reader never meets a partial record at its end.
class RecordWriter {
public:
    // Creates the file as a new one (an old file of that name is removed first, core/new_file.hpp);
    // stops the run naming it on failure.
    explicit RecordWriter(const std::string& path);
    ~RecordWriter();
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    // Pieces of one record, added in order, then written by end_record().
    RecordWriter& add(std::span<const float> v);
    RecordWriter& add(std::span<const std::int32_t> v);
    RecordWriter& add(float v);
    RecordWriter& add(std::int32_t v);
    RecordWriter& add_text(std::string_view v);
    void end_record();

    void flush();
    void close();
    bool is_open() const { return f_ != nullptr; }
    const std::string& path() const { return path_; }

    std::size_t records() const { return pieces_.count(); } // records written so far
    // Drops every record after the first n, as when a group of records cannot be finished: flushes,
    // then cuts the file back to the end of record n.
    void cut_back(std::size_t n);
    // The records from begin_group() to end_group() (or to the next begin_group(), or a normal close())
    // belong together, as one date of a series file: after a failed write the file ends at the last
    // whole record outside such a group, or where the unfinished group began.
    void begin_group() { pieces_.begin_group(); }
    void end_group() { pieces_.end_group(); }

private:
    [[noreturn]] void stop_after_failure(int err);

    std::FILE* f_ = nullptr;
    std::string path_;
    std::vector<unsigned char> rec_;
    fortio_detail::WrittenPieces pieces_; // the records handed to the stream
};

} // namespace velkar
