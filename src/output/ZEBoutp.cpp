#include "output/ZEBoutp.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "blocks/state.hpp"
#include "grids/ZEBvgd.hpp"
#include "output/ZEBout.hpp"
#include "output/save_output.hpp"

namespace velkar {

namespace {

constexpr std::string_view INT_FMT = "(8I16)";
constexpr std::string_view REAL_FMT = "(8F16.9)";
constexpr std::size_t PER_LINE = 8;
// Values handed to the format engine at a time: whole lines, so the lines of one array join seamlessly.
constexpr std::size_t BATCH = PER_LINE * 512;
constexpr int MAP_WIDTH = 90; // points per line of the surface-type map
constexpr int TABLE_STEP = 10;
constexpr int DYN_LEVELS = mz + 2; // level values 0 .. mz + 1
constexpr int ICE_TEXTURE = 12;    // polar regions: texture class of land ice
constexpr int LAND_TEXTURE = 11;   // and of land

template <typename T> void write_values(OutUnit& f, std::span<const T> v) {
    const std::string_view fmt = std::is_same_v<T, float> ? REAL_FMT : INT_FMT;
    std::vector<FValue> batch;
    batch.reserve(std::min(v.size(), BATCH));
    for (std::size_t start = 0; start < v.size(); start += BATCH) {
        batch.clear();
        const std::size_t end = std::min(v.size(), start + BATCH);
        for (std::size_t n = start; n < end; ++n)
            batch.emplace_back(v[n]);
        f.fmt(fmt, batch);
    }
}

void put(OutUnit& f, std::int32_t v) {
    write_values<std::int32_t>(f, {&v, 1});
}
void put(OutUnit& f, float v) {
    write_values<float>(f, {&v, 1});
}
template <typename T, int R> void put(OutUnit& f, const Array<T, R>& a) {
    write_values<T>(f, a.span());
}
template <typename... Items> void puts(OutUnit& f, const Items&... items) {
    (put(f, items), ...);
}

void header(OutUnit& f, const ZebDate& z) {
    puts(f, z.D[0], z.D[1], z.D[2], z.D[3], std::int32_t{0}, 0.0f);
}

// Polar regions take the texture from the surface type: land ice and land get classes of their own.
void polar_textures(State& st) {
    if (!(st.REGcod == "GRD" || st.REGcod == "ANT" || st.REGpol == "GRD" || st.REGpol == "ANT"))
        return;
    SaveOutput& o = st.saved.get<SaveOutput>();
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i) {
            const int sol = st.VKRsol(i, j);
            o.isolTV(i, j) = sol == 3   ? ICE_TEXTURE
                             : sol == 4 ? LAND_TEXTURE
                             : sol <= 2 ? 0
                                        : st.VKRtex(i, j);
        }
}

struct Levels {
    std::array<float, mz> sigma{};
    std::array<float, mz> z{}; // m above the surface, from grdsig
};

// The levels of ZEBgrd.ctr built here rather than taken from the nested levels of the run.
Levels own_levels(State& st, const ZebDate& z) {
    Levels l;
    grdsig(st, mz, z.grid.zlev1, z.grid.aavu, z.grid.bbvu, z.grid.ccvu, z.grid.heights, z.grid.T0, l.sigma,
           l.z);
    st.saved.get<SaveOutput>().sigma = l.sigma;
    return l;
}

// grdsig gives the heights of the polynomial levels top to bottom and those built from heights bottom up.
float level_height(const Levels& l, const ZebDate& z, int k) {
    return z.grid.heights ? l.z[static_cast<std::size_t>(mz - k)] : l.z[static_cast<std::size_t>(k - 1)];
}

void heights(const State& st, const Levels& l, const ZebDate& z, Array3<float>& own, Array3<float>& forcing) {
    for (int k = 1; k <= mz + 1; ++k)
        for (int j = 1; j <= my; ++j)
            for (int i = 1; i <= mx; ++i) {
                const float sh = st.VKR_sh(i, j);
                own(i, j, k) = k <= mz ? sh + level_height(l, z, k) : sh;
                forcing(i, j, k) = k <= mz ? st.VKR_zz(i, j, k) : sh;
            }
}

void write_timp(const ZebDate& z) {
    OutUnit f(z.prefix + "ZEBtimp.DAT");
    header(f, z);
    f.close();
}

void write_dynp(State& st, const ZebDate& z, const Levels& l) {
    const SaveOutput& o = st.saved.get<SaveOutput>();
    OutUnit f(z.prefix + "ZEBdynp.DAT");
    for (std::int32_t v : {94, 163, 30, 4, 2, 21, 6})
        put(f, v);
    header(f, z);
    puts(f, z.imez, z.jmez, z.grid.lat0, z.grid.lon0, st.zeb_ge2, st.VKRrcl, z.grid.ptop, z.dx, z.dy);
    puts(f, o.isolSL, st.VKR_sh, st.VKRlon, st.VKRlat);
    Array1<float> levels{{DYN_LEVELS}};
    levels(1) = 0.0f;
    for (int k = 1; k <= mz; ++k)
        levels(k + 1) = l.sigma[static_cast<std::size_t>(k - 1)];
    levels(DYN_LEVELS) = 1.0f;
    puts(f, levels, o.pstDY, st.VKRpkt);
    auto own = std::make_unique<Array3<float>>(std::array<int, 3>{mx, my, mz + 1});
    auto forcing = std::make_unique<Array3<float>>(std::array<int, 3>{mx, my, mz + 1});
    heights(st, l, z, *own, *forcing);
    puts(f, *own, *forcing);
    f.close();
}

void write_svtp(const State& st, const ZebDate& z) {
    const SaveOutput& o = st.saved.get<SaveOutput>();
    OutUnit f(z.prefix + "ZEBsvtp.DAT");
    puts(f, o.isolSL, st.VKR_sh, st.VKRsvt, o.SLsrfl, o.SL_z0, o.SL_r0, st.VKRlai, st.VKRglf, st.VKR_ts,
         st.VKR_sw);
    f.close();
}

void log_date(State& st, const char* file, const ZebDate& z) {
    st.out.list({std::string(" Ecriture ") + file + ": Temps: ", z.D[1], z.D[2], z.D[3]});
}

// One digit per point under a column ruler, 90 points per line, the northern rows first.
void surface_type_map(State& st) {
    const SaveOutput& o = st.saved.get<SaveOutput>();
    for (int i0 = 1; i0 <= mx; i0 += MAP_WIDTH) {
        const int n = std::min(MAP_WIDTH, mx - i0 + 1);
        std::vector<FValue> ruler;
        for (int c = 1; c <= 9; ++c)
            ruler.emplace_back(c);
        st.out.fmt("(4X,9I10)", ruler);
        std::vector<FValue> units;
        for (int c = 1; c <= n; ++c)
            units.emplace_back(c % 10);
        st.out.fmt("(4X,90I1)", units);
        for (int j = my; j >= 1; --j) {
            std::vector<FValue> row{FValue(j)};
            for (int i = i0; i < i0 + n; ++i)
                row.emplace_back(o.isolSL(i, j));
            st.out.fmt("(I2,1X,90I1)", row);
        }
    }
}

// Sea-surface minus surface temperature every tenth column and row.
void sst_table(State& st) {
    std::vector<FValue> cols;
    for (int i = 1; i <= mx; i += TABLE_STEP)
        cols.emplace_back(i);
    st.out.fmt("(/,'VKRsst(2) - VKR_st',/,6X,10I12)", cols);
    for (int j = 1; j <= my; j += TABLE_STEP) {
        std::vector<FValue> row{FValue(j)};
        for (int i = 1; i <= mx; i += TABLE_STEP)
            row.emplace_back(st.VKRsst(i, j) - st.VKR_st(i, j));
        st.out.fmt("(I4,2X,11F11.3)", row);
    }
}

using TextGroupWriter = void (*)(OutUnit&, const State&, const ZebDate&);

void series(State& st, const ZebDate& z, std::unique_ptr<OutUnit>& f, const std::string& name,
            TextGroupWriter write) {
    if (!f) {
        f = std::make_unique<OutUnit>(z.prefix + name);
        st.out.list({"Boundary forcing file " + name + " created"});
    }
    header(*f, z);
    write(*f, st, z);
    st.out.list({"Boundary forcing file " + name + " appended"});
    if (z.last) {
        f->close();
        f.reset();
    }
}

void lbc_group(OutUnit& f, const State& st, const ZebDate&) {
    const SaveOutput& o = st.saved.get<SaveOutput>();
    puts(f, o.vaxgLB, o.vaxdLB, o.vayiLB, o.vaysLB, st.VKR_st);
}
void ubc_group(OutUnit& f, const State& st, const ZebDate&) {
    const SaveOutput& o = st.saved.get<SaveOutput>();
    puts(f, o.uairUB, o.vairUB, o.pktaUB);
}
void sic_group(OutUnit& f, const State& st, const ZebDate&) {
    puts(f, st.VKRsic, st.VKRsst);
}
void glf_group(OutUnit& f, const State& st, const ZebDate&) {
    puts(f, st.VKRlai, st.VKRglf);
}

} // namespace

void ZEBoutp(State& st) {
    ZebDate z;
    zebout_prepare(st, z);
    polar_textures(st);
    const Levels l = own_levels(st, z);
    st.out.list({"Write  files :"});
    st.out.list({"~~~~~~~~~~~~~~"});
    if (z.first) {
        write_timp(z);
        log_date(st, "ZEBsvtp.DAT", z);
        surface_type_map(st);
        write_svtp(st, z);
        st.out.list({"Initialization  file ZEBsvtp.DAT created"});
        log_date(st, "ZEBdynp.DAT", z);
        sst_table(st);
        write_dynp(st, z, l);
        st.out.list({"Initialization  file ZEBdynp.DAT created"});
    }
    SaveZEBoutp& s = st.saved.get<SaveZEBoutp>();
    series(st, z, s.lbc, "ZEBlbcp.DAT", lbc_group);
    series(st, z, s.ubc, "ZEBubcp.DAT", ubc_group);
    series(st, z, s.sic, "ZEBsicp.DAT", sic_group);
    series(st, z, s.glf, "ZEBglfp.DAT", glf_group);
    st.out.list({});
}

} // namespace velkar
