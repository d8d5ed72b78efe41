// The "% d" form of a 32-bit integer: a blank or a minus sign, then the
// decimal digits of the magnitude.
#pragma once

#include <cstdint>  // std::int32_t
#include <string>   // the text

namespace number_forms {

// One blank for zero or a positive value, "-" for a negative one, then the
// digits with no leading zeros, grouping or other blanks: 0 gives " 0",
// -2147483648 gives "-2147483648".
std::string format_signed_blank(std::int32_t value);

}  // namespace number_forms
