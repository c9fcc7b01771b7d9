// Formatted and list-directed output of large fields, as the nested-model copies and the log
// write them (a field of 1e5 values per iteration).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "fortio/fortio.hpp"

namespace {

std::vector<velkar::FValue> field_values(std::size_t n) {
    std::vector<velkar::FValue> v;
    v.reserve(n);
    for (std::size_t i = 0; i < n; ++i) v.emplace_back(273.15f + 0.001f * static_cast<float>(i));
    return v;
}

void BM_format_1P10E13_6(benchmark::State& state) {
    const auto v = field_values(100000);
    for (auto _ : state) {
        std::string s = velkar::format_values("(1P,10E13.6)", velkar::FValues(v));
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(v.size()));
}
BENCHMARK(BM_format_1P10E13_6);

void BM_format_8F16_9(benchmark::State& state) {
    const auto v = field_values(100000);
    for (auto _ : state) {
        std::string s = velkar::format_values("(8F16.9)", velkar::FValues(v));
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(v.size()));
}
BENCHMARK(BM_format_8F16_9);

void BM_list_directed_reals(benchmark::State& state) {
    const auto v = field_values(100000);
    for (auto _ : state) {
        std::string s = velkar::list_directed(velkar::FValues(v));
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(v.size()));
}
BENCHMARK(BM_list_directed_reals);

}  // namespace
