// The one missing mark: what counts as missing data wherever the program meets it, and the value it
// stores for a missing datum, which must count as missing itself.

#include <gtest/gtest.h>

#include <limits>

#include "core/missing.hpp"

namespace velkar {
namespace {

TEST(MissingMark, MagnitudesFrom1e20AndNaNAreMissing) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    const struct {
        float v;
        bool missing;
    } cases[] = {
        {1.0e20f, true},    {-1.0e20f, true},   {MISSING_STORED, true},
        {inf, true},        {-inf, true},       {std::numeric_limits<float>::quiet_NaN(), true},
        {9.99e19f, false},  {-9.99e19f, false}, {0.0f, false},
        {-32767.0f, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_missing_mark(c.v), c.missing) << c.v;
}

} // namespace
} // namespace velkar
