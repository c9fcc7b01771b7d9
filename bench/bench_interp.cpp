// Horizontal interpolation of one forcing field onto the nested grid: bilinear with one and with five
// samples, bicubic spline, the non-regular search-box build (indexed and plain) and its reuse, and the
// missing-value fill. Each reports "ns_per_pt": nanoseconds per output point (per forcing point for
// the fill).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "blocks/state.hpp"
#include "core/parallel.hpp"
#include "interp/INTERp.hpp"
#include "interp/INTbil.hpp"
#include "interp/INTmsk.hpp"
#include "interp/INTnrg2.hpp"

namespace {

using velkar::Array2;
using velkar::LSCmx;
using velkar::LSCmy;
using velkar::mx;
using velkar::my;

constexpr int NESTED_POINTS = mx * my;
constexpr int FORCING_POINTS = LSCmx * LSCmy;

// Times kernel() alone in every iteration (prepare() runs untimed before it) and reports the mean time
// per point in nanoseconds.
template <typename Prepare, typename Kernel>
void timed(benchmark::State& bs, int points, Prepare prepare, Kernel kernel) {
    double total = 0.0;
    for (auto _ : bs) {
        prepare();
        const auto t0 = std::chrono::steady_clock::now();
        kernel();
        const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        bs.SetIterationTime(dt);
        total += dt;
    }
    bs.counters["ns_per_pt"] = total * 1e9 / (static_cast<double>(bs.iterations()) * points);
}

template <typename Kernel> void timed(benchmark::State& bs, int points, Kernel kernel) {
    timed(
        bs, points, [] {}, kernel);
}

// A full 1200 x 167 forcing window: 0.25-degree regular grid from 150 W, 10 N, or the same grid turned
// and wobbled as a non-regular grid; a smooth field; the nested grid inside it with the spacing given.
struct Case {
    std::unique_ptr<velkar::State> st = std::make_unique<velkar::State>();
    Array2<float> v{{LSCmx, LSCmy}};
    Array2<float> vo{{mx, my}};
    Array2<std::int32_t> posx{{mx, my}}, posy{{mx, my}};

    Case(bool regular, float dlon, float dlat) {
        st->out.capture();
        st->LSCni = LSCmx;
        st->LSCnj = LSCmy;
        for (int j = 1; j <= LSCmy; ++j) {
            for (int i = 1; i <= LSCmx; ++i) {
                float x = -150.0f + 0.25f * static_cast<float>(i - 1);
                float y = 10.0f + 0.25f * static_cast<float>(j - 1);
                if (!regular) {
                    x += 0.05f * std::sin(0.3f * j) + 0.02f * static_cast<float>(j - 1);
                    y += 0.05f * std::cos(0.2f * i) - 0.001f * static_cast<float>(i - 1);
                }
                st->LSC__x(i, j) = x;
                st->LSC__y(i, j) = y;
                v(i, j) = 280.0f + 10.0f * std::sin(0.05f * x) * std::cos(0.07f * y);
            }
        }
        for (int j = 1; j <= my; ++j) {
            for (int i = 1; i <= mx; ++i) {
                const float u = static_cast<float>(i - 1) * dlon, w = static_cast<float>(j - 1) * dlat;
                st->VKRlon(i, j) = -20.0f + u + 0.1f * w;
                st->VKRlat(i, j) = 12.5f + w - 0.05f * u;
            }
        }
        st->LSCtim = 1;
    }

    void run(int order, bool REG) {
        velkar::inthor(*st, order, st->LSC__x, st->LSC__y, v, true, st->VKRlon, st->VKRlat, vo, REG, posx,
                       posy);
    }
};

void BM_INTbil_one_sample(benchmark::State& bs) {
    Case c(true, 0.1f, 0.1f); // nested spacing below the forcing spacing
    timed(bs, NESTED_POINTS, [&] { c.run(1, true); });
}
BENCHMARK(BM_INTbil_one_sample)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_INTbil_five_samples(benchmark::State& bs) {
    Case c(true, 0.4f, 0.23f); // forcing finer than the nested grid
    timed(bs, NESTED_POINTS, [&] { c.run(1, true); });
}
BENCHMARK(BM_INTbil_five_samples)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_intbic_field(benchmark::State& bs) {
    Case c(true, 0.3f, 0.23f);
    timed(bs, NESTED_POINTS, [&] { c.run(3, true); });
}
BENCHMARK(BM_intbic_field)->Unit(benchmark::kMillisecond)->UseManualTime();

// The same on one thread.
void BM_intbic_field_one_thread(benchmark::State& bs) {
    Case c(true, 0.3f, 0.23f);
    velkar::set_thread_count(1);
    timed(bs, NESTED_POINTS, [&] { c.run(3, true); });
    velkar::set_thread_count(0);
}
BENCHMARK(BM_intbic_field_one_thread)->Unit(benchmark::kMillisecond)->UseManualTime();

// The domain check the bicubic path makes at the build of its plan: the nested points against the framed
// forcing window, on the calling thread alone (spherc folding on, as in the cases above).
void BM_check_output_domain(benchmark::State& bs) {
    Case c(true, 0.3f, 0.23f);
    velkar::OutUnit& log = c.st->out;
    timed(bs, NESTED_POINTS, [&] {
        velkar::check_output_domain(log, true, {-150.25f, 150.0f, 9.75f, 51.75f},
                                    velkar::target_points(mx, my, c.st->VKRlon, c.st->VKRlat),
                                    "--- STOP ---");
    });
}
BENCHMARK(BM_check_output_domain)->Unit(benchmark::kMicrosecond)->UseManualTime();

// The indexed search-box build, and the whole-grid scan in every pass for comparison (slow, so timed
// once).
template <bool Plain> void BM_INTnrg2_build(benchmark::State& bs) {
    Case c(false, 0.3f, 0.2f);
    velkar::OutUnit& log = c.st->out;
    velkar::intnrg2_i& boxes = *c.st;
    velkar::NrgIndex index;
    timed(bs, NESTED_POINTS, [&] {
        if (Plain) {
            velkar::nrg_build_boxes_plain(log, boxes, {LSCmx, LSCmy, &c.st->LSC__x, &c.st->LSC__y},
                                          velkar::target_points(mx, my, c.st->VKRlon, c.st->VKRlat));
        } else {
            velkar::nrg_build_boxes(log, index, boxes, {LSCmx, LSCmy, &c.st->LSC__x, &c.st->LSC__y},
                                    velkar::target_points(mx, my, c.st->VKRlon, c.st->VKRlat));
        }
    });
}
BENCHMARK_TEMPLATE(BM_INTnrg2_build, false)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_TEMPLATE(BM_INTnrg2_build, true)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_INTnrg2_reuse(benchmark::State& bs) {
    Case c(false, 0.3f, 0.2f);
    c.run(1, false); // builds the boxes and marks the work array
    c.st->LSCtim = 2;
    timed(bs, NESTED_POINTS, [&] { c.run(1, false); });
}
BENCHMARK(BM_INTnrg2_reuse)->Unit(benchmark::kMicrosecond)->UseManualTime();

// A nested field read at points between the nested points, as the upstream steps of the rain
// disaggregation do; "ns_per_pt" is per call.
void BM_inthor1_nonregular(benchmark::State& bs) {
    Case c(true, 0.1f, 0.1f);
    Array2<float> f({mx, my});
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i)
            f(i, j) = static_cast<float>(i * j);
    }
    constexpr int CALLS = 1000;
    std::int32_t px = 0, py = 0;
    float sum = 0.0f;
    timed(bs, CALLS, [&] {
        for (int k = 0; k < CALLS; ++k) {
            const int i = 2 + k % (mx - 3), j = 2 + (k * 7) % (my - 3);
            float v = 0.0f;
            velkar::inthor1(*c.st, 1, c.st->VKRlon, c.st->VKRlat, f, true, c.st->VKRlon(i, j) + 0.03f,
                            c.st->VKRlat(i, j) - 0.02f, v, false, px, py);
            sum += v;
        }
    });
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_inthor1_nonregular)->Unit(benchmark::kMicrosecond)->UseManualTime();

// Sea-surface temperature with land (a third of the points) marked missing.
void BM_INTmsk(benchmark::State& bs) {
    Case c(true, 0.1f, 0.1f);
    Array2<float> field({LSCmx, LSCmy});
    for (int j = 1; j <= LSCmy; ++j) {
        for (int i = 1; i <= LSCmx; ++i) {
            const bool land = std::sin(0.02f * i) * std::cos(0.05f * j) > 0.3f;
            field(i, j) = land ? 1.0e30f : c.v(i, j);
        }
    }
    timed(
        bs, FORCING_POINTS, [&] { c.v = field; }, [&] { velkar::INTmsk(*c.st, c.v); });
}
BENCHMARK(BM_INTmsk)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace
