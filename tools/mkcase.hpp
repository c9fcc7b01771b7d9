#pragma once
// The synthetic case generator (the library behind velkar-mkcase). Each writer puts its files into the
// case directory and throws std::runtime_error when it cannot.

#include <string>
#include <vector>

namespace velkar::mkcase {

constexpr double PI = 3.14159265358979323846;

struct CaseOptions {
    std::string dir; // case directory, created if missing
    int mode = 1;    // run mode of the case: 1 nesting, 2 rain disaggregation, 3 wind gusts
    int days = 2;    // run length in days
    std::string forcing =
        "ER5";          // forcing family of the files: "ER5" (hybrid levels) or "NCP" (pressure levels)
    bool check = false; // CHKout: the nested-grid check file of run mode 1

    // A single sounding (sounding.txt) in place of the forcing; the nested model code, "ZEB" or "Z2D".
    bool sounding = false;
    std::string model = "ZEB";
};

// The whole case: the directory, the control files and every data set of the run mode.
void write_case(const CaseOptions& opt);

void write_vkring(const CaseOptions& opt);     // VKRing.ctr
void write_zebgrd(const CaseOptions& opt);     // ZEBgrd.ctr
void write_gragrd(const CaseOptions& opt);     // GRAgrd.ctr (regular output grid "GRA")
void write_cplgrd(const CaseOptions& opt);     // CPLgrd.ctr (coupling grid "CPL")
void write_forcing(const CaseOptions& opt);    // LSCfil.dat and the forcing netCDF files
void write_topography(const CaseOptions& opt); // ./input/ETOPO1/etopo1.nc and ./input/ICEmask/ICEmask.nc
void write_gtopo30(const CaseOptions& opt);    // ./input/GTOPO/File_List and the tiles around the domain
void write_land_cover(const CaseOptions& opt); // ./input/VEGE/ IGBP maps, ./input/TOPO/ Greenland surface
void write_corine(const CaseOptions& opt);     // ./input/CORINE/ raster CORINE250.nc and CORINEtab.txt
void write_check_list(const CaseOptions& opt); // VKRvou.dat, the variables of the check file
// The sounding file and the switches of a sounding case, and the nested model code of the 2-D case
// (after write_vkring and write_zebgrd).
void write_sounding_case(const CaseOptions& opt);
// The lines of the sounding file sounding.txt.
std::vector<std::string> sounding_lines();
void write_rain_case(
    const CaseOptions& opt); // LSCfil.dat and the "ZEB" forcing with precipitation (run mode 2)

} // namespace velkar::mkcase
