// The quotient by a multiplication against the division itself, bit for bit: every significand of the
// dividend against divisors chosen at the edges of their binade, special values, random pairs over all
// bit patterns, with and without flush-to-zero.

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "core/float_quotient.hpp"

namespace velkar::test {
namespace {

float from_bits(std::uint32_t u) {
    return std::bit_cast<float>(u);
}

// Same bits, or both NaN (the division's NaN is the default one, the product's as well on this
// machine, but NaN payloads are not what a caller can rely on).
bool same(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) ||
           (std::isnan(a) && std::isnan(b));
}

// Counts the pairs where the two differ.
long differences(const std::vector<float>& as, const std::vector<float>& bs) {
    long bad = 0;
    for (const float b : bs) {
        const double r = inverse(b);
        for (const float a : as)
            bad += same(a / b, quotient(a, r)) ? 0 : 1;
    }
    return bad;
}

std::vector<float> specials() {
    const float inf = std::numeric_limits<float>::infinity();
    return {0.0f,
            -0.0f,
            inf,
            -inf,
            std::numeric_limits<float>::quiet_NaN(),
            std::numeric_limits<float>::min(),
            std::numeric_limits<float>::denorm_min(),
            -std::numeric_limits<float>::denorm_min(),
            from_bits(0x007FFFFFu), // the largest subnormal
            std::numeric_limits<float>::max(),
            -std::numeric_limits<float>::max(),
            1.0f,
            -1.0f,
            std::nextafter(1.0f, 2.0f),
            std::nextafter(2.0f, 1.0f),
            3.0f,
            0.1f,
            6.0f,
            1.0e-30f,
            3.0e38f};
}

TEST(FloatQuotient, EverySignificandOfTheDividend) {
    // Divisors with significands all ones, all zeros but the last, a power of two, and two others.
    const std::vector<float> bs{from_bits(0x3FFFFFFFu), from_bits(0x3F800001u), 2.0f, 0.3f, 7.77f};
    std::vector<float> as;
    as.reserve(1u << 23);
    for (std::uint32_t m = 0; m < (1u << 23); ++m)
        as.push_back(from_bits(0x3F800000u | m)); // [1, 2): the exponent does not change the rounding
    EXPECT_EQ(differences(as, bs), 0);
}

TEST(FloatQuotient, SpecialValuesBothWays) {
    EXPECT_EQ(differences(specials(), specials()), 0);
}

long random_differences(std::uint64_t seed, int n) {
    std::mt19937 g(static_cast<std::mt19937::result_type>(seed));
    long bad = 0;
    for (int k = 0; k < n; ++k) {
        const float a = from_bits(g()), b = from_bits(g());
        bad += same(a / b, quotient(a, inverse(b))) ? 0 : 1;
    }
    return bad;
}

TEST(FloatQuotient, RandomPairsOverAllBitPatterns) {
    EXPECT_EQ(random_differences(20261216, 4000000), 0);
}

// The run sets flush-to-zero and denormals-are-zero before anything else.
TEST(FloatQuotient, UnderFlushToZero) {
    const unsigned saved = _mm_getcsr();
    _mm_setcsr(saved | 0x8040u); // FTZ and DAZ
    const long bad = random_differences(5, 2000000) + differences(specials(), specials());
    _mm_setcsr(saved);
    EXPECT_EQ(bad, 0);
}

} // namespace
} // namespace velkar::test
