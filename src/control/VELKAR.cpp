/*
 * Runs one job from start to end: start_up reads, checks and summarises the control file and sets
 * the run clock, then the grid is built, the topography switches are set, and the date loop moves
 * DAT_H by DATstp once per date. start_up must come first, because the grid and topography steps
 * read RUNmod, VKRmod and the TOP switches that it fills.
 */
#include "control/VELKAR.hpp"

#include <cstdio>

#include "control/DATcnv.hpp"
#include "control/VKRing.hpp"
#include "control/ZEBhgd.hpp"
#include "fortio/fortio.hpp"
#include "include/stop.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace velkar {

// On x86 targets this ORs both bits into the MXCSR of the calling thread, so SSE arithmetic reads
// denormal inputs as zero and writes denormal results as zero. On other targets it does nothing.
void set_flush_to_zero() {
#if defined(__x86_64__) || defined(__i386__)
    constexpr unsigned FTZ = 0x8000;  // MXCSR flush-to-zero
    constexpr unsigned DAZ = 0x0040;  // MXCSR denormals-are-zero
    _mm_setcsr(_mm_getcsr() | FTZ | DAZ);
#endif
}

namespace {

void build_grid(State& st) {
    if (st.RUNmod == 2) {
        return;  // the rain-disaggregation grid comes with its own mode
    }
    if (st.VKRmod == "ZEB" || st.VKRmod == "Z2D") ZEBhgd(st);
}

void topography_corrections(State& st) {
    if (st.RUNmod != 1) return;
    if (st.TOPcr1) st.TOPmod = 1;
    if (st.TOPcr4) st.TOPmod = 4;
    if (!st.TOPfil) {
        st.out.list({"Are you sure to not filter the topo at the boundaries ???"});
        stop_run();
    }
    st.TOPmod = 5;
}

void date_step(State& st) {
    (void)st;
}

void write_end_marker(State& st) {
    // After the loop, DAT_H stands one step past the last date, and the marker reports that date.
    // With DATini 0, DATstp 6 and 5 dates, it is 30.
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
    build_grid(st);
    topography_corrections(st);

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
