#pragma once
// Helpers of the fixed-form and list-directed readers.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fortio/format_parse.hpp"

namespace velkar::fortio_detail {

// Columns [from, from + w) of a line, blank-padded where the line is shorter (Fortran's PAD='YES').
std::string columns(std::string_view line, std::size_t from, int w);

// The largest repeat count (r*v): a default integer.
inline constexpr std::uint64_t MAX_REPEAT = 2147483647;

// List-directed items of one line (see list_items), at most `wanted` of them (a repeat count is
// expanded only that far); `slash` tells whether a '/' ended the list. A repeat count of 0 or beyond
// MAX_REPEAT sets `problem` to a description of the item (else it is left empty) and ends the list.
std::vector<std::string> list_items_until_slash(std::string_view line, bool& slash, std::size_t wanted,
                                                std::string& problem);

enum class Parsed { Ok, Bad, Range }; // Range: a real beyond the REAL(4) range

// One list-directed item as an integer or a real (Fortran real forms: 1.5, .5, 3, 1.5E3, 1.5D3, 1.5+3).
bool parse_list_int(std::string_view item, std::int32_t& out);
Parsed parse_list_real(std::string_view item, float& out);
// A Fw.d / Ew.d input field (blanks ignored, implied decimals when the field has no point).
Parsed parse_real_in_field(std::string_view field, int d, float& out);

// Why a field or item did not read, for the reader's messages ("" when it did).
inline const char* problem_of(Parsed p, const char* bad) {
    return p == Parsed::Ok ? "" : p == Parsed::Range ? " is beyond the range of a real" : bad;
}

// Walks the data edits of `f` once over one line: calls fn(item, field text) for each I, F, E, A, L
// (A without width takes the rest of the line); X skips columns. Anything else is a logic error.
template <class Fn> void walk_input(const Format& f, std::string_view line, Fn&& fn) {
    std::size_t col = 0;
    struct Loop {
        std::size_t open;
        int left;
    };
    std::vector<Loop> stack;
    for (std::size_t pos = 0; pos < f.items.size(); ++pos) {
        const FormatItem& it = f.items[pos];
        switch (it.edit) {
        case Edit::GroupOpen:
            stack.push_back({pos, it.w});
            break;
        case Edit::GroupClose:
            if (--stack.back().left > 0) {
                pos = stack.back().open;
            } else {
                stack.pop_back();
            }
            break;
        case Edit::X:
            col += static_cast<std::size_t>(it.w);
            break;
        case Edit::Scale:
        case Edit::Dollar:
            break;
        case Edit::Literal:
        case Edit::Slash:
            throw std::logic_error("format \"" + f.source + "\": no literal or / in a read");
        default: {
            const int w = it.w > 0 ? it.w : static_cast<int>(line.size() > col ? line.size() - col : 0);
            fn(it, columns(line, col, w));
            col += static_cast<std::size_t>(w);
        }
        }
    }
}

} // namespace velkar::fortio_detail
