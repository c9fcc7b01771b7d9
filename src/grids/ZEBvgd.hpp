#pragma once
// Sigma levels of the nested model and the vertical coordinates of one nested column.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "core/array.hpp"
#include "core/sizes.hpp"
#include "fortio/fortio.hpp"

namespace velkar {

struct State;

// A model top below this pressure (kPa) is noted on the log, at the first call of the run that meets it.
inline constexpr float PTOP_SUSPICIOUS = 1e-10f;

// ZEBvgd's level store, kept from call to call (ZEBvgd has no scratch of its own).
struct VgdKept {
    // The nested levels: built from ZEBgrd.ctr at the first nested call, then fixed for the run.
    bool nested_levels_built = false;
    std::array<float, mz> nested_sig{}; // top to bottom
    float nested_ptop = 0.0f;           // kPa
    // The levels of a forcing that is the nested model: re-read whenever VERnew(1) is set.
    std::array<float, mz> forcing_sig{};
    bool top_noted = false; // the note on a top below PTOP_SUSPICIOUS is printed
};

// Whether the next nested call of ZEBvgd would print: it builds the levels (and reports them), or it
// notes a suspicious top not noted yet.
inline bool nested_call_prints(const VgdKept& k) {
    return !k.nested_levels_built || (k.nested_ptop < PTOP_SUSPICIOUS && !k.top_noted);
}

// SETsig and grdsig print their report and their stops on log; the forms taking State first use the
// run's log. Neither keeps anything from one call to the next.

// Fills vertical grid parameters read as 0 with the defaults of the level count mz (rows for 10, 18, 19,
// 20, 29, 30, 31, 40 and 60 levels); values other than 0 are kept. A parameter still 0 stops the run.
void SETsig(OutUnit& log, int mz, float& zlev1, float& aavu, float& bbvu, float& ccvu);
void SETsig(State& st, int mz, float& zlev1, float& aavu, float& bbvu, float& ccvu);

// Builds mz sigma levels (top to bottom) and their heights z (m): from heights first (heights true; z then
// runs from the lowest level up) or from a polynomial in sigma (z top to bottom, as sigma). Prints the
// creation report; a level that is not a positive sigma or lies above 1, heights that are not positive
// and increasing upward, or T0 (K) not above 0, stop the run.
void grdsig(OutUnit& log, int mz, float zlev1, float aavu, float bbvu, float ccvu, bool heights, float T0,
            std::span<float> sigma, std::span<float> z);
void grdsig(State& st, int mz, float zlev1, float aavu, float bbvu, float ccvu, bool heights, float T0,
            std::span<float> sigma, std::span<float> z);

// Once the nested levels are built, their top pressure must lie below the surface pressure ps (kPa) of
// every nested point of the field: at the first point (i fastest) where it does not, the run stops
// naming the point, its surface pressure and the date (year, month, day, hour), then the line that
// source(i, j) gives, saying where that surface pressure comes from.
void check_top_below_surface(State& st, const Array2<float>& ps, const std::array<int, 4>& date,
                             const std::function<std::string(int i, int j)>& source);

// Interpolation coordinate of pressure p (kPa) in a column of surface pressure ps (kPa): log-pressure
// that bends into a terrain-following coordinate in the lowest 20 kPa; 0 at the surface.
float vertical_coordinate(float p, float ps);

// Vertical coordinates of one column of nlev (= 30) levels, level 1 at the top, entry nlev + 1 the surface.
// lforc false: the nested levels, built from ZEBgrd.ctr at the first call of the run (stores ZEBsig and
// FILsel). lforc true: the levels of a forcing that is the nested model itself, re-read from the open
// forcing file FILEid (variable "level") whenever VERnew(1) is set; levels that are not finite, lie outside
// 0 to 1 or do not increase downward stop the run naming the file and the variable. Outputs: sig (nlev), and
// for levels 1 to K + 1 (K = klev when 1 <= klev <= nlev, else nlev) the pressures p (kPa) and coordinates x;
// p and x hold at least nlev + 1 values. Clears VERnew(2), and VERnew(1) after a read. A top pressure below
// PTOP_SUSPICIOUS is noted once per run.
void ZEBvgd(State& st, bool lforc, int klev, int nlev, std::int32_t FILEid, float ps, std::span<float> x,
            std::span<float> sig, std::span<float> p);

} // namespace velkar
