#pragma once
// The single-precision quotient a / b by a multiplication, for loops that divide many values by the
// same few divisors: quotient(a, inverse(b)) is a / b to the bit, for every pair of floats.
//
// Why it is exact: with A, B the 24-bit significands, a / b = (A / B) 2^e, and a rounding boundary of
// single precision (a midpoint between two floats, or the edge of the normal range) is an integer M
// scaled by a power of two; |A / B - M 2^k| = |A 2^-k - B M| 2^k / B is a nonzero multiple of a quantum
// that keeps the quotient at least 2^-50 of its size away from every boundary (it cannot be on one:
// A would need more than 24 bits). inverse(b) is 1 / b within 2^-53 and the product within 2^-53 again,
// so the product lies within 2^-52 of a / b, on the same side of every boundary, and its rounding to
// single precision is the rounding of a / b. Zeros, infinities and NaN follow from the IEEE rules of
// the two operations, as do flush-to-zero and denormals-are-zero (the conversions honour them).

namespace velkar {

inline double inverse(float b) {
    return 1.0 / static_cast<double>(b);
}

inline float quotient(float a, double inverse_b) {
    return static_cast<float>(static_cast<double>(a) * inverse_b);
}

} // namespace velkar
