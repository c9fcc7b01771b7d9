#include "output/ZEBout.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "blocks/state.hpp"
#include "control/DATcnv.hpp"
#include "grids/ZEBvgd.hpp"
#include "output/ZEBdom.hpp"
#include "output/ZEBfil.hpp"
#include "output/ZEBinc.hpp"
#include "output/ZEBrec.hpp"
#include "output/ZEBsnd.hpp"
#include "output/ZEBsst.hpp"
#include "output/save_output.hpp"

namespace velkar {

namespace {

constexpr float PCAP = 3.730037f;   // 100^(287/1004): theta to the nested model's reduced theta
constexpr float QQ_MIN = 1.0e-5f;   // kg/kg, humidity floor
constexpr float DT_PER_DX = 0.004f; // s per m of grid spacing
constexpr float M_PER_KM = 1000.0f;
constexpr float FILSEL_MIN = 1.0e-4f; // smallest FILsel that replaces the filter selectivities
constexpr float SOIL_WATER_INIT = 0.15f;
constexpr int JMEZ_DEFAULT = 82; // centre row taken when the file's jmez lies outside the grid
constexpr float EQUATORIAL_BOX =
    15.0f; // degrees: domains centred this close to (0, 0) take their output points along column 76
constexpr int EAST_STRIP_START = mx - LB_WIDTH;  // east strip: columns 90 to 96
constexpr int NORTH_STRIP_START = my - LB_WIDTH; // north strip: rows 159 to 165

void log_line(State& st, const std::string& text) {
    st.out.list({text});
}

// ZEBgrd.ctr is read again at every date; its projection and orientation are stored as every reader does.
void read_grid(State& st, ZebDate& z) {
    z.grid = read_zebgrd(ZEBGRD_GRID_LINES);
    st.zebmap = z.grid.map;
    st.zeb_ge2 = z.grid.orient;
}

void calendar_date(State& st, ZebDate& z) {
    int month = 0, day = 0, hour = 0;
    DATcnv(st, st.iyrDAT, month, day, hour, st.DAT_H, false);
    z.D = {st.iyrDAT, month, day, hour};
}

void surface_arrays(State& st) {
    SaveOutput& o = st.saved.get<SaveOutput>();
    for (int m = 1; m <= mw; ++m)
        for (int j = 1; j <= my; ++j)
            for (int i = 1; i <= mx; ++i) {
                o.tsrfSL(i, j, m) = st.VKR_st(i, j);
                o.SL_z0(i, j, m) = st.VKR_z0(i, j);
                o.SL_r0(i, j, m) = st.VKR_r0(i, j);
                o.SLsrfl(i, j, m) = m == 1 ? 1.0f : 0.0f;
                o.SLuusl(i, j, m) = 0.0f;
                o.SLutsl(i, j, m) = 0.0f;
            }
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i) {
            o.nSLsrf(i, j) = 1;
            o.tairSL(i, j) = st.VKR_st(i, j);
            o.t2_SL(i, j) = st.VKRst2(i, j);
            o.alb0SL(i, j) = st.VKRalb(i, j);
            o.eps0SL(i, j) = st.VKReps(i, j);
            o.D1_SL(i, j) = st.VKRgrc(i, j);
            o.rsurSL(i, j) = st.VKRres(i, j);
            o.ch0SL(i, j) = st.VKRchq(i, j);
            o.qvapSL(i, j) = QQ_MIN;
            o.w2_SL(i, j) = SOIL_WATER_INIT;
            o.wg_SL(i, j) = SOIL_WATER_INIT;
            o.ro_SL(i, j) = 0.0f;
            o.roseSL(i, j) = 0.0f;
            o.hsnoSL(i, j) = 0.0f;
            o.hmelSL(i, j) = 0.0f;
            o.SaltSL(i, j) = 0.0f;
        }
}

void model_top_pressure(State& st, float ptop) {
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            st.saved.get<SaveOutput>().pstDY(i, j) = st.VKR_sp(i, j) - ptop;
}

// One point of a lateral strip: the four atmospheric variables at every level, the surface pressure
// term at level 1 and the surface temperature at the lowest level; variable 5 of levels 2 to 29 stays 0.
void strip_point(const State& st, Array4<float>& s, int is, int js, int i, int j) {
    for (int k = 1; k <= mz; ++k) {
        s(is, js, k, 1) = st.VKR_uu(i, j, k);
        s(is, js, k, 2) = st.VKR_vv(i, j, k);
        s(is, js, k, 3) = st.VKR_qq(i, j, k);
        s(is, js, k, 4) = st.VKRpkt(i, j, k);
    }
    s(is, js, 1, 5) = st.saved.get<SaveOutput>().pstDY(i, j);
    s(is, js, mz, 5) = st.saved.get<SaveOutput>().tsrfSL(i, j, 1);
}

void boundary_arrays(State& st) {
    SaveOutput& o = st.saved.get<SaveOutput>();
    for (int k = 1; k <= UB_LEVELS; ++k)
        for (int j = 1; j <= my; ++j)
            for (int i = 1; i <= mx; ++i) {
                o.uairUB(i, j, k) = st.VKR_uu(i, j, k);
                o.vairUB(i, j, k) = st.VKR_vv(i, j, k);
                o.pktaUB(i, j, k) = st.VKRpkt(i, j, k);
            }
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= LB_WIDTH; ++i) {
            strip_point(st, o.vaxgLB, i, j, i, j);
            strip_point(st, o.vaxdLB, i, j, EAST_STRIP_START + i, j);
        }
    for (int j = 1; j <= LB_WIDTH; ++j)
        for (int i = 1; i <= mx; ++i) {
            strip_point(st, o.vayiLB, i, j, i, j);
            strip_point(st, o.vaysLB, i, j, i, NORTH_STRIP_START + j);
        }
}

// Sounding wind direction as the nested model's sounding file wants it: from the mathematical angle
// to the meteorological direction, degrees in [0, 360].
void sounding_direction(State& st) {
    for (int k = 0; k <= 100; ++k) {
        float d = 90.0f - st.SND_dd(k);
        if (d < 0.0f)
            d += 360.0f;
        if (d > 360.0f)
            d -= 360.0f;
        st.saved.get<SaveOutput>().tmp_dd(k) = d;
    }
}

void surface_types(State& st) {
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i) {
            st.saved.get<SaveOutput>().isolSL(i, j) = st.VKRsol(i, j);
            st.saved.get<SaveOutput>().isolTV(i, j) = st.VKRtex(i, j);
        }
}

void vertical_grid(State& st, ZebDate& z) {
    SETsig(st, mz, z.grid.zlev1, z.grid.aavu, z.grid.bbvu, z.grid.ccvu);
    st.saved.get<SaveOutput>().sigma = st.ZEBsig;
}

void model_variant(const State& st, ZebDate& z) {
    z.dx = M_PER_KM * z.grid.dx_km;
    z.dy = z.dx;
    z.dt = DT_PER_DX * z.dx;
    z.three_d = !(st.VKRmod == "Z2D");
    z.mx_w = mx;
    z.my_w = z.three_d ? my : 1;
    z.imez = z.grid.imez;
    z.jmez = z.three_d ? z.grid.jmez : 1;
    z.jrow = (z.grid.jmez >= 1 && z.grid.jmez <= my) ? z.grid.jmez : JMEZ_DEFAULT;
    if (st.SNDing) {
        z.D = {st.SNDdat[0], st.SNDdat[1], st.SNDdat[2], st.SNDdat[3]};
        z.imez = 1;
        z.jmez = 1;
    }
}

void filter(const State& st, ZebDate& z) {
    FilterCoefficients& f = z.filter;
    ZEBfil(my, z.dx, z.dt, f.epsT, f.epsU, f.epsP, f.Kh, f.vK2, f.sponge);
    if (st.FILsel >= FILSEL_MIN)
        f.epsT = f.epsU = f.epsP = st.FILsel;
}

void output_points(State& st, const ZebDate& z) {
    SaveOutput& o = st.saved.get<SaveOutput>();
    o.igrdIO = {24, 24, 48, 72, 72};
    o.jgrdIO = {41, 123, 82, 41, 123};
    if (st.VKRmod == "Z2D") {
        o.igrdIO = {16, 32, 48, 64, 80};
    } else if (st.VKRmod == "ZEB" && std::fabs(z.grid.lat0) < EQUATORIAL_BOX &&
               std::fabs(z.grid.lon0) < EQUATORIAL_BOX) {
        for (int k = 1; k <= N_OUT_POINTS; ++k) {
            o.igrdIO[k - 1] = 76;
            o.jgrdIO[k - 1] = 82 + ((k - 1) * my) / 10;
        }
    }
    if (z.mx_w == 1)
        o.igrdIO.fill(1);
    if (z.my_w == 1)
        o.jgrdIO.fill(1);
}

void write_domain_file(State& st, const ZebDate& z) {
    ZEBdom(st, z);
    log_line(st, "Surface charact. file ZEBdom.dat created");
}

using GroupWriter = void (*)(NestedFile&, const State&, const ZebDate&);

// A series file receives this date's record group; it is created at its first group and closed after
// the last date's group, whose jdh_LB = 0 tells the nested model that no group follows.
void series(State& st, const ZebDate& z, NestedFile& f, const std::string& name, const std::string& title,
            GroupWriter write) {
    if (!f.is_open()) {
        f.open(z.prefix + name, st.DATasc);
        log_line(st, title + name + " created");
    }
    f.begin_group();
    write(f, st, z);
    f.end_group();
    log_line(st, title + name + " appended");
    if (z.last)
        f.close();
}

// The whole set of a nesting run: the include files, the domain file, the sounding or the initial
// state at the first date, and the date's groups of the boundary series.
void write_nesting_files(State& st, const ZebDate& z) {
    const bool atmosphere = st.VKRmod == "ZEB" && !st.SNDing && st.BNDfil;
    const bool svat = st.SVTini && st.BNDfil;
    if (z.first) {
        ZEBinc(st, z);
        write_domain_file(st, z);
    }
    if (z.first && st.SNDing) {
        write_ZEBsnd(st, z);
        log_line(st, "Sounding file         ZEBsnd.dat created");
    }
    if (z.first && atmosphere) {
        write_ZEBdyn(st, z);
        log_line(st, "Initialization   file ZEBdyn.DAT created");
        write_ZEBsol(st, z);
        log_line(st, "Initialization   file ZEBsol.DAT created");
    }
    if (z.first && svat) {
        write_ZEBsvt(st, z);
        log_line(st, "Initialization   file ZEBsvt.DAT created");
    }
    SaveOutput& o = st.saved.get<SaveOutput>();
    if (svat)
        series(st, z, o.glf, "ZEBglf.DAT", "SVAT evolutive   file ", write_glf_group);
    if (atmosphere) {
        series(st, z, o.lbc, "ZEBlbc.DAT", "Boundary forcing file ", write_lbc_group);
        series(st, z, o.ubc, "ZEBubc.DAT", "Boundary forcing file ", write_ubc_group);
        series(st, z, o.sic, "ZEBsic.DAT", "Boundary forcing file ", write_sic_group);
    }
    if (st.VKRmod == "Z2D" && !st.SNDing && st.BNDfil)
        ZEBsst_series(st, z);
}

} // namespace

void nested_shared_fields(State& st) {
    for (int k = 1; k <= mz + 1; ++k)
        for (int j = 1; j <= my; ++j)
            for (int i = 1; i <= mx; ++i)
                st.VKRpkt(i, j, k) = st.VKR_pt(i, j, std::min(k, mz)) / PCAP;
    for (float& q : st.VKR_qq)
        q = std::max(q, QQ_MIN);
}

std::string output_prefix(const State& st) {
    std::string_view dir = st.VKRdir.view();
    while (!dir.empty() && (dir.back() == ' ' || dir.back() == '\0'))
        dir.remove_suffix(1);
    return std::string(dir);
}

void date_flags(const State& st, ZebDate& z) {
    z.first = st.DAT_H == st.DATini;
    const int loop_last = st.DATini + (st.ITEmax - 1) * st.DATstp;
    z.last = st.DAT_H == st.DATfin || (st.ITEmax >= 1 && st.DAT_H == loop_last);
    z.jdh_LB = z.last ? 0 : st.DATstp;
    z.prefix = output_prefix(st);
}

void zebout_prepare(State& st, ZebDate& z) {
    date_flags(st, z);
    read_grid(st, z);
    calendar_date(st, z);
    surface_arrays(st);
    model_top_pressure(st, z.grid.ptop);
    boundary_arrays(st);
    sounding_direction(st);
    surface_types(st);
    vertical_grid(st, z);
    model_variant(st, z);
    st.saved.get<SaveOutput>().cklon = "      1";
    if (!z.three_d)
        z2d_profiles(st, z);
    filter(st, z);
    output_points(st, z);
}

void ZEBout(State& st, NestedFiles files) {
    ZebDate z;
    z.files = files;
    zebout_prepare(st, z);
    log_line(st, "Write  files :");
    log_line(st, "~~~~~~~~~~~~~~");
    if (files == NestedFiles::nesting)
        write_nesting_files(st, z);
    else if (z.first)
        write_domain_file(st, z);
    st.out.list({});
}

} // namespace velkar
