#include "netcdf/var_list.hpp"

#include "fortio/fortio.hpp"

namespace velkar {

namespace {

constexpr int NAME_W = 9;
constexpr int UNITS_W = 12;
constexpr int SKIP = 4;

// An A-edit field of the line as (A<w>) reads it: w characters, blank beyond the line's end.
std::string field(std::string_view line, std::size_t& pos, int w) {
    std::string f(static_cast<std::size_t>(w), ' ');
    for (std::size_t k = 0; k < f.size() && pos + k < line.size(); ++k)
        f[k] = line[pos + k];
    pos += f.size();
    return f;
}

} // namespace

bool parse_var_list_line(std::string_view line, int long_name_width, VarListLine& out) {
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
        if (parse_var_list_line(in.next("variable list line"), long_name_width, v))
            list.push_back(v);
    }
    return list;
}

} // namespace velkar
