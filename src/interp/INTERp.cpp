#include "interp/INTERp.hpp"

#include <cstring>
#include <string>

#include "interp/INTbil.hpp"
#include "interp/INTnrg2.hpp"
#include "interp/intbic.hpp"
#include "core/stop.hpp"
#include "interp/save_interp.hpp"

namespace velkar {

namespace {

constexpr int ORDER_BILINEAR = 1;
constexpr int ORDER_BICUBIC = 3;

// Work storage sized once for the largest grid of its routine, so that later calls allocate nothing.
void size_work(InterpWork& w, int ni, int nj) {
    if (w.xa.empty()) {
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

// Steps shared by inthor and inthorv on a regular forcing grid: 1-D axes from the first row and
// column (longitudes above 180 shifted by -360), then the method of the order.
void regular_forcing(State& st, InterpWork& w, int order, int ni, int nj, const Array2<float>& x2d,
                     const Array2<float>& y2d, const Array2<float>& v, bool SPH, const Array2<float>& xo,
                     const Array2<float>& yo, Array2<float>& vo) {
    size_work(w, LSCmx, LSCmy);
    for (int i = 1; i <= ni; ++i) {
        const float x = x2d(i, 1);
        w.xa(i) = x > 180.0f ? x - 360.0f : x;
    }
    for (int j = 1; j <= nj; ++j)
        w.ya(j) = y2d(1, j);
    if (order == ORDER_BILINEAR) {
        INTbil(st, ni, nj, w.xa, w.ya, v, SPH, mx, my, xo, yo, vo, w.tmp);
    } else if (order == ORDER_BICUBIC) {
        size_spline_work(w, LSCmx, LSCmy);
        intbic(st, w.w1, w.w2, ni, nj, w.xa, w.ya, v, mx, my, xo, yo, vo);
    }
}

bool same_values(const std::vector<float>& copy, const Array2<float>& a) {
    return copy.size() == a.size() && std::memcmp(copy.data(), a.data(), a.size() * sizeof(float)) == 0;
}

// The nested field at a lone point by the non-regular method: the window starts from the latitude
// spacing at the nearest nested point. The index of the nested points is kept while the coordinates
// passed stay the same.
float nested_point_value(State& st, const Array2<float>& x, const Array2<float>& y, const Array2<float>& v,
                         float xpt, float ypt) {
    OnePointWork& one = st.saved.get<SaveInterp>().one;
    if (!same_values(one.gx, x) || !same_values(one.gy, y)) {
        nrg_index_build(one.index, mx, my, x, y);
        one.gx.assign(x.begin(), x.end());
        one.gy.assign(y.begin(), y.end());
    }
    const auto near = nrg_nearest(one.index, xpt, ypt);
    const float d = near[0] == 0 ? 0.0f : nrg_start_width(y, near[0], near[1], mx, my);
    const NrgBox box = nrg_point_window(st, one.index, xpt, ypt, d);
    return nrg_weighted_mean(st, x, y, v, box, xpt, ypt, 1, 1);
}

} // namespace

void spherc(bool SPH, float& lon, float& lat) {
    if (!SPH)
        return;
    if (lon >= 180.0f)
        lon = lon - 360.0f;
    if (lon < -180.0f)
        lon = lon + 360.0f;
    if (lat > 90.1f)
        lat = lat - 180.0f;
    if (lat < -90.1f)
        lat = lat + 180.0f;
}

std::array<int, 2> forcing_window(State& st, std::string_view routine) {
    const int ni = st.LSCni;
    const int nj = st.LSCnj;
    if (ni < 1 || ni > LSCmx || nj < 1 || nj > LSCmy) {
        st.out.list({"Forcing window of", ni, "x", nj, "points is not within", LSCmx, "x", LSCmy});
        st.out.list({"--- STOP in " + std::string(routine) + " ---"});
        stop_run();
    }
    return {ni, nj};
}

void inthor(State& st, int order, const Array2<float>& x2d, const Array2<float>& y2d, const Array2<float>& v,
            bool SPH, const Array2<float>& xo, const Array2<float>& yo, Array2<float>& vo, bool REG,
            Array2<std::int32_t>& posx, Array2<std::int32_t>& posy) {
    const auto [ni, nj] = forcing_window(st, "inthor");
    if (!REG) {
        INTnrg2(st, ni, nj, x2d, y2d, v, mx, my, xo, yo, vo, posx, posy);
        return;
    }
    regular_forcing(st, st.saved.get<SaveInterp>().hor, order, ni, nj, x2d, y2d, v, SPH, xo, yo, vo);
}

void inthorv(State& st, int order, const Array2<float>& x2d, const Array2<float>& y2d, const Array2<float>& v,
             bool SPH, const Array2<float>& xo, const Array2<float>& yo, Array2<float>& vo, bool REG,
             Array2<std::int32_t>& /*posx*/, Array2<std::int32_t>& /*posy*/) {
    const auto [ni, nj] = forcing_window(st, "inthorv");
    if (!REG) {
        st.out.list({"Non-regular grid  "});
        st.out.list({"  + staggered :   "});
        st.out.list({"This is not possible with current VELKAR"});
        stop_run();
    }
    regular_forcing(st, st.saved.get<SaveInterp>().horv, order, ni, nj, x2d, y2d, v, SPH, xo, yo, vo);
}

void inthor1(State& st, int order, const Array2<float>& x, const Array2<float>& y, const Array2<float>& v,
             bool SPH, float xpt, float ypt, float& vpt, bool REG, std::int32_t& posx, std::int32_t& posy) {
    OnePointWork& one = st.saved.get<SaveInterp>().one;
    one.xo(1, 1) = xpt;
    one.yo(1, 1) = ypt;
    one.posx = posx;
    one.posy = posy;
    if (!REG) {
        one.vo(1, 1) = nested_point_value(st, x, y, v, xpt, ypt);
    } else {
        InterpWork& w = st.saved.get<SaveInterp>().hor1;
        size_work(w, mx, my);
        for (int i = 1; i <= mx; ++i)
            w.xa(i) = x(i, 1);
        for (int j = 1; j <= my; ++j)
            w.ya(j) = y(1, j);
        if (order == ORDER_BILINEAR) {
            INTbil(st, mx, my, w.xa, w.ya, v, SPH, 1, 1, one.xo, one.yo, one.vo, w.tmp);
        } else if (order == ORDER_BICUBIC) {
            size_spline_work(w, mx, my);
            intbic(st, w.w1, w.w2, mx, my, w.xa, w.ya, v, 1, 1, one.xo, one.yo, one.vo);
        }
    }
    vpt = one.vo(1, 1);
    posx = one.posx;
    posy = one.posy;
}

} // namespace velkar
