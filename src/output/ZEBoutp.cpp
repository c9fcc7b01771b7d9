#include "output/ZEBoutp.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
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

// The places of the surface tiles and class slots, and of the east and north strips inside the grid.
constexpr FieldTag COPY_MOSAIC{.name = "", .third = "mosaic"};
constexpr FieldTag COPY_SLOTS{.name = "", .third = "class slot", .fourth = "soil layer"};
constexpr FieldTag COPY_EAST_STRIP{.name = "", .i0 = mx - LB_WIDTH};
constexpr FieldTag COPY_NORTH_STRIP{.name = "", .j0 = my - LB_WIDTH};

// The text bound for one file, built in memory with every real checked on its way in. It reaches the
// file only whole (the whole file, or one whole date of a series), so a value that is not finite stops
// the run before any of it is written and a series ends with its last whole date.
struct CopyText {
    explicit CopyText(std::string file) : path(std::move(file)) { u.capture(); }
    void send_to(OutUnit& f) {
        f.raw(u.captured());
        u.clear_captured();
    }
    std::string path;
    OutUnit u;
};

// A real with the name its messages give it (a field: NamedField).
struct CopyReal {
    std::string_view name;
    float v;
};

void put(CopyText& f, std::int32_t v) {
    write_values<std::int32_t>(f.u, {&v, 1});
}
void put(CopyText& f, const CopyReal& r) {
    require_finite(f.path, r.v, r.name);
    write_values<float>(f.u, {&r.v, 1});
}
template <int R> void put(CopyText& f, const Array<std::int32_t, R>& a) {
    write_values<std::int32_t>(f.u, a.span());
}
template <int R> void put(CopyText& f, const NamedField<R>& x) {
    require_finite(f.path, x.a, x.tag);
    write_values<float>(f.u, x.a.span());
}
template <typename... Items> void puts(CopyText& f, const Items&... items) {
    (put(f, items), ...);
}

void header(CopyText& f, const ZebDate& z) {
    puts(f, z.D[0], z.D[1], z.D[2], z.D[3], std::int32_t{0}, CopyReal{"time", 0.0f});
}

// Writes the text of `write` into a new file at path, once it is whole.
template <typename W> void write_copy(const std::string& path, W&& write) {
    CopyText t(path);
    write(t);
    OutUnit f(path);
    t.send_to(f);
    f.close();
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
    write_copy(z.prefix + "ZEBtimp.DAT", [&](CopyText& f) { header(f, z); });
}

void dynp_text(CopyText& f, const State& st, const ZebDate& z, const Levels& l) {
    const SaveOutput& o = st.saved.get<SaveOutput>();
    for (std::int32_t v : {94, 163, 30, 4, 2, 21, 6})
        put(f, v);
    header(f, z);
    puts(f, z.imez, z.jmez, CopyReal{"lat0", z.grid.lat0}, CopyReal{"lon0", z.grid.lon0},
         CopyReal{"zeb_ge2", st.zeb_ge2}, CopyReal{"VKRrcl", st.VKRrcl}, CopyReal{"ptop", z.grid.ptop},
         CopyReal{"dx", z.dx}, CopyReal{"dy", z.dy});
    puts(f, o.isolSL, named_field("VKR_sh", st.VKR_sh), named_field("VKRlon", st.VKRlon),
         named_field("VKRlat", st.VKRlat));
    Array1<float> levels{{DYN_LEVELS}};
    levels(1) = 0.0f;
    for (int k = 1; k <= mz; ++k)
        levels(k + 1) = l.sigma[static_cast<std::size_t>(k - 1)];
    levels(DYN_LEVELS) = 1.0f;
    puts(f, named_field("levels", levels), named_field("pstDY", o.pstDY), named_field("VKRpkt", st.VKRpkt));
    auto own = std::make_unique<Array3<float>>(std::array<int, 3>{mx, my, mz + 1});
    auto forcing = std::make_unique<Array3<float>>(std::array<int, 3>{mx, my, mz + 1});
    heights(st, l, z, *own, *forcing);
    puts(f, named_field("level_z", *own), named_field("VKR_zz", *forcing));
}

void write_dynp(State& st, const ZebDate& z, const Levels& l) {
    write_copy(z.prefix + "ZEBdynp.DAT", [&](CopyText& f) { dynp_text(f, st, z, l); });
}

void write_svtp(const State& st, const ZebDate& z) {
    const SaveOutput& o = st.saved.get<SaveOutput>();
    write_copy(z.prefix + "ZEBsvtp.DAT", [&](CopyText& f) {
        puts(f, o.isolSL, named_field("VKR_sh", st.VKR_sh), st.VKRsvt,
             named_field("SLsrfl", o.SLsrfl, COPY_MOSAIC), named_field("SL_z0", o.SL_z0, COPY_MOSAIC),
             named_field("SL_r0", o.SL_r0, COPY_MOSAIC), named_field("VKRlai", st.VKRlai, COPY_SLOTS),
             named_field("VKRglf", st.VKRglf, COPY_SLOTS), named_field("VKR_ts", st.VKR_ts, COPY_SLOTS),
             named_field("VKR_sw", st.VKR_sw, COPY_SLOTS));
    });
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

using TextGroupWriter = void (*)(CopyText&, const State&, const ZebDate&);

// The date's group is built and checked whole before the file is created or extended.
void series(State& st, const ZebDate& z, std::unique_ptr<OutUnit>& f, const std::string& name,
            TextGroupWriter write) {
    CopyText group(z.prefix + name);
    header(group, z);
    write(group, st, z);
    if (!f) {
        f = std::make_unique<OutUnit>(z.prefix + name);
        st.out.list({"Boundary forcing file " + name + " created"});
    }
    group.send_to(*f);
    st.out.list({"Boundary forcing file " + name + " appended"});
    if (z.last) {
        f->close();
        f.reset();
    }
}

void lbc_group(CopyText& f, const State& st, const ZebDate&) {
    const SaveOutput& o = st.saved.get<SaveOutput>();
    puts(f, named_field("vaxgLB", o.vaxgLB), named_field("vaxdLB", o.vaxdLB, COPY_EAST_STRIP),
         named_field("vayiLB", o.vayiLB), named_field("vaysLB", o.vaysLB, COPY_NORTH_STRIP),
         named_field("VKR_st", st.VKR_st));
}
void ubc_group(CopyText& f, const State& st, const ZebDate&) {
    const SaveOutput& o = st.saved.get<SaveOutput>();
    puts(f, named_field("uairUB", o.uairUB), named_field("vairUB", o.vairUB),
         named_field("pktaUB", o.pktaUB));
}
void sic_group(CopyText& f, const State& st, const ZebDate&) {
    puts(f, named_field("VKRsic", st.VKRsic), named_field("VKRsst", st.VKRsst));
}
void glf_group(CopyText& f, const State& st, const ZebDate&) {
    puts(f, named_field("VKRlai", st.VKRlai, COPY_SLOTS), named_field("VKRglf", st.VKRglf, COPY_SLOTS));
}

} // namespace

void ZEBoutp(State& st) {
    ZebDate z;
    nested_shared_fields(st);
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
