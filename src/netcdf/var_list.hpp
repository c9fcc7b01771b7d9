#pragma once
// Variable-list files of the created netCDF files: each line taken as 120 characters; a line whose
// first four characters are blank describes one variable in the fixed columns (4X,5A9,A12,A<w>):
// name, four dimension names (fastest first; blank or "-" when unused), units and long name.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "netcdf/ZNparam.hpp"

namespace velkar {

struct VarListLine {
    std::string name;               // 9 characters
    std::array<std::string, 4> dim; // 9 characters each
    std::string units;              // 12 characters
    std::string long_name;          // long_name_width characters
};

constexpr int VAR_LIST_LINE = 120;

// False when the line does not describe a variable.
bool parse_var_list_line(std::string_view line, int long_name_width, VarListLine& out);

// Every variable line of the file, in order. A missing file stops the run naming it.
std::vector<VarListLine> read_var_list(const std::string& path, int long_name_width);

} // namespace velkar
