#include "fortio/read_fields.hpp"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "fortio/fortio.hpp"

namespace velkar {

namespace fortio_detail {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
char upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// Optional sign then digits only; false on anything else or an overflow of INTEGER(4).
bool parse_signed_digits(std::string_view s, std::int32_t& out) {
    bool neg = false;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        neg = s[i++] == '-';
    if (i == s.size())
        return false;
    std::int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (!is_digit(s[i]))
            return false;
        v = v * 10 + (s[i] - '0');
        if (v > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1)
            return false;
    }
    if (neg)
        v = -v;
    if (v > std::numeric_limits<std::int32_t>::max())
        return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

// "INF", "INFINITY", "NAN" in any case, with a sign for the infinities, as gfortran reads them.
bool parse_infnan(std::string_view s, float& out) {
    bool neg = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        neg = s[0] == '-';
        s.remove_prefix(1);
    }
    std::string u;
    for (char c : s)
        u.push_back(upper(c));
    if (u == "INF" || u == "INFINITY") {
        out = neg ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
        return true;
    }
    if (u == "NAN") {
        out = std::numeric_limits<float>::quiet_NaN();
        return true;
    }
    return false;
}

// Fortran's real forms: [sign] digits [. digits] [exponent], the exponent a letter E, D or Q with
// an optional sign, or a sign alone, then digits. Without a point the last `implied` digits are
// decimals (Fw.d input). The result is the correctly rounded REAL(4), as gfortran reads it.
Parsed parse_real_text(std::string_view s, int implied, float& out) {
    if (parse_infnan(s, out))
        return Parsed::Ok;
    std::size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        neg = s[i++] == '-';
    std::string ip, fp;
    while (i < s.size() && is_digit(s[i]))
        ip.push_back(s[i++]);
    const bool point = i < s.size() && s[i] == '.';
    if (point) {
        ++i;
        while (i < s.size() && is_digit(s[i]))
            fp.push_back(s[i++]);
    }
    if (ip.empty() && fp.empty())
        return Parsed::Bad;
    std::int32_t ex = 0;
    if (i < s.size()) {
        const char c = upper(s[i]);
        if (c == 'E' || c == 'D' || c == 'Q')
            ++i;
        else if (c != '+' && c != '-')
            return Parsed::Bad;
        if (!parse_signed_digits(s.substr(i), ex))
            return Parsed::Bad;
    }
    if (!point && implied > 0) { // the point sits `implied` digits from the right
        if (ip.size() < static_cast<std::size_t>(implied))
            ip.insert(0, static_cast<std::size_t>(implied) - ip.size(), '0');
        fp = ip.substr(ip.size() - static_cast<std::size_t>(implied));
        ip.resize(ip.size() - static_cast<std::size_t>(implied));
    }
    std::string t =
        std::string(neg ? "-" : "") + (ip.empty() ? "0" : ip) + "." + fp + "e" + std::to_string(ex);
    const char* b = t.data();
    const char* e = t.data() + t.size();
    auto r = std::from_chars(b, e, out);
    if (r.ec == std::errc() && r.ptr == e)
        return Parsed::Ok;
    if (r.ec != std::errc::result_out_of_range)
        return Parsed::Bad;
    // Below the REAL(4) range reads as that tiny value or zero, as in gfortran. Above it gfortran
    // reads Infinity; a control value that large is a typing error, so it is refused instead.
    double d = 0;
    r = std::from_chars(b, e, d);
    if (r.ec == std::errc::result_out_of_range) { // beyond double too: tiny when the exponent is negative
        d = ex < 0 ? (neg ? -0.0 : 0.0) : HUGE_VAL;
    }
    if (std::fabs(d) >= FLT_MIN)
        return Parsed::Range;
    out = static_cast<float>(d);
    return Parsed::Ok;
}

// Field text with its blanks removed (Fortran ignores blanks in numeric input fields).
std::string without_blanks(std::string_view s) {
    std::string t;
    t.reserve(s.size());
    for (char c : s) {
        if (!is_blank(c))
            t.push_back(c);
    }
    return t;
}

// A quoted text starting at line[i] (the quote); doubled quotes stand for one.
std::string quoted(std::string_view line, std::size_t& i) {
    const char q = line[i++];
    std::string t;
    while (i < line.size()) {
        const char c = line[i++];
        if (c == q) {
            if (i < line.size() && line[i] == q) {
                t.push_back(q);
                ++i;
                continue;
            }
            break;
        }
        t.push_back(c);
    }
    return t;
}

bool ends_item(char c) {
    return is_blank(c) || c == ',' || c == '/';
}

std::string plain(std::string_view line, std::size_t& i) {
    const std::size_t b = i;
    while (i < line.size() && !ends_item(line[i]))
        ++i;
    return std::string(line.substr(b, i - b));
}

std::string item_value(std::string_view line, std::size_t& i) {
    if (line[i] == '\'' || line[i] == '"')
        return quoted(line, i);
    return plain(line, i);
}

} // namespace

std::string columns(std::string_view line, std::size_t from, int w) {
    std::string t(static_cast<std::size_t>(w), ' ');
    if (from < line.size()) {
        const std::size_t n = std::min(line.size() - from, static_cast<std::size_t>(w));
        t.replace(0, n, line.substr(from, n));
    }
    return t;
}

std::vector<std::string> list_items_until_slash(std::string_view line, bool& slash, std::size_t wanted,
                                                std::string& problem) {
    std::vector<std::string> items;
    problem.clear();
    slash = false;
    bool first = true;
    bool after_comma = false;
    std::size_t i = 0;
    // Once the read has its values the rest of the line is of no use: it is not taken apart.
    while (items.size() < wanted) {
        while (i < line.size() && is_blank(line[i]))
            ++i;
        if (i == line.size())
            break;
        const char c = line[i];
        if (c == ',') {
            if (first || after_comma)
                items.emplace_back(); // a null value
            first = false;
            after_comma = true;
            ++i;
            continue;
        }
        if (c == '/') {
            slash = true;
            break;
        }
        first = false;
        after_comma = false;
        std::size_t j = i;
        while (j < line.size() && is_digit(line[j]))
            ++j;
        if (j > i && j < line.size() && line[j] == '*') { // r*v, or r* for r null values
            // A count is a positive default integer; it is expanded only as far as the read needs,
            // so a huge count costs nothing.
            std::uint64_t r = 0;
            for (std::size_t k = i; k < j && r <= MAX_REPEAT; ++k)
                r = r * 10 + static_cast<std::uint64_t>(line[k] - '0');
            const std::size_t start = i;
            i = j + 1;
            const std::string v =
                i < line.size() && !ends_item(line[i]) ? item_value(line, i) : std::string();
            if (r < 1 || r > MAX_REPEAT) {
                problem = "\"" + std::string(line.substr(start, i - start)) + "\": the repeat count " +
                          std::string(line.substr(start, j - start)) + " is not a count from 1 to " +
                          std::to_string(MAX_REPEAT);
                return items;
            }
            const std::size_t copies = std::min<std::uint64_t>(r, wanted - items.size());
            items.insert(items.end(), copies, v);
            continue;
        }
        items.push_back(item_value(line, i));
    }
    return items;
}

bool parse_list_int(std::string_view item, std::int32_t& out) {
    return parse_signed_digits(item, out);
}

Parsed parse_list_real(std::string_view item, float& out) {
    return parse_real_text(item, 0, out);
}

Parsed parse_real_in_field(std::string_view field, int d, float& out) {
    const std::string t = without_blanks(field);
    if (t.empty() || t == "+" || t == "-") { // gfortran reads a blank or sign-only real field as zero
        out = 0.0f;
        return Parsed::Ok;
    }
    return parse_real_text(t, d, out);
}

} // namespace fortio_detail

// A line of text holds far fewer values than this; a repeat count beyond it is not expanded further.
constexpr std::size_t MAX_LINE_ITEMS = std::size_t{1} << 20;

// A repeat count of 0 or beyond a default integer throws std::invalid_argument describing the item.
std::vector<std::string> list_items(std::string_view line) {
    bool slash = false;
    std::string problem;
    auto items = fortio_detail::list_items_until_slash(line, slash, MAX_LINE_ITEMS, problem);
    if (!problem.empty())
        throw std::invalid_argument(problem);
    return items;
}

bool parse_int_field(std::string_view field, std::int32_t& out) {
    const std::string t = fortio_detail::without_blanks(field);
    if (t.empty()) {
        out = 0;
        return true;
    }
    return fortio_detail::parse_signed_digits(t, out);
}

bool parse_logical_field(std::string_view field, bool& out) {
    std::size_t i = 0;
    while (i < field.size() && fortio_detail::is_blank(field[i]))
        ++i;
    if (i < field.size() && field[i] == '.')
        ++i;
    if (i == field.size())
        return false;
    const char c = fortio_detail::upper(field[i]);
    if (c != 'T' && c != 'F')
        return false;
    out = c == 'T';
    return true;
}

bool parse_real_field(std::string_view field, int d, float& out) {
    return fortio_detail::parse_real_in_field(field, d, out) == fortio_detail::Parsed::Ok;
}

} // namespace velkar
