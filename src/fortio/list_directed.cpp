#include <string>

#include "fortio/fortio.hpp"
#include "fortio/number_edit.hpp"
#include "fortio/write_detail.hpp"

namespace velkar {

namespace fortio_detail {

namespace {

// gfortran's list-directed fields: INTEGER(4) in 11 columns; REAL(4) with 9 significant digits in
// 16 columns, REAL(8) with 17 in 25 (fixed forms leave the exponent's room blank at the right).
constexpr int LIST_INT_WIDTH = 11;
constexpr int REAL4_DIGITS = 9, REAL4_WIDTH = 16, REAL4_EXP = 2;
constexpr int REAL8_DIGITS = 17, REAL8_WIDTH = 25, REAL8_EXP = 3;

} // namespace

void list_into(std::string& out, FValues values) {
    // Every item but the first is preceded by a blank, except a text that follows a text: gfortran
    // writes texts without delimiters, so adjacent texts run together. The record starts with a blank.
    bool prev_text = false;
    bool first = true;
    for (const FValue& val : values) {
        const FValue::Variant& v = val.get();
        const auto* s = std::get_if<std::string_view>(&v);
        if (first || !(s != nullptr && prev_text))
            out.push_back(' ');
        first = false;
        prev_text = s != nullptr;
        if (s != nullptr) {
            out.append(*s);
        } else if (const auto* i = std::get_if<std::int32_t>(&v)) {
            edit_int(out, *i, LIST_INT_WIDTH, 1);
        } else if (const auto* r = std::get_if<float>(&v)) {
            edit_list_real(out, *r, REAL4_DIGITS, REAL4_WIDTH, REAL4_EXP);
        } else if (const auto* r8 = std::get_if<double>(&v)) {
            edit_list_real(out, *r8, REAL8_DIGITS, REAL8_WIDTH, REAL8_EXP);
        } else {
            out.push_back(std::get<bool>(v) ? 'T' : 'F');
        }
    }
    out.push_back('\n');
}

} // namespace fortio_detail

std::string list_directed(FValues values) {
    std::string out;
    fortio_detail::list_into(out, values);
    return out;
}

} // namespace velkar
