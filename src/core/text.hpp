#pragma once
// Fixed-length texts as the shared blocks hold them: N characters, blank-padded when assigned, no
// terminator. A fresh Text is N zero bytes, which compares unequal to any code (REGpol of a run
// outside the polar regions relies on this).

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace velkar {

template <std::size_t N> class Text {
public:
    Text() { c_.fill('\0'); }
    Text(std::string_view s) { assign(s); } // NOLINT: texts are assigned from literals everywhere

    // Fortran assignment: cut to N characters or padded with blanks.
    void assign(std::string_view s) {
        const std::size_t n = std::min(N, s.size());
        std::copy_n(s.begin(), n, c_.begin());
        std::fill(c_.begin() + static_cast<std::ptrdiff_t>(n), c_.end(), ' ');
    }
    Text& operator=(std::string_view s) {
        assign(s);
        return *this;
    }
    void clear() { c_.fill('\0'); }

    // All N characters.
    std::string_view view() const { return {c_.data(), N}; }
    std::string str() const { return std::string(view()); }
    // Without trailing blanks (zero bytes count as content).
    std::string_view trimmed() const {
        std::size_t n = N;
        while (n > 0 && c_[n - 1] == ' ')
            --n;
        return {c_.data(), n};
    }
    static constexpr std::size_t size() { return N; }
    char& operator[](std::size_t i) { return c_[i]; }
    char operator[](std::size_t i) const { return c_[i]; }

    // Fortran comparison: the shorter operand is padded with blanks.
    bool operator==(std::string_view s) const {
        const std::size_t n = std::max(N, s.size());
        for (std::size_t i = 0; i < n; ++i) {
            const char a = i < N ? c_[i] : ' ';
            const char b = i < s.size() ? s[i] : ' ';
            if (a != b)
                return false;
        }
        return true;
    }
    template <std::size_t M> bool operator==(const Text<M>& o) const { return *this == o.view(); }

private:
    std::array<char, N> c_;
};

// t equals one of the texts, as == compares them.
template <std::size_t N> bool one_of(const Text<N>& t, std::initializer_list<std::string_view> texts) {
    return std::any_of(texts.begin(), texts.end(), [&](std::string_view s) { return t == s; });
}

} // namespace velkar
