#pragma once
// Record layouts of the nested model's initial-state files (ZEBdyn.DAT, ZEBsol.DAT, ZEBsvt.DAT) and of
// the record groups of its boundary-series files (ZEBglf.DAT, ZEBlbc.DAT, ZEBubc.DAT, ZEBsic.DAT). The
// nested model reads them record by record, so the order of records and of items is binding. Every
// array goes out in column order (i fastest) from the arrays ZEBout has derived for the date.

#include "output/ZEBout.hpp"
#include "output/save_output.hpp"

namespace velkar {

struct State;

// Initial state, written whole at the first date, in the form DATasc selects. ZEBdyn.DAT and ZEBsol.DAT
// exist for "ZEB" only; ZEBsvt.DAT holds the column profiles for "Z2D".
void write_ZEBdyn(const State& st, const ZebDate& z);
void write_ZEBsol(const State& st, const ZebDate& z);
void write_ZEBsvt(const State& st, const ZebDate& z);

// One date's record group of each series file, appended to the open file.
void write_glf_group(NestedFile& f, const State& st, const ZebDate& z); // D + jdh_LB, glf, lai
void write_lbc_group(NestedFile& f, const State& st, const ZebDate& z); // D + jdh_LB, strips, VKR_st
void write_ubc_group(NestedFile& f, const State& st, const ZebDate& z); // D + jdh_LB, upper boundary
void write_sic_group(NestedFile& f, const State& st, const ZebDate& z); // D + jdh_LB, VKRsic

} // namespace velkar
