#pragma once
// Writer of the nested model's files: at every forcing date it derives the nested model's arrays from
// the nested-grid state (after nested_shared_fields, a step of its own), then writes the domain file and the
// initial state at the first date and one record group per date to the boundary-series files, which stay open
// from the first date to the last. Which of the files a run writes is the caller's choice (NestedFiles): the
// run's step table makes it by run mode.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "grids/ZEBhgd.hpp"

namespace velkar {

struct State;

// The files of one call of ZEBout: the whole set of a nesting run (include files, domain file, sounding,
// initial state and boundary series), or the domain file alone, at the first date, which the rain
// disaggregation hands on with its precipitation file.
enum class NestedFiles { nesting, domain_only };

// Filter coefficients handed to the nested model (domain file lines 16 and 17).
struct FilterCoefficients {
    float epsT = 0.0f, epsU = 0.0f, epsP = 0.0f; // selectivities for temperature, wind, pressure
    float Kh = 0.0f;                             // horizontal diffusion, m2/s
    float vK2 = 0.0f;                            // "Horiz.vKar**2"
    float sponge = 0.0f;                         // upper sponge, m2/s
};

// The values of one call of ZEBout that its files carry.
struct ZebDate {
    // The set written: the "Z2D" surface and soil profiles are made for the whole set only.
    NestedFiles files = NestedFiles::nesting;
    bool first = false;              // the run's first date
    bool last = false;               // the run's last date: jdh_LB 0, the series files are closed
    std::int32_t jdh_LB = 0;         // hours to the next boundary date, 0 at the last date
    std::array<std::int32_t, 4> D{}; // year, month, day, hour (UT) of the records
    ZebGrdCtr grid;                  // ZEBgrd.ctr as read again at this date, vertical defaults filled in
    bool three_d = true;             // "ZEB"; false for the 2-D version "Z2D"
    std::int32_t mx_w = 0, my_w = 0; // grid size written
    std::int32_t imez = 0, jmez = 0; // centre indices written
    std::int32_t jrow = 0;           // "Z2D": the row whose longitudes and latitudes the domain file holds
    float dx = 0.0f, dy = 0.0f;      // m
    float dt = 0.0f;                 // s
    FilterCoefficients filter;
    std::string prefix; // output directory prefix of every file name
};

// The output prefix: VKRdir up to its last non-blank character, nothing when it is blank.
std::string output_prefix(const State& st);

// The flags, jdh_LB and prefix of the current date DAT_H. The last date is the one at the end time, or,
// when the run length is not a whole number of steps, the last date of the loop.
void date_flags(const State& st, ZebDate& z);

// The column profiles of the 2-D version "Z2D" (mean over the rows of each column), for the domain,
// soil-vegetation and leaf files; a step of ZEBout. The surface, soil and leaf profiles are made only for
// the whole set with boundary files: otherwise the domain file carries them as zeros.
void z2d_profiles(State& st, const ZebDate& z);

// What the nested model's files share with the date's later writers, made in the shared state before
// them: VKRpkt, the reduced potential temperature (VKR_pt / 100^(287/1004), level mz + 1 repeating level
// mz), and the humidity VKR_qq floored at 1e-5 kg/kg, which the check file of the same date (VKRout)
// writes as floored. A step of the run before ZEBout; ZEBoutp makes it itself.
void nested_shared_fields(State& st);

// The steps of ZEBout before its files: the date, ZEBgrd.ctr, the surface, boundary and sounding arrays
// (from nested_shared_fields' VKRpkt and humidity), the surface types, SETsig, the model
// variant, the "Z2D" profiles, the filter and the output points. ZEBoutp shares them.
void zebout_prepare(State& st, ZebDate& z);

// The nested model's files of the current date, the set given; called by the driver at every date for the
// nested codes "ZEB", "Z2D" and "CPL": the whole set in a nesting run (run mode 1), the domain file alone
// in the rain disaggregation (run mode 2).
void ZEBout(State& st, NestedFiles files);

} // namespace velkar
