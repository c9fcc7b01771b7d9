#pragma once
// The nested model's generated include files: the Fortran source fragments that fix its array sizes
// (ZEBdim.inc and its older form ZEBdim.inc_old), its soil-vegetation sizes (ZEB_SV.inc and the copy
// ZEB_SV.inc_nv), the soil-vegetation arrays (ZEB_TV.inc_old) and the lateral-boundary arrays
// (ZEB_LB.inc_old). The nested model is compiled with them, so the sizes they carry are the ones of the
// files ZEBout writes: mx and my as written (my = 1 for the 2-D version "Z2D"), the 30 levels, the
// boundary strips of 7 points, 2 mosaics, 2 vegetation classes and 7 soil layers. Fixed-form source:
// code from column 7, continuation lines with "." in column 6.

#include <string>
#include <string_view>
#include <vector>

#include "output/ZEBout.hpp"

namespace velkar {

struct State;

// The lines of each file, without line ends; mx_w and my_w are the grid size written.
// klon is the text of the points per call of the physics ("      1"); the older form of ZEBdim.inc
// stops after line 28 and counts one more hydrostatic level.
std::vector<std::string> zebdim_lines(int mx_w, int my_w, std::string_view klon, bool old_form);
std::vector<std::string> zeb_sv_lines();
std::vector<std::string> zeb_tv_lines();
std::vector<std::string> zeb_lb_lines();

// Writes the four pairs of include files at the output prefix, each followed by its one log line, in
// the order ZEBdim, ZEB_TV, ZEB_SV, ZEB_LB. Called by ZEBout at the first date of run mode 1.
void ZEBinc(State& st, const ZebDate& z);

} // namespace velkar
