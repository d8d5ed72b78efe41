// The reply typed at the end of a console program, turned into the 32-bit
// integer the program keeps (and never reads).
#pragma once

#include <cstdint>      // the 32-bit reply
#include <string_view>  // the typed line

namespace line_console {

// The first field of `line` as a 32-bit integer. Leading blanks and tabs are
// skipped and the field ends at the first comma or at the end of the line. A
// field with a decimal point is read as a floating-point number and rounded to
// the nearest integer, halves to even; any other field is read as an optional
// sign and decimal digits. Reading stops at the first character that does not
// fit, so "12abc" gives 12 and text that is no number at all gives 0.
// Nothing is ever refused: a value beyond the 32-bit range gives the nearest
// end of the range (-2147483648 or 2147483647), and a floating-point field
// that is not a number (NaN) gives 0.
std::int32_t reply_value(std::string_view line);

}  // namespace line_console
