#pragma once
// The order of the whole run as data. Every step of a run, from removing an old end marker to the end
// banner, is one row: the phase it belongs to, its name (the routine's name, or a plain name for the
// driver's own helpers), a few words saying what it does, the condition under which it runs, and its
// routine. The driver walks the phases in order, the date phase once per forcing date, and checks each
// row's condition on the State just before that row's step would run: earlier steps set switches that
// later conditions read (start-up sets them all, the date loop sets ITEnum).
//
// Conditions read only the State and run nothing, so the plan of a run (which steps its settings
// select) can be walked at any time without running a step.
//
// A new step is one row and one routine.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "blocks/state.hpp"

namespace velkar {

// The phases of a run, in the order they run; `date` runs once per forcing date.
enum class Phase {
    start_up,
    grid,
    topography_and_ice,
    topography_corrections,
    land_cover_and_soils,
    date,
    end,
};

// The phases that run once before the date loop, in order.
inline constexpr Phase PHASES_BEFORE_DATES[] = {Phase::start_up, Phase::grid, Phase::topography_and_ice,
                                                Phase::topography_corrections, Phase::land_cover_and_soils};

struct RunStep {
    Phase phase;
    std::string_view name;
    std::string_view description;
    bool (*runs)(const State&);
    void (*routine)(State&);
};

// Every row of the run, in run order (phases in the order of Phase).
std::span<const RunStep> run_steps();

// Runs the rows of one phase in order, each whose condition holds at that moment. Outside the end
// phase, a stop signal received by then stops the run after each step (fortio/stop.hpp).
void run_phase(State& st, Phase phase);

// Names of the rows of the phase whose condition holds for the State as it is, in run order. Runs nothing, so
// a condition that depends on what an earlier step of the same phase sets is answered with the State as
// given.
std::vector<std::string_view> planned_steps(const State& st, Phase phase);

} // namespace velkar
