// The text form of a single-precision number on the text-mode screens: a
// sign character (blank or minus), then at most seven significant digits in a
// fixed form, or one digit, the others after a point and a decimal exponent.
#pragma once

#include <string>  // the text

namespace number_forms {

// The two builds differ in how the exact value is first cut to digits and in
// the width of the exponent.
enum class SingleForm {
  // 16 digits rounded half up, then 7; the exponent with at least two digits.
  first_build,
  // 18 digits rounded half to even, then 7; the exponent as short as it goes.
  second_build,
};

std::string single_to_text(float value, SingleForm form);

}  // namespace number_forms
