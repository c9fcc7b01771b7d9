#pragma once
// The interpolation plans of a run: for each grid a caller interpolates from (the forcing's mass grid,
// its staggered u and v grids, or another) and each method, the plan from that source grid to the
// target points, set up once and executed field by field. A plan is kept while its grids stay: a
// new date builds nothing unless the forcing window or the nested grid has changed.

#include <array>
#include <cstdint>
#include <vector>

#include "fortio/fortio.hpp"
#include "interp/INTbil.hpp"
#include "interp/intbic.hpp"
#include "interp/interp_grids.hpp"

namespace velkar {

// Which source grid a plan serves.
enum class PlanGrid : std::uint8_t { mass, u, v, other };
constexpr std::size_t PLAN_GRIDS = 4;

// The method of a plan: INTbil's bilinear interpolation with its samples, or the bicubic step
// (intbic on the points folded as INTbil folds them, after INTbil's domain check).
enum class PlanMethod : std::uint8_t { bilinear, bicubic };

// The key of a kept plan.
struct PlanKey {
    PlanGrid grid;
    PlanMethod method;
};

// What a kept plan was built from. Checked at every use: the sizes, the switch, which target arrays
// (by identity) and the source axes to the bit (at most 1200 + 167 values, read anyway to make them).
// The target points themselves are compared only once per generation: the nested grid is set up
// before the dates and kept, and whoever rewrites coordinates a plan may have been built from (the
// forcing coordinates of a new date, say) starts a new generation.
struct PlanOrigin {
    int ni = 0, nj = 0, mx = 0, my = 0;
    bool SPH = false;
    std::vector<float> xs, ys;         // source axes as given
    const Array2<float>* xo = nullptr; // the target arrays
    const Array2<float>* yo = nullptr;
    std::vector<float> xo_points, yo_points; // their mx x my points, i fastest
    std::uint64_t checked = 0;               // generation of the last comparison
};

template <class Plan> struct KeptPlan {
    bool built = false;
    PlanOrigin origin;
    Plan plan;
};

// The plan cache. Carried state: the kept plans with their origins, and the generation. Scratch: the
// axis tables of the builds (tables), which a build may overwrite.
class InterpPlans {
public:
    // The plan for key from src to dst: the kept one when it fits these grids, otherwise built (with
    // the method's checks and stops on log) and kept in its place. A build that stops keeps nothing.
    const BilPlan& bilinear(OutUnit& log, PlanGrid grid, const SourceGrid& src, const TargetPoints& dst);
    const BicPlan& bicubic(OutUnit& log, PlanGrid grid, const SourceGrid& src, const TargetPoints& dst);

    // The kept bilinear plan of grid when it fits src and dst, else nullptr; builds nothing.
    const BilPlan* find_bilinear(PlanGrid grid, const SourceGrid& src, const TargetPoints& dst);

    // Coordinates a plan may have been built from have been rewritten in place: the target points are
    // compared again at the next use of each plan.
    void new_generation() { ++generation_; }

    // Plans built so far in this run.
    std::uint64_t builds() const { return builds_; }

private:
    template <class Plan, class Build>
    const Plan& kept(KeptPlan<Plan>& k, const SourceGrid& src, const TargetPoints& dst, Build build);
    bool fits(PlanOrigin& o, const SourceGrid& src, const TargetPoints& dst);

    std::uint64_t generation_ = 1;
    std::uint64_t builds_ = 0;
    BilScratch tables_;
    std::array<KeptPlan<BilPlan>, PLAN_GRIDS> bilinear_;
    std::array<KeptPlan<BicPlan>, PLAN_GRIDS> bicubic_;
};

} // namespace velkar
