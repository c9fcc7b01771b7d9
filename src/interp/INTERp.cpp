#include "interp/INTERp.hpp"

#include <cstring>
#include <string>

#include "core/lon_difference.hpp"
#include "fortio/stop.hpp"

namespace velkar {

namespace {

constexpr int ORDER_BILINEAR = 1;
constexpr int ORDER_BICUBIC = 3;

// Work storage sized for the largest grid the routine's arrays hold, so that later calls allocate
// nothing.
void size_work(InterpWork& w, int ni, int nj) {
    if (static_cast<int>(w.xa.size()) < ni || static_cast<int>(w.ya.size()) < nj) {
        w.xa.reshape({ni});
        w.ya.reshape({nj});
        w.tmp.reshape({ni + 2, nj + 2}, {0, 0});
    }
}

void size_spline_work(InterpWork& w, int ni, int nj) {
    if (w.w1.empty()) {
        w.w1.reshape({ni, nj});
        w.w2.reshape({ni, nj});
    }
}

bool same_values(const std::vector<float>& copy, const Array2<float>& a) {
    return copy.size() == a.size() && std::memcmp(copy.data(), a.data(), a.size() * sizeof(float)) == 0;
}

// The nested field at a lone point by the non-regular method: the window starts from the latitude
// spacing at the nearest nested point. The index of the nested points is kept while the coordinates
// passed stay the same.
float nested_point_value(OutUnit& log, OnePointKept& kept, const Array2<float>& x, const Array2<float>& y,
                         const Array2<float>& v, float xpt, float ypt) {
    if (!same_values(kept.gx, x) || !same_values(kept.gy, y)) {
        nrg_index_build(kept.index, mx, my, x, y);
        kept.gx.assign(x.begin(), x.end());
        kept.gy.assign(y.begin(), y.end());
    }
    const auto near = nrg_nearest(kept.index, xpt, ypt);
    const float d = near[0] == 0 ? 0.0f : nrg_start_width(y, near[0], near[1], mx, my);
    const NrgBox box = nrg_point_window(log, kept.index, xpt, ypt, d);
    return nrg_weighted_mean(log, x, y, v, box, xpt, ypt, 1, 1);
}

// Whether spherc moves any of the points of dst: whether they reach beyond the longitudes -180 to
// 180 (180 excluded) or the latitudes -90.1 to 90.1. A NaN point, which spherc leaves as it is, may
// count either way: the folded copies would hold the same values.
bool fold_moves(bool SPH, const TargetPoints& dst) {
    if (!SPH)
        return false;
    const PointsExtent e = points_extent(false, dst.mx, dst.my, *dst.xo, *dst.yo);
    return !(e.xmin >= -180.0f && e.xmax < 180.0f && e.ymin >= -90.1f && e.ymax <= 90.1f);
}

// The points of dst folded by spherc into xf, yf, again while a fold still moves some (a longitude
// beyond 540 degrees takes two); false when a pass changed nothing, as on NaN points, which no fold
// moves however often it is asked.
bool fold_points(bool SPH, const TargetPoints& dst, Array2<float>& xf, Array2<float>& yf) {
    xf.reshape({dst.mx, dst.my});
    yf.reshape({dst.mx, dst.my});
    bool changed = false;
    for (int j = 1; j <= dst.my; ++j) {
        for (int i = 1; i <= dst.mx; ++i) {
            const float x = dst.x(i, j), y = dst.y(i, j);
            const LonLat p = folded(SPH, x, y);
            changed = changed || std::memcmp(&p.lon, &x, sizeof(float)) != 0 ||
                      std::memcmp(&p.lat, &y, sizeof(float)) != 0;
            xf(i, j) = p.lon;
            yf(i, j) = p.lat;
        }
    }
    return changed;
}

} // namespace

void bicubic_step_plan(OutUnit& log, BilScratch& tables, const SourceGrid& src, const TargetPoints& dst,
                       BicPlan& plan) {
    // Two sets of folded copies, taking turns while the fold goes on moving points.
    Array2<float> folded_x[2], folded_y[2];
    TargetPoints points = dst;
    for (int turn = 0; fold_moves(src.SPH, points); turn ^= 1) {
        if (!fold_points(src.SPH, points, folded_x[turn], folded_y[turn]))
            break;
        points = target_points(dst.mx, dst.my, folded_x[turn], folded_y[turn]);
    }
    check_bil_domain(log, tables, src, points, "--- STOP in intbic ---");
    bic_plan(log, src, points, plan);
}

void bicubic_step(OutUnit& log, BilScratch& bil, BicScratch& bic, const SourceGrid& src,
                  const TargetPoints& dst, const Array2<float>& v, Array2<float>& w1, Array2<float>& w2,
                  Array2<float>& vo) {
    bicubic_step_plan(log, bil, src, dst, bic.plan);
    bic_apply(bic.plan, v, w1, w2, vo);
}

void bicubic_step(State& st, Array2<float>& w1, Array2<float>& w2, int ni, int nj, const Array1<float>& xi,
                  const Array1<float>& yi, const Array2<float>& v, bool SPH, int mxo, int myo,
                  const Array2<float>& xo, const Array2<float>& yo, Array2<float>& vo) {
    bicubic_step(st.out, st.saved.get<BilScratch>(), st.saved.get<BicScratch>(),
                 source_grid(ni, nj, xi, yi, SPH), target_points(mxo, myo, xo, yo), v, w1, w2, vo);
}

std::array<int, 2> forcing_window(State& st, std::string_view routine) {
    const int ni = st.LSCni;
    const int nj = st.LSCnj;
    if (ni < 1 || ni > LSCmx || nj < 1 || nj > LSCmy) {
        stop(st.out, {{"Forcing window of", ni, "x", nj, "points is not within", LSCmx, "x", LSCmy},
                      {"--- STOP in " + std::string(routine) + " ---"}});
    }
    return {ni, nj};
}

namespace {

// The 1-D axes of the regular forcing grid, longitudes above 180 shifted by -360.
void fill_axes(Array1<float>& xa, Array1<float>& ya, int ni, int nj, const Array2<float>& x2d,
               const Array2<float>& y2d) {
    for (int i = 1; i <= ni; ++i)
        xa(i) = lon_west_of_180(x2d(i, 1));
    for (int j = 1; j <= nj; ++j)
        ya(j) = y2d(1, j);
}

// The 1-D axes of the window of src in work, as the source grid of the methods.
SourceGrid regular_axes(InterpWork& work, const GridFields& src) {
    size_work(work, src.x2d->extent(1), src.x2d->extent(2));
    fill_axes(work.xa, work.ya, src.ni, src.nj, *src.x2d, *src.y2d);
    return source_grid(src.ni, src.nj, work.xa, work.ya, src.SPH);
}

} // namespace

void inthor_regular(OutUnit& log, InterpWork& work, InterpPlans& plans, PlanGrid grid, int order,
                    const GridFields& src, const TargetPoints& dst, const Array2<float>& v,
                    Array2<float>& vo) {
    const SourceGrid axes = regular_axes(work, src);
    if (order == ORDER_BILINEAR) {
        bil_apply(plans.bilinear(log, grid, axes, dst), v, vo);
    } else if (order == ORDER_BICUBIC) {
        size_spline_work(work, src.x2d->extent(1), src.x2d->extent(2));
        bic_apply(plans.bicubic(log, grid, axes, dst), v, work.w1, work.w2, vo);
    }
}

PlanGrid forcing_plan_grid(const State& st, const Array2<float>& x2d) {
    if (&x2d == &st.LSC__x)
        return PlanGrid::mass;
    if (&x2d == &st.LSC_xu)
        return PlanGrid::u;
    if (&x2d == &st.LSC_xv)
        return PlanGrid::v;
    return PlanGrid::other;
}

namespace {

// inthor and inthorv on a regular grid: the plan of the grid x2d is in the run's cache.
void regular_step(State& st, InterpWork& work, int order, const GridFields& src, const TargetPoints& dst,
                  const Array2<float>& v, Array2<float>& vo) {
    inthor_regular(st.out, work, st.saved.get<InterpPlans>(), forcing_plan_grid(st, *src.x2d), order, src,
                   dst, v, vo);
}

} // namespace

void inthor(State& st, int order, const Array2<float>& x2d, const Array2<float>& y2d, const Array2<float>& v,
            bool SPH, const Array2<float>& xo, const Array2<float>& yo, Array2<float>& vo, bool REG,
            Array2<std::int32_t>& posx, Array2<std::int32_t>& posy) {
    const auto [ni, nj] = forcing_window(st, "inthor");
    if (!REG) {
        INTnrg2(st, ni, nj, x2d, y2d, v, mx, my, xo, yo, vo, posx, posy);
        return;
    }
    regular_step(st, st.saved.get<HorScratch>().hor, order, {ni, nj, &x2d, &y2d, SPH},
                 target_points(mx, my, xo, yo), v, vo);
}

void inthorv(State& st, int order, const Array2<float>& x2d, const Array2<float>& y2d, const Array2<float>& v,
             bool SPH, const Array2<float>& xo, const Array2<float>& yo, Array2<float>& vo, bool REG,
             Array2<std::int32_t>& /*posx*/, Array2<std::int32_t>& /*posy*/) {
    const auto [ni, nj] = forcing_window(st, "inthorv");
    if (!REG) {
        stop(st.out, {StopLine::cause({"Non-regular grid  "}), StopLine::cause({"  + staggered :   "}),
                      StopLine::cause({"This is not possible with current VELKAR"})});
    }
    regular_step(st, st.saved.get<HorScratch>().horv, order, {ni, nj, &x2d, &y2d, SPH},
                 target_points(mx, my, xo, yo), v, vo);
}

const BilPlan* inthor_plan(State& st, const Array2<float>& x2d, const Array2<float>& y2d, bool SPH,
                           const Array2<float>& xo, const Array2<float>& yo) {
    const int ni = st.LSCni, nj = st.LSCnj;
    if (ni < 1 || ni > x2d.extent(1) || nj < 1 || nj > x2d.extent(2))
        return nullptr;
    Array1<float> xa({ni}), ya({nj});
    fill_axes(xa, ya, ni, nj, x2d, y2d);
    return st.saved.get<InterpPlans>().find_bilinear(
        forcing_plan_grid(st, x2d), source_grid(ni, nj, xa, ya, SPH), target_points(mx, my, xo, yo));
}

void interp_grids_changed(State& st) {
    st.saved.get<InterpPlans>().new_generation();
}

void inthor1(OutUnit& log, OnePointKept& kept, OnePointScratch& scratch, BilScratch& bil, BicScratch& bic,
             int order, const Array2<float>& x, const Array2<float>& y, const Array2<float>& v, bool SPH,
             float xpt, float ypt, float& vpt, bool REG, std::int32_t& posx, std::int32_t& posy) {
    scratch.xo(1, 1) = xpt;
    scratch.yo(1, 1) = ypt;
    scratch.posx = posx;
    scratch.posy = posy;
    if (!REG) {
        kept.vo(1, 1) = nested_point_value(log, kept, x, y, v, xpt, ypt);
    } else {
        InterpWork& w = scratch.work;
        size_work(w, mx, my);
        for (int i = 1; i <= mx; ++i)
            w.xa(i) = x(i, 1);
        for (int j = 1; j <= my; ++j)
            w.ya(j) = y(1, j);
        if (order == ORDER_BILINEAR) {
            INTbil(log, bil, mx, my, w.xa, w.ya, v, SPH, 1, 1, scratch.xo, scratch.yo, kept.vo, w.tmp);
        } else if (order == ORDER_BICUBIC) {
            size_spline_work(w, mx, my);
            bicubic_step(log, bil, bic, source_grid(mx, my, w.xa, w.ya, SPH),
                         target_points(1, 1, scratch.xo, scratch.yo), v, w.w1, w.w2, kept.vo);
        }
    }
    vpt = kept.vo(1, 1);
    posx = scratch.posx;
    posy = scratch.posy;
}

void inthor1(State& st, int order, const Array2<float>& x, const Array2<float>& y, const Array2<float>& v,
             bool SPH, float xpt, float ypt, float& vpt, bool REG, std::int32_t& posx, std::int32_t& posy) {
    inthor1(st.out, st.saved.get<OnePointKept>(), st.saved.get<OnePointScratch>(), st.saved.get<BilScratch>(),
            st.saved.get<BicScratch>(), order, x, y, v, SPH, xpt, ypt, vpt, REG, posx, posy);
}

} // namespace velkar
