#pragma once
// Sizes and spacings the horizontal interpolations share.

namespace velkar {

constexpr int LocDim = 21601;           // largest input axis accepted
constexpr int MIN_AXIS = 3;             // fewer points leave no interval at the grid's middle
constexpr float NO_SPACING_M = 1000.0f; // m, spacing taken for an output axis of fewer than 2 points

} // namespace velkar
