// Formatted and list-directed output of large fields, as the nested-model copies and the log
// write them (a field of 1e5 values per iteration).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "fortio/fortio.hpp"

namespace {

constexpr std::size_t FIELD_VALUES = 100000;

std::vector<velkar::FValue> field_values() {
    std::vector<velkar::FValue> v;
    v.reserve(FIELD_VALUES);
    for (std::size_t i = 0; i < FIELD_VALUES; ++i)
        v.emplace_back(273.15f + 0.001f * static_cast<float>(i));
    return v;
}

// fmt == nullptr: list-directed.
void write_field(benchmark::State& state, const char* fmt) {
    const auto v = field_values();
    for (auto _ : state) {
        std::string s = fmt != nullptr ? velkar::format_values(fmt, velkar::FValues(v))
                                       : velkar::list_directed(velkar::FValues(v));
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(v.size()));
}

BENCHMARK_CAPTURE(write_field, format_1P10E13_6, "(1P,10E13.6)");
BENCHMARK_CAPTURE(write_field, format_8F16_9, "(8F16.9)");
BENCHMARK_CAPTURE(write_field, list_directed, nullptr);

} // namespace
