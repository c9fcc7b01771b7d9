/*
 * Reads a fixed-column variable list into VarListLine records and checks the names it lists.
 * read_or_create_var_list creates an empty list when none exists, then calls read_var_list, which
 * keeps only the lines parse_var_list_line accepts and tags each with its line number.
 * check_var_list_names then refuses, through field_stop at that entry's line, any name that netCDF
 * would not accept, that is a dimension name of the file, or that repeats an earlier entry.
 */
#include "netcdf/var_list.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "fortio/finite_real.hpp"
#include "fortio/fortio.hpp"
#include "fortio/stop.hpp"

namespace velkar {

namespace {

constexpr int NAME_W = 9;
constexpr int UNITS_W = 12;
// A variable line has its first SKIP columns blank; anything there makes the line something else.
constexpr int SKIP = 4;

// An A-edit field of the line as (A<w>) reads it: w characters, blank beyond the line's end.
std::string field(std::string_view line, std::size_t& pos, int w) {
    std::string f(static_cast<std::size_t>(w), ' ');
    for (std::size_t k = 0; k < f.size() && pos + k < line.size(); ++k)
        f[k] = line[pos + k];
    // pos moves on by the full width even past the line's end, so every later field of a short
    // line comes back all blank.
    pos += f.size();
    return f;
}

} // namespace

bool parse_var_list_line(std::string_view line, int long_name_width, VarListLine& out) {
    // Columns past VAR_LIST_LINE are ignored. From column 5 the name takes columns 5 to 13, each
    // dimension the next 9 columns, then the units 12 and the long name long_name_width.
    const std::string_view rec = line.substr(0, std::min<std::size_t>(line.size(), VAR_LIST_LINE));
    for (std::size_t k = 0; k < SKIP; ++k) {
        if (k < rec.size() && rec[k] != ' ')
            return false;
    }
    std::size_t pos = SKIP;
    out.name = field(rec, pos, NAME_W);
    for (auto& d : out.dim)
        d = field(rec, pos, NAME_W);
    out.units = field(rec, pos, UNITS_W);
    out.long_name = field(rec, pos, long_name_width);
    return true;
}

std::vector<VarListLine> read_var_list(const std::string& path, int long_name_width) {
    LineReader in(path, "variable list");
    std::vector<VarListLine> list;
    VarListLine v;
    while (!in.at_end()) {
        if (parse_var_list_line(in.next("variable list line"), long_name_width, v)) {
            v.line = in.line();
            list.push_back(v);
        }
    }
    return list;
}

std::vector<VarListLine> read_or_create_var_list(const std::string& path, int long_name_width) {
    // A name that cannot be looked at is left to the reader to report.
    std::error_code ec;
    // Only a path that surely does not exist is created empty; one whose existence cannot be
    // checked (ec set) goes to the reader as it stands.
    if (!std::filesystem::exists(path, ec) && !ec)
        OutUnit(path).close();
    return read_var_list(path, long_name_width);
}

std::string netcdf_name_fault(std::string_view name) {
    if (name.empty())
        return "an empty name";
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(name[k]); };
    const unsigned char first = byte(0);
    // A non-ASCII first byte is not refused here: the loop below checks it as UTF-8.
    if (first < 0x80 && !std::isalnum(first) && first != '_')
        return "a name begins with a letter, a digit or \"_\"";
    for (std::size_t k = 0; k < name.size();) {
        const unsigned char c = byte(k);
        if (c < 0x80) {
            if (c < ' ' || c == 0x7f)
                return "a control character in column " + std::to_string(k + 1);
            if (c == '/')
                return "a \"/\" in column " + std::to_string(k + 1);
            ++k;
            continue;
        }
        // A UTF-8 sequence: a lead byte of 2 to 4 bytes, then continuation bytes 10xxxxxx.
        const std::size_t n = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
        bool whole = n > 0 && k + n <= name.size() && c < 0xf5;
        for (std::size_t m = 1; whole && m < n; ++m)
            whole = (byte(k + m) & 0xc0) == 0x80;
        if (!whole)
            return "a byte in column " + std::to_string(k + 1) + " that is not UTF-8";
        k += n;
    }
    if (name.back() == ' ')
        return "a trailing blank";
    // An empty result means the name is acceptable.
    return "";
}

void check_var_list_names(const std::string& path, const std::vector<VarListLine>& list,
                          std::span<const std::string_view> taken) {
    constexpr std::string_view field = "variable name";
    for (std::size_t n = 0; n < list.size(); ++n) {
        const std::string_view name = cut(list[n].name);
        std::string quoted(1, '"');
        quoted.append(name).push_back('"');
        auto refuse = [&](const std::string& problem) {
            field_stop(path, field_line(list[n].line, field), problem);
        };
        const std::string fault = netcdf_name_fault(name);
        if (!fault.empty())
            refuse(quoted + " is not a name netCDF accepts (" + fault + ")");
        if (std::find(taken.begin(), taken.end(), name) != taken.end())
            refuse(quoted + " is the name of a dimension of the file");
        // Each name is compared with every earlier one, so the later of two equal names is
        // refused, citing the first one's line.
        for (std::size_t m = 0; m < n; ++m) {
            if (cut(list[m].name) == name)
                refuse(quoted + " is listed twice (first on line " + std::to_string(list[m].line) + ")");
        }
    }
}

} // namespace velkar
