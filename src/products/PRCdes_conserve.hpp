#pragma once
// The conservation of the precipitated water that ends PRCdes at every date: the disaggregated field
// VKRLPR of the scheme (zero without one) against the large-scale amount VKRpr0 of the forcing interval,
// giving VKRpr1 (unchanged), VKRpr2 (conserved over the domain) and VKRpr3 (conserved block by block on
// blocks four forcing cells wide and high, then over the domain). All fields in m of water.

#include <array>

#include "blocks/state.hpp"
#include "core/array.hpp"

namespace velkar {

// Points per block along i and j: nint(4 |dxL| / dx) and nint(4 |dyL| / dx), at least 1 (a spacing's
// sign, as a forcing axis running south gives it, says nothing of the block's size). Spacings that give
// no number of points stop the run.
std::array<int, 2> des_block_sizes(State& st, float dxL, float dyL, float dx);

// One block partition w (1: blocks from the grid's corner; 2: shifted by half a block) of the local
// conservation: every block's share of VKRLPR brought to the block's total of VKRpr0, into TMP, and the
// distance (km) of each point from its block's centre into DST. TMP and DST start from zero; blocks
// clamped to a single row or column take VKRpr0 and set no distance.
void des_local_partition(const State& st, int w, int Bx, int By, const Array2<float>& LPR, Array2<float>& TMP,
                         Array2<float>& DST);

// The two partitions blended point by point, each weighing more the nearer the point lies to its block's
// centre, into out.
void des_local_blend(const Array2<float>& P1, const Array2<float>& D1, const Array2<float>& P2,
                     const Array2<float>& D2, Array2<float>& out);

// Global conservation of a disaggregated field F against pr0: its anomalies around its domain mean,
// damped by c = mean(pr0) / mean(F) when mean(F) exceeds mean(pr0) (both may be negative; c = 1 when
// mean(F) is 0), added to pr0, clipped at zero and rescaled to the domain total of pr0, into out (and
// wrk). Returns c (1 when nothing is damped).
float des_global_conservation(const Array2<float>& pr0, const Array2<float>& F, Array2<float>& wrk,
                              Array2<float>& out);

// The whole step: VKRpr1, VKRpr2 and VKRpr3 from VKRLPR and VKRpr0; VKRLPR ends the date holding the
// locally conserved field. Prints the correction factor of VKRpr2.
void conserve_water(State& st);

} // namespace velkar
