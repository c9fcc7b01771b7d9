#pragma once
// Shared blocks of the nested-grid state and the per-date fields: the nested grid and its surface,
// the nested atmosphere of the current date, the forcing of the current date on the forcing grid,
// the forcing interpolated to the nested points, the search boxes of the non-regular interpolation,
// the sounding, the rain-disaggregation mapping and the gust fields. Levels count from the top.

#include <array>
#include <cstdint>

#include "core/array.hpp"
#include "core/sizes.hpp"

namespace velkar {

struct vkrvar_r {
    // Grid and axes.
    Array2<float> VKRlon{{mx, my}}; // degrees east
    Array2<float> VKRlat{{mx, my}}; // degrees north
    Array1<float> VKR_xx{{mx}};     // "ZEB" m, "Z2D" and disaggregation km, "GRA" degrees
    Array1<float> VKR_yy{{my}};
    Array1<float> VKRsig{{mz}}; // sigma of the nested levels, top to bottom
    float VKR_dx = 0.0f;        // m, except "GRA" (km)

    // Surface and current-date fields.
    Array2<float> VKR_st{{mx, my}}; // surface temperature, K
    Array2<float> VKRst2{{mx, my}}; // deep soil temperature, K
    Array2<float> VKR_sp{{mx, my}}; // surface pressure, kPa
    Array2<float> VKR_sh{{mx, my}}; // surface height, m
    Array2<float> VKRwrk{{mx, my}};
    Array2<float> VKR_z0{{mx, my}}; // roughness length for momentum, m
    Array2<float> VKR_r0{{mx, my}}; // roughness length for heat and humidity, m
    Array2<float> VKRgrc{{mx, my}};
    Array2<float> VKRalb{{mx, my}};
    Array2<float> VKReps{{mx, my}};
    Array2<float> VKRres{{mx, my}}; // s/m
    Array2<float> VKRchq{{mx, my}};
    Array2<float> VKRpr0{{mx, my}}; // m
    Array2<float> VKRewc{{mx, my}}; // kg/m2
    Array2<float> VKRsst{{mx, my}}; // K
    Array2<float> VKRuts{{mx, my}};
    Array2<float> VKRpr1{{mx, my}};
    Array2<float> VKRpr2{{mx, my}};
    Array2<float> VKRpr3{{mx, my}};
    Array3<float> VKRlai{{mx, my, nvx}};
    Array3<float> VKRglf{{mx, my, nvx}};
    Array2<float> VKRdsa{{mx, my}};
    Array3<float> VKRlmx{{mx, my, nvx}};
    Array2<float> VKRfrc{{mx, my}};
    Array2<float> VKRdv1{{mx, my}};
    Array2<float> VKRdv2{{mx, my}};
    Array2<float> VKRndv{{mx, my}};
    Array4<float> VKR_ts{{mx, my, nvx, llx}}; // K
    Array4<float> VKR_sw{{mx, my, nvx, llx}};

    // Atmosphere on the nested levels.
    Array3<float> VKR_zc{{mx, my, mz}}; // interpolation coordinate, 0 at the surface
    Array3<float> VKR_uu{{mx, my, mz}}; // along the grid i axis, m/s
    Array3<float> VKR_vv{{mx, my, mz}}; // along the grid j axis, m/s
    Array3<float> VKR_ww{{mx, my, mz}};
    Array3<float> VKR_pt{{mx, my, mz}}; // potential temperature, K
    Array3<float> VKR_tt{{mx, my, mz}}; // K
    Array3<float> VKR_qq{{mx, my, mz}}; // kg/kg
    Array3<float> VKR_zz{{mx, my, mz}}; // m
    Array3<float> VKR_pp{{mx, my, mz}}; // kPa
    Array3<float> VKRtke{{mx, my, mz}};
    Array3<float> VKR_qw{{mx, my, mz}};
    Array3<float> VKRpkt{{mx, my, mz + 1}}; // VKR_pt / 3.730037, level mz + 1 repeating level mz
    Array2<float> VKRsic{{mx, my}};         // 0-1
    Array3<float> VKR_rh{{mx, my, mz}};

    // Surface composition.
    Array3<float> VKRvfr{{mx, my, nvx}}; // percent
    Array3<float> VKRsrf{{mx, my, nvx}}; // percent
    Array2<float> VKRice{{mx, my}};      // percent
    Array2<float> VKRzor{{mx, my}};      // m
    float VKRrcl = 0.0f;                 // degrees
    Array2<float> VKRgro{{mx, my}};
    Array2<float> VKRroc{{mx, my}};
    Array2<float> VKRare{{mx, my}};
};

struct vkrvar_i {
    Array3<std::int32_t> VKRveg{{mx, my, nvx}}; // land-cover class 1-17, -1 none
    Array3<std::int32_t> VKRsvt{{mx, my, nvx}}; // surface-scheme class 0-12, 13 urban, -1 ice
    Array2<std::int32_t> VKRiwf{{mx, my}};      // 1 free drainage on land
    Array2<std::int32_t> VKRsol{{mx, my}};      // 1 open water, 2 sea ice, 3 land ice, 4 land
    Array2<std::int32_t> VKRtex{{mx, my}};      // 0 water, 1-11 sand to clay, 12 other
};

struct vkrvar_l {
    Array3<std::uint8_t> VKRdsm{{mx, my, 2}}; // logical: coverage, 1 Europe, 2 Africa
};

struct lscvar_r {
    Array1<float> LSC1Dx{{LSCmx}};
    Array1<float> LSC1Dy{{LSCmy}};
    Array1<float> LSC1Vy{{LSCmy}};
    Array2<float> LSC__x{{LSCmx, LSCmy}}, LSC__y{{LSCmx, LSCmy}};
    Array1<float> LSCsig{{LSCmz}};
    Array2<float> LSC_st{{LSCmx, LSCmy}}, LSCst2{{LSCmx, LSCmy}};
    Array2<float> LSC_sp{{LSCmx, LSCmy}}; // kPa
    Array2<float> LSC_dT{{LSCmx, LSCmy}};
    Array2<float> LSC_sh{{LSCmx, LSCmy}}; // m
    Array2<float> LSC_pr{{LSCmx, LSCmy}}, LSCppr{{LSCmx, LSCmy}};
    Array2<float> LSCtcc{{LSCmx, LSCmy}};
    Array2<float> LSCuts{{LSCmx, LSCmy}};
    // One forcing level at a time.
    Array2<float> LSC__p{{LSCmx, LSCmy}}, LSC__u{{LSCmx, LSCmy}}, LSC__v{{LSCmx, LSCmy}},
        LSC__w{{LSCmx, LSCmy}}, LSC_pt{{LSCmx, LSCmy}}, LSC__t{{LSCmx, LSCmy}}, LSC__q{{LSCmx, LSCmy}},
        LSCtke{{LSCmx, LSCmy}}, LSCqhy{{LSCmx, LSCmy}};
    Array2<float> LSC_xu{{LSCmx, LSCmy}}, LSC_yu{{LSCmx, LSCmy}}, LSC_xv{{LSCmx, LSCmy}},
        LSC_yv{{LSCmx, LSCmy}};
    Array2<float> LSCsic{{LSCmx, LSCmy}}, LSCsst{{LSCmx, LSCmy}};
    Array2<float> LSC_rh{{LSCmx, LSCmy}};
    Array2<float> LSCmsk{{LSCmx, LSCmy}};
};

// Extent of the forcing window of the current file, at most LSCmx x LSCmy x LSCmz; set by the forcing
// reader when it opens a file (0 before). Per-date loops and the interpolation run over this extent.
struct lsc_extent {
    std::int32_t LSCni = 0;
    std::int32_t LSCnj = 0;
    std::int32_t LSCnk = 0;
};

constexpr int INTnz = LSCmz + 1; // forcing levels plus the surface slot

struct intvar_r {
    Array2<float> INT_st{{mx, my}}, INTst2{{mx, my}}, INT_sp{{mx, my}}, INT_dT{{mx, my}}, INT_sh{{mx, my}},
        INTtcc{{mx, my}}, INTuts{{mx, my}}, INTsic{{mx, my}};
    Array3<float> INT__u{{mx, my, INTnz}}, INT_pt{{mx, my, INTnz}}, INT__v{{mx, my, INTnz}},
        INT__q{{mx, my, INTnz}}, INTtke{{mx, my, INTnz}}, INTqhy{{mx, my, INTnz}}, INT_rh{{mx, my, INTnz}};
    Array3<float> INT__p{{mx, my, LSCmz}}; // kPa
};

struct intnrg2_i {
    Array2<std::int32_t> NRGimn{{mx, my}}, NRGimx{{mx, my}}, NRGjmn{{mx, my}}, NRGjmx{{mx, my}};
    Array2<float> NRG_dy{{mx, my}}, NRG_dx{{mx, my}}; // window half-widths, degrees
};

struct sndvar_i {
    std::array<std::int32_t, 4> SNDdat{}; // year, month, day, hour
};

constexpr int SNDnz = 101; // sounding levels (0:100)

struct sndvar_r {
    float SNDlat = 0.0f, SNDlon = 0.0f;
    Array1<float> SND_pp{{SNDnz}, {0}}, SND_zz{{SNDnz}, {0}}, SND_tt{{SNDnz}, {0}}, SND_pt{{SNDnz}, {0}},
        SND_rh{{SNDnz}, {0}}, SND_qv{{SNDnz}, {0}}, SND_ff{{SNDnz}, {0}}, SND_dd{{SNDnz}, {0}},
        SND_uu{{SNDnz}, {0}}, SND_vv{{SNDnz}, {0}}, SND_lp{{SNDnz}, {0}};
};

struct desvar_i {
    Array3<std::int32_t> DES_ij{{mx, my, 2}};
    std::int32_t DESfac = 0;
};

struct desvar_r {
    Array3<float> DES_wt{{mx, my, 2}};
};

struct wgevar_r {
    Array2<float> WGEest{{mx, my}}, WGEupb{{mx, my}}, WGElwb{{mx, my}};
    Array3<float> WGEsta{{mx, my, 14}}, WNDsta{{mx, my, 14}};
    Array2<float> WGE_zi{{mx, my}};
};

} // namespace velkar
