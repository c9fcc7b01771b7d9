// GRAgrd.ctr and CPLgrd.ctr of the synthetic case: the control files of the regular output grid "GRA"
// and of the coupling grid "CPL", every value on its fixed line, label lines in between for the reader.
//
// GRA: 0.25 degree spacing, centre 10 E on column 48 and 47.25 N on row 83, so the 96 x 165 grid runs
// from 1.75 W to 22 E and from 26.75 N to 67.75 N: inside the ER5 window (150 W to 149.75 E, 26.5 N to
// 68 N) by a quarter degree at the south and north edges. The regular grid is written on the forcing's own
// spacing, so its points are forcing points.
//
// CPL: the corners of a 3 x 3 grid around the Alps (lines 5-12: longitude and latitude of the south-west,
// south-east, north-east and north-west corners) and the same 30 levels as ZEBgrd.ctr.

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "mkcase.hpp"

namespace velkar::mkcase {

namespace {

void write_lines(const CaseOptions& opt, const std::string& name, const std::vector<std::string>& lines) {
    std::filesystem::create_directories(opt.dir);
    const std::string path = (std::filesystem::path(opt.dir) / name).string();
    std::ofstream f(path);
    if (!f)
        throw std::runtime_error("cannot write " + path);
    for (const std::string& l : lines)
        f << l << '\n';
    if (!f.flush())
        throw std::runtime_error("cannot write " + path);
}

} // namespace

void write_gragrd(const CaseOptions& opt) {
    write_lines(opt, "GRAgrd.ctr",
                {
                    "+------------------------------------------------------------------------+",
                    "| GRA regular grid control file     synthetic case: Europe, 0.25 deg     |",
                    "+------------------------------------------------------------------------+",
                    "| Grid centre ---------------------------------------------------------- |",
                    "  10.0                  | lon0 : longitude of the centre (deg E)",
                    "  48                    | imez : column of the centre",
                    "  47.25                 | lat0 : latitude of the centre (deg N)",
                    "  83                    | jmez : row of the centre",
                    "| Horizontal resolution ------------------------------------------------ |",
                    "   0.25                 | resolution (deg)",
                    "+------------------------------------------------------------------------+",
                });
}

void write_cplgrd(const CaseOptions& opt) {
    write_lines(opt, "CPLgrd.ctr",
                {
                    "+------------------------------------------------------------------------+",
                    "| CPL coupling grid control file    synthetic case: the Alps, 3 x 3      |",
                    "+------------------------------------------------------------------------+",
                    "| Corners (deg): SW, SE, NE, NW, longitude then latitude --------------- |",
                    "   9.5                  | lon SW",
                    "  46.0                  | lat SW",
                    "  10.5                  | lon SE",
                    "  46.0                  | lat SE",
                    "  10.5                  | lon NE",
                    "  47.0                  | lat NE",
                    "   9.5                  | lon NW",
                    "  47.0                  | lat NW",
                    "| Model top ------------------------------------------------------------ |",
                    "   0.01                 | ptop : pressure at the model top (kPa)",
                    "| Vertical grid -------------------------------------------------------- |",
                    "   5.                   | zlev1: height of the first level (m)",
                    "   2.                   | aavu",
                    "   1.11                 | bbvu",
                    " 900.                   | ccvu",
                    "| Vertical grid type: T from heights, F polynomial in sigma ------------ |",
                    " T                      | vertical grid type",
                    "| Temperature of the vertical grid ------------------------------------- |",
                    " 288.                   | T0 (K)",
                    "+------------------------------------------------------------------------+",
                });
}

} // namespace velkar::mkcase
