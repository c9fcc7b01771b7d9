// velkar-bench [BENCHMARK OPTIONS]: the benchmarks.
// velkar-bench --against=PROGRAM [--rounds=N]: the nesting date of this build against another build's
// velkar program, side by side, N rounds (5 unless given).
// velkar-bench --cdo[=PROGRAM] [--rounds=N]: a date of this build's velkar (or PROGRAM) against one of
// cdo -P 1 remapbil, on both forms of the forcing file, on the cores given and on one, N rounds (3
// unless given).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "side_by_side.hpp"

namespace {

constexpr int DEFAULT_ROUNDS = 5;
constexpr int DEFAULT_PEER_ROUNDS = 3;

// The value of an option --name=VALUE, or nullptr when arg is not that option.
const char* option_value(std::string_view arg, std::string_view name) {
    if (arg.size() < name.size() + 1 || arg.substr(0, name.size()) != name || arg[name.size()] != '=')
        return nullptr;
    return arg.data() + name.size() + 1;
}

} // namespace

int main(int argc, char** argv) {
    const char* against = nullptr;
    const char* rounds_text = nullptr;
    const char* peer = nullptr;
    int others = 0;
    for (int a = 1; a < argc; ++a) {
        if (const char* v = option_value(argv[a], "--against"))
            against = v;
        else if (std::string_view(argv[a]) == "--cdo")
            peer = "";
        else if (const char* p = option_value(argv[a], "--cdo"))
            peer = p;
        else if (const char* r = option_value(argv[a], "--rounds"))
            rounds_text = r;
        else
            ++others;
    }
    if (against || rounds_text || peer) {
        int rounds = peer && !against ? DEFAULT_PEER_ROUNDS : DEFAULT_ROUNDS;
        if (rounds_text) {
            char* end = nullptr;
            const long n = std::strtol(rounds_text, &end, 10);
            rounds = *rounds_text != '\0' && *end == '\0' && n >= 1 && n <= 1000 ? static_cast<int>(n) : 0;
        }
        if ((!peer && (!against || !*against)) || (peer && against) || rounds == 0 || others > 0) {
            std::fprintf(stderr, "usage: velkar-bench --against=PROGRAM [--rounds=N], or velkar-bench "
                                 "--cdo[=PROGRAM] [--rounds=N]; N from 1 to 1000\n");
            return 2;
        }
        try {
            if (peer)
                return peer_table(peer, rounds);
            return side_by_side(against, rounds);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "velkar-bench: %s\n", e.what());
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
