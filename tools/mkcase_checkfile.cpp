// The variable list of the nested-grid check file, VKRvou.dat: which fields the check file of a nesting
// run holds. One line per variable in the fixed columns (4X,5A9,A12,A25): the name, its four dimension
// names fastest first ("-" for none), units and long name; lines that do not start with four blanks are
// comments. The static surface fields lie on (x, y), (x, y, sector) or (x, y, soil); the atmosphere and
// surface state of every date add the record dimension "time".

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "mkcase.hpp"

namespace velkar::mkcase {

namespace {

struct ListedVar {
    const char* name;
    const char* dims[4];
    const char* units;
    const char* long_name;
};

const std::vector<ListedVar> CHECK_VARS = {
    {"DATE", {"time", "-", "-", "-"}, "MMDDHH", "Date (MM/DD/HH)"},
    {"LON", {"x", "y", "-", "-"}, "degrees", "Longitude"},
    {"LAT", {"x", "y", "-", "-"}, "degrees", "Latitude"},
    {"SH", {"x", "y", "-", "-"}, "m", "Surface Height"},
    {"SOL", {"x", "y", "-", "-"}, "-", "Surface Type"},
    {"TEX", {"x", "y", "-", "-"}, "-", "Soil Texture"},
    {"Z0", {"x", "y", "-", "-"}, "m", "Roughness Length"},
    {"ALB", {"x", "y", "-", "-"}, "-", "Albedo"},
    {"VEG", {"x", "y", "sector", "-"}, "-", "Land Cover Class"},
    {"SVT", {"x", "y", "sector", "-"}, "-", "Vegetation Class"},
    {"SFR", {"x", "y", "sector", "-"}, "%", "Vegetation Class Cover"},
    {"TS", {"x", "y", "soil", "-"}, "K", "Soil Temperature"},
    {"SW", {"x", "y", "soil", "-"}, "-", "Soil Wetness"},
    {"UU", {"x", "y", "level", "time"}, "m/s", "x-Wind Speed"},
    {"VV", {"x", "y", "level", "time"}, "m/s", "y-Wind Speed"},
    {"TT", {"x", "y", "level", "time"}, "K", "Temperature"},
    {"PT", {"x", "y", "level", "time"}, "K", "Potential Temperature"},
    {"QQ", {"x", "y", "level", "time"}, "kg/kg", "Specific Humidity"},
    {"ZZ", {"x", "y", "level", "time"}, "m", "Height"},
    {"SP", {"x", "y", "time", "-"}, "kPa", "Surface Pressure"},
    {"ST", {"x", "y", "time", "-"}, "K", "Surface Temperature"},
    {"SST", {"x", "y", "time", "-"}, "K", "Sea Surface Temperature"},
    {"SIC", {"x", "y", "time", "-"}, "-", "Sea Ice Fraction"},
    {"LAI", {"x", "y", "sector", "time"}, "m2/m2", "Leaf Area Index"},
    {"GLF", {"x", "y", "sector", "time"}, "-", "Green Leaf Fraction"},
    {"EFRV", {"x", "y", "time", "-"}, "%", "Effective Green Cover"},
    {"ELAI", {"x", "y", "time", "-"}, "%", "Effective Leaf Area"},
};

// The rest of the fields the check file offers, written only with every_check_field: the surface
// parameters, the NDVI bounds and cover fraction, relative humidity, column water, the month's NDVI and
// the Antarctic surface composition.
const std::vector<ListedVar> MORE_CHECK_VARS = {
    {"R0", {"x", "y", "-", "-"}, "m", "Heat Roughness Length"},
    {"DSA", {"x", "y", "-", "-"}, "-", "Dry Soil Albedo"},
    {"DV1", {"x", "y", "-", "-"}, "-", "NDVI Minimum"},
    {"DV2", {"x", "y", "-", "-"}, "-", "NDVI Maximum"},
    {"RES", {"x", "y", "-", "-"}, "s/m", "Leaf Surface Resistance"},
    {"FRC", {"x", "y", "-", "-"}, "-", "Vegetation Cover Fraction"},
    {"VFR", {"x", "y", "sector", "-"}, "%", "Land Cover Class Cover"},
    {"RH", {"x", "y", "level", "time"}, "-", "Relative Humidity"},
    {"EWC", {"x", "y", "time", "-"}, "kg/m2", "Column Water"},
    {"NDV", {"x", "y", "time", "-"}, "-", "NDVI"},
    {"ICE", {"x", "y", "time", "-"}, "%", "Ice Fraction"},
    {"GROUND", {"x", "y", "time", "-"}, "%", "Grounded Ice Cover"},
    {"ROCK", {"x", "y", "time", "-"}, "%", "Rock Outcrop Cover"},
    {"AREA", {"x", "y", "time", "-"}, "-", "Cell Area Factor"},
};

} // namespace

void write_check_list(const CaseOptions& opt) {
    const std::string path = opt.dir + "/VKRvou.dat";
    std::ofstream f(path);
    if (!f)
        throw std::runtime_error("cannot write " + path);
    f << "Variables of the nested-grid check file: name, 4 dimensions, units, long name\n";
    std::vector<ListedVar> vars = CHECK_VARS;
    if (opt.every_check_field)
        vars.insert(vars.end(), MORE_CHECK_VARS.begin(), MORE_CHECK_VARS.end());
    for (const ListedVar& v : vars) {
        char line[128];
        std::snprintf(line, sizeof line, "    %-9s%-9s%-9s%-9s%-9s%-12s%-25s", v.name, v.dims[0], v.dims[1],
                      v.dims[2], v.dims[3], v.units, v.long_name);
        f << line << '\n';
    }
    if (!f)
        throw std::runtime_error("cannot write " + path);
}

} // namespace velkar::mkcase
