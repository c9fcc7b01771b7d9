// The whole synthetic case: the control files and every data set its switches read.

#include <filesystem>

#include "mkcase.hpp"
#include "mkcase_antarctic.hpp"

namespace velkar::mkcase {

void switch_everything_on(CaseOptions& opt) {
    opt.check = true;
    opt.every_check_field = true;
    opt.sst = true;
    opt.soil = true;
    opt.leaf = "ndvi";
    opt.slcorr = true;
}

void write_case(const CaseOptions& opt) {
    if (opt.region == "ANT") {
        write_antarctic_case(opt);
        return;
    }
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
    write_reynolds_sst(opt);
    if (opt.leaf == "ndvi")
        write_ndvi(opt);
    if (opt.leaf == "merra2")
        write_merra2(opt);
    write_globcover(opt);
    write_belgian(opt);
    write_soils(opt);
    if (opt.mode == 2) {
        write_rain_case(opt); // the nested model's own output carries the precipitation
    } else {
        write_forcing(opt);
    }
}

} // namespace velkar::mkcase
