/*
 * Stores an R-dimensional array (1 to 4 dimensions) in one std::vector, in column-major order,
 * with a lower bound for each dimension. reshape sets the extents, bounds and strides and
 * zero-fills the data. The call operators turn a set of indices into one offset by using those
 * strides. Dimension queries count from 1, and the data can be reached as a pointer, a span or
 * iterators for work on the whole array.
 */
#pragma once
// Owning column-major arrays with Fortran-style indexing: a(i, j, k) with i fastest, 1-based unless
// lower bounds are given, e.g. Array<float, 1>({101}, {0}) for (0:100).

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

namespace velkar {

template <typename T, int R>
class Array {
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
    // Discards any former contents. The stride of dimension d is the product of the earlier
    // extents, so extents {3, 4} give strides 1 and 3 and hold 12 elements. An extent of 0 or
    // below counts as no elements.
    void reshape(std::array<int, R> extent, std::array<int, R> lower) {
        extent_ = extent;
        lower_ = lower;
        std::size_t n = 1;
        for (int d = 0; d < R; ++d) {
            stride_[d] = static_cast<std::ptrdiff_t>(n);
            n *= static_cast<std::size_t>(extent[d] > 0 ? extent[d] : 0);
        }
        data_.assign(n, T{});
    }

    template <typename... I>
    T& operator()(I... idx) {
        static_assert(sizeof...(I) == R, "wrong number of indices");
        return data_[offset({static_cast<int>(idx)...})];
    }
    template <typename... I>
    const T& operator()(I... idx) const {
        static_assert(sizeof...(I) == R, "wrong number of indices");
        return data_[offset({static_cast<int>(idx)...})];
    }

    int extent(int d) const { return extent_[d - 1]; }  // d counts from 1, as in Fortran's size(a, d)
    int lower(int d) const { return lower_[d - 1]; }
    // The last valid index: with extent 101 and lower bound 0, upper(1) is 100.
    int upper(int d) const { return lower_[d - 1] + extent_[d - 1] - 1; }
    std::size_t size() const { return data_.size(); }
    bool empty() const { return data_.empty(); }

    T* data() { return data_.data(); }
    const T* data() const { return data_.data(); }
    std::span<T> span() { return data_; }
    std::span<const T> span() const { return data_; }
    auto begin() { return data_.begin(); }
    auto end() { return data_.end(); }
    auto begin() const { return data_.begin(); }
    auto end() const { return data_.end(); }

    void fill(const T& v) { std::fill(data_.begin(), data_.end(), v); }

private:
    // Sums (index - lower) * stride over the dimensions: with extents {3, 4} and lower bounds {0,
    // 1}, a(2, 3) gives 2*1 + 2*3 = 8. Indices are range-checked only when VELKAR_BOUNDS_CHECK is
    // defined, and then a bad index is printed before the abort.
    std::size_t offset(std::array<int, R> idx) const {
        std::ptrdiff_t off = 0;
        for (int d = 0; d < R; ++d) {
#ifdef VELKAR_BOUNDS_CHECK
            if (idx[d] < lower_[d] || idx[d] >= lower_[d] + extent_[d]) {
                std::fprintf(stderr, "array index %d of dimension %d outside %d:%d\n", idx[d], d + 1, lower_[d],
                             lower_[d] + extent_[d] - 1);
                std::abort();
            }
#endif
            off += (idx[d] - lower_[d]) * stride_[d];
        }
        return static_cast<std::size_t>(off);
    }

    std::vector<T> data_;
    std::array<int, R> extent_{};
    std::array<int, R> lower_{};
    std::array<std::ptrdiff_t, R> stride_{};
};

template <typename T>
using Array1 = Array<T, 1>;
template <typename T>
using Array2 = Array<T, 2>;
template <typename T>
using Array3 = Array<T, 3>;
template <typename T>
using Array4 = Array<T, 4>;

}  // namespace velkar
