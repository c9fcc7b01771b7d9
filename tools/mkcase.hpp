#pragma once
// The synthetic case generator (the library behind velkar-mkcase). Each writer puts its files into the
// case directory and throws std::runtime_error when it cannot.

#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace velkar::mkcase {

constexpr double PI = 3.14159265358979323846;

// The distance inland (degrees of longitude, negative at sea) of lon, lat (degrees) from the coast of
// the relief, lon_c(lat) = 4 sin((lat - 30) pi / 18) (tools/mkcase_topo.cpp): every European data set
// puts land and sea on the same side of it.
inline double inland(double lon, double lat) {
    return lon - 4.0 * std::sin((lat - 30.0) * PI / 18.0);
}

struct CaseOptions {
    std::string dir; // case directory, created if missing
    int mode = 1;    // run mode of the case: 1 nesting, 2 rain disaggregation, 3 wind gusts
    int days = 2;    // run length in days
    // Forcing family of the files: "ER5" (hybrid levels), "NCP" (pressure levels), "CM3" or "ZEB" (the
    // nested model's own output on a curvilinear grid). Run mode 2 takes "ZEB" whatever this says
    // (case_forcing).
    std::string forcing = "ER5";
    bool check = false; // CHKout: the nested-grid check file of run mode 1
    bool sst = false;   // SSTrey: the Reynolds SST over open water at every date
    bool soil = false;  // SVTini with SWLlsc: the soil initialised from the forcing's soil water
    // Leaf area at each date: "ndvi" (NDV1km, the 1-km NDVI maps), "merra2" (LAIme2, the MERRA2 file) or
    // "" (neither; the data set is written only when asked for).
    std::string leaf;
    std::string region = "EUR"; // "EUR" Europe, "ANT" Antarctica (tools/mkcase_antarctic.cpp)
    bool globcover = false;     // GLCdat: the GlobCover land cover
    bool slcorr = false; // SLcorr: the surface-layer correction of the winds and temperature below 40 m
    // VKRvou.dat names every field the check file offers, not only the common ones.
    bool every_check_field = false;

    // A single sounding (sounding.txt) in place of the forcing; the nested model code, "ZEB" or "Z2D".
    bool sounding = false;
    std::string model = "ZEB";
};

// What --mode and --forcing offer: run modes 1 to RUN_MODES, and these forcing codes.
constexpr int RUN_MODES = 3;
inline constexpr std::array<std::string_view, 4> FORCINGS = {"ER5", "NCP", "CM3", "ZEB"};

// The forcing code of the case: the rain disaggregation (run mode 2) reads the nested model's own output
// ("ZEB"), the only forcing the generator writes with precipitation (tools/mkcase_rain.cpp).
inline std::string case_forcing(const CaseOptions& opt) {
    return opt.mode == 2 ? std::string("ZEB") : opt.forcing;
}

// The 360-day forcing code the generator writes ("CM3": hybrid levels, twelve 30-day months); its case
// starts on 29 February so that its dates pass 30 February.
constexpr const char* FORCING_360_DAY = "CM3";
inline bool calendar_360(const CaseOptions& opt) {
    return case_forcing(opt) == FORCING_360_DAY;
}

// Every step of a nesting run whose data sets the generator writes (the demo's case, --all): the check
// file with every field, the Reynolds SST, the soil initialisation, the leaf area from NDVI and the
// surface-layer correction.
void switch_everything_on(CaseOptions& opt);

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

// ./input/SST/sst_1981-2001_hanning.nc, the weeks around the run.
void write_reynolds_sst(const CaseOptions& opt);
void write_ndvi(const CaseOptions& opt);      // ./input/NDVI01/ yearly and monthly NDVI maps
void write_merra2(const CaseOptions& opt);    // ./input/VEGE/MERRA2-lai-glf.nc
void write_globcover(const CaseOptions& opt); // ./input/VEGE/glcesa3a.nc, ./input/ICEmask/ICEmask_full.nc
void write_belgian(const CaseOptions& opt);   // ./input/VEGE/BELveg_KBW.asc, the Belgian land-use map
void write_soils(const CaseOptions& opt);     // ./input/SOIL/ GSWP soils, Africa albedo, HWSD raster
// The sounding file and the switches of a sounding case, and the nested model code of the 2-D case
// (after write_vkring and write_zebgrd).
void write_sounding_case(const CaseOptions& opt);
// The lines of the sounding file sounding.txt.
std::vector<std::string> sounding_lines();
void write_rain_case(
    const CaseOptions& opt); // LSCfil.dat and the "ZEB" forcing with precipitation (run mode 2)

} // namespace velkar::mkcase
