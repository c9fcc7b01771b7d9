#pragma once
// Surface height and first surface type from the ETOPO1 global relief (1 arc-minute), its five-minute
// variant, and the regridding tools shared with the ice mask: the bracket search and the band of rows.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "blocks/state.hpp"
#include "surface/save_surface.hpp"

namespace velkar {

// VKR_sh (m, floored at 0), VKRsol (1 open water, 4 land) and, on water, VKRice = 0 from
// ETOdir's "ETOPO1/etopo1.nc" (x, y and z; at most 21601 x 10801, the whole globe at 1 arc-minute).
// Axes checked with check_band_axis (the latitudes with check_band_latitudes); a height of the band
// read outside -11000 .. 9000 m stops the run naming the point and the value (status 1).
void ETOPO1(State& st);

// The five-minute variant (ETOdir's "etopo.nc": lon 0..360, lat north to south, topo; at most
// 4320 x 2160), bilinear to the nested grid; VKRice is left alone. No run selects it.
void ETOPOg(State& st);

// Bracket of X in the ascending A(1..N): A(LO) <= X < A(HI) inside; 1, 2 below A(1); N - 1, N at or
// above A(N); 1, N when N <= 2.
void search(std::span<const float> A, int N, float X, int& LO, int& HI);

// Pieces shared by the band readers (ETOPO1, ETOPOg, ICEmsk).

// The rows of a file's latitude axis (lat_axis(1..nj), ascending) that a reader takes: nb rows (fewer
// when the file has fewer) centred on the nested domain. A domain spanning nb - 1 rows or more stops
// the run.
struct Band {
    int first; // first row, from 1
    int rows;
};
Band band_of_domain(State& st, const Array1<float>& lat_axis, int nj, int nb);
// First row of a band of nb rows around rows JLO..JHI of an axis of nj rows (nb <= nj), or 1.
int band_first_row(int JLO, int JHI, int nj, int nb);

// A file axis of a band reader (degrees): each value finite and within -limit .. limit, the values
// strictly monotonic; else the run stops naming the file, the axis and the value.
void check_band_axis(State& st, const std::string& path, std::string_view name, const std::vector<double>& v,
                     double limit);

// A file's latitude axis of a band reader: check_band_axis within -90 .. 90, and running south to north,
// as the band and its bracket search take it; an axis stored north to south stops the run naming the
// file and the axis, with the remedy.
void check_band_latitudes(State& st, const std::string& path, std::string_view name,
                          const std::vector<double>& v);

// A file axis as 4-byte floats, each value minus shift (degrees).
void axis_floats(const std::vector<double>& v, float shift, Array1<float>& a);
// Shapes the band arrays of w for ni columns and the band's rows (TOPSH only when its shape changes)
// and fills TOPLON and TOPLAT from w's axes.
void prepare_band(BandWork& w, int ni, Band band);

// VKRsol = 1 where VKR_sh < 0.01 m (and VKRice = 0 there when clear_ice), else 4.
void water_land_from_height(State& st, bool clear_ice);

// The title, a line of `tildes` "~" and a blank line.
void print_surface_title(State& st, std::string_view title, int tildes);

} // namespace velkar
