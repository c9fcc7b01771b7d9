/*
 * Reads a text file one line at a time for fixed-column, list-directed and formatted reads, and
 * stops the run with one line naming the file, the line and the field at any failure. The
 * constructor refuses a path that irregular_file_fault finds fault with, or one that cannot be
 * opened. next() takes a line into cur_, counts it in line_, strips its line end and refuses a
 * NUL. Each typed read takes its line through next(), so error_line, which names line_, points at
 * the line just read; reread_values parses cur_ again without moving on.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "fortio/format_parse.hpp"
#include "fortio/fortio.hpp"
#include "fortio/input_file.hpp"
#include "fortio/read_fields.hpp"
#include "fortio/stop.hpp"

namespace velkar {

namespace {

// " field F" for messages, or nothing when the read names no field.
std::string field_part(std::string_view field) {
    return field.empty() ? std::string() : ", field " + std::string(field);
}

// For messages: the column without its leading and trailing blanks, in quotes; an empty or
// all-blank column gives "" in quotes.
std::string quoted_trimmed(std::string_view t) {
    const std::size_t b = t.find_first_not_of(' ');
    if (b == std::string_view::npos)
        return "\"\"";
    const std::size_t e = t.find_last_not_of(' ');
    std::string q(1, '"');
    // e - b + 1 is the span from the first to the last non-blank: for "  ab " b is 2 and e is 3,
    // so 2 characters are kept.
    q.append(t.substr(b, e - b + 1));
    q.push_back('"');
    return q;
}

} // namespace

LineReader::LineReader(std::string path, std::string_view what) : path_(std::move(path)) {
    const std::string irregular = irregular_file_fault(path_, "a text file");
    if (!irregular.empty())
        stop(error_unit(),
             {StopLine::text("Error: file \"" + path_ + "\"" + field_part(what) + ": " + irregular)});
    // Binary mode, so every byte, "\r" and NUL included, reaches next() unchanged; next() strips
    // the "\r" itself.
    f_ = std::fopen(path_.c_str(), "rb");
    if (f_ == nullptr) {
        // errno is saved straight after fopen, before the message is built, so the reason given is
        // the open's own.
        const int err = errno;
        stop(error_unit(), {StopLine::text("Error: file \"" + path_ + "\"" + field_part(what) +
                                           ": cannot be opened (" + std::strerror(err) + ")")});
    }
}

LineReader::~LineReader() {
    if (f_ != nullptr)
        std::fclose(f_);
}

// Peeks at one byte and pushes it back, so the next next() still sees it; getc also gives EOF on a
// read error, which then counts as the end.
bool LineReader::at_end() {
    const int c = std::getc(f_);
    if (c == EOF)
        return true;
    std::ungetc(c, f_);
    return false;
}

const std::string& LineReader::next(std::string_view field) {
    cur_.clear();
    // Byte by byte, so that a NUL inside a line stays in it (and is refused below) instead of cutting
    // the line and joining what follows it to the next one.
    bool any = false;
    for (int c; (c = std::getc(f_)) != EOF;) {
        any = true;
        cur_.push_back(static_cast<char>(c));
        if (c == '\n')
            break;
    }
    // The failing line is not counted yet, so the message names line_ + 1.
    if (std::ferror(f_)) {
        const int err = errno;
        stop(error_unit(),
             {StopLine::text("Error: file \"" + path_ + "\", line " + std::to_string(line_ + 1) +
                             field_part(field) + ": cannot be read (" + std::strerror(err) + ")")});
    }
    if (!any) {
        stop(error_unit(),
             {StopLine::text("Error: file \"" + path_ + "\", line " + std::to_string(line_ + 1) +
                             field_part(field) + ": end of file (the file has " + std::to_string(line_) +
                             " lines)")});
    }
    // Counted before the NUL check, so error_line names this line.
    ++line_;
    if (!cur_.empty() && cur_.back() == '\n')
        cur_.pop_back();
    // Only one "\r" is stripped, and only after the "\n" is gone: "ab\r\n" gives "ab".
    if (!cur_.empty() && cur_.back() == '\r')
        cur_.pop_back(); // files written on Windows
    const std::size_t nul = cur_.find('\0');
    if (nul != std::string::npos)
        stop(error_unit(),
             {StopLine::text(error_line(field, "a NUL byte in column " + std::to_string(nul + 1) +
                                                   ": not a text line"))});
    return cur_;
}

// Names line_, the last line that next() took, so it fits only faults found after a read.
std::string LineReader::error_line(std::string_view field, std::string_view problem) const {
    return "Error: file \"" + path_ + "\", line " + std::to_string(line_) + field_part(field) + ": " +
           std::string(problem);
}

// Parses the first w columns of the next line; what lies beyond them is not looked at.
std::int32_t LineReader::read_int(int w, std::string_view field) {
    const std::string col = fortio_detail::columns(next(field), 0, w);
    std::int32_t v = 0;
    if (!parse_int_field(col, v))
        stop(error_unit(), {StopLine::text(error_line(field, quoted_trimmed(col) + " is not an integer"))});
    return v;
}

std::string LineReader::read_text(int w, std::string_view field) {
    return fortio_detail::columns(next(field), 0, w);
}

// Unlike read_text, which drops whatever lies past column w, this stops when non-blank text
// reaches past it; trailing blanks are allowed. With w = 8, "abcdefghi" has last = 8, and 9 > 8
// stops; a negative w counts as 0, so any non-blank line stops.
std::string LineReader::read_fitting_text(int w, std::string_view field) {
    const std::string& l = next(field);
    const std::size_t last = l.find_last_not_of(' ');
    if (last != std::string::npos && last + 1 > static_cast<std::size_t>(std::max(w, 0)))
        stop(error_unit(), {StopLine::text(error_line(field, "the line is " + std::to_string(last + 1) +
                                                                 " characters long, beyond the limit of " +
                                                                 std::to_string(w) + " characters"))});
    return fortio_detail::columns(l, 0, w);
}

bool LineReader::read_logical(int w, std::string_view field) {
    const std::string col = fortio_detail::columns(next(field), 0, w);
    bool v = false;
    if (!parse_logical_field(col, v))
        stop(error_unit(),
             {StopLine::text(error_line(field, quoted_trimmed(col) + " is not a logical (T or F)"))});
    return v;
}

std::vector<std::string> LineReader::list_values(int n, std::string_view field) {
    // A list-directed read takes further lines until it has its values, as Fortran does; a '/'
    // ends the read early.
    std::vector<std::string> items;
    bool slash = false;
    std::string problem;
    while (static_cast<int>(items.size()) < n && !slash) {
        const std::string& l = next(field);
        // Each line is given the count still wanted, and a '/' sets slash, which ends the loop.
        auto more = fortio_detail::list_items_until_slash(
            l, slash, static_cast<std::size_t>(n) - items.size(), problem);
        if (!problem.empty())
            stop(error_unit(), {StopLine::text(error_line(field, problem))});
        for (auto& s : more)
            items.push_back(std::move(s));
    }
    // The lines ran out of values before n, or a '/' came first: the message gives the count
    // found.
    if (static_cast<int>(items.size()) < n) {
        stop(error_unit(),
             {StopLine::text(error_line(field, "the line holds " + std::to_string(items.size()) +
                                                   " values, " + std::to_string(n) + " were wanted"))});
    }
    // Keeps only the first n items.
    items.resize(static_cast<std::size_t>(n));
    // An empty item, a null value such as two commas with nothing between them, is refused,
    // whatever its position.
    for (const std::string& s : items) {
        if (s.empty())
            stop(error_unit(),
                 {StopLine::text(error_line(field, "a null value (empty item) where a value was wanted"))});
    }
    return items;
}

std::int32_t LineReader::read_list_int(std::string_view field) {
    const std::string s = list_values(1, field)[0];
    std::int32_t v = 0;
    if (!fortio_detail::parse_list_int(s, v))
        stop(error_unit(), {StopLine::text(error_line(field, "\"" + s + "\" is not an integer"))});
    return v;
}

float LineReader::read_list_real(std::string_view field) {
    return read_list_reals(1, field)[0];
}

std::vector<float> LineReader::read_list_reals(int n, std::string_view field) {
    const std::vector<std::string> items = list_values(n, field);
    std::vector<float> out(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        // problem_of gives "" on success, so a non-empty text marks a failed item and completes
        // the message.
        const char* problem =
            fortio_detail::problem_of(fortio_detail::parse_list_real(items[i], out[i]), " is not a real");
        if (*problem != '\0')
            stop(error_unit(), {StopLine::text(error_line(field, "\"" + items[i] + "\"" + problem))});
    }
    return out;
}

namespace {

// Reads one field of a formatted read into v; returns why it failed, or "".
const char* read_item(const fortio_detail::FormatItem& it, const std::string& col, FIn& v) {
    using fortio_detail::Edit;
    switch (it.edit) {
    case Edit::I:
        return parse_int_field(col, v.i) ? "" : " is not an integer";
    case Edit::F:
    case Edit::E:
        return fortio_detail::problem_of(fortio_detail::parse_real_in_field(col, it.d, v.r),
                                         " is not a real");
    case Edit::L:
        return parse_logical_field(col, v.l) ? "" : " is not a logical (T or F)";
    default:
        v.a = col;
        return "";
    }
}

} // namespace

std::vector<FIn> LineReader::read_values(std::string_view fmt, std::string_view field) {
    return values_of(next(field), fmt, field);
}

// Parses cur_, the line already read, with another format; line_ does not move, so any fault names
// that same line.
std::vector<FIn> LineReader::reread_values(std::string_view fmt, std::string_view field) {
    return values_of(cur_, fmt, field);
}

std::vector<FIn> LineReader::values_of(const std::string& l, std::string_view fmt,
                                       std::string_view field) const {
    const fortio_detail::Format& f = fortio_detail::parsed_format(fmt);
    std::vector<FIn> out;
    fortio_detail::walk_input(f, l, [&](const fortio_detail::FormatItem& it, const std::string& col) {
        FIn v;
        const char* problem = read_item(it, col, v);
        // out.size() + 1 counts only the values parsed so far, so the first data item that fails
        // is "item 1".
        if (*problem != '\0')
            stop(error_unit(), {StopLine::text(error_line(field, "item " + std::to_string(out.size() + 1) +
                                                                     ": " + quoted_trimmed(col) + problem))});
        out.push_back(std::move(v));
    });
    return out;
}

std::vector<std::int32_t> LineReader::read_ints(std::string_view fmt, std::string_view field) {
    const fortio_detail::Format& f = fortio_detail::parsed_format(fmt);
    for (const fortio_detail::FormatItem& it : f.items) {
        if (fortio_detail::is_data(it.edit) && it.edit != fortio_detail::Edit::I) {
            throw std::logic_error("format \"" + f.source + "\": read_ints takes I and X items only");
        }
    }
    std::vector<std::int32_t> out;
    for (const FIn& v : read_values(fmt, field))
        out.push_back(v.i);
    return out;
}

} // namespace velkar
