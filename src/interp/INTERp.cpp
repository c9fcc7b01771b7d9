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

// Whether spherc moves any of the mx x my points (xo, yo): whether they reach beyond the longitudes
// -180 to 180 (180 excluded) or the latitudes -90.1 to 90.1. A NaN point, which spherc leaves as it is,
// may count either way: the folded copies would hold the same values.
bool fold_moves(bool SPH, int mxo, int myo, const Array2<float>& xo, const Array2<float>& yo) {
    if (!SPH)
        return false;
    const PointsExtent e = points_extent(false, mxo, myo, xo, yo);
    return !(e.xmin >= -180.0f && e.xmax < 180.0f && e.ymin >= -90.1f && e.ymax <= 90.1f);
}

} // namespace

void bicubic_step(OutUnit& log, BilScratch& bil, BicScratch& bic, Array2<float>& w1, Array2<float>& w2,
                  int ni, int nj, const Array1<float>& xi, const Array1<float>& yi, const Array2<float>& v,
                  bool SPH, int mxo, int myo, const Array2<float>& xo, const Array2<float>& yo,
                  Array2<float>& vo) {
    if (!fold_moves(SPH, mxo, myo, xo, yo)) {
        check_bil_domain(log, bil, ni, nj, xi, yi, SPH, mxo, myo, xo, yo, "--- STOP in intbic ---");
        intbic(log, bic, w1, w2, ni, nj, xi, yi, v, mxo, myo, xo, yo, vo);
        return;
    }
    Array2<float> xf({mxo, myo}), yf({mxo, myo});
    for (int j = 1; j <= myo; ++j) {
        for (int i = 1; i <= mxo; ++i) {
            const LonLat p = folded(SPH, xo(i, j), yo(i, j));
            xf(i, j) = p.lon;
            yf(i, j) = p.lat;
        }
    }
    bicubic_step(log, bil, bic, w1, w2, ni, nj, xi, yi, v, SPH, mxo, myo, xf, yf, vo);
}

void bicubic_step(State& st, Array2<float>& w1, Array2<float>& w2, int ni, int nj, const Array1<float>& xi,
                  const Array1<float>& yi, const Array2<float>& v, bool SPH, int mxo, int myo,
                  const Array2<float>& xo, const Array2<float>& yo, Array2<float>& vo) {
    bicubic_step(st.out, st.saved.get<BilScratch>(), st.saved.get<BicScratch>(), w1, w2, ni, nj, xi, yi, v,
                 SPH, mxo, myo, xo, yo, vo);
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

void regular_axes(InterpWork& work, int ni, int nj, const Array2<float>& x2d, const Array2<float>& y2d) {
    size_work(work, x2d.extent(1), x2d.extent(2));
    fill_axes(work.xa, work.ya, ni, nj, x2d, y2d);
}

} // namespace

void inthor_regular(OutUnit& log, InterpWork& work, BilScratch& bil, BicScratch& bic, int order, int ni,
                    int nj, const Array2<float>& x2d, const Array2<float>& y2d, const Array2<float>& v,
                    bool SPH, const Array2<float>& xo, const Array2<float>& yo, Array2<float>& vo) {
    regular_axes(work, ni, nj, x2d, y2d);
    if (order == ORDER_BILINEAR) {
        INTbil(log, bil, ni, nj, work.xa, work.ya, v, SPH, mx, my, xo, yo, vo, work.tmp);
    } else if (order == ORDER_BICUBIC) {
        size_spline_work(work, x2d.extent(1), x2d.extent(2));
        bicubic_step(log, bil, bic, work.w1, work.w2, ni, nj, work.xa, work.ya, v, SPH, mx, my, xo, yo, vo);
    }
}

void inthor_regular(OutUnit& log, InterpWork& work, BilScratch& bil, BilPlans& plans, BicScratch& bic,
                    int order, int ni, int nj, const Array2<float>& x2d, const Array2<float>& y2d,
                    const Array2<float>& v, bool SPH, const Array2<float>& xo, const Array2<float>& yo,
                    Array2<float>& vo) {
    regular_axes(work, ni, nj, x2d, y2d);
    if (order == ORDER_BILINEAR) {
        INTbil(log, bil, plans, ni, nj, work.xa, work.ya, v, SPH, mx, my, xo, yo, vo);
    } else if (order == ORDER_BICUBIC) {
        size_spline_work(work, x2d.extent(1), x2d.extent(2));
        bicubic_step(log, bil, bic, work.w1, work.w2, ni, nj, work.xa, work.ya, v, SPH, mx, my, xo, yo, vo);
    }
}

void inthor(State& st, int order, const Array2<float>& x2d, const Array2<float>& y2d, const Array2<float>& v,
            bool SPH, const Array2<float>& xo, const Array2<float>& yo, Array2<float>& vo, bool REG,
            Array2<std::int32_t>& posx, Array2<std::int32_t>& posy) {
    const auto [ni, nj] = forcing_window(st, "inthor");
    if (!REG) {
        INTnrg2(st.out, st.saved.get<NrgKept>(), st.saved.get<NrgScratch>(), st, st.LSCtim, ni, nj, x2d, y2d,
                v, mx, my, xo, yo, vo, posx, posy);
        return;
    }
    inthor_regular(st.out, st.saved.get<HorScratch>().hor, st.saved.get<BilScratch>(),
                   st.saved.get<BilPlans>(), st.saved.get<BicScratch>(), order, ni, nj, x2d, y2d, v, SPH, xo,
                   yo, vo);
}

void inthorv(State& st, int order, const Array2<float>& x2d, const Array2<float>& y2d, const Array2<float>& v,
             bool SPH, const Array2<float>& xo, const Array2<float>& yo, Array2<float>& vo, bool REG,
             Array2<std::int32_t>& /*posx*/, Array2<std::int32_t>& /*posy*/) {
    const auto [ni, nj] = forcing_window(st, "inthorv");
    if (!REG) {
        stop(st.out, {StopLine::cause({"Non-regular grid  "}), StopLine::cause({"  + staggered :   "}),
                      StopLine::cause({"This is not possible with current VELKAR"})});
    }
    inthor_regular(st.out, st.saved.get<HorScratch>().horv, st.saved.get<BilScratch>(),
                   st.saved.get<BilPlans>(), st.saved.get<BicScratch>(), order, ni, nj, x2d, y2d, v, SPH, xo,
                   yo, vo);
}

const BilPlan* inthor_plan(State& st, const Array2<float>& x2d, const Array2<float>& y2d, bool SPH,
                           const Array2<float>& xo, const Array2<float>& yo) {
    const int ni = st.LSCni, nj = st.LSCnj;
    if (ni < 1 || ni > x2d.extent(1) || nj < 1 || nj > x2d.extent(2))
        return nullptr;
    Array1<float> xa({ni}), ya({nj});
    fill_axes(xa, ya, ni, nj, x2d, y2d);
    return find_plan(st.saved.get<BilPlans>(), ni, nj, xa, ya, SPH, mx, my, xo, yo);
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
            bicubic_step(log, bil, bic, w.w1, w.w2, mx, my, w.xa, w.ya, v, SPH, 1, 1, scratch.xo, scratch.yo,
                         kept.vo);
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
