/*
 * Keeps one bilinear and one bicubic plan per source-grid slot and rebuilds a plan only when its
 * grids change. At every use, fits compares the sizes, the spherical switch, which target arrays
 * are named and the source axes to the bit; it compares the target point values only once per
 * generation. kept runs the method's build, then records what the plan was built from.
 */
#include "interp/plan_cache.hpp"

#include <cstring>

#include "interp/INTERp.hpp"

namespace velkar {

namespace {

// The enum's value indexes the PLAN_GRIDS-long arrays of kept plans.
std::size_t slot(PlanGrid grid) {
    return static_cast<std::size_t>(grid);
}

// A bitwise match: -0.0 differs from 0.0, while a NaN matches the same NaN bits.
bool same_bits(const std::vector<float>& kept, const float* now, int n) {
    return kept.size() == static_cast<std::size_t>(n) &&
           (n == 0 || std::memcmp(kept.data(), now, static_cast<std::size_t>(n) * sizeof(float)) == 0);
}

// The first mx values of every row of a (i fastest), the part of a coordinate field that holds points.
std::vector<float> point_block(const Array2<float>& a, int mx, int my) {
    // Rows may be longer than mx, so only the first mx values of each row are packed, row after
    // row.
    std::vector<float> v;
    v.reserve(static_cast<std::size_t>(mx) * my);
    for (int j = 1; j <= my; ++j)
        v.insert(v.end(), &a(1, j), &a(1, j) + mx);
    return v;
}

bool same_block(const std::vector<float>& kept, const Array2<float>& a, int mx, int my) {
    if (kept.size() != static_cast<std::size_t>(mx) * my)
        return false;
    for (int j = 1; j <= my; ++j) {
        // Row j of the field is compared with the packed slice starting at (j - 1) * mx.
        if (std::memcmp(&a(1, j), kept.data() + static_cast<std::size_t>(j - 1) * mx, mx * sizeof(float)) !=
            0)
            return false;
    }
    return true;
}

PlanOrigin origin_of(const SourceGrid& src, const TargetPoints& dst, std::uint64_t generation) {
    PlanOrigin o;
    o.ni = src.ni;
    o.nj = src.nj;
    o.mx = dst.mx;
    o.my = dst.my;
    o.SPH = src.SPH;
    o.xs.assign(src.xs, src.xs + src.ni);
    o.ys.assign(src.ys, src.ys + src.nj);
    o.xo = dst.xo;
    o.yo = dst.yo;
    o.xo_points = point_block(*dst.xo, dst.mx, dst.my);
    o.yo_points = point_block(*dst.yo, dst.mx, dst.my);
    o.checked = generation;
    return o;
}

} // namespace

bool InterpPlans::fits(PlanOrigin& o, const SourceGrid& src, const TargetPoints& dst) {
    if (o.ni != src.ni || o.nj != src.nj || o.mx != dst.mx || o.my != dst.my || o.SPH != src.SPH ||
        o.xo != dst.xo || o.yo != dst.yo || !same_bits(o.xs, src.xs, src.ni) ||
        !same_bits(o.ys, src.ys, src.nj))
        return false;
    // The point values are compared only when a new generation has begun since the last check; a
    // match restamps the origin.
    if (o.checked != generation_) {
        if (!same_block(o.xo_points, *dst.xo, dst.mx, dst.my) ||
            !same_block(o.yo_points, *dst.yo, dst.mx, dst.my))
            return false;
        o.checked = generation_;
    }
    return true;
}

template <class Plan, class Build>
const Plan& InterpPlans::kept(KeptPlan<Plan>& k, const SourceGrid& src, const TargetPoints& dst,
                              Build build) {
    if (k.built && fits(k.origin, src, dst))
        return k.plan;
    // Cleared first, so a build that stops the run leaves this slot unbuilt and no half-built plan
    // is returned.
    k.built = false; // until the build has passed every check
    build(k.plan);
    k.origin = origin_of(src, dst, generation_);
    k.built = true;
    ++builds_;
    return k.plan;
}

const BilPlan& InterpPlans::bilinear(OutUnit& log, PlanGrid grid, const SourceGrid& src,
                                     const TargetPoints& dst) {
    return kept(bilinear_[slot(grid)], src, dst,
                [&](BilPlan& plan) { plan = bil_plan(log, tables_, src, dst); });
}

const BicPlan& InterpPlans::bicubic(OutUnit& log, PlanGrid grid, const SourceGrid& src,
                                    const TargetPoints& dst) {
    return kept(bicubic_[slot(grid)], src, dst,
                [&](BicPlan& plan) { bicubic_step_plan(log, tables_, src, dst, plan); });
}

const BilPlan* InterpPlans::find_bilinear(PlanGrid grid, const SourceGrid& src, const TargetPoints& dst) {
    KeptPlan<BilPlan>& k = bilinear_[slot(grid)];
    // Builds nothing: any mismatch gives nullptr.
    return k.built && fits(k.origin, src, dst) ? &k.plan : nullptr;
}

} // namespace velkar
