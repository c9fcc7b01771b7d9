#pragma once
// Variable-list files of the created netCDF files: each line taken as 120 characters; a line whose
// first four characters are blank describes one variable in the fixed columns (4X,5A9,A12,A<w>):
// name, four dimension names (fastest first; blank or "-" when unused), units and long name.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/array.hpp"
#include "core/text.hpp"
#include "netcdf/ZNparam.hpp"

namespace velkar {

struct VarListLine {
    std::string name;               // 9 characters
    std::array<std::string, 4> dim; // 9 characters each
    std::string units;              // 12 characters
    std::string long_name;          // long_name_width characters
    int line = 0;                   // line of the file, from 1 (0 for a line not read from a file)
};

constexpr int VAR_LIST_LINE = 120;

// The variable tables of a file to create, as ZNscreate takes them: at most MaxVars variables, long
// names of LongNameW characters.
template <int MaxVars, std::size_t LongNameW> struct VarTables {
    int n = 0;
    Array1<Text<9>> NAMENC{{MaxVars}};
    Array2<Text<9>> SDIMNC{{4, MaxVars}};
    Array1<Text<12>> UNITNC{{MaxVars}};
    Array1<Text<LongNameW>> LNAMNC{{MaxVars}};

    // Takes the variable of a list line as the next one (the caller has counted them); its index.
    int add(const VarListLine& l) {
        const int i = ++n;
        NAMENC(i) = l.name;
        for (int s = 1; s <= 4; ++s)
            SDIMNC(s, i) = l.dim[static_cast<std::size_t>(s - 1)];
        UNITNC(i) = l.units;
        LNAMNC(i) = l.long_name;
        return i;
    }
};

// A dimension slot of a line is used unless it is empty or begins with a blank or "-".
inline bool var_list_slot_used(std::string_view slot) {
    return !slot.empty() && slot[0] != ' ' && slot[0] != '-';
}

// False when the line does not describe a variable.
bool parse_var_list_line(std::string_view line, int long_name_width, VarListLine& out);

// Every variable line of the file, in order. A missing file stops the run naming it.
std::vector<VarListLine> read_var_list(const std::string& path, int long_name_width);
// The same, where a missing file is first created empty (and so lists nothing).
std::vector<VarListLine> read_or_create_var_list(const std::string& path, int long_name_width);

// Why netCDF refuses `name` (already cut to its varsize length) as the name of a variable or dimension,
// or "": an empty name, a first character other than a letter, a digit, "_" or a UTF-8 character, a
// "/", a control character, a byte that is not UTF-8, or a trailing blank.
std::string netcdf_name_fault(std::string_view name);

// The names of the list's lines (cut to their varsize length) must be names netCDF accepts, each listed
// once and none of them one of `taken` (the file's coordinate variables): otherwise the run stops before
// any file is created, naming the file, the line, the field and the name.
void check_var_list_names(const std::string& path, const std::vector<VarListLine>& list,
                          std::span<const std::string_view> taken);

} // namespace velkar
