// Topography kernels: the box mean of a full ETOPO1 band (21601 x 3500 cells of 1 arc-minute) at the
// 96 x 165 nested points of a 25-km grid (15 x 15 cells each), and the boundary filtering of mode 5.

#include <benchmark/benchmark.h>

#include <memory>

#include "blocks/state.hpp"
#include "interp/INTsimple.hpp"
#include "surface/TOPcor.hpp"

namespace {

using velkar::Array1;
using velkar::Array2;

// The band spans (21601 - 1) / 60 = 360 degrees of longitude from -180, so both -180 and 180 are
// present, and (3500 - 1) / 60 ≈ 58.3 degrees of latitude from 15 N to about 73.3 N.
constexpr int BAND_NI = 21601;
constexpr int BAND_NJ = 3500;

// Builds the nested grid both benchmarks share, starting at -10 E and 28 N with steps of 0.32 and
// 0.225 degrees, and capturing the log.
std::unique_ptr<velkar::State> nested_state() {
    auto st = std::make_unique<velkar::State>();
    st->out.capture();
    for (int j = 1; j <= velkar::my; ++j) {
        for (int i = 1; i <= velkar::mx; ++i) {
            st->VKRlon(i, j) = -10.0f + 0.32f * static_cast<float>(i - 1); // about 25 km at 46 N
            st->VKRlat(i, j) = 28.0f + 0.225f * static_cast<float>(j - 1);
            st->INT_sh(i, j) = 300.0f;
            // The heights (i * 37 + j * 11) mod 1500 stay within 0 to 1499 m and jump between
            // neighbours; for example, point (1, 1) gets 48 m.
            st->VKR_sh(i, j) = static_cast<float>((i * 37 + j * 11) % 1500);
        }
    }
    st->VKR_dx = 25000.0f;
    return st;
}

void box_mean_etopo1_band(benchmark::State& state) {
    auto st = nested_state();
    Array1<float> x({BAND_NI}), y({BAND_NJ});
    Array2<float> band({BAND_NI, BAND_NJ}), work;
    for (int i = 1; i <= BAND_NI; ++i)
        x(i) = static_cast<float>(-180.0 + (i - 1) / 60.0);
    for (int j = 1; j <= BAND_NJ; ++j) {
        y(j) = static_cast<float>(15.0 + (j - 1) / 60.0);
        for (int i = 1; i <= BAND_NI; ++i)
            band(i, j) = static_cast<float>((i + 3 * j) % 4000);
    }
    // Each pass overwrites VKR_sh with the box means, so every iteration does the same work on the
    // same inputs.
    for (auto _ : state) {
        velkar::INTsimple(*st, BAND_NI, BAND_NJ, x, y, band, true, velkar::mx, velkar::my, st->VKRlon,
                          st->VKRlat, st->VKR_sh, work);
        benchmark::DoNotOptimize(st->VKR_sh.data());
    }
    // Items are nested points per pass, so the rate does not depend on the band size.
    state.SetItemsProcessed(state.iterations() * velkar::mx * velkar::my);
}
BENCHMARK(box_mean_etopo1_band)->Unit(benchmark::kMillisecond);

void boundary_filtering_mode5(benchmark::State& state) {
    auto st = nested_state();
    // The filter runs again on heights it has already filtered, and the captured log is cleared
    // after each call.
    for (auto _ : state) {
        velkar::boundary_filtering(*st);
        st->out.clear_captured();
        benchmark::DoNotOptimize(st->VKR_sh.data());
    }
    state.SetItemsProcessed(state.iterations() * velkar::mx * velkar::my);
}
BENCHMARK(boundary_filtering_mode5)->Unit(benchmark::kMicrosecond);

} // namespace
