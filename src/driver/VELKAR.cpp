#include "driver/VELKAR.hpp"

#include <cstdio>

#include "control/DATcnv.hpp"
#include "control/VKRing.hpp"
#include "grids/ZEBhgd.hpp"
#include "forcing/LSCinp.hpp"
#include "forcing/VKRint.hpp"
#include "fortio/fortio.hpp"
#include "core/stop.hpp"
#include "output/ZEBout.hpp"
#include "products/DEShgd.hpp"
#include "products/PRCdes.hpp"
#include "products/PRCout.hpp"
#include "products/WGEout.hpp"
#include "surface/ETOPO1.hpp"
#include "surface/ICEmsk.hpp"
#include "surface/TOPcor.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace velkar {

void set_flush_to_zero() {
#if defined(__x86_64__) || defined(__i386__)
    constexpr unsigned FTZ = 0x8000;  // MXCSR flush-to-zero
    constexpr unsigned DAZ = 0x0040;  // MXCSR denormals-are-zero
    _mm_setcsr(_mm_getcsr() | FTZ | DAZ);
#endif
}

namespace {

// Routines of the later steps that the run does not have yet are left out of the order below;
// each comment names the step that comes in its place.

bool nested_writer_code(const State& st) { return st.VKRmod == "ZEB" || st.VKRmod == "Z2D" || st.VKRmod == "CPL"; }

void build_grid(State& st) {
    if (st.RUNmod == 2) {
        DEShgd(st);
        return;
    }
    if (st.VKRmod == "ZEB" || st.VKRmod == "Z2D") ZEBhgd(st);
    // "GRA" and "CPL": the regular output grid and the coupling grid.
}

void topography_and_ice(State& st) {
    if (st.REGpol == "ANT") {
        ETOPO1(st);
        ICEmsk(st);
        // The Antarctic surface hook (RAMP or bedmap2).
        return;
    }
    if (st.TOPet1) {
        ETOPO1(st);
        ICEmsk(st);
    }
    // Else with TOPgto: the GTOPO30 tiles; else the topography stays zero.
}

void topography_corrections(State& st) {
    if (st.RUNmod != 1) return;
    if (st.TOPcr1) {
        st.TOPmod = 1;
        TOPcor(st);
    }
    if (st.TOPcr4) {
        st.TOPmod = 4;
        TOPcor(st);
    }
    if (!st.TOPfil) {
        st.out.list({"Are you sure to not filter the topo at the boundaries ???"});
        stop_run();
    }
    // The filter needs the forcing's topography on the nested grid: read and interpolate the first date.
    st.TOPmod = 5;
    LSCinp(st);
    VKRint(st);
    boundary_filtering(st);
}

void land_cover_and_soils(State& st) {
    // Land cover (IGBP, CORINE, GlobCover), soils (GSWP, HWSD), surface parameters, vegetation cover and
    // the Antarctic hook, in that order.
    (void)st;
}

void date_step(State& st) {
    const bool sounding_only = st.SNDing && !st.SVTini;
    if (!sounding_only) LSCinp(st);
    switch (st.RUNmod) {
    case 1:
        if (!sounding_only) VKRint(st);  // then the Reynolds SST when SSTrey; the sounding when SNDing
        break;
    case 2:
        PRCdes(st);
        break;
    case 3:
        VKRint(st);
        break;
    default:
        break;
    }
    // Surface parameters at the first date, the surface-layer correction, the soil initialisation, the
    // green-leaf fraction and the MERRA2 leaf area.
    if (nested_writer_code(st) && st.RUNmod <= 2) ZEBout(st);
    // The check file (run mode 1, with CHKout).
    if (st.RUNmod == 2) PRCout(st);
    if (st.RUNmod == 3) WGEout(st);
}

void write_end_marker(State& st) {
    DATcnv(st, st.iyrDAT, st.mmaDAT, st.jdaDAT, st.jhuDAT, st.DAT_H, false);
    OutUnit ok(END_MARKER_FILE);
    ok.fmt("('VELKAR execution stopped normaly the',I2,'/',I2,'/',I4,' at ',I2,'h.')",
           {st.jdaDAT, st.mmaDAT, st.iyrDAT, st.jhuDAT});
    ok.close();
}

void print_end_banner(State& st) {
    st.out.list({});
    st.out.list({});
    st.out.list({"    ***********************************************"});
    st.out.list({});
    st.out.list({"              END    OF    V  E  L  K  A  R        "});
    st.out.list({});
    st.out.list({});
}

}  // namespace

void VELKAR(State& st) {
    // A marker left by an earlier run must not survive a run that fails.
    std::remove(END_MARKER_FILE);

    start_up(st);
    if (st.RUNmod == 2) check_rain_forcing(st);
    build_grid(st);
    topography_and_ice(st);
    topography_corrections(st);
    land_cover_and_soils(st);

    const int dates = st.ITEmax;
    for (st.ITEnum = 1; st.ITEnum <= dates; ++st.ITEnum) {
        date_step(st);
        st.DAT_H += st.DATstp;
    }

    write_end_marker(st);
    print_end_banner(st);
    st.out.flush();
}

}  // namespace velkar
