#pragma once
// Packed variables, those that carry "scale_factor" or "add_offset": how the values stored in the file
// become values, and which stored values mark missing data. The readers of libZN share these rules.
//
// A stored value s becomes s x scale_factor + add_offset, in double precision. Missing marks are the
// values of "_FillValue" and "missing_value", each compared exactly with the stored value (in double,
// which holds every value of a type of 32 bits or less) whatever the type of its attribute: the marks of
// packed data lie in the domain of the packed data. A mark that the variable's type cannot hold (the
// 1e21 of a float field left on a short, which a packer stores as some other value) tells nothing and is
// left out; a variable none of whose marks its type holds cannot be read. A packed variable that gives
// neither attribute has no mark: the default fill of its type is a value there, as `cdo pack` writes the
// marks whenever a field holds missing data and otherwise stores the field's smallest value at -32767,
// the default fill of a short (and NCO stores an extreme at a byte's default fill).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/missing.hpp"

namespace velkar {

struct Packing {
    bool packed = false; // the variable carries scale_factor or add_offset
    bool has_scale = false;
    double scale = 1.0, offset = 0.0;
    std::vector<double> marks; // stored values that mark missing data, as stored

    // The spacing of the values that the packing can give, |scale_factor|; 0 without a factor (an
    // offset alone shifts the stored values exactly).
    double step() const;
    bool is_mark(double stored) const;
    // The value of a stored value: MISSING_STORED for a mark.
    float value(double stored) const;
};

// A fault of a variable's packing that makes its values unreadable, as the lines of a stop name it.
struct PackingFault {
    std::string what; // "the attribute scale_factor of variable T", after the routine's error word
    std::string file; // the file's path
    std::string why;  // what is wrong and what to do
};

// What reading a variable's packing found: a failing inquiry of the library (status other than 0) or a
// fault stops the read; otherwise the packing.
struct PackingRead {
    Packing packing;
    int status = 0;
    std::optional<PackingFault> fault;
};

// The packing of variable varid (named `name` in messages) of the open file ncid: its attributes must
// be one finite number each, and a packed variable that gives marks must give one its type holds.
PackingRead read_packing(int ncid, int varid, std::string_view name);

// The fault of a scale_factor of 0 on a field whose stored values (the marks aside) differ: every
// value would become add_offset.
PackingFault zero_scale_fault(int ncid, std::string_view name);

// A missing mark of a variable that is not packed, in the form the library reads values as float: `as_read`
// is what a read as float returns for a stored value equal to the mark, `mark` the mark as a float. The
// two differ where the read converts with rounding of its own: netCDF-C 4.9 reads a quantized double as
// float bit-rounded, also its fill value (1e21 becomes 1.00001529e21 at 12 significant bits).
struct ReadMark {
    float mark = 0.0f;
    float as_read = 0.0f;
    double value = 0.0;         // as the file gives it, for messages
    const char* attribute = ""; // "_FillValue" or "missing_value"
};
// The marks of variable varid that a float can hold, as read (marks beyond a float, whose stored
// values a read as float refuses, are left out).
std::vector<ReadMark> marks_as_read(int ncid, int varid);

} // namespace velkar
