#pragma once
// The README read by the tests that hold it to what the program does: its sections, the tables in them
// (GitHub-flavoured Markdown: a header row, a separator row, then one row per line) and the code spans
// of a cell.

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/velkar_run.hpp"

namespace velkar::test {

inline std::string readme_text() {
    return read_text_file(std::string(VELKAR_SOURCE_DIR) + "/README.md");
}

// The lines of `text` from the heading line `heading` (as written, "## Forcing files") up to the next
// heading of the same or a higher level.
inline std::vector<std::string> readme_section(const std::string& text, const std::string& heading) {
    const std::size_t level = heading.find(' ');
    std::istringstream in(text);
    std::vector<std::string> lines;
    bool inside = false;
    for (std::string l; std::getline(in, l);) {
        if (inside && l.size() > level && l[0] == '#' && l.find_first_not_of('#') <= level &&
            l[l.find_first_not_of('#')] == ' ')
            break;
        if (l == heading)
            inside = true;
        else if (inside)
            lines.push_back(l);
    }
    if (!inside)
        throw std::runtime_error("README.md has no heading \"" + heading + "\"");
    return lines;
}

// The cells of a table row, "| a | b |" -> {"a", "b"}, each without its surrounding blanks; a code span's
// own blanks (` NO`) are kept.
inline std::vector<std::string> table_cells(const std::string& row) {
    std::vector<std::string> cells;
    std::string cell;
    bool code = false;
    for (std::size_t k = 1; k < row.size(); ++k) {
        const char c = row[k];
        if (c == '`')
            code = !code;
        if (c == '|' && !code) {
            const std::size_t a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
            cells.push_back(a == std::string::npos ? "" : cell.substr(a, b - a + 1));
            cell.clear();
        } else {
            cell += c;
        }
    }
    return cells;
}

// The rows of the first table in `lines` whose header's first cell is `first_header`: the header, then
// the body rows (the separator row left out).
inline std::vector<std::vector<std::string>> readme_table(const std::vector<std::string>& lines,
                                                          const std::string& first_header) {
    std::vector<std::vector<std::string>> rows;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (lines[n].rfind("| ", 0) != 0 || table_cells(lines[n]).front() != first_header)
            continue;
        rows.push_back(table_cells(lines[n]));
        for (std::size_t m = n + 2; m < lines.size() && lines[m].rfind("|", 0) == 0; ++m)
            rows.push_back(table_cells(lines[m]));
        return rows;
    }
    throw std::runtime_error("README.md has no table headed \"" + first_header + "\"");
}

// The texts between backticks in a cell, in order.
inline std::vector<std::string> code_spans(const std::string& cell) {
    std::vector<std::string> spans;
    for (std::size_t a = cell.find('`'); a != std::string::npos; a = cell.find('`', a + 1)) {
        const std::size_t b = cell.find('`', a + 1);
        if (b == std::string::npos)
            break;
        spans.push_back(cell.substr(a + 1, b - a - 1));
        a = b;
    }
    return spans;
}

// The lines of the README's first indented block (four blanks) from the line that starts with `first` to
// the line that starts with `last`, both kept, the indent taken off; empty when there is none.
inline std::vector<std::string> readme_block(const std::string& text, const std::string& first,
                                             const std::string& last) {
    const std::string indent = "    ";
    std::istringstream in(text);
    std::vector<std::string> block;
    for (std::string l; std::getline(in, l);) {
        const bool indented = l.rfind(indent, 0) == 0;
        const std::string code = indented ? l.substr(indent.size()) : "";
        if (block.empty() && !(indented && code.rfind(first, 0) == 0))
            continue;
        if (!indented && !l.empty())
            return {}; // the block ended before its last line
        block.push_back(code);
        if (code.rfind(last, 0) == 0)
            return block;
    }
    return {};
}

} // namespace velkar::test
