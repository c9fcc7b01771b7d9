/*
 * Formats a list of values by walking the parsed format items in order, handing each data edit the
 * next value and appending the text to a string. A fixed-depth stack of repeat counters runs the
 * groups. X blanks are held back until a literal or a data field follows, so blanks at the end of
 * a record are never written. When the items run out with values left, the walk restarts at the
 * reversion index; when a data edit finds no value left, output stops there. A value whose kind
 * does not match its edit throws std::logic_error naming the format and the one-based item number.
 */
#include <array>
#include <stdexcept>
#include <string>

#include "fortio/format_parse.hpp"
#include "fortio/fortio.hpp"
#include "fortio/number_edit.hpp"
#include "fortio/write_detail.hpp"

namespace velkar {

namespace fortio_detail {

namespace {

// The cases follow the alternative order of FValue::Variant, so the last one, CHARACTER, sits
// under default.
const char* kind_name(const FValue::Variant& v) {
    switch (v.index()) {
    case 0:
        return "INTEGER";
    case 1:
        return "REAL(4)";
    case 2:
        return "REAL(8)";
    case 3:
        return "LOGICAL";
    default:
        return "CHARACTER";
    }
}

[[noreturn]] void wrong_kind(const Format& f, std::size_t item, const char* wanted, const FValue& v) {
    throw std::logic_error("format \"" + f.source + "\": expected " + wanted + " for item " +
                           std::to_string(item + 1) + ", got " + kind_name(v.get()));
}

// An A field of width 0 takes the whole text; a shorter field keeps the leftmost w characters
// ("abcdef" in A3 gives "abc"); a wider one pads on the left ("ab" in A5 gives "   ab").
void put_text(std::string& out, std::string_view t, int w) {
    if (w == 0) {
        out.append(t);
    } else if (static_cast<std::size_t>(w) <= t.size()) {
        out.append(t.substr(0, static_cast<std::size_t>(w)));
    } else {
        out.append(static_cast<std::size_t>(w) - t.size(), ' ');
        out.append(t);
    }
}

void put_data(std::string& out, const Format& f, const FormatItem& it, const FValue& val, std::size_t index,
              int scale) {
    const FValue::Variant& v = val.get();
    switch (it.edit) {
    case Edit::I:
        // Without .m, at least one digit is printed, so zero shows as "0".
        if (const auto* i = std::get_if<std::int32_t>(&v))
            return edit_int(out, *i, it.w, it.has_m ? it.d : 1);
        // wrong_kind never returns, so no case falls through into the next one.
        wrong_kind(f, index, "INTEGER", val);
    case Edit::F:
    case Edit::E: {
        double x = 0;
        if (const auto* r = std::get_if<float>(&v)) {
            x = *r;
        } else if (const auto* r8 = std::get_if<double>(&v)) {
            x = *r8;
        } else {
            wrong_kind(f, index, "REAL", val);
        }
        if (it.edit == Edit::F)
            return edit_fixed(out, x, it.w, it.d, scale);
        return edit_exp(out, x, it.w, it.d, it.e, scale);
    }
    case Edit::A:
        if (const auto* s = std::get_if<std::string_view>(&v))
            return put_text(out, *s, it.w);
        wrong_kind(f, index, "CHARACTER", val);
    case Edit::L:
        if (const auto* b = std::get_if<bool>(&v))
            return edit_logical(out, *b, it.w);
        wrong_kind(f, index, "LOGICAL", val);
    default:
        return;
    }
}

struct Loop {
    int open; // index of the GroupOpen item
    // It starts at the group's repeat count and is decremented at each GroupClose.
    int left; // passes still to run, this one included
};
constexpr std::size_t MAX_DEPTH = 64;

} // namespace

// It appends to out without clearing it. It returns true when a final $ left the last record open,
// so the caller can continue that record.
bool format_into(std::string& out, std::string_view fmt, FValues values) {
    const Format& f = parsed_format(fmt);
    const int n = static_cast<int>(f.items.size());
    std::array<Loop, MAX_DEPTH> stack{};
    std::size_t sp = 0;
    std::size_t vi = 0;
    int pending_blanks = 0; // nX is only written when something follows it in the record
    int scale = 0;          // kP holds to the end of the statement, across reversion
    bool dollar = false;
    int pos = 0;
    for (;;) {
        if (pos == n) {
            if (vi == values.size())
                break;
            if (!f.has_data)
                throw std::logic_error("format \"" + f.source + "\": values left but no data edit");
            // Reversion starts a new record, except once $ has been met: gfortran then runs on
            // in the same record. Pending blanks are dropped either way.
            if (!dollar)
                out.push_back('\n');
            pending_blanks = 0;
            pos = f.reversion;
            // Reversion restarts the group bookkeeping empty.
            sp = 0;
            continue;
        }
        const FormatItem& it = f.items[static_cast<std::size_t>(pos)];
        switch (it.edit) {
        case Edit::GroupOpen:
            if (sp == MAX_DEPTH)
                throw std::logic_error("format \"" + f.source + "\": groups nested too deep");
            stack[sp++] = {pos, it.w};
            break;
        case Edit::GroupClose:
            if (--stack[sp - 1].left > 0) {
                // The following ++pos lands on the first item inside the group, so its GroupOpen
                // is not pushed again. For 2(I3), the first close leaves 1 pass and jumps back;
                // the second close leaves 0 and pops.
                pos = stack[sp - 1].open;
            } else {
                --sp;
            }
            break;
        case Edit::X:
            pending_blanks += it.w;
            break;
        case Edit::Slash:
            out.push_back('\n');
            pending_blanks = 0;
            break;
        case Edit::Scale:
            scale = it.w;
            break;
        case Edit::Dollar:
            dollar = true;
            break;
        case Edit::Literal:
            out.append(static_cast<std::size_t>(pending_blanks), ' ');
            pending_blanks = 0;
            out.append(it.text);
            break;
        default: // a data edit; output ends at the first one left without a value
            if (vi == values.size()) {
                // A negative pos ends the walk after the switch, so later literals are not written
                // and held blanks are dropped.
                pos = -1;
                break;
            }
            out.append(static_cast<std::size_t>(pending_blanks), ' ');
            pending_blanks = 0;
            put_data(out, f, it, values[vi], vi, scale);
            ++vi;
            break;
        }
        if (pos < 0)
            break;
        ++pos;
    }
    // The record gets its line end here unless $ was met anywhere in the statement.
    if (!dollar)
        out.push_back('\n');
    return dollar;
}

} // namespace fortio_detail

std::string format_values(std::string_view fmt, FValues values) {
    std::string out;
    fortio_detail::format_into(out, fmt, values);
    return out;
}

} // namespace velkar
