#pragma once
// Shared blocks of the run configuration, the run clock, the directory table, the small blocks of
// projection, vertical-grid and calendar state, and the blocks private to the netCDF library and the
// check-file writers. Every member starts zero, false or zero bytes.

#include <array>
#include <cstdint>

#include "core/array.hpp"
#include "core/sizes.hpp"
#include "core/text.hpp"

namespace velkar {

struct velkar_c {
    Text<3> RUNlab;   // run label, control record 11
    Text<4> TOPsrc;   // topography source code, record 38
    Text<60> VKRdir;  // output directory prefix, record 13
    Text<100> LSCfil; // path of the current forcing netCDF file
    Text<3> REGcod;   // region code after the region rule: never "ANT" or "WAF"
    Text<3> REGpol;   // "GRD", "ANT" or zero bytes
};

struct velkar_i1 {
    // The shared date: start date after start-up, working storage afterwards.
    std::int32_t iyrDAT = 0;
    std::int32_t mmaDAT = 0;
    std::int32_t jdaDAT = 0;
    std::int32_t jhuDAT = 0;
    std::int32_t DSGmod = 0;
    std::int32_t LSCtim = 0; // time index in the current forcing file, -1 before the search
    std::int32_t RUNday = 0;
    std::int32_t RUNhou = 0;
    std::int32_t DT_hou = 0;
    std::int32_t HORint = 0; // 1 bilinear, 3 bicubic
    std::int32_t VERint = 0; // 1 linear, 3 cubic spline
    std::int32_t ITEmax = 0; // number of forcing dates
    std::int32_t RUNmod = 0; // 1 nesting, 2 rain disaggregation, 3 wind gusts
    std::int32_t ITEnum = 0; // index of the current date, from 1
};

// Run clock, whole hours since year 0, January 1, 00h, in the forcing calendar.
struct velkar_i2 {
    std::int32_t DATini = 0;
    std::int32_t DATstp = 0;
    std::int32_t DATfin = 0;
    std::int32_t DAT_H = 0;
};

struct velkar_l {
    bool BNDfil = false;
    bool CHKout = false;
    bool VEGdat = false;
    bool unset_l1 = false; // two words no control record sets
    bool unset_l2 = false;
    bool GLCdat = false;
    bool TOPet1 = false;
    bool TOPgto = false;
    bool TOPcr1 = false;
    bool TOPcr2 = false;
    bool TOPcr3 = false;
    bool TOPcr4 = false;
    bool TOPfil = false;
    bool CORzz6 = false;
    bool SLcorr = false;
    bool SVTini = false;
    bool DATasc = false;
    bool CLDqv = false;
    bool DSGsin = false;
    bool DSGalp = false;
    bool CORdat = false;
    bool NDV1km = false;
    bool NDV8km = false; // 8-km NDVI switch, never set
    bool SSTrey = false;
    bool SWLlsc = false;
    bool Z0_veg = false;
    bool LAIme2 = false;
};

struct velkar_r {
    std::array<float, 4> NDVbnd{}; // NDVI bounds: Europe lower, Africa lower, Europe upper, Africa upper
    float SWLimp = 0.0f;           // imposed relative soil wetness, percent
};

struct locfil {
    Text<60> ETOdir, GTOdir, FAOdir, BELdir, AFVdir, EUVdir, AFNdir, EUNdir, CORdir, SSTdir, BTOdir;
    std::array<Text<60>, 6> spare_dir; // filled by the table build, read by nobody
    Text<60> INPdir;
    std::int32_t INPlen = 0;
};

struct lscvar_c {
    Text<3> LSCcod; // forcing model code; its family code after the first per-date interpolation
};

struct lscvar_l {
    bool LSCsph = false; // domain cyclic or containing a pole
    bool LSCreg = false; // forcing grid regular with one-dimensional axes
};

struct lscmod {
    bool LSC360 = false;
    bool LSC365 = false;
};

struct vkrvar_c {
    Text<3> VKRmod; // nested-model code: "ZEB", "Z2D", "GRA", "CPL"
};

struct sndvar_l {
    bool SNDing = false;
};

struct sndvar_c {
    Text<57> SNDfil;
};

struct zebmap_block {
    std::int32_t zebmap = 0; // projection code of the nested grid
};

struct zeb_ge2_block {
    float zeb_ge2 = 0.0f; // orientation of the nested domain, degrees
};

struct grdctr {
    float FILsel = 0.0f; // filter selectivity override
};

struct czebvgd {
    std::array<float, mz> ZEBsig{}; // sigma of the nested levels, top to bottom (index 0 is level 1)
};

struct tparam {
    // (1) forcing levels must be read again, (2) nested levels must be rebuilt and reported.
    std::array<bool, 2> VERnew{};
};

struct date_lspinp {
    std::array<float, 4> LSCdat{}; // year, month, day, hour of the previous forcing record
};

struct gloglf_log {
    bool GLFini = false;
};

struct znparams {
    float NOVAR_REPLACE = 0.0f;
    std::int32_t NOVAR_WARNING = 0;
    std::int32_t READ_WARN_ON = 0;
    float READ_MIN_WARN = 0.0f;
    float READ_MAX_WARN = 0.0f;
    float NOVAR_VALUE = 0.0f;
    float VALID_RANGE_MIN = 0.0f;
    float VALID_RANGE_MAX = 0.0f;
};

struct cf_file_creati {
    Array1<std::int32_t> NDFDIM{{21}, {0}}; // length of each described dimension, 0 for the record dimension
    std::array<std::int32_t, 1> NVATNC{};
    std::int32_t cf_open_id = 0;
    std::int32_t NvarNC = 0;
    std::int32_t NdimNC = 0;
};

struct cf_file_creatc {
    Array1<Text<13>> NAMDIM{{21}, {0}};
    Array1<Text<13>> NAMENC{{300}};
    Array2<Text<13>> SDIMNC{{4, 300}};
    Array1<Text<13>> NAMRAT{{1}};
    Array1<Text<31>> UNIDIM{{21}, {0}};
    Array1<Text<31>> UNITNC{{300}};
    Array1<Text<50>> LNAMNC{{300}};
    Text<200> cf_file_name;
    Text<200> cf_file_title;
    Text<200> cf_open_name;
};

struct cf_file_creatr {
    Array2<float> VALDIM{{99999, 21}, {1, 0}};
};

struct out2nc_d {
    Array1<std::int32_t> NDFDIM{{6}, {0}};
};

struct for2nc_loc {
    Text<40> FNAMNC;
};

// The 1-km Antarctic grid. The three 5501 x 4501 fields (about 100 MB each) are given their shape,
// all zero, by the Antarctic elevation path that fills them, so runs elsewhere never hold them.
struct for2cdf_var {
    static constexpr int ANTnx = 5501;
    static constexpr int ANTny = 4501;
    Array1<float> ANT__x{{ANTnx}};
    Array1<float> ANT__y{{ANTny}};
    float ANTlev = 0.0f;
    Array1<float> ANTsec{{100}};
    Array2<float> ANTlon, ANTlat, ANT1km;
};

struct for2nc_var {
    Array1<float> ORO__x{{mx}};
    Array1<float> ORO__y{{my}};
    Array1<float> OROlev{{mz}};
    Array1<float> OROsec{{2}};
    Array2<float> OROlon{{mx, my}}, OROlat{{mx, my}}, ANTxkm{{mx, my}}, z0_oro{{mx, my}}, OROsol{{mx, my}};
};

// Weather-station table: the only blocks with initial data, filled by the station locator.
constexpr int AWSnst = 279;
struct aws_nc_int {
    Array1<std::int32_t> AWSflg{{AWSnst}};
};
struct aws_nc_rea {
    Array2<float> AWSpos{{AWSnst, 3}}; // latitude, longitude, altitude
};
struct aws_nc_ch6 {
    Array1<Text<6>> AWScod{{AWSnst}};
};
struct aws_nc_ch8 {
    Array2<Text<8>> AWSnam{{AWSnst, 2}};
};

} // namespace velkar
