#pragma once
// What the steps of the per-date interpolation share: the horizontal step onto the nested grid, checked
// reads of the open forcing file, loops over the forcing window and the nested grid, and the log of the
// level numbers. The steps that read take the open forcing file FILEid that VKRint holds.

#include <memory>

#include "blocks/state.hpp"
#include "core/parallel.hpp"
#include "forcing/LSCvar.hpp"
#include "netcdf/read_ahead.hpp"

namespace velkar::vkrint {

constexpr int WATER_MAX = 2;    // VKRsol 1 open water, 2 sea ice
constexpr int LAND_MIN = 3;     // VKRsol 3 land ice, 4 land
constexpr float REF_P = 100.0f; // kPa, reference of the potential temperature

// A field the family does not provide is named "-".
inline bool named(const Text<7>& name) {
    return !(name == "-");
}

// Horizontal interpolation of one forcing field onto the nested grid, on the mass-point coordinates or
// on the coordinates (x, y) of a staggered grid.
void to_nested(State& st, const Array2<float>& v, Array2<float>& out);
void to_nested(State& st, const Array2<float>& x, const Array2<float>& y, const Array2<float>& v,
               Array2<float>& out);

// Reads level `level` of a field (1 for a surface field) into v and checks it over the forcing window.
void read_checked(State& st, int FILEid, const Text<7>& name, int level, Array2<float>& v, ValueRange r);

// Adds level k of a condensed-water species, when the family names it, to sum (LSC_xu serves as the
// read buffer).
void add_species(State& st, int FILEid, const Text<7>& name, int k, Array2<float>& sum);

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

template <typename F> void for_nested(F f) {
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            f(i, j);
}

// While it lives, and the run has more than one thread, a thread of its own reads the forcing levels of
// the date ahead of the level loop (SaveForcing::ahead), planned from the level loop's own list of reads.
class LevelReadAhead {
public:
    LevelReadAhead(State& st, int FILEid);
    ~LevelReadAhead();
    LevelReadAhead(const LevelReadAhead&) = delete;
    LevelReadAhead& operator=(const LevelReadAhead&) = delete;

private:
    SaveForcing& w_;
    std::unique_ptr<ReadAhead> ahead_;
};

// The steps after the surface fields: the forcing levels, the vertical interpolation with its surface
// rules and 600 hPa correction, the derived fields.
void forcing_levels(State& st, int FILEid);
void vertical_step(State& st, int FILEid);
void derived_fields(State& st, int FILEid);

} // namespace velkar::vkrint
