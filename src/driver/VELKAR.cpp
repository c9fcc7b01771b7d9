#include "driver/VELKAR.hpp"

#include <filesystem>
#include <system_error>

#include "driver/run_steps.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace velkar {

std::string working_directory() {
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::current_path(ec);
    return ec ? std::string(".") : dir.string();
}

void set_flush_to_zero() {
#if defined(__x86_64__) || defined(__i386__)
    constexpr unsigned FTZ = 0x8000; // MXCSR flush-to-zero
    constexpr unsigned DAZ = 0x0040; // MXCSR denormals-are-zero
    _mm_setcsr(_mm_getcsr() | FTZ | DAZ);
#endif
}

void VELKAR(State& st) {
    for (Phase phase : PHASES_BEFORE_DATES)
        run_phase(st, phase);

    // The count is taken once: no step changes it, and none may stretch the loop.
    const int dates = st.ITEmax;
    for (st.ITEnum = 1; st.ITEnum <= dates; ++st.ITEnum) {
        run_phase(st, Phase::date);
        st.DAT_H += st.DATstp;
    }

    run_phase(st, Phase::end);
    st.out.flush();
}

} // namespace velkar
