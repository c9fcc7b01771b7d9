#pragma once
// Output editing of numbers as gfortran does it, appending to a string. Digits are exact decimal
// roundings of the binary value (ties to even on the exact value), which is what gfortran prints.

#include <cstdint>
#include <string>

namespace velkar::fortio_detail {

// Largest number of decimals (d of Fw.d, Ew.d) and largest |k| of kP the parser accepts, which
// bounds every work buffer of the editing.
constexpr int MAX_DECIMALS = 120;

// Iw / Iw.m: right-aligned, '-' for negatives, at least m digits (Iw.0 of zero is all blank).
void edit_int(std::string& out, std::int32_t v, int w, int m);
// Fw.d with scale factor k (the value shows multiplied by 10^k).
void edit_fixed(std::string& out, double v, int w, int d, int k);
// Ew.d / Ew.dEe (e = 0: not given) with scale factor k.
void edit_exp(std::string& out, double v, int w, int d, int e, int k);
// Lw: T or F right-aligned.
void edit_logical(std::string& out, bool v, int w);
// List-directed real: `sig` significant digits, field of w characters, `expd` exponent digits
// (REAL(4): 9, 16, 2; REAL(8): 17, 25, 3), in fixed form for 0.1 <= |v| < 10^sig, else 1P E form.
void edit_list_real(std::string& out, double v, int sig, int w, int expd);

} // namespace velkar::fortio_detail
