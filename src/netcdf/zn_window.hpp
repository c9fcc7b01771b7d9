#pragma once
// Moving a window between a caller's field (extents Ni x Nj x ..., first index fastest) and the
// contiguous block netCDF reads or writes (cx x cy x cz, cx <= Ni, cy <= Nj). Both sides keep x
// fastest, so a window as wide and as deep as the field needs no copy.

#include <cstddef>
#include <span>
#include <vector>

namespace velkar {

struct Window3 {
    int cx = 1, cy = 1, cz = 1;
    std::size_t size() const {
        return static_cast<std::size_t>(cx) * static_cast<std::size_t>(cy) * static_cast<std::size_t>(cz);
    }
    // True when the window's rows and planes follow each other in the field without gaps.
    bool natural(int Ni, int Nj) const { return cx == Ni && (cy == Nj || cz == 1); }
};

// Field index of window point (i, j, k), all from 0.
inline std::size_t field_index(int Ni, int Nj, int i, int j, int k) {
    return static_cast<std::size_t>(i) +
           static_cast<std::size_t>(Ni) * (static_cast<std::size_t>(j) + static_cast<std::size_t>(Nj) * k);
}

inline void scatter_window(std::span<const float> block, std::span<float> field, int Ni, int Nj, Window3 w) {
    std::size_t n = 0;
    for (int k = 0; k < w.cz; ++k)
        for (int j = 0; j < w.cy; ++j)
            for (int i = 0; i < w.cx; ++i)
                field[field_index(Ni, Nj, i, j, k)] = block[n++];
}

inline std::vector<float> gather_window(std::span<const float> field, int Ni, int Nj, Window3 w) {
    std::vector<float> block;
    block.reserve(w.size());
    for (int k = 0; k < w.cz; ++k)
        for (int j = 0; j < w.cy; ++j)
            for (int i = 0; i < w.cx; ++i)
                block.push_back(field[field_index(Ni, Nj, i, j, k)]);
    return block;
}

} // namespace velkar
