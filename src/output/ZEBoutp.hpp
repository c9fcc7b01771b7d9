#pragma once
// A second writer of the nested model's initial-state and boundary files, as portable fixed-width text:
// every scalar is one formatted write and every array one write of eight values per line, integers as
// (8I16) and reals as (8F16.9), arrays in storage order (i fastest). Nothing in the run calls it.
//
// Files at the output prefix, in this order of items:
// - ZEBtimp.DAT: the date header (year, month, day, hour, the integer 0, the real 0.0);
// - ZEBdynp.DAT: 94, 163, 30, 4, 2, 21, 6; the date header; imez, jmez, lat0, lon0, zeb_ge2, VKRrcl,
//   ptopDY, dx, dy; isolSL, VKR_sh, the longitudes and latitudes; 32 level values (0, the 30 sigma levels
//   top to bottom, 1); pstDY; VKRpkt (31 levels); the level heights on 31 levels (the 30 levels of
//   grdsig over VKR_sh, then VKR_sh) and the forcing's level heights on 31 levels (VKR_zz, then VKR_sh);
// - ZEBsvtp.DAT: isolSL, VKR_sh, VKRsvt, SLsrfl, SL_z0, SL_r0, VKRlai, VKRglf, VKR_ts, VKR_sw;
// - per date, the date header and then: ZEBlbcp.DAT the four strips (west, east, south, north) and
//   VKR_st; ZEBubcp.DAT uairUB, vairUB, pktaUB; ZEBsicp.DAT VKRsic, VKRsst; ZEBglfp.DAT VKRlai, VKRglf.
// The first three are written at the first date; the four series are created at the first date, extended
// at every date and closed after the last.

#include <memory>

#include "fortio/fortio.hpp"

namespace velkar {

struct State;

// The series files, open from the first date to the last.
struct SaveZEBoutp {
    std::unique_ptr<OutUnit> lbc, ubc, sic, glf;
};

void ZEBoutp(State& st);

} // namespace velkar
