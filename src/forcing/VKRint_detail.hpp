#pragma once
// What the steps of the per-date interpolation share: the horizontal step onto the nested grid, checked
// reads of the open forcing file, loops over the forcing window and the nested grid, and the log of the
// level numbers. The steps that read take the open forcing file FILEid that VKRint holds, those of the
// level loop its source of reads.

#include <cstddef>
#include <memory>
#include <vector>

#include "blocks/state.hpp"
#include "core/parallel.hpp"
#include "forcing/LSCvar.hpp"
#include "forcing/VKRint.hpp"
#include "interp/INTbil.hpp"
#include "netcdf/read_ahead.hpp"

namespace velkar::vkrint {

constexpr int WATER_MAX = 2;    // VKRsol 1 open water, 2 sea ice
constexpr int LAND_MIN = 3;     // VKRsol 3 land ice, 4 land
constexpr float REF_P = 100.0f; // kPa, reference of the potential temperature

// Horizontal interpolation of one forcing field onto the nested grid, on the mass-point coordinates or
// on the coordinates (x, y) of a staggered grid.
void to_nested(State& st, const Array2<float>& v, Array2<float>& out);
void to_nested(State& st, const Array2<float>& x, const Array2<float>& y, const Array2<float>& v,
               Array2<float>& out);

// Reads level `level` of a field into v and checks it over the forcing window; level 0 reads a surface
// field (as level 1), which the range report then names without a level.
void read_checked(State& st, int FILEid, const Text<7>& name, int level, Array2<float>& v, ValueRange r);

// Interpolates the forcing-grid field v onto the nested grid and stores it as level k of column.
void store_level(State& st, const Array2<float>& v, int k, Array3<float>& column);

// Appends level k to the log line of the level loop; the line breaks after levels 21 and 1.
void log_level(State& st, int k);

template <typename F> void for_forcing(State& st, F f) {
    for (int j = 1; j <= st.LSCnj; ++j)
        for (int i = 1; i <= st.LSCni; ++i)
            f(i, j);
}

// for_forcing with the rows spread over the run's threads: for a point's work that depends on that
// point only and can neither print nor stop.
template <typename F> void for_forcing_parallel(State& st, F f) {
    const int ni = st.LSCni;
    parallel_ranges(1, st.LSCnj, [&](int j0, int j1) {
        for (int j = j0; j <= j1; ++j)
            for (int i = 1; i <= ni; ++i)
                f(i, j);
    });
}

// f(i, j) at the points of the runs, run after run; with for_runs_parallel the runs spread over the
// run's threads, for a point's work as for for_forcing_parallel.
template <typename F> void for_runs(const std::vector<PointRun>& runs, F f) {
    for (const PointRun& r : runs)
        for (int i = r.i0; i <= r.i1; ++i)
            f(i, r.j);
}

template <typename F> void for_runs_parallel(const std::vector<PointRun>& runs, F f) {
    parallel_ranges(0, static_cast<int>(runs.size()) - 1, [&](int r0, int r1) {
        for (int n = r0; n <= r1; ++n) {
            const PointRun& r = runs[static_cast<std::size_t>(n)];
            for (int i = r.i0; i <= r.i1; ++i)
                f(i, r.j);
        }
    });
}

template <typename F> void for_nested(F f) {
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            f(i, j);
}

// The source of the level loop's reads, each the next read of the date's level plan (vkrint_level_plan):
// with more than one thread the reads made ahead of the loop by a thread of their own, from the
// source's creation on; with one thread, or once a read ahead had something to report, the file itself
// in their turn. Reads outside the plan are lsc_read's, from the file.
class LevelSource {
public:
    LevelSource(State& st, int FILEid);
    LevelSource(const LevelSource&) = delete;
    LevelSource& operator=(const LevelSource&) = delete;

    int file() const { return file_; }
    // Reads level k of `name` as lsc_read does (v, and the axes into x and y). It must be the next read
    // of the plan: any other is a fault of the program (std::logic_error).
    void read(State& st, const Text<7>& name, int k, Array2<float>& v, Array1<float>& x, Array1<float>& y);
    LevelReadCount count() const;

private:
    int file_;
    std::vector<PlannedRead> plan_;
    std::size_t next_ = 0;
    std::unique_ptr<ReadAhead> ahead_; // none with one thread
    Array2<float> window_;             // a window read ahead, Ni x Nj
};

// read_checked of level k from the level loop's source.
void read_checked(State& st, LevelSource& levels, const Text<7>& name, int k, Array2<float>& v, ValueRange r);

// Adds level k of a condensed-water species, when the family names it, to sum (LSC_xu serves as the
// read buffer), read from the file FILEid or from the level loop's source.
template <typename Source>
void add_species(State& st, Source& from, const Text<7>& name, int k, Array2<float>& sum) {
    if (!named(name.view()))
        return;
    read_checked(st, from, name, k, st.LSC_xu, RANGE_WATER);
    for_forcing(st, [&](int i, int j) { sum(i, j) = sum(i, j) + st.LSC_xu(i, j); });
}

// The cooling rule on forcing level k after its thermodynamic pass: the temperature 2 K lower at every
// forcing point at the same relative humidity (LSC_rh), the humidity and potential temperature that
// follow, stored again as level k of INT__q and INT_pt, and the line "WARNING: tt -2°C". Only the
// points the level step worked out (those the interpolations read) hold sound values afterwards; the
// others are read by nothing. A date's atmosphere does not depend on its day of the month: nothing in
// the run calls it.
void cool_level(State& st, int k);

// The steps after the surface fields: the forcing levels, the vertical interpolation with its surface
// rules and 600 hPa correction, the derived fields.
void forcing_levels(State& st, LevelSource& levels);
void vertical_step(State& st, int FILEid);
void derived_fields(State& st, int FILEid);

} // namespace velkar::vkrint
