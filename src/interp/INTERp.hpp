#pragma once
// Horizontal interpolation dispatch: forcing fields to the nested grid (inthor, inthorv), a nested
// field to one point (inthor1), and the folding of a longitude/latitude pair (spherc, folded).

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "blocks/state.hpp"
#include "core/lon_difference.hpp"
#include "fortio/fortio.hpp"
#include "interp/INTbil.hpp"
#include "interp/INTnrg2.hpp"
#include "interp/intbic.hpp"
#include "interp/plan_cache.hpp"

namespace velkar {

// Work storage of one dispatch routine, sized at its first use for the whole coordinate arrays it is
// given (the largest grid they hold) and rewritten at every call.
struct InterpWork {
    Array1<float> xa, ya; // 1-D longitude and latitude axes taken from the 2-D coordinates
    Array2<float> tmp;    // INTbil's field with its ghost frame, (0:ni+1, 0:nj+1)
    Array2<float> w1, w2; // intbic's second derivatives and (possibly reversed) field
};

// Scratch of inthor and inthorv, one set each. What they keep from one call to the next is in the plan
// cache (InterpPlans).
struct HorScratch {
    InterpWork hor, horv;
};

// Scratch of inthor1: its work storage and the point as a 1 x 1 grid, with copies of the caller's
// work values.
struct OnePointScratch {
    InterpWork work;
    Array2<float> xo{{1, 1}}, yo{{1, 1}};
    std::int32_t posx = 0, posy = 0;
};

// What inthor1 keeps from call to call: its last result, which a call of another order on a regular
// grid gives back, and the index of the nested points used by its non-regular path, with a copy of the
// coordinates it was built from (rebuilt when they change).
struct OnePointKept {
    Array2<float> vo{{1, 1}}; // 0 at the start
    NrgIndex index;
    std::vector<float> gx, gy;
};

// spherc's fold of a float, or lane by lane of a vector of floats (GCC's vector extension, whose ?: is
// taken lane by lane): one rule for the point-by-point and the vector domain checks. The longitude goes
// through the one fold of core/lon_difference.hpp.
template <typename F> inline void fold_on_sphere(F& lon, F& lat) {
    lon = lon_folded(lon);
    lat = lat > 90.1f ? lat - 180.0f : lat;
    lat = lat < -90.1f ? lat + 180.0f : lat;
}

// Folds lon into [-180, 180) (from -540 up to 540) and shifts a latitude beyond +-90.1 by 180 degrees,
// when SPH is true; nothing happens otherwise. Inline: called for every output point of every field.
inline void spherc(bool SPH, float& lon, float& lat) {
    if (SPH)
        fold_on_sphere(lon, lat);
}

struct LonLat {
    float lon, lat;
};

// The point with its longitude folded by spherc (into [-180, 180) when SPH).
inline LonLat folded(bool SPH, float lon, float lat) {
    spherc(SPH, lon, lat);
    return {lon, lat};
}

// The bicubic step of every regular-grid caller: intbic of v on src at the points of dst into vo, with
// the points folded as INTbil folds them (spherc, when src.SPH) and INTbil's domain check on them
// first: a point outside the input grid and its frame stops the run on log with INTbil's report (last
// line "--- STOP in intbic ---") instead of being extrapolated. The folded points are copies: the
// caller's are left as they are. The plan is worked out in bic at every call (the plan cache keeps
// it from field to field for inthor).
void bicubic_step(OutUnit& log, BilScratch& bil, BicScratch& bic, const SourceGrid& src,
                  const TargetPoints& dst, const Array2<float>& v, Array2<float>& w1, Array2<float>& w2,
                  Array2<float>& vo);
void bicubic_step(State& st, Array2<float>& w1, Array2<float>& w2, int ni, int nj, const Array1<float>& xi,
                  const Array1<float>& yi, const Array2<float>& vi, bool SPH, int mxo, int myo,
                  const Array2<float>& xo, const Array2<float>& yo, Array2<float>& vo);

// The plan of the bicubic step from src to dst into plan: the fold, INTbil's domain check and
// intbic's checks (their stops, in their order, on log; tables is the domain check's scratch).
void bicubic_step_plan(OutUnit& log, BilScratch& tables, const SourceGrid& src, const TargetPoints& dst,
                       BicPlan& plan);

// One field of the forcing window in use (st.LSCni x st.LSCnj points of the 1200 x 167 arrays) to the
// 96 x 165 nested points (xo, yo) into vo. REG false: inverse distance (INTnrg2) whatever the order;
// REG true: order 1 bilinear (INTbil, with SPH), order 3 bicubic spline (bicubic_step); any other order
// leaves vo as it is. posx, posy are the caller's work arrays, cleared by the caller at each of its
// calls (they mark the search-box build of INTnrg2).
void inthor(State& st, int order, const Array2<float>& x2d, const Array2<float>& y2d, const Array2<float>& v,
            bool SPH, const Array2<float>& xo, const Array2<float>& yo, Array2<float>& vo, bool REG,
            Array2<std::int32_t>& posx, Array2<std::int32_t>& posy);

// inthor for the staggered v grid (x2d, y2d the v-grid coordinates), with its own work storage.
// A non-regular grid is not supported: three lines and the run stops.
void inthorv(State& st, int order, const Array2<float>& x2d, const Array2<float>& y2d, const Array2<float>& v,
             bool SPH, const Array2<float>& xo, const Array2<float>& yo, Array2<float>& vo, bool REG,
             Array2<std::int32_t>& posx, Array2<std::int32_t>& posy);

// A regular grid given as 2-D coordinate fields (the forcing's), of which the window ni x nj is in use:
// its longitudes are those of the first row, its latitudes those of the first column.
struct GridFields {
    int ni = 0, nj = 0;
    const Array2<float>* x2d = nullptr;
    const Array2<float>* y2d = nullptr;
    bool SPH = false;
};

// The regular-grid core of inthor and inthorv: 1-D axes in work from the first row and column of the
// coordinate fields (longitudes above 180 shifted by -360), then the plan of order 1 (bilinear) or
// order 3 (bicubic step) for grid, kept in plans, executed on v (the window of src) at the points of
// dst into vo; any other order leaves vo as it is. A plan's build stops on log.
void inthor_regular(OutUnit& log, InterpWork& work, InterpPlans& plans, PlanGrid grid, int order,
                    const GridFields& src, const TargetPoints& dst, const Array2<float>& v,
                    Array2<float>& vo);

// Which of the forcing's grids the coordinate field x2d is: the mass points (LSC__x), the staggered u
// or v points (LSC_xu, LSC_xv), or another.
PlanGrid forcing_plan_grid(const State& st, const Array2<float>& x2d);

// The plan that inthor and inthorv (order 1, REG true) apply to a field of the forcing window in use on
// the grid (x2d, y2d) for the points (xo, yo), or nullptr when none fits these grids now.
const BilPlan* inthor_plan(State& st, const Array2<float>& x2d, const Array2<float>& y2d, bool SPH,
                           const Array2<float>& xo, const Array2<float>& yo);

// Coordinates that the run's plans may have been built from have been rewritten in place (the forcing
// coordinates of a new date): each plan compares its target points again at its next use.
void interp_grids_changed(State& st);

// The 96 x 165 nested field v (coordinates x, y) at the point (xpt, ypt), into vpt. REG true: INTbil or
// intbic on the axes of the first row and column; another order gives the result of the previous call.
// REG false: inverse distance over the nested points in a growing window around the point, started from
// the latitude spacing at the nearest nested point. posx, posy are passed through untouched.
void inthor1(OutUnit& log, OnePointKept& kept, OnePointScratch& scratch, BilScratch& bil, BicScratch& bic,
             int order, const Array2<float>& x, const Array2<float>& y, const Array2<float>& v, bool SPH,
             float xpt, float ypt, float& vpt, bool REG, std::int32_t& posx, std::int32_t& posy);

// The same on the run's log and the saved state in st.
void inthor1(State& st, int order, const Array2<float>& x, const Array2<float>& y, const Array2<float>& v,
             bool SPH, float xpt, float ypt, float& vpt, bool REG, std::int32_t& posx, std::int32_t& posy);

// The extent {ni, nj} of the forcing window in use; a window outside 1 .. 1200 x 1 .. 167 stops the run
// with a line naming the routine.
std::array<int, 2> forcing_window(State& st, std::string_view routine);

} // namespace velkar
