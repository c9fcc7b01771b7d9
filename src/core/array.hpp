/*
 * Arrays keep their elements in one flat buffer and map Fortran-style indices onto it. reshape
 * records the extent and lower bound of each dimension, computes column-major strides and
 * allocates zeroed storage. operator() turns the indices into an offset, checked against the
 * bounds only when VELKAR_BOUNDS_CHECK is defined. Trivial element types go into ZeroBuffer,
 * filled by calloc; other types go into DefaultBuffer, a vector of default values. Every reshape
 * discards the old contents.
 */
#pragma once
// Owning column-major arrays with Fortran-style indexing: a(i, j, k) with i fastest, 1-based unless
// lower bounds are given, e.g. Array<float, 1>({101}, {0}) for (0:100).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>
#include <vector>

namespace velkar {

// Zero-initialised storage of plain numbers. calloc hands large blocks over as fresh zero pages,
// so a State of some hundred MB of fields costs nothing until a field is written.
template <typename T> class ZeroBuffer {
    // Required because the buffer is filled by calloc and copied with memcpy, with no constructor
    // or destructor run.
    static_assert(std::is_trivial_v<T>);

public:
    ZeroBuffer() = default;
    ZeroBuffer(const ZeroBuffer& o) { copy_from(o); }
    // The moved-from buffer is left null and empty, so its destructor frees nothing.
    ZeroBuffer(ZeroBuffer&& o) noexcept : p_(o.p_), n_(o.n_) { o.p_ = nullptr, o.n_ = 0; }
    ZeroBuffer& operator=(const ZeroBuffer& o) {
        if (this != &o)
            copy_from(o);
        return *this;
    }
    // Swapping hands the old block to o, whose destructor or next assignment frees it.
    ZeroBuffer& operator=(ZeroBuffer&& o) noexcept {
        std::swap(p_, o.p_);
        std::swap(n_, o.n_);
        return *this;
    }
    ~ZeroBuffer() { std::free(p_); }

    // The old block is freed before the allocation, so if calloc fails the buffer is left null and
    // empty and bad_alloc is thrown. A count of 0 gives a null, empty buffer without calling
    // calloc.
    void assign_zero(std::size_t n) {
        std::free(p_);
        p_ = nullptr;
        n_ = 0;
        if (n == 0)
            return;
        p_ = static_cast<T*>(std::calloc(n, sizeof(T)));
        if (p_ == nullptr)
            throw std::bad_alloc();
        n_ = n;
    }
    T& operator[](std::size_t i) { return p_[i]; }
    const T& operator[](std::size_t i) const { return p_[i]; }
    T* data() { return p_; }
    const T* data() const { return p_; }
    std::size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    T* begin() { return p_; }
    T* end() { return p_ + n_; }
    const T* begin() const { return p_; }
    const T* end() const { return p_ + n_; }

private:
    // Copying an empty source leaves this buffer null and empty, and memcpy is skipped.
    void copy_from(const ZeroBuffer& o) {
        assign_zero(o.n_);
        if (n_ > 0)
            std::memcpy(p_, o.p_, n_ * sizeof(T));
    }
    T* p_ = nullptr;
    std::size_t n_ = 0;
};

// Other element types (fixed texts) start in their default state.
template <typename T> class DefaultBuffer : public std::vector<T> {
public:
    void assign_zero(std::size_t n) { this->assign(n, T{}); }
};

// Picks zeroing storage for trivial types and default-filled storage for the rest, so both start
// in a known state after reshape.
template <typename T>
using ArrayStorage = std::conditional_t<std::is_trivial_v<T>, ZeroBuffer<T>, DefaultBuffer<T>>;

#ifdef VELKAR_BOUNDS_CHECK
// Out of line, so that the accessors stay small enough to be inlined in the checked builds.
[[noreturn, gnu::cold, gnu::noinline]] inline void index_outside(int index, int dimension, int lo, int hi) {
    std::fprintf(stderr, "array index %d of dimension %d outside %d:%d\n", index, dimension, lo, hi);
    std::abort();
}
#endif

template <typename T, int R> class Array {
    static_assert(R >= 1 && R <= 4);

public:
    Array() = default;
    explicit Array(std::array<int, R> extent) { reshape(extent); }
    Array(std::array<int, R> extent, std::array<int, R> lower) { reshape(extent, lower); }

    // Gives the array a new shape, all elements zero.
    void reshape(std::array<int, R> extent) {
        std::array<int, R> lower;
        lower.fill(1);
        reshape(extent, lower);
    }
    // Strides grow column-major. Extent {3, 4} gives strides 1 and 3, so with lower bounds 1 the
    // element (2, 3) sits at offset (2-1)*1 + (3-1)*3 = 7. A negative extent counts as zero and
    // gives an empty array, though extent() still returns the negative value.
    void reshape(std::array<int, R> extent, std::array<int, R> lower) {
        extent_ = extent;
        lower_ = lower;
        std::size_t n = 1;
        for (int d = 0; d < R; ++d) {
            stride_[d] = static_cast<std::ptrdiff_t>(n);
            n *= static_cast<std::size_t>(extent[d] > 0 ? extent[d] : 0);
        }
        data_.assign_zero(n);
    }

    template <typename... I> T& operator()(I... idx) {
        static_assert(sizeof...(I) == R, "wrong number of indices");
        return data_[offset({static_cast<int>(idx)...})];
    }
    template <typename... I> const T& operator()(I... idx) const {
        static_assert(sizeof...(I) == R, "wrong number of indices");
        return data_[offset({static_cast<int>(idx)...})];
    }

    int extent(int d) const { return extent_[d - 1]; } // d counts from 1, as in Fortran's size(a, d)
    int lower(int d) const { return lower_[d - 1]; }
    int upper(int d) const { return lower_[d - 1] + extent_[d - 1] - 1; }
    std::size_t size() const { return data_.size(); }
    bool empty() const { return data_.empty(); }

    T* data() { return data_.data(); }
    const T* data() const { return data_.data(); }
    std::span<T> span() { return {data_.data(), data_.size()}; }
    std::span<const T> span() const { return {data_.data(), data_.size()}; }
    auto begin() { return data_.begin(); }
    auto end() { return data_.end(); }
    auto begin() const { return data_.begin(); }
    auto end() const { return data_.end(); }

    void fill(const T& v) { std::fill(data_.begin(), data_.end(), v); }

private:
    // Without VELKAR_BOUNDS_CHECK the offset is computed with no bound check. With it, each index
    // is checked before it is used, and index_outside reports the 1-based dimension and its range.
    std::size_t offset(std::array<int, R> idx) const {
        std::ptrdiff_t off = 0;
        for (int d = 0; d < R; ++d) {
#ifdef VELKAR_BOUNDS_CHECK
            if (idx[d] < lower_[d] || idx[d] >= lower_[d] + extent_[d]) [[unlikely]]
                index_outside(idx[d], d + 1, lower_[d], lower_[d] + extent_[d] - 1);
#endif
            off += (idx[d] - lower_[d]) * stride_[d];
        }
        return static_cast<std::size_t>(off);
    }

    ArrayStorage<T> data_;
    std::array<int, R> extent_{};
    std::array<int, R> lower_{};
    std::array<std::ptrdiff_t, R> stride_{};
};

template <typename T> using Array1 = Array<T, 1>;
template <typename T> using Array2 = Array<T, 2>;
template <typename T> using Array3 = Array<T, 3>;
template <typename T> using Array4 = Array<T, 4>;

} // namespace velkar
