#include "output/ZEBdom.hpp"

#include <cmath>
#include <iterator>
#include <span>
#include <vector>

#include "blocks/state.hpp"
#include "fortio/fortio.hpp"
#include "output/save_output.hpp"

namespace velkar {

namespace {

constexpr int LEVELS_WRITTEN = 30;
constexpr int PRINT_AMOUNT = 2;
constexpr int NETCDF_OUTPUT_PARAMS[2] = {30, 21};
constexpr float Z0_SEA = 0.001f, Z0_SNOW = 0.0001f, Z0_LAND = 0.1f, UNUSED_DAY = 86400.0f; // m, m, m, s
constexpr float INIT_1D_TIME = 0.0f;
constexpr float INIT_DT_AIR_SURFACE = 0.0f; // K
constexpr float INIT_SOIL_HUMIDITY[4] = {0.15f, 0.2f, 0.15f, 0.1f};

constexpr const char* INT_BLOCK = "(1P,10I13)";
constexpr const char* REAL_BLOCK = "(1P,10E13.6)";

void header(OutUnit& u, const State& st, const ZebDate& z) {
    const ZebGrdCtr& g = z.grid;
    const auto& io = st.saved.get<SaveOutput>();
    u.fmt("(A3,15X,'ON (mx,my,mz) = (',I4,' x',I4,' x',I3,' ) ',' Label + GRID of Simulation')",
          {st.RUNlab, z.mx_w, z.my_w, LEVELS_WRITTEN});
    u.fmt("(3E13.6,14X,' Phi,Lam / x-Axis Direction')", {g.lat0, g.lon0, st.zeb_ge2});
    u.fmt("(4I4,I4,33X,' Month:Day:Hour / Time Zone')", {z.D[1], z.D[2], z.D[3], time_zone(g.lon0), z.D[0]});
    u.fmt("(3I4,41X,' x,y Origin/Projection Type')", {z.imez, z.jmez, st.zebmap});
    u.fmt("(5I4,33X,' i Indices (Surface Output)')",
          {io.igrdIO[0], io.igrdIO[1], io.igrdIO[2], io.igrdIO[3], io.igrdIO[4]});
    u.fmt("(5I4,33X,' j Indices (Surface Output)')",
          {io.jgrdIO[0], io.jgrdIO[1], io.jgrdIO[2], io.jgrdIO[3], io.jgrdIO[4]});
    u.fmt("(I4,49X,' Print Amount Parameter')", {PRINT_AMOUNT});
    u.fmt("(3I4,41X,' i Output Indices  (ZEBwri)')", {1, z.mx_w, 1});
    u.fmt("(3I4,41X,' j Output Indices')", {1, z.my_w, 1});
    u.fmt("(3I4,41X,' k Output Indices')", {1, LEVELS_WRITTEN, 1});
    u.fmt("(2I4,45X,' Output Parameters / NetCDF')", {NETCDF_OUTPUT_PARAMS[0], NETCDF_OUTPUT_PARAMS[1]});
    u.fmt("(3E13.6,14X,' Hor. Grid Dist./ Time Step')", {z.dx, z.dy, z.dt});
    u.fmt("(L3,50X,' Vertical Grid Type Paramet')", {g.heights});
    u.fmt("(E13.6,40X,' Model   Top Pressure (kPa)')", {g.ptop});
    u.fmt("(4E13.6,'  Lowest k + 3Vert.Grid Par.')", {g.zlev1, g.aavu, g.bbvu, g.ccvu});
    const FilterCoefficients& f = z.filter;
    u.fmt("(4E13.6,'  Filter Selectivity T, u, p')", {f.epsT, f.epsU, f.epsP, f.Kh});
    u.fmt("(2E13.6,27X,' Horiz.vKar**2  / Up.Sponge')", {f.vK2, f.sponge});
    u.fmt("(2E13.6,27X,' 1-D Initialis. Time + Step')", {INIT_1D_TIME, z.dt});
    u.fmt("(4E13.6,'  z0 Par.Sea/Snow/Land-unused')", {Z0_SEA, Z0_SNOW, Z0_LAND, UNUSED_DAY});
    u.fmt("(E13.6,40X,' SST:(for vert. grid only).')", {g.T0});
    u.fmt("(E13.6,40X,' Initial  T(Air)-T(Surface)')", {INIT_DT_AIR_SURFACE});
    u.fmt("(4E13.6,'  Initial Soil Humid.Variab.')",
          {INIT_SOIL_HUMIDITY[0], INIT_SOIL_HUMIDITY[1], INIT_SOIL_HUMIDITY[2], INIT_SOIL_HUMIDITY[3]});
}

// A titled block: the title line, then the values ten per line in one formatted write.
template <typename T> void block(OutUnit& u, std::string_view title_fmt, std::span<const T> v) {
    u.fmt(title_fmt, {});
    std::vector<FValue> values;
    values.reserve(v.size());
    for (const T& x : v)
        values.emplace_back(x);
    u.fmt(std::is_integral_v<T> ? INT_BLOCK : REAL_BLOCK, values);
}

template <typename T, int R> void block(OutUnit& u, std::string_view title_fmt, const Array<T, R>& a) {
    block(u, title_fmt, a.span());
}

// One row of a (mx, my) field: the 2-D version's longitudes and latitudes.
std::vector<float> row_of(const Array2<float>& a, int j) {
    std::vector<float> r(mx);
    for (int i = 1; i <= mx; ++i)
        r[i - 1] = a(i, j);
    return r;
}

// The surface blocks in their order, from the fields of either model variant: the integer surface types,
// then ten real fields.
template <typename Types, typename... Reals>
void surface_blocks(OutUnit& u, const Types& types, const Reals&... reals) {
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
    static_assert(sizeof...(Reals) + 1 == std::size(TITLES));
    block(u, TITLES[0], types);
    int n = 1;
    (block(u, TITLES[n++], reals), ...);
}

void blocks_3d(OutUnit& u, const State& st) {
    const SaveOutput& o = st.saved.get<SaveOutput>();
    surface_blocks(u, o.isolSL, st.VKR_sh, o.SL_z0, o.SL_r0, o.ch0SL, o.rsurSL, o.alb0SL, o.eps0SL, o.D1_SL,
                   st.VKRlon, st.VKRlat);
}

void blocks_2d(OutUnit& u, const State& st, int jrow) {
    const SaveOutput& o = st.saved.get<SaveOutput>();
    const std::vector<float> lon = row_of(st.VKRlon, jrow), lat = row_of(st.VKRlat, jrow);
    surface_blocks(u, o.isol1D, o.sh_1D, o.z0__1D, o.r0__1D, o.ch0_1D, o.rsur1D, o.alb01D, o.eps01D, o.d1__1D,
                   std::span<const float>(lon), std::span<const float>(lat));
}

} // namespace

std::int32_t time_zone(float lon0) {
    constexpr float DEGREES_PER_HOUR = 15.0f;
    auto z = static_cast<std::int32_t>(std::lround(lon0 / DEGREES_PER_HOUR));
    if (z > 12)
        z -= 24;
    if (z < -12)
        z += 24;
    return z;
}

void ZEBdom(const State& st, const ZebDate& z) {
    OutUnit u(z.prefix + "ZEBdom.dat");
    header(u, st, z);
    if (z.three_d)
        blocks_3d(u, st);
    else
        blocks_2d(u, st, z.jrow);
    block(u, "(' SIGMA')", std::span<const float>(st.saved.get<SaveOutput>().sigma));
    u.close();
}

} // namespace velkar
