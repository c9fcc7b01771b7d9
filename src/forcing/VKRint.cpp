#include "forcing/VKRint.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/missing.hpp"
#include "forcing/LSCvar.hpp"
#include "forcing/VKRint_detail.hpp"
#include "forcing/forcing_axes.hpp"
#include "forcing/save_forcing.hpp"
#include "fortio/field_checks.hpp"
#include "interp/INTERp.hpp"
#include "interp/INTmsk.hpp"
#include "netcdf/ZNparam.hpp"
#include "netcdf/ZNread.hpp"
#include "surface/TOPcor.hpp"

namespace velkar {

namespace vkrint {

void to_nested(State& st, const Array2<float>& v, Array2<float>& out) {
    to_nested(st, st.LSC__x, st.LSC__y, v, out);
}

void to_nested(State& st, const Array2<float>& x, const Array2<float>& y, const Array2<float>& v,
               Array2<float>& out) {
    inthor(st, st.HORint, x, y, v, st.LSCsph, st.VKRlon, st.VKRlat, out, st.LSCreg,
           st.saved.get<SaveForcing>().POS_OX, st.saved.get<SaveForcing>().POS_OY);
}

void read_checked(State& st, int FILEid, const Text<7>& name, int level, Array2<float>& v, ValueRange r) {
    lsc_read(st, FILEid, name, std::max(level, 1), v, st.LSC1Dx, st.LSC1Dy);
    valchk(st, name, st.LSCni, st.LSCnj, v, r, {FILEid, level});
}

void log_level(State& st, int k) {
    constexpr int BREAK_LEVEL = 21;
    st.out.fmt("(I3,$)", {k});
    if (k == BREAK_LEVEL || k == 1) {
        st.out.list({});
        st.out.fmt("(A,$)", {"             "}); // the next numbers under the first ones
    }
}

} // namespace vkrint

namespace {

using namespace vkrint;

constexpr float SST_REPLACED_MIN = 250.0f; // K: SST values the ECMWF families replace by the skin value
constexpr float SST_REPLACED_MAX = 350.0f;
constexpr float LOW_LAND_M = 1.0f; // land at or below this keeps the forcing surface temperature

// Reads a surface field into v and checks it over the forcing window.
void read_checked(State& st, int FILEid, const Text<7>& name, Array2<float>& v, ValueRange r) {
    vkrint::read_checked(st, FILEid, name, 0, v, r);
}

// The surface fields are named on one log line as they are read.
void log_field(State& st, const Text<7>& name) {
    st.out.fmt("(A,A,$)", {"- ", name});
}

NcFile open_forcing_file(State& st) {
    st.VERnew = {true, true};
    if (st.VKRmod == "GRA")
        st.TOPcr3 = true; // the forcing topography is imposed in the whole domain
    NcFile file = lsc_open(st, st.LSCfil);
    st.out.list({"Horizontal and vertical interpolations"});
    st.out.list({"~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~"});
    if (st.VKRmod == "GRA")
        st.out.list({"Output for GRADS : imposed LSC topography"});
    st.out.list({"Open file  : ", st.LSCfil});
    st.out.list({"Time step  : ", st.LSCtim});
    return file;
}

void set_family(State& st) {
    SaveForcing& w = st.saved.get<SaveForcing>();
    w.control_code = lsc_control_code(st);
    st.LSCcod = lsc_family(w.control_code);
    w.family_code = st.LSCcod;
    lsc_names(st.LSCcod, w.control_code, w.names);
    st.saved.get<SaveForcing>().POS_OX.fill(0);
    st.saved.get<SaveForcing>().POS_OY.fill(0);
}

void forcing_coordinates(State& st, int FILEid) {
    const ForcingNames& n = st.saved.get<SaveForcing>().names;
    // On a regular grid the surface height is the field of the next step too.
    const ForcingCoordNames names{cut(n.NAMLON.view()), cut(n.NAMLAT.view()), cut(n.NAM_SH.view())};
    read_forcing_coordinates(st, FILEid, {names, st.LSCtim, true},
                             {st.LSC__x, st.LSC__y, st.LSC_sh, st.LSC1Dx, st.LSC1Dy});
    interp_grids_changed(st);
    if (st.LSCreg) {
        check_forcing_half_turn(st, FILEid, names.sh);
        note_forcing_margin(st);
    }
    st.LSCsig.fill(0.0f);
}

// Modes 2, 3 and 5 of the topography treatment, which need INT_sh.
void topography_treatment(State& st) {
    if (st.TOPcr2)
        TOPcor(st, 2);
    if (st.TOPcr3)
        TOPcor(st, 3);
    if (st.TOPcr3 && st.TOPfil)
        TOPcor(st, 5);
}

void surface_height(State& st, int FILEid) {
    const ForcingNames& n = st.saved.get<SaveForcing>().names;
    if (!st.LSCreg)
        read_checked(st, FILEid, n.NAM_SH, st.LSC_sh, RANGE_SH);
    to_nested(st, st.LSC_sh, st.INT_sh);
    topography_treatment(st);
    st.out.fmt("(A,A,$)", {" 2-D fields : ", n.NAM_SH});
}

void surface_pressure(State& st, int FILEid) {
    const ForcingNames& n = st.saved.get<SaveForcing>().names;
    const bool zeb = st.LSCcod == "ZEB";
    log_field(st, n.NAM_SP);
    read_checked(st, FILEid, n.NAM_SP, st.LSC_sp, zeb ? RANGE_SP_ZEB : RANGE_SP);
    if (!zeb)
        lsuchg(st.LSC_sp, KPA_PER_PA, st.LSCni, st.LSCnj);
    to_nested(st, st.LSC_sp, st.INT_sp);
}

// Missing values are filled from their neighbours; whatever is still missing gets `rest`. The fill
// reaches only points near valid ones: a mark of 1e20 (the climate models' fill value) far inland must
// not stay an SST of 1e20 K.
template <typename F> void fill_missing(State& st, Array2<float>& v, F rest) {
    INTmsk(st, v);
    for_forcing(st, [&](int i, int j) {
        if (is_missing_mark(v(i, j)))
            v(i, j) = rest(i, j);
    });
}

// The nested model's surface type as forcing: a value that is not finite is neither water (below 3) nor
// land, though the comparison below would take it as land.
void check_surface_type(State& st, int FILEid) {
    const std::string path = nc_file_path(FILEid);
    for (int j = 1; j <= st.LSCnj; ++j)
        for (int i = 1; i <= st.LSCni; ++i)
            check_value(st.out, path, st.LSCmsk(i, j), ValueBounds{},
                        [&] { return field_variable("isol") + ", " + field_point(i, j); });
}

void sea_ice(State& st, int FILEid) {
    const ForcingNames& n = st.saved.get<SaveForcing>().names;
    log_field(st, n.NAMSIC);
    read_checked(st, FILEid, n.NAMSIC, st.LSCsic, RANGE_SIC);
    if (st.LSCcod == "ZEB") {
        // Over the forcing's own land (surface type 3 and 4) sea ice is missing.
        lsc_read(st, FILEid, "isol", 1, st.LSCmsk, st.LSC1Dx, st.LSC1Dy);
        check_surface_type(st, FILEid);
        for_forcing(st, [&](int i, int j) {
            if (st.LSCmsk(i, j) < 3.0f) {
                st.LSCmsk(i, j) = 0.0f;
            } else {
                st.LSCmsk(i, j) = 1.0f;
                st.LSCsic(i, j) = MISSING_STORED;
            }
        });
    }
    fill_missing(st, st.LSCsic, [](int, int) { return 0.0f; });
    to_nested(st, st.LSCsic, st.INTsic);
    for_nested([&](int i, int j) {
        float& f = st.INTsic(i, j);
        f = st.VKRsol(i, j) < LAND_MIN ? std::fmin(1.0f, std::fmax(0.0f, f)) : 0.0f;
    });
}

void surface_temperature(State& st, int FILEid) {
    const ForcingNames& n = st.saved.get<SaveForcing>().names;
    log_field(st, n.NAMST1);
    read_checked(st, FILEid, n.NAMST1, st.LSC_st, RANGE_TEMP);
    to_nested(st, st.LSC_st, st.INT_st);
}

void sea_surface_temperature(State& st, int FILEid) {
    const ForcingNames& n = st.saved.get<SaveForcing>().names;
    log_field(st, n.NAMSST);
    read_checked(st, FILEid, n.NAMSST, st.LSCsst, RANGE_SST);
    if (st.LSCcod == "ZEB") {
        for_forcing(st, [&](int i, int j) {
            if (st.LSCmsk(i, j) == 1.0f)
                st.LSCsst(i, j) = MISSING_STORED;
        });
    } else if (st.LSCcod == "ECM" || st.LSCcod == "ECP") {
        for_forcing(st, [&](int i, int j) {
            const float t = st.LSCsst(i, j);
            if (t >= SST_REPLACED_MIN && t <= SST_REPLACED_MAX)
                st.LSCsst(i, j) = st.LSC_st(i, j);
        });
    }
    fill_missing(st, st.LSCsst, [&](int i, int j) { return st.LSC_st(i, j); });
    to_nested(st, st.LSCsst, st.saved.get<SaveForcing>().INTSST);
    for_nested([&](int i, int j) {
        if (st.VKRsol(i, j) <= WATER_MAX)
            st.INT_st(i, j) = st.saved.get<SaveForcing>().INTSST(i, j);
    });
}

void deep_temperature(State& st, int FILEid) {
    const ForcingNames& n = st.saved.get<SaveForcing>().names;
    log_field(st, n.NAMST2);
    read_checked(st, FILEid, n.NAMST2, st.LSCst2, RANGE_TEMP);
    to_nested(st, st.LSCst2, st.INTst2);
    st.out.fmt("(A)", {""});
}

// The lowest forcing level: its temperature gap to the surface and its potential temperature.
void lowest_level(State& st, int FILEid) {
    const ForcingNames& n = st.saved.get<SaveForcing>().names;
    const int k = st.LSCnk;
    lsc_read(st, FILEid, n.NAM__T, k, st.LSC__t, st.LSC1Dx, st.LSC1Dy);
    valchk(st, n.NAM__T, st.LSCni, st.LSCnj, st.LSC__t, RANGE_TEMP, {FILEid, k});
    for_forcing(st, [&](int i, int j) { st.LSC_dT(i, j) = st.LSC__t(i, j) - st.LSC_st(i, j); });
    to_nested(st, st.LSC_dT, st.INT_dT);
    for_forcing_parallel(st, [&](int i, int j) {
        st.LSC_pt(i, j) = st.LSC__t(i, j) * std::pow(REF_P / st.LSC_sp(i, j), KAPPA);
    });
    to_nested(st, st.LSC_pt, st.saved.get<SaveForcing>().INTMP1);
    put2D3(st, st.saved.get<SaveForcing>().INTMP1, k, st.INT_pt);
}

// The forcing surface brought down (or up) to the nested topography along the standard lapse rate.
void nested_surface(State& st) {
    const float exponent = G_EARTH / (LAPSE * R_AIR);
    const int k = st.LSCnk;
    for_nested([&](int i, int j) {
        const float dz = st.VKR_sh(i, j) - st.INT_sh(i, j);
        st.VKR_sp(i, j) = st.INT_sp(i, j) * std::pow(1.0f - LAPSE * dz / st.INT_st(i, j), exponent);
        st.VKRsic(i, j) = st.INTsic(i, j);
        st.VKRsst(i, j) = st.saved.get<SaveForcing>().INTSST(i, j);
        st.VKRst2(i, j) = st.INTst2(i, j) - LAPSE * dz;
    });
    for_nested([&](int i, int j) {
        if (st.VKR_sh(i, j) > LOW_LAND_M && st.VKRsol(i, j) >= LAND_MIN) {
            st.VKR_st(i, j) = st.INT_pt(i, j, k) * std::pow(st.VKR_sp(i, j) / REF_P, KAPPA) - st.INT_dT(i, j);
        } else {
            st.VKR_st(i, j) = st.INT_st(i, j);
        }
    });
}

} // namespace

void vkrint_surface(State& st, int FILEid) {
    forcing_coordinates(st, FILEid);
    surface_height(st, FILEid);
    surface_pressure(st, FILEid);
    sea_ice(st, FILEid);
    surface_temperature(st, FILEid);
    sea_surface_temperature(st, FILEid);
    deep_temperature(st, FILEid);
    lowest_level(st, FILEid);
    nested_surface(st);
}

void vkrint_levels(State& st, LevelSource& levels) {
    forcing_levels(st, levels);
    vertical_step(st, levels.file());
    derived_fields(st, levels.file());
}

LevelReadCount vkrint_counted(State& st) {
    NcFile file = open_forcing_file(st);
    set_family(st);
    lsc_set_extent(st, file.id(), st.saved.get<SaveForcing>().names.NAM__T, "VKRint");
    LevelReadCount count;
    {
        // The levels are read ahead from the start of the surface fields on.
        LevelSource levels(st, file.id());
        vkrint_surface(st, file.id());
        vkrint_levels(st, levels);
        count = levels.count();
    }
    file.close(st, "ZNclose");
    return count;
}

void VKRint(State& st) {
    vkrint_counted(st);
}

} // namespace velkar
