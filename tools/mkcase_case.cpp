// The whole synthetic case: the control files and every data set its switches read.

#include <filesystem>

#include "mkcase.hpp"

namespace velkar::mkcase {

void write_case(const CaseOptions& opt) {
    std::filesystem::create_directories(opt.dir);
    write_vkring(opt);
    write_zebgrd(opt);
    write_sounding_case(opt);
    write_gragrd(opt);
    write_cplgrd(opt);
    write_topography(opt);
    write_gtopo30(opt);
    write_land_cover(opt);
    write_corine(opt);
    write_check_list(opt);
    if (opt.mode == 2) {
        write_rain_case(opt); // the nested model's own output carries the precipitation
    } else {
        write_forcing(opt);
    }
}

} // namespace velkar::mkcase
