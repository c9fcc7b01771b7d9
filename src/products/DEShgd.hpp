#pragma once
// The rain-disaggregation grid: a 96 x 165 grid whose spacing divides the forcing grid's spacing by a
// whole number, aligned on the forcing points and centred on the forcing point nearest the requested
// centre; every point keeps the forcing cell that holds it and its fractional position in that cell, so
// forcing fields reach the grid by one fixed bilinear rule (the DES rule) with no search.

#include <string_view>

#include "blocks/state.hpp"
#include "core/array.hpp"

namespace velkar {

// Builds the grid from ZEBgrd.ctr and the first forcing file listed in LSCfil.dat: zebmap, zeb_ge2,
// VKR_dx (m), DESfac, VKR_xx and VKR_yy (km, 0 at the centre index), VKRlon, VKRlat, DES_ij, DES_wt,
// LSCfil, the forcing coordinates LSC__x, LSC__y (and LSC_sh on a regular forcing grid) and the forcing
// window LSCni x LSCnj; prints the grid summary. Run mode 2 calls it once, in place of the nested grid.
// VKRlon and VKRlat are the DES rule of the forcing's longitudes and latitudes, the longitudes in one form
// whatever form the forcing stores (0 .. 360, or folded at the date line): each cell's corners taken
// within 180 degrees of its first corner in the -180 .. 180 form, the point folded into [-180, 180). The
// centre is the forcing point nearest (lon0, lat0) with longitudes compared the short way round. The
// forcing's rows are taken south to north whichever way the file stores them (des_rows_south_to_north).
void DEShgd(State& st);

// Forcing spacings dxL, dyL (m) of the coordinates held in LSC__x, LSC__y and LSC1Dx, LSC1Dy: from the 1-D
// axes (km) of a forcing that is the nested model ("ZEB", no absolute value), else from the degrees
// between neighbouring forcing points near the grid's middle, (600, 83) to (601, 83) and (600, 84), or,
// on a smaller forcing window, between the last interior points of the window.
void des_forcing_spacing(const State& st, float& dxL, float& dyL);

// Stops the run, naming the routine, at the first grid point (rows outer) whose forcing cell or its east or
// north neighbour lies outside the forcing window LSCni x LSCnj: the DES rule reads all four corners.
void des_check_cells(State& st, std::string_view routine);

// The DES rule on the values at the four corners of a cell, (I, J), (I+1, J), (I, J+1) and (I+1, J+1),
// with the weights wx toward I+1 and wy toward J+1.
inline float des_blend(float wx, float wy, float f00, float f10, float f01, float f11) {
    return wx * (wy * f11 + (1.0f - wy) * f10) + (1.0f - wx) * (wy * f01 + (1.0f - wy) * f00);
}

// The forcing value F at grid point (i, j) by the cell weights of the grid.
inline float des_rule(const State& st, const Array2<float>& F, int i, int j) {
    const int I = st.DES_ij(i, j, 1);
    const int J = st.DES_ij(i, j, 2);
    return des_blend(st.DES_wt(i, j, 1), st.DES_wt(i, j, 2), F(I, J), F(I + 1, J), F(I, J + 1),
                     F(I + 1, J + 1));
}

// The DES rule at every grid point: F on the forcing grid into out (96 x 165).
void des_field(const State& st, const Array2<float>& F, Array2<float>& out);

} // namespace velkar
