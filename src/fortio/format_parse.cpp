/*
 * Turns Fortran-style format text such as "(2(I3,F6.2),A)" into a Format, a flat list of
 * FormatItems in which each group's open and close items point at each other by index. The Parser
 * first normalizes the text, then descends recursively through items and nested groups, appending
 * to the Format it is building. A bad format throws std::logic_error naming the text and the
 * reason. parsed_format keeps one parsed Format per distinct text in a process-wide, mutex-guarded
 * table, so repeated uses of the same format parse it once.
 */
#include "fortio/format_parse.hpp"

#include "fortio/number_edit.hpp"

#include <cctype>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace velkar::fortio_detail {

namespace {

// Recursive-descent parser over the format text with blanks outside literals removed.
class Parser {
public:
    // Normalizes the text: blanks and tabs outside literals are dropped and everything outside
    // literals is uppercased, so the parser only meets uppercase descriptors. For "('X' 'Y')" the
    // blank becomes a comma, giving "('X','Y')"; dropping it would give 'X''Y', which reads as the
    // single literal X'Y.
    explicit Parser(std::string_view fmt) : fmt_(fmt) {
        s_.reserve(fmt.size());
        char quote = 0;
        bool closed = false; // a literal just ended: blanks after it separate it from a next literal
        for (char c : fmt) {
            if (quote == 0 && (c == ' ' || c == '\t')) {
                if (closed)
                    s_.push_back(',');
                closed = false;
                continue;
            }
            closed = false;
            if (quote == 0 && (c == '\'' || c == '"')) {
                quote = c;
            } else if (quote != 0 && c == quote) {
                quote = 0; // a doubled quote reopens at once, which keeps it inside the literal
                closed = true;
            }
            // The closing quote itself is pushed with quote already 0, so it is uppercased, which
            // leaves a quote character unchanged.
            s_.push_back(quote == 0 ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c);
        }
    }

    // The whole text must be one parenthesized list with nothing after it.
    std::unique_ptr<Format> run() {
        auto f = std::make_unique<Format>();
        f->source = std::string(fmt_);
        out_ = f.get();
        if (!eat('('))
            fail("it does not begin with '('");
        parse_list(0);
        if (!eat(')'))
            fail("unbalanced parentheses");
        if (p_ != s_.size())
            fail("text after the closing parenthesis");
        // The reversion point is the open item of the last top-level group, or 0 when there is
        // none. For "(2(I3,F6.2),A)" the items are GroupOpen(w 2, other 3), I3, F6.2,
        // GroupClose(other 0), A, and the reversion is 0.
        out_->reversion = last_top_group_;
        return f;
    }

private:
    [[noreturn]] void fail(const std::string& why) const {
        throw std::logic_error("format \"" + std::string(fmt_) + "\": " + why);
    }
    bool at_end() const { return p_ >= s_.size(); }
    char peek() const { return at_end() ? '\0' : s_[p_]; }
    bool eat(char c) {
        if (peek() != c)
            return false;
        ++p_;
        return true;
    }
    static bool digit(char c) { return c >= '0' && c <= '9'; }
    // Reads a run of digits and fails once the value passes 100000, so a long digit run cannot
    // overflow the long.
    bool number(int& v) {
        if (!digit(peek()))
            return false;
        long n = 0;
        while (digit(peek())) {
            n = n * 10 + (s_[p_++] - '0');
            if (n > 100000)
                fail("number too large");
        }
        v = static_cast<int>(n);
        return true;
    }
    int required_number(const char* what) {
        int v = 0;
        if (!number(v))
            fail(std::string("missing ") + what);
        return v;
    }

    static FormatItem make(Edit e) {
        FormatItem it;
        it.edit = e;
        return it;
    }

    void add(FormatItem it) {
        if (is_data(it.edit))
            out_->has_data = true;
        out_->items.push_back(std::move(it));
    }

    // Items up to the ')' that closes the list (not consumed).
    void parse_list(int depth) {
        while (!at_end() && peek() != ')') {
            if (eat(','))
                continue;
            parse_item(depth);
        }
    }

    // A count may precede a group, X, a slash or an edit descriptor. A sign is allowed only before
    // a scale factor, so "-2P" is accepted while "-3X" fails.
    void parse_item(int depth) {
        const char c = peek();
        if (c == '\'' || c == '"')
            return parse_literal();
        if (eat('/'))
            return add(make(Edit::Slash));
        if (eat('$'))
            return add(make(Edit::Dollar));
        bool negative = false;
        if (c == '-' || c == '+') {
            negative = c == '-';
            ++p_;
            if (!digit(peek()))
                fail("a sign must be followed by a scale factor");
        }
        int n = 1;
        const bool has_n = number(n);
        if (eat('P')) {
            if (!has_n)
                fail("P without a scale factor");
            FormatItem it = make(Edit::Scale);
            if (n > MAX_DECIMALS)
                fail("scale factor too large");
            it.w = negative ? -n : n;
            return add(it);
        }
        if (negative)
            fail("a sign must be followed by a scale factor");
        // An explicit zero count is refused; an absent count means 1.
        if (has_n && n == 0)
            fail("zero repeat count");
        if (eat('('))
            return parse_group(n, depth);
        if (eat('X')) {
            FormatItem it = make(Edit::X);
            it.w = n;
            return add(it);
        }
        // "3/" is stored as three separate Slash items, and "3I4" as three copies of I4, so no
        // item carries a repeat count except a group.
        if (eat('/')) {
            for (int i = 0; i < n; ++i)
                add(make(Edit::Slash));
            return;
        }
        const FormatItem it = parse_edit();
        for (int i = 0; i < n; ++i)
            add(it);
    }

    // The group's open item records its repeat count in w. Its other field can only be set after
    // the contents are parsed, because the index of the close item is not known before then.
    void parse_group(int repeat, int depth) {
        const int open = static_cast<int>(out_->items.size());
        FormatItem g = make(Edit::GroupOpen);
        g.w = repeat;
        add(g);
        parse_list(depth + 1);
        if (!eat(')'))
            fail("unbalanced parentheses");
        const int close = static_cast<int>(out_->items.size());
        FormatItem gc = make(Edit::GroupClose);
        gc.other = open;
        add(gc);
        out_->items[static_cast<std::size_t>(open)].other = close;
        // Only top-level groups are recorded, and each one replaces the last, so the final value
        // is the last top-level group.
        if (depth == 0)
            last_top_group_ = open;
    }

    // A doubled quote inside a literal stands for one quote character: 'IT''S' gives the text
    // IT'S.
    void parse_literal() {
        const char quote = s_[p_++];
        FormatItem it = make(Edit::Literal);
        for (;;) {
            if (at_end())
                fail("unterminated literal");
            const char c = s_[p_++];
            if (c == quote) {
                if (peek() != quote)
                    break;
                ++p_;
            }
            it.text.push_back(c);
        }
        add(std::move(it));
    }

    // Reads one edit descriptor. The character is consumed before the switch, so an unsupported
    // one is reported by that character.
    FormatItem parse_edit() {
        const char c = peek();
        ++p_;
        FormatItem it = make(Edit::I);
        switch (c) {
        case 'I':
            it.edit = Edit::I;
            it.w = required_number("width after I");
            // Iw.m keeps the minimum digit count m in d and marks it with has_m.
            if (eat('.')) {
                it.d = required_number("minimum digits after I");
                it.has_m = true;
            }
            break;
        case 'F':
            it.edit = Edit::F;
            it.w = required_number("width after F");
            if (!eat('.'))
                fail("F needs decimals (Fw.d)");
            it.d = required_number("decimals after F");
            break;
        case 'E':
            it.edit = Edit::E;
            it.w = required_number("width after E");
            if (!eat('.'))
                fail("E needs decimals (Ew.d)");
            it.d = required_number("decimals after E");
            if (eat('E'))
                it.e = required_number("exponent digits after E");
            break;
        case 'A':
            it.edit = Edit::A;
            // A's width is optional; without digits w keeps the value make gave it.
            number(it.w);
            break;
        case 'L':
            it.edit = Edit::L;
            it.w = required_number("width after L");
            break;
        default:
            fail(std::string("unsupported edit descriptor '") + c + "'");
        }
        // A zero width is refused for every descriptor except A.
        if (it.w == 0 && it.edit != Edit::A)
            fail("zero field width");
        if (it.d > MAX_DECIMALS)
            fail("too many decimals");
        return it;
    }

    std::string_view fmt_;
    std::string s_;
    std::size_t p_ = 0;
    Format* out_ = nullptr;
    int last_top_group_ = 0;
};

struct FormatCache {
    std::mutex mutex;
    std::unordered_map<std::string, std::unique_ptr<Format>> table;
};

FormatCache& format_cache() {
    static FormatCache cache; // immutable parsed formats, shared by every unit and reader
    return cache;
}

} // namespace

std::unique_ptr<Format> parse_format(std::string_view fmt) {
    return Parser(fmt).run();
}

// Parses each distinct text once and returns a reference into the table. The lock is held during
// parsing, so two threads never parse the same new text at the same time.
const Format& parsed_format(std::string_view fmt) {
    FormatCache& c = format_cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    const std::string key(fmt);
    auto it = c.table.find(key);
    if (it == c.table.end())
        it = c.table.emplace(key, parse_format(fmt)).first;
    return *it->second; // entries are never removed, so the reference stays valid
}

} // namespace velkar::fortio_detail
