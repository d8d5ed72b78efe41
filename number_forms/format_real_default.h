// The default exponent form of a real number: always 23 characters, such as
// " 1.25500001907349E+0001" or "-8.63882968750000E+0004".
#pragma once

#include <string>  // the text

namespace number_forms {

// The sign character (a blank, or "-" whenever the sign bit is set, so also
// for -0), 15 significant digits as d.dddddddddddddd, "E", the exponent's
// sign and four exponent digits. The digits come from the exact value
// rounded to 18 significant digits (ties to even) and then rounded half up
// to 15 on those decimal digits. A float or double widens exactly.
// Infinities and NaNs, which the programs never format, give "INF" or "NAN"
// after the sign character, right-aligned in the same 23 characters.
std::string format_real_default(long double value);

}  // namespace number_forms
