#include "fortio/number_edit.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace velkar::fortio_detail {

namespace {

// Longest fixed-form text of a double: 309 integer digits, the point, the decimals.
constexpr int MAX_INT_DIGITS = 310;
// Significant digits kept from the scientific form; more than any field asks for.
constexpr int MAX_SIG = MAX_DECIMALS + 2;

void put_stars(std::string& out, int w) {
    out.append(static_cast<std::size_t>(w), '*');
}

void put_right(std::string& out, std::string_view text, int w) {
    const int n = static_cast<int>(text.size());
    if (n > w)
        return put_stars(out, w);
    out.append(static_cast<std::size_t>(w - n), ' ');
    out.append(text);
}

// Decimal digits of a > 0 rounded to `sig` significant digits into `dig` (no point), returning
// the exponent x with a ~ d1.d2d3... * 10^x.
int sci_digits(double a, int sig, char* dig) {
    char buf[MAX_SIG + 16];
    const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, sig - 1);
    const char* p = buf;
    int n = 0;
    for (; p < r.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            dig[n++] = *p;
    }
    // p is at "e+05" (to_chars writes no terminator, so the exponent is read up to r.ptr)
    const bool neg = p + 1 < r.ptr && p[1] == '-';
    int x = 0;
    for (const char* q = p + 2; q < r.ptr; ++q)
        x = x * 10 + (*q - '0');
    return neg ? -x : x;
}

// Right-aligns [-]body tail in w columns. When the field is too narrow, an optional leading zero
// of body (0.ddd) is left out first; what still does not fit prints asterisks.
void put_number(std::string& out, int w, bool neg, std::string_view body, bool zero_optional,
                std::string_view tail) {
    int len = (neg ? 1 : 0) + static_cast<int>(body.size() + tail.size());
    if (len > w && zero_optional) {
        body.remove_prefix(1);
        --len;
    }
    if (len > w)
        return put_stars(out, w);
    out.append(static_cast<std::size_t>(w - len), ' ');
    if (neg)
        out.push_back('-');
    out.append(body);
    out.append(tail);
}

// The digits of zero for sci_digits' callers: `sig` zeros, exponent 0.
int zero_digits(int sig, char* dig) {
    for (int i = 0; i < sig; ++i)
        dig[i] = '0';
    return 0;
}

// gfortran's Inf and NaN fields: "Infinity" when it fits, else "Inf", a '-' for negative infinity.
void put_infnan(std::string& out, double v, int w) {
    if (w < 3)
        return put_stars(out, w);
    if (std::isnan(v))
        return put_right(out, "NaN", w);
    const bool neg = std::signbit(v);
    if (neg && w == 3)
        return put_stars(out, w);
    const int mark = neg ? 8 : 7;
    std::string_view text = w > mark ? (neg ? "-Infinity" : "Infinity") : (neg ? "-Inf" : "Inf");
    put_right(out, text, w);
}

// The exponent part of an E field ("E+05", "+105", "E+005"); false when it does not fit.
bool exponent_text(int x, int e, char* buf, int& len) {
    const int ax = std::abs(x);
    const char sign = x < 0 ? '-' : '+';
    int digits = e;
    len = 0;
    if (e == 0) {
        if (ax > 999)
            return false;
        digits = ax > 99 ? 3 : 2;
        if (ax <= 99)
            buf[len++] = 'E';
    } else {
        int limit = 1;
        for (int i = 0; i < e; ++i)
            limit = limit > 100000000 ? limit : limit * 10;
        if (e < 10 && ax >= limit)
            return false;
        buf[len++] = 'E';
    }
    buf[len++] = sign;
    for (int i = digits - 1; i >= 0; --i) {
        int v = ax;
        for (int j = 0; j < i; ++j)
            v /= 10;
        buf[len++] = static_cast<char>('0' + v % 10);
    }
    return true;
}

} // namespace

void edit_int(std::string& out, std::int32_t v, int w, int m) {
    char digits[16];
    const std::int64_t a = std::llabs(static_cast<std::int64_t>(v));
    const auto r = std::to_chars(digits, digits + sizeof digits, a);
    int n = static_cast<int>(r.ptr - digits);
    if (a == 0 && m == 0)
        n = 0; // Iw.0 prints zero as blanks
    const int zeros = m > n ? m - n : 0;
    const int len = (v < 0 ? 1 : 0) + zeros + n;
    if (len > w)
        return put_stars(out, w);
    out.append(static_cast<std::size_t>(w - len), ' ');
    if (v < 0)
        out.push_back('-');
    out.append(static_cast<std::size_t>(zeros), '0');
    out.append(digits, static_cast<std::size_t>(n));
}

void edit_fixed(std::string& out, double v, int w, int d, int k) {
    if (!std::isfinite(v))
        return put_infnan(out, v, w);
    const bool neg = std::signbit(v);
    double a = std::fabs(v);
    // The scale factor moves the decimal point of the exact digits, so the rounding is done once.
    int dd = d + k;
    if (dd < 0) {
        a *= std::pow(10.0, k);
        dd = d;
    }
    char buf[MAX_INT_DIGITS + 2 * MAX_DECIMALS + 8];
    const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, dd);
    std::string_view t(buf, static_cast<std::size_t>(r.ptr - buf));
    std::string_view ip = t.substr(0, t.find('.'));
    std::string_view fp = ip.size() < t.size() ? t.substr(ip.size() + 1) : std::string_view{};
    std::string digits;
    if (dd != d) { // move the point k places to the right: keep the last d digits as decimals
        digits.assign(ip);
        digits.append(fp);
        const std::size_t dec = static_cast<std::size_t>(d);
        if (digits.size() < dec + 1)
            digits.insert(0, dec + 1 - digits.size(), '0');
        const std::size_t isz = digits.size() - dec;
        std::size_t z = 0;
        while (z + 1 < isz && digits[z] == '0')
            ++z;
        const std::string_view all(digits);
        ip = all.substr(z, isz - z);
        fp = all.substr(isz);
    }
    char body[MAX_INT_DIGITS + 2 * MAX_DECIMALS + 8];
    std::size_t n = ip.copy(body, ip.size());
    body[n++] = '.';
    n += fp.copy(body + n, fp.size());
    // Fw.0 keeps its zero: "0." never shrinks to ".".
    put_number(out, w, neg, std::string_view(body, n), ip == "0" && d > 0, {});
}

void edit_exp(std::string& out, double v, int w, int d, int e, int k) {
    if (!std::isfinite(v))
        return put_infnan(out, v, w);
    const bool neg = std::signbit(v);
    const double a = std::fabs(v);
    // Significant digits: d+k for k <= 0 (0.0..0ddd), d+1 for k > 0 (k digits before the point).
    const int sig = k > 0 ? d + 1 : d + k;
    if (sig <= 0 || k > d + 1)
        return put_stars(out, w);
    char dig[MAX_SIG + 16];
    // Zero prints exponent 0 whatever the scale.
    const int x = a == 0.0 ? zero_digits(sig, dig) + k - 1 : sci_digits(a, sig, dig);
    char ebuf[16];
    int elen = 0;
    if (!exponent_text(x + 1 - k, e, ebuf, elen))
        return put_stars(out, w);
    char mbuf[MAX_DECIMALS + 8]; // d + 2 characters: 0.0..0ddd or dd.ddd
    int m = 0;
    if (k > 0) {
        for (int i = 0; i < k; ++i)
            mbuf[m++] = dig[i];
        mbuf[m++] = '.';
        for (int i = k; i < sig; ++i)
            mbuf[m++] = dig[i];
    } else {
        mbuf[m++] = '0';
        mbuf[m++] = '.';
        for (int i = 0; i < -k; ++i)
            mbuf[m++] = '0';
        for (int i = 0; i < sig; ++i)
            mbuf[m++] = dig[i];
    }
    put_number(out, w, neg, std::string_view(mbuf, static_cast<std::size_t>(m)), k <= 0,
               std::string_view(ebuf, static_cast<std::size_t>(elen)));
}

void edit_logical(std::string& out, bool v, int w) {
    out.append(static_cast<std::size_t>(w - 1), ' ');
    out.push_back(v ? 'T' : 'F');
}

void edit_list_real(std::string& out, double v, int sig, int w, int expd) {
    if (!std::isfinite(v))
        return put_infnan(out, v, w);
    const bool neg = std::signbit(v);
    const double a = std::fabs(v);
    char dig[MAX_SIG + 16];
    const int x = a == 0.0 ? zero_digits(sig, dig) : sci_digits(a, sig, dig);
    char text[MAX_SIG + 24];
    int n = 0;
    if (neg)
        text[n++] = '-';
    const int blanks = expd + 2; // the fixed form leaves room for an exponent
    if (x >= -1 && x < sig) {
        if (x < 0) {
            text[n++] = '0';
            text[n++] = '.';
            for (int i = 0; i < sig; ++i)
                text[n++] = dig[i];
        } else {
            for (int i = 0; i < sig; ++i) {
                text[n++] = dig[i];
                if (i == x)
                    text[n++] = '.';
            }
        }
        put_right(out, std::string_view(text, static_cast<std::size_t>(n)), w - blanks);
        out.append(static_cast<std::size_t>(blanks), ' ');
        return;
    }
    text[n++] = dig[0];
    text[n++] = '.';
    for (int i = 1; i < sig; ++i)
        text[n++] = dig[i];
    int elen = 0;
    exponent_text(x, expd, text + n, elen);
    n += elen;
    put_right(out, std::string_view(text, static_cast<std::size_t>(n)), w);
}

} // namespace velkar::fortio_detail
