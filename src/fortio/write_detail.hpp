#pragma once
// Writers behind format_values and list_directed that append to a caller's buffer, so a unit
// formats straight into its own storage.

#include <string>
#include <string_view>

#include "fortio/fortio.hpp"

namespace velkar::fortio_detail {

// Appends the records of one formatted write; returns true when the format ended with $ (the last
// record is left open, without its '\n').
bool format_into(std::string& out, std::string_view fmt, FValues values);

// Appends the record(s) of one list-directed write, each ending with '\n'.
void list_into(std::string& out, FValues values);

} // namespace velkar::fortio_detail
