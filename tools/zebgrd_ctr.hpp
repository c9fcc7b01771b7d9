#pragma once
// The one writer of ZEBgrd.ctr, for the case generator and the tests, and of the case's text files: every
// value on its fixed line (line n of the file is index n - 1), label lines in between for the reader. The
// values are texts as the file holds them; the defaults are the generated European case (Lambert conformal
// grid centred at 10 E, 48 N on point (48, 83), 25 km, 30 levels built from heights with the usual
// progression, model top 0.01 kPa, T0 288 K, the filters' own selectivities). A zlev1, aavu, bbvu and ccvu of
// 0 let the vertical grid take its defaults.
//
// A value is aligned as the generated files hold it: a real with its decimal point in column 5, an
// integer ending in column 4, a logical in column 2.

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace velkar::mkcase {

struct ZebgrdValues {
    std::string title = "synthetic case: Europe, 25 km";
    std::string projection = "2"; // 0 polar stereographic, 1 oblique stereographic, 2 Lambert
    std::string lon0 = "10.0", imez = "48", lat0 = "48.0", jmez = "83";
    std::string dx_km = "25.";
    std::string orientation = "90.", orientation_note = "90: j axis toward the north";
    std::string ptop_kPa = "0.01";
    std::string zlev1 = "5.", aavu = "2.", bbvu = "1.11", ccvu = "900.";
    std::string heights = "T"; // T: levels from heights, F: polynomial in sigma
    std::string T0 = "288.";
    std::string FILsel = "0.";
};

inline std::string zebgrd_value_line(const std::string& value, const std::string& label) {
    std::size_t lead = 0;
    if (value == "T" || value == "F")
        lead = 1;
    else if (const std::size_t dot = value.find('.'); dot != std::string::npos)
        lead = dot < 4 ? 4 - dot : 0;
    else
        lead = value.size() < 4 ? 4 - value.size() : 0;
    std::string field = std::string(lead, ' ') + value;
    if (field.size() < 24)
        field.resize(24, ' ');
    return field + "| " + label;
}

inline std::vector<std::string> zebgrd_lines(const ZebgrdValues& v = {}) {
    const std::string rule = "+------------------------------------------------------------------------+";
    std::string title = "| ZEB grid control file             " + v.title;
    if (title.size() < rule.size() - 1)
        title.resize(rule.size() - 1, ' ');
    return {
        rule,
        title + "|",
        rule,
        "| Map projection: 0 polar stereographic, 1 oblique stereographic, 2 Lambert",
        zebgrd_value_line(v.projection, "map projection"),
        "| Grid centre ---------------------------------------------------------- |",
        zebgrd_value_line(v.lon0, "lon0 : longitude of the centre (deg E)"),
        zebgrd_value_line(v.imez, "imez : column of the centre"),
        zebgrd_value_line(v.lat0, "lat0 : latitude of the centre (deg N)"),
        zebgrd_value_line(v.jmez, "jmez : row of the centre"),
        "| Horizontal resolution ------------------------------------------------ |",
        zebgrd_value_line(v.dx_km, "dx   : grid spacing (km)"),
        "| Domain orientation --------------------------------------------------- |",
        zebgrd_value_line(v.orientation, "orientation (deg), " + v.orientation_note),
        "| Model top ------------------------------------------------------------ |",
        zebgrd_value_line(v.ptop_kPa, "ptop : pressure at the model top (kPa)"),
        "| Vertical grid -------------------------------------------------------- |",
        zebgrd_value_line(v.zlev1, "zlev1: height of the first level (m)"),
        zebgrd_value_line(v.aavu, "aavu"),
        zebgrd_value_line(v.bbvu, "bbvu"),
        zebgrd_value_line(v.ccvu, "ccvu"),
        "| Vertical grid type: T from heights, F polynomial in sigma ------------ |",
        zebgrd_value_line(v.heights, "vertical grid type"),
        "| Temperature of the vertical grid ------------------------------------- |",
        zebgrd_value_line(v.T0, "T0 (K)"),
        "| Filter selectivity (0: the filters' own) ----------------------------- |",
        zebgrd_value_line(v.FILsel, "FILsel"),
        rule,
    };
}

// Writes the lines of a text file of the case to `path`; a file that cannot be written whole throws.
inline void write_case_lines(const std::filesystem::path& path, const std::vector<std::string>& lines) {
    std::ofstream f(path);
    if (!f)
        throw std::runtime_error("cannot write " + path.string());
    for (const std::string& l : lines)
        f << l << '\n';
    if (!f.flush())
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace velkar::mkcase
