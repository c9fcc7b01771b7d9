#pragma once
// Parsed form of a Fortran format text, shared by formatted output and fixed-form input. A format is
// a flat list of items; groups are bracketed by GroupOpen/GroupClose items that point at each other,
// so the interpreter walks the list with a small stack of repeat counters.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velkar::fortio_detail {

enum class Edit : unsigned char {
    I,          // Iw, Iw.m
    F,          // Fw.d
    E,          // Ew.d, Ew.dEe
    A,          // A, Aw (w = 0: the length of the text)
    L,          // Lw
    X,          // nX
    Literal,    // 'text' or "text"
    Slash,      // /
    Scale,      // kP
    Dollar,     // $: the record stays open after the statement
    GroupOpen,  // n( ; `other` is the index of the matching GroupClose
    GroupClose, // )  ; `other` is the index of the matching GroupOpen
};

struct FormatItem {
    Edit edit;
    int w = 0;          // field width; X: count; Scale: k; GroupOpen: repeat count
    int d = 0;          // F, E: decimals; I: minimum digits m
    int e = 0;          // E: exponent digits (0: not given)
    bool has_m = false; // I: Iw.m given
    int other = 0;      // group partner index
    std::string text;   // Literal
};

struct Format {
    std::string source; // the format text, for messages
    std::vector<FormatItem> items;
    int reversion = 0;     // item index where the format restarts when values remain at its end
    bool has_data = false; // at least one data edit (I, F, E, A, L)
};

inline bool is_data(Edit e) {
    return e == Edit::I || e == Edit::F || e == Edit::E || e == Edit::A || e == Edit::L;
}

// The parsed format of `fmt`, parsed at its first use and kept for the life of the process (the
// parse is pure; the table is guarded for use from several threads). A malformed format is a
// programming error: std::logic_error naming the format.
const Format& parsed_format(std::string_view fmt);

// Parses without caching (used by parsed_format and by tests).
std::unique_ptr<Format> parse_format(std::string_view fmt);

} // namespace velkar::fortio_detail
