/*
 * Builds the nested model's run description in memory and writes it to disk in one piece. header
 * writes the fixed-column lines from the ZebDate's grid and filter data and from the saved output
 * block. Then the 3-D or 2-D variant writes the surface blocks through surface_blocks, and ZEBdom
 * adds the sigma levels last. Every real passes a finiteness check before it is formatted: header
 * scalars by name in check_scalars, and fields through DomReals, which carry the span, shape and
 * tag that a stop message uses. The file is opened only after the last block, and the captured
 * text is copied into it.
 */
#include "output/ZEBdom.hpp"

#include <cmath>
#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "blocks/state.hpp"
#include "fortio/fortio.hpp"
#include "output/save_output.hpp"

namespace velkar {

namespace {

// The header states 30 levels and k indices 1 to 30 from this constant, while the closing sigma
// block is sized by mz.
constexpr int LEVELS_WRITTEN = 30;
// Fixed header values: the print-amount line takes 2, and the NetCDF line takes the two entries of
// NETCDF_OUTPUT_PARAMS in order.
constexpr int PRINT_AMOUNT = 2;
constexpr int NETCDF_OUTPUT_PARAMS[2] = {30, 21};
// These go on the z0 line in this order: sea, snow and land roughness, then UNUSED_DAY in the
// fourth field.
constexpr float Z0_SEA = 0.001f, Z0_SNOW = 0.0001f, Z0_LAND = 0.1f, UNUSED_DAY = 86400.0f; // m, m, m, s
constexpr float INIT_1D_TIME = 0.0f;
constexpr float INIT_DT_AIR_SURFACE = 0.0f; // K
// The four values of the header's last line, written in this order.
constexpr float INIT_SOIL_HUMIDITY[4] = {0.15f, 0.2f, 0.15f, 0.1f};

// In E13.6, the 1P scale factor puts one mantissa digit before the point. After ten values the
// format starts a new line, so 25 values give lines of 10, 10 and 5.
constexpr const char* INT_BLOCK = "(1P,10I13)";
constexpr const char* REAL_BLOCK = "(1P,10E13.6)";

// The surface tiles of the roughness lengths, and the 2-D version's column profiles.
constexpr FieldTag DOM_MOSAIC{.name = "", .third = "mosaic"};
constexpr FieldTag DOM_PROFILE{.name = "", .on_grid = false};

// The text of ZEBdom.dat, built in memory with every real checked on its way in, so that a value that
// is not finite stops the run before the file is created: the file is whole or absent.
struct DomText {
    // u starts capturing at once, so every fmt call from header and the blocks appends to memory
    // instead of a file.
    explicit DomText(std::string file) : path(std::move(file)) { u.capture(); }
    // Names the file in every check message, and is also the file that ZEBdom finally opens.
    std::string path;
    OutUnit u;
};

// A real field of a block with the name and place its message gives it.
struct DomReals {
    // Views the values without owning them, so the array or vector must outlive the DomReals. The
    // local lon and lat rows of blocks_2d do so for the length of their surface_blocks call.
    std::span<const float> v;
    int rank = 1;
    // Extents of dimensions 1 to rank; the unused trailing entries stay 1.
    std::array<int, 4> extent{1, 1, 1, 1};
    FieldTag tag;
};

// Copies the extent of each of the R dimensions. An array with extents (96, 165, 3) gives rank 3
// and extent {96, 165, 3, 1}.
template <int R> DomReals dom_reals(std::string_view name, const Array<float, R>& a, FieldTag tag = {}) {
    DomReals r{a.span(), R, {1, 1, 1, 1}, tag};
    for (int d = 1; d <= R; ++d)
        r.extent[static_cast<std::size_t>(d - 1)] = a.extent(d);
    // The name is set after the tag is copied, so a tag such as DOM_MOSAIC keeps its other entries
    // and takes this field's name.
    r.tag.name = name;
    return r;
}

// Named scalars of the header, checked before their line is written.
void check_scalars(const DomText& t, std::initializer_list<std::pair<std::string_view, float>> values) {
    // require_finite gets the file path and the value's name, so a stop message names the header
    // value that is not finite.
    for (const auto& [name, v] : values)
        require_finite(t.path, v, name);
}

// Only the reals go through check_scalars; the integer and logical values are written unchecked.
// Each fmt call adds one line, in the order the nested model reads them.
void header(DomText& t, const State& st, const ZebDate& z) {
    OutUnit& u = t.u;
    const ZebGrdCtr& g = z.grid;
    const FilterCoefficients& f = z.filter;
    check_scalars(t, {{"lat0", g.lat0},
                      {"lon0", g.lon0},
                      {"zeb_ge2", st.zeb_ge2},
                      {"dx", z.dx},
                      {"dy", z.dy},
                      {"dt", z.dt},
                      {"ptop", g.ptop},
                      {"zlev1", g.zlev1},
                      {"aavu", g.aavu},
                      {"bbvu", g.bbvu},
                      {"ccvu", g.ccvu},
                      {"epsT", f.epsT},
                      {"epsU", f.epsU},
                      {"epsP", f.epsP},
                      {"Kh", f.Kh},
                      {"vK2", f.vK2},
                      {"sponge", f.sponge},
                      {"T0", g.T0}});
    const auto& io = st.saved.get<SaveOutput>();
    u.fmt("(A3,15X,'ON (mx,my,mz) = (',I4,' x',I4,' x',I3,' ) ',' Label + GRID of Simulation')",
          {st.RUNlab, z.mx_w, z.my_w, LEVELS_WRITTEN});
    u.fmt("(3E13.6,14X,' Phi,Lam / x-Axis Direction')", {g.lat0, g.lon0, st.zeb_ge2});
    // The five I4 fields take D[1], D[2], D[3], the time zone of lon0, and then D[0].
    u.fmt("(4I4,I4,33X,' Month:Day:Hour / Time Zone')", {z.D[1], z.D[2], z.D[3], time_zone(g.lon0), z.D[0]});
    u.fmt("(3I4,41X,' x,y Origin/Projection Type')", {z.imez, z.jmez, st.zebmap});
    // The surface output indices come from the saved output block: five i values on one line and
    // five j values on the next.
    u.fmt("(5I4,33X,' i Indices (Surface Output)')",
          {io.igrdIO[0], io.igrdIO[1], io.igrdIO[2], io.igrdIO[3], io.igrdIO[4]});
    u.fmt("(5I4,33X,' j Indices (Surface Output)')",
          {io.jgrdIO[0], io.jgrdIO[1], io.jgrdIO[2], io.jgrdIO[3], io.jgrdIO[4]});
    u.fmt("(I4,49X,' Print Amount Parameter')", {PRINT_AMOUNT});
    // The i and j output indices span the whole written grid, 1 to mx_w and 1 to my_w, with step
    // 1.
    u.fmt("(3I4,41X,' i Output Indices  (ZEBwri)')", {1, z.mx_w, 1});
    u.fmt("(3I4,41X,' j Output Indices')", {1, z.my_w, 1});
    u.fmt("(3I4,41X,' k Output Indices')", {1, LEVELS_WRITTEN, 1});
    u.fmt("(2I4,45X,' Output Parameters / NetCDF')", {NETCDF_OUTPUT_PARAMS[0], NETCDF_OUTPUT_PARAMS[1]});
    u.fmt("(3E13.6,14X,' Hor. Grid Dist./ Time Step')", {z.dx, z.dy, z.dt});
    // g.heights goes out as a Fortran logical in an L3 field.
    u.fmt("(L3,50X,' Vertical Grid Type Paramet')", {g.heights});
    u.fmt("(E13.6,40X,' Model   Top Pressure (kPa)')", {g.ptop});
    u.fmt("(4E13.6,'  Lowest k + 3Vert.Grid Par.')", {g.zlev1, g.aavu, g.bbvu, g.ccvu});
    u.fmt("(4E13.6,'  Filter Selectivity T, u, p')", {f.epsT, f.epsU, f.epsP, f.Kh});
    u.fmt("(2E13.6,27X,' Horiz.vKar**2  / Up.Sponge')", {f.vK2, f.sponge});
    // The 1-D initialisation time is 0, and its step is the model time step dt.
    u.fmt("(2E13.6,27X,' 1-D Initialis. Time + Step')", {INIT_1D_TIME, z.dt});
    u.fmt("(4E13.6,'  z0 Par.Sea/Snow/Land-unused')", {Z0_SEA, Z0_SNOW, Z0_LAND, UNUSED_DAY});
    u.fmt("(E13.6,40X,' SST:(for vert. grid only).')", {g.T0});
    u.fmt("(E13.6,40X,' Initial  T(Air)-T(Surface)')", {INIT_DT_AIR_SURFACE});
    u.fmt("(4E13.6,'  Initial Soil Humid.Variab.')",
          {INIT_SOIL_HUMIDITY[0], INIT_SOIL_HUMIDITY[1], INIT_SOIL_HUMIDITY[2], INIT_SOIL_HUMIDITY[3]});
}

// A titled block: the title line, then the values ten per line in one formatted write.
template <typename T> void block(OutUnit& u, std::string_view title_fmt, std::span<const T> v) {
    // The title format has no value descriptors, so this call writes the title text alone.
    u.fmt(title_fmt, {});
    // All values go to one formatted write, so the format, not this loop, decides where lines
    // break.
    std::vector<FValue> values;
    values.reserve(v.size());
    for (const T& x : v)
        values.emplace_back(x);
    // int32_t blocks take the I13 format and float blocks the E13.6 format.
    u.fmt(std::is_integral_v<T> ? INT_BLOCK : REAL_BLOCK, values);
}

template <int R> void block(DomText& t, std::string_view title_fmt, const Array<std::int32_t, R>& a) {
    // Integer blocks skip the finiteness check.
    block(t.u, title_fmt, a.span());
}

void block(DomText& t, std::string_view title_fmt, const DomReals& r) {
    // The whole field is checked before its title is written, so a failure adds nothing of the
    // block to the captured text.
    require_finite_field(t.path, r.v, r.rank, r.extent, r.tag);
    block(t.u, title_fmt, r.v);
}

// Row j of a (mx, my) field, as the 2-D version writes its longitudes and latitudes: named at its grid
// points.
DomReals dom_row(std::string_view name, std::span<const float> row, int j) {
    // The span covers one row: rank 2, with extent {mx, 1}. j0 holds j - 1, which is 4 for row 5.
    return {row, 2, {mx, 1, 1, 1}, FieldTag{.name = name, .j0 = j - 1}};
}

// One row of a (mx, my) field: the 2-D version's longitudes and latitudes.
std::vector<float> row_of(const Array2<float>& a, int j) {
    // Copies a(i, j) for i = 1..mx into the 0-based positions 0..mx-1.
    std::vector<float> r(mx);
    for (int i = 1; i <= mx; ++i)
        r[i - 1] = a(i, j);
    return r;
}

// The surface blocks in their order, from the fields of either model variant: the integer surface types,
// then ten real fields.
template <typename Types, typename... Reals>
void surface_blocks(DomText& u, const Types& types, const Reals&... reals) {
    // TITLES[0] goes with the integer types, and TITLES[1] to TITLES[10] go with the ten reals in
    // argument order.
    static constexpr const char* TITLES[] = {"(' SOIL TYPES')",
                                             "(' TOPOGRAPHY')",
                                             "(' ROUGHNESS LENGTH (MOMENTUM)')",
                                             "(' ROUGHNESS LENGTH (HEAT,HUMIDITY)')",
                                             "(' BULK COEFFICIENT      (HUMIDITY)')",
                                             "(' LEAF SURFACE RESISTANCE')",
                                             "(' SURFACE ALBEDO')",
                                             "(' SURFACE EMISSIVITY (IR)')",
                                             "(' Rhos Cs sqrt(kappas Tau1) (GROUND)')",
                                             "(' LONGITUDE')",
                                             "(' LATITUDE')"};
    // Compilation fails unless exactly ten reals are passed, one for each remaining title.
    static_assert(sizeof...(Reals) + 1 == std::size(TITLES));
    block(u, TITLES[0], types);
    // The comma fold runs its calls left to right, so n++ hands titles 1 through 10 to the reals
    // in their argument order.
    int n = 1;
    (block(u, TITLES[n++], reals), ...);
}

void blocks_3d(DomText& u, const State& st) {
    const SaveOutput& o = st.saved.get<SaveOutput>();
    // The 3-D version writes full fields; only the two roughness lengths carry the mosaic tag.
    surface_blocks(u, o.isolSL, dom_reals("VKR_sh", st.VKR_sh), dom_reals("SL_z0", o.SL_z0, DOM_MOSAIC),
                   dom_reals("SL_r0", o.SL_r0, DOM_MOSAIC), dom_reals("ch0SL", o.ch0SL),
                   dom_reals("rsurSL", o.rsurSL), dom_reals("alb0SL", o.alb0SL),
                   dom_reals("eps0SL", o.eps0SL), dom_reals("D1_SL", o.D1_SL), dom_reals("VKRlon", st.VKRlon),
                   dom_reals("VKRlat", st.VKRlat));
}

void blocks_2d(DomText& u, const State& st, int jrow) {
    const SaveOutput& o = st.saved.get<SaveOutput>();
    // Only row jrow of the longitudes and latitudes is written. These copies must live until
    // surface_blocks returns, because dom_row keeps only a span of them.
    const std::vector<float> lon = row_of(st.VKRlon, jrow), lat = row_of(st.VKRlat, jrow);
    surface_blocks(u, o.isol1D, dom_reals("sh_1D", o.sh_1D, DOM_PROFILE),
                   dom_reals("z0__1D", o.z0__1D, DOM_PROFILE), dom_reals("r0__1D", o.r0__1D, DOM_PROFILE),
                   dom_reals("ch0_1D", o.ch0_1D, DOM_PROFILE), dom_reals("rsur1D", o.rsur1D, DOM_PROFILE),
                   dom_reals("alb01D", o.alb01D, DOM_PROFILE), dom_reals("eps01D", o.eps01D, DOM_PROFILE),
                   dom_reals("d1__1D", o.d1__1D, DOM_PROFILE), dom_row("VKRlon", lon, jrow),
                   dom_row("VKRlat", lat, jrow));
}

} // namespace

std::int32_t time_zone(float lon0) {
    constexpr float DEGREES_PER_HOUR = 15.0f;
    // Worked examples: lon0 = 187.5 gives 12.5, which rounds to 13 and folds to -11. lon0 = -100
    // gives -6.67, which rounds to -7 and stays.
    auto z = static_cast<std::int32_t>(std::lround(lon0 / DEGREES_PER_HOUR));
    if (z > 12)
        z -= 24;
    if (z < -12)
        z += 24;
    return z;
}

void ZEBdom(const State& st, const ZebDate& z) {
    // Nothing reaches disk yet, because DomText captures every line in memory.
    DomText t(z.prefix + "ZEBdom.dat");
    header(t, st, z);
    if (z.three_d)
        blocks_3d(t, st);
    else
        blocks_2d(t, st, z.jrow);
    // The sigma block holds mz values, read through a span over the saved sigma levels and checked
    // under the name sigma.
    const auto& sigma = st.saved.get<SaveOutput>().sigma;
    block(t, "(' SIGMA')",
          DomReals{std::span<const float>(sigma), 1, {mz, 1, 1, 1}, FieldTag{.name = "sigma"}});
    // The file is opened only now, after every check has passed, and it receives the whole
    // captured text in one raw write.
    OutUnit u(t.path);
    u.raw(t.u.captured());
    u.close();
}

} // namespace velkar
