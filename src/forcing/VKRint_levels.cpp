// The forcing levels of one date, streamed from the lowest to the highest: winds turned onto the grid
// axes, humidity, level pressures, temperature, potential temperature and relative humidity, each level
// interpolated onto the nested points into the interpolation columns; with the 600 hPa correction the
// forcing's 600 hPa height is integrated in the same pass.

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/parallel.hpp"
#include "forcing/LSCvar.hpp"
#include "forcing/VERgrd.hpp"
#include "forcing/VKRint_detail.hpp"
#include "forcing/VKRzz6.hpp"
#include "forcing/save_forcing.hpp"
#include "fortio/stop.hpp"
#include "grids/VecRot.hpp"
#include "interp/INTERp.hpp"
#include "netcdf/read_ahead.hpp"

namespace velkar::vkrint {

namespace {

constexpr float HUMIDITY_FACTOR = 1.015f; // the forcing humidity is raised by 1.5 percent
constexpr float HUMIDITY_PERCENT = 1.5f;
constexpr float COOLING_K = 2.0f;        // the cooling rule lowers the temperature, keeping relative humidity
constexpr float ROTATION_MIN_DX = 0.01f; // m: a grid without spacing keeps east/north winds

// The east wind of level k on the nested grid, into INTMP2 (the axes come with the component, so a
// staggered u grid is respected).
void wind_u(State& st, LevelSource& src, const Text<7>& name, int k) {
    SaveForcing& w = st.saved.get<SaveForcing>();
    read_checked(st, src, name, k, st.LSC__u, RANGE_WIND);
    if (st.LSCreg) {
        stggrd(st.LSC1Dx, st.LSC1Dy, st.LSC_xu, st.LSC_yu, st.LSCni, st.LSCnj);
        to_nested(st, st.LSC_xu, st.LSC_yu, st.LSC__u, w.INTMP2);
    } else {
        to_nested(st, st.LSC__u, w.INTMP2);
    }
}

// The north wind of level k on the nested grid, then both components (the east one in INTMP2) turned
// onto the grid axes into INT__u, INT__v.
void wind_v(State& st, LevelSource& src, const Text<7>& name, int k) {
    SaveForcing& w = st.saved.get<SaveForcing>();
    src.read(st, name, k, st.LSC__v, st.LSC1Dx, st.LSC1Vy);
    valchk(st, name, st.LSCni, st.LSCnj, st.LSC__v, RANGE_WIND, {src.file(), k});
    if (st.LSCreg) {
        stggrd(st.LSC1Dx, st.LSC1Vy, st.LSC_xv, st.LSC_yv, st.LSCni, st.LSCnj);
        inthorv(st, st.HORint, st.LSC_xv, st.LSC_yv, st.LSC__v, st.LSCsph, st.VKRlon, st.VKRlat, w.INTMP3,
                st.LSCreg, w.POS_OX, w.POS_OY);
    } else {
        to_nested(st, st.LSC__v, w.INTMP3);
    }
    if (st.VKR_dx > ROTATION_MIN_DX && !(st.VKRmod == "GRA")) {
        if (st.zebmap <= 0) {
            vecrot_stereosouth(st.zeb_ge2, st.VKRlon, st.VKRlat, w.INTMP2, w.INTMP3);
        } else {
            VecRot(st.VKRlon, st.VKRlat, st.VKR_dx, w.INTMP2, w.INTMP3);
        }
    }
    put2D3(st, w.INTMP2, k, st.INT__u);
    put2D3(st, w.INTMP3, k, st.INT__v);
}

// Humidity of level k (before the factor, which the thermodynamic pass applies).
void humidity(State& st, LevelSource& src, const Text<7>& name, int k) {
    read_checked(st, src, name, k, st.LSC__q, RANGE_WATER);
}

// The forcing's cloud water or ice of level k added to the humidity.
void condensed_water(State& st, LevelSource& src, const Text<7>& name, int k) {
    add_species(st, src, name, k, st.LSC__q);
}

void temperature(State& st, LevelSource& src, const Text<7>& name, int k) {
    read_checked(st, src, name, k, st.LSC__t, RANGE_TEMP);
}

// One read of a forcing level: the field, and the step that reads it from the level loop's source and
// works on it.
struct LevelRead {
    const Text<7>* name;
    void (*step)(State& st, LevelSource& src, const Text<7>& name, int k);
};

// With CLDqv, the forcing's cloud water and ice are added to the humidity when the family names cloud
// water.
bool adds_cloud_water(State& st) {
    return st.CLDqv && named(st.saved.get<SaveForcing>().names.NAM_QW.view());
}

// The reads of a forcing level, in the order the level loop makes them and the level plan lists them:
// the winds, the humidity with the forcing's cloud water and ice when asked for, the temperature.
std::vector<LevelRead> level_reads(State& st) {
    const ForcingNames& n = st.saved.get<SaveForcing>().names;
    std::vector<LevelRead> reads{{&n.NAM__U, wind_u}, {&n.NAM__V, wind_v}, {&n.NAM__Q, humidity}};
    if (adds_cloud_water(st)) {
        for (const Text<7>* species : {&n.NAM_QW, &n.NAM_QI}) {
            if (named(species->view()))
                reads.push_back({species, condensed_water});
        }
    }
    reads.push_back({&n.NAM__T, temperature});
    return reads;
}

// The level loop's order: from the lowest forcing level (LSCnk) up, the one a read-ahead plans too.
template <typename F> void for_levels(const State& st, F f) {
    for (int k = st.LSCnk; k >= 1; --k)
        f(k);
}

constexpr int ORDER_BILINEAR = 1;

// The forcing points whose level-step values the date's interpolations read: with bilinear
// interpolation on a regular grid, the points the plans of the mass grid and of the staggered u and v
// grids read (each plan applied at least once this date, in the first level's reads); otherwise (the
// bicubic splines run over every row, inverse distance over the whole window) every point.
std::vector<PointRun> level_points(State& st) {
    if (!st.LSCreg || st.HORint != ORDER_BILINEAR)
        return every_point(st.LSCni, st.LSCnj);
    const std::array<const BilPlan*, 3> plans{
        inthor_plan(st, st.LSC__x, st.LSC__y, st.LSCsph, st.VKRlon, st.VKRlat),
        inthor_plan(st, st.LSC_xu, st.LSC_yu, st.LSCsph, st.VKRlon, st.VKRlat),
        inthor_plan(st, st.LSC_xv, st.LSC_yv, st.LSCsph, st.VKRlon, st.VKRlat)};
    if (std::find(plans.begin(), plans.end(), nullptr) != plans.end())
        return every_point(st.LSCni, st.LSCnj);
    return plan_points(st.LSCni, st.LSCnj, plans);
}

// One pass over the forcing points of level k that the interpolations read (points): pressure,
// humidity factor, potential temperature and relative humidity. Elsewhere the fields keep what they
// hold; the range checks of the reads have covered the whole window.
void thermodynamics(State& st, int FILEid, int k, const std::vector<PointRun>& points) {
    ForcingLevel level(st, st.LSCcod.view(), FILEid, k, st.LSCnk, st.LSCsig.span());
    const auto point = [&](int i, int j) {
        const float p = level(st.LSC_sp(i, j));
        const float T = st.LSC__t(i, j);
        const float q = st.LSC__q(i, j) * HUMIDITY_FACTOR;
        const float qs = qsat(T, p);
        st.LSC__p(i, j) = p;
        st.LSC__q(i, j) = q;
        st.LSC_pt(i, j) = T * std::pow(REF_P / p, KAPPA);
        st.LSC_rh(i, j) = q / qs;
    };
    // Each forcing point on its own: rows in parallel when the level's pressure is a plain formula.
    if (level.by_formula()) {
        for_runs_parallel(points, point);
    } else {
        for_runs(points, point);
    }
    // The level's pressures at the nested points, for the surface pressure interpolated there.
    for_nested([&](int i, int j) { st.INT__p(i, j, k) = level(st.INT_sp(i, j)); });
}

// Level k; points, when empty, are worked out after the reads of this level (the first).
void forcing_level(State& st, const std::vector<LevelRead>& reads, LevelSource& src, int k,
                   std::vector<PointRun>& points) {
    SaveForcing& w = st.saved.get<SaveForcing>();
    // The levels of a large forcing window take seconds: a stop signal ends the run between them too.
    stop_if_signalled(st.out);
    log_level(st, k);
    for (const LevelRead& r : reads)
        r.step(st, src, *r.name, k);
    if (points.empty())
        points = level_points(st);
    thermodynamics(st, src.file(), k, points);
    store_level(st, st.LSC__q, k, st.INT__q);
    store_level(st, st.LSC_pt, k, st.INT_pt);
    if (st.CORzz6) {
        // Upward from the surface, one level per call.
        VKRzz6(st.LSC_pt, st.LSC__q, st.LSC_sh, st.LSC_sp, st.LSC__p, k, points, st.LSCnk, w.LSCPK1, w.LSCPX1,
               w.LSCLP1, w.LSCIZP, w.LSCZ6done, w.LSC_Z6);
    }
    store_level(st, st.LSC_rh, k, st.INT_rh);
}

} // namespace

LevelSource::LevelSource(State& st, int FILEid) : file_(FILEid), plan_(vkrint_level_plan(st)) {
    constexpr int DEPTH = 12; // reads held ahead, a window each
    if (thread_count() < 2 || plan_.empty())
        return;
    // The buffer the first read ahead comes back in, allocated by this thread like the read-ahead's own.
    window_.reshape({std::max(st.LSCni, 0), std::max(st.LSCnj, 0)});
    ahead_ = std::make_unique<ReadAhead>(zn_read_settings(st), FILEid, plan_, DEPTH);
}

void LevelSource::read(State& st, const Text<7>& name, int k, Array2<float>& v, Array1<float>& x,
                       Array1<float>& y) {
    if (next_ >= plan_.size() || !(plan_[next_] == lsc_planned_read(st, name, k))) {
        throw std::logic_error("level read of " + std::string(cut(name.view())) + " at level " +
                               std::to_string(k) + " outside the level plan");
    }
    ++next_;
    const auto ni = static_cast<std::size_t>(st.LSCni), nj = static_cast<std::size_t>(st.LSCnj);
    ZnNotes notes;
    if (ahead_ == nullptr || !ahead_->take(window_, x.span().first(ni), y.span().first(nj), notes)) {
        lsc_read(st, file_, name, k, v, x, y);
        return;
    }
    zn_print_notes(st, file_, name, notes);
    if (v.lower(1) == 1 && v.lower(2) == 1 && v.extent(1) == window_.extent(1) &&
        v.extent(2) == window_.extent(2)) {
        std::swap(v, window_); // v's old storage is the buffer of a later read
    } else {
        lsc_lay_out(window_.span(), st.LSCni, st.LSCnj, v);
    }
}

LevelReadCount LevelSource::count() const {
    if (ahead_ == nullptr)
        return {};
    return {plan_.size(), ahead_->taken()};
}

void read_checked(State& st, LevelSource& levels, const Text<7>& name, int k, Array2<float>& v,
                  ValueRange r) {
    levels.read(st, name, k, v, st.LSC1Dx, st.LSC1Dy);
    valchk(st, name, st.LSCni, st.LSCnj, v, r, {levels.file(), k});
}

void store_level(State& st, const Array2<float>& v, int k, Array3<float>& column) {
    to_nested(st, v, st.saved.get<SaveForcing>().INTMP1);
    put2D3(st, st.saved.get<SaveForcing>().INTMP1, k, column);
}

void cool_level(State& st, int k) {
    for_forcing(st, [&](int i, int j) {
        const float p = st.LSC__p(i, j);
        const float rh = st.LSC__q(i, j) / qsat(st.LSC__t(i, j), p);
        const float T = st.LSC__t(i, j) - COOLING_K;
        st.LSC_rh(i, j) = rh;
        st.LSC__t(i, j) = T;
        st.LSC__q(i, j) = rh * qsat(T, p);
        st.LSC_pt(i, j) = T * std::pow(REF_P / p, KAPPA);
    });
    store_level(st, st.LSC__q, k, st.INT__q);
    store_level(st, st.LSC_pt, k, st.INT_pt);
    st.out.list({"WARNING: tt -2\u00b0C"});
}

void forcing_levels(State& st, LevelSource& levels) {
    if (adds_cloud_water(st)) {
        st.out.list({});
        st.out.fmt("(A)", {" LSC Cloud water will be added to Qv"});
    }
    st.out.list({"WARNING: correction specific humidity : ", HUMIDITY_PERCENT, "%"});
    st.out.list({});
    st.out.fmt("(A,$)", {" 3-D fields :"});
    const std::vector<LevelRead> reads = level_reads(st);
    std::vector<PointRun> points;
    for_levels(st, [&](int k) { forcing_level(st, reads, levels, k, points); });
    st.out.list({});
    st.out.list({});
    if (st.CORzz6)
        to_nested(st, st.saved.get<SaveForcing>().LSC_Z6, st.saved.get<SaveForcing>().INT_Z6);
}

} // namespace velkar::vkrint

namespace velkar {

std::vector<PlannedRead> vkrint_level_plan(State& st) {
    using namespace vkrint;
    const std::vector<LevelRead> reads = level_reads(st);
    std::vector<PlannedRead> plan;
    for_levels(st, [&](int k) {
        for (const LevelRead& r : reads)
            plan.push_back(lsc_planned_read(st, *r.name, k));
    });
    return plan;
}

} // namespace velkar
