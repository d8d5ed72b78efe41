// The decimal digits that every number form starts from: a value's
// significant digits from std::to_chars, rounded correctly and exactly, and a
// second rounding to fewer digits with the carry that runs into the first
// digit. Plain code, with no locale and no dependence on the rounding mode.
#pragma once

#include <cstddef>  // std::size_t
#include <string>   // the digits

namespace number_forms {

// A non-negative value as d1.d2d3...dn x 10^exponent: `digits` holds d1 to dn
// ("1109375" for 1.109375, exponent 0), zero is "0...0" with exponent 0.
struct DecimalDigits {
  std::string digits;
  int exponent = 0;
};

// A finite, non-negative magnitude rounded once to `count` significant
// digits, to nearest with ties to even on its exact value (what to_chars in
// scientific form gives); trailing zeros are kept, so there are `count`
// digits. A carry into a digit more is already 1 with the exponent one higher.
DecimalDigits decimal_digits(double magnitude, int count);
DecimalDigits decimal_digits(long double magnitude, int count);

// Removes the zeros at the end of the digits, leaving at least one digit.
void drop_trailing_zeros(DecimalDigits& d);

// How a dropped tail of exactly one half rounds.
enum class Tie { up, to_even };

// Cuts d to at most `count` digits, rounding to nearest with ties as given; a
// carry out of the first digit gives 1 with the exponent one higher. Trailing
// zeros are dropped.
DecimalDigits rounded(DecimalDigits d, std::size_t count, Tie tie);

}  // namespace number_forms
