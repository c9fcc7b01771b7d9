#pragma once
// The 3 x 3 coupling grid "CPL" of a surface scheme and its control file CPLgrd.ctr. The program is built
// for the 96 x 165 nested grid, so a "CPL" run stops in CPLhgd; CPLvgd is complete for a 3 x 3 build.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "core/sizes.hpp"

namespace velkar {

struct State;

// What CPLgrd.ctr holds: one read per line from the top, list-directed except line 21 (L4); lines 1-4,
// 13, 15, 20 and 22 are labels.
struct CplGrdCtr {
    std::array<float, 8> corners{}; // lines 5-12: coordinates of the grid's corners, degrees
    float ptop = 0.0f;              // line 14: pressure at the model top, kPa
    float zlev1 = 0.0f;             // line 16: height of the first level, m (0: default of the level count)
    float aavu = 0.0f;              // lines 17-19: vertical grid parameters (0: default)
    float bbvu = 0.0f;
    float ccvu = 0.0f;
    bool heights = false; // line 21: true builds the levels from heights, false from a polynomial in sigma
    float T0 = 0.0f;      // line 23: temperature of the vertical grid, K
};

// Reads the 23 lines of the coupling grid's control file and closes it. A missing file, a missing line or
// a value that does not fit its line stops the run with the reading layer's report (file, line, field).
CplGrdCtr read_cplgrd(const std::string& path = "CPLgrd.ctr");

// The coupling levels, rebuilt from CPLgrd.ctr whenever VERnew(2) is set (and at the first call).
struct CplKept {
    bool built = false;
    std::array<float, mz> sig{}; // top to bottom
    float ptop = 0.0f;           // kPa
};

// Horizontal grid of the nested code "CPL": it needs a 3 x 3 build; with any other size it stops the run
// with the coupling check's lines.
void CPLhgd(State& st);

// ZEBvgd for the coupling grid, with ZEBvgd's arguments. lforc false: the levels of CPLgrd.ctr (SETsig
// and grdsig), p(k) = ptop + sig(k) (ps - ptop) and x for levels 1 to K + 1 (K = klev when 1 <= klev <=
// nlev, else nlev), p(nlev + 1) = ps; clears VERnew(2). lforc true: ZEBvgd's forcing path (the forcing's
// "level" re-read whenever VERnew(1) is set). nlev must be the build's level count.
void CPLvgd(State& st, bool lforc, int klev, int nlev, std::int32_t FILEid, float ps, std::span<float> x,
            std::span<float> sig, std::span<float> p);

} // namespace velkar
