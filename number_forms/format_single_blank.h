// The number form of a single-precision value on the benchmark window: a
// blank or a minus sign, then at most seven significant digits.
#pragma once

#include <string>  // the text

namespace number_forms {

// One blank when value >= 0, "-" when it is negative, then the magnitude
// rounded to seven significant digits in plain decimal notation: "." as the
// point in every locale, no trailing zeros after it, no point without a digit
// after it, and no "0" before it when the magnitude is below 1
// (0.2265625 gives " .2265625", -86398.75 gives "-86398.75", 0 gives " 0").
// Magnitudes of 10^7 and more, or below 10^-5, take the exponent form
// " 1.234568E+07"; infinities and NaN give " inf", "-inf" and " nan".
std::string format_single_blank(float value);

}  // namespace number_forms
