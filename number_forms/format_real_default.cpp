#include "number_forms/format_real_default.h"

#include <cmath>    // std::signbit, std::isnan, std::isinf
#include <cstdlib>  // std::abs
#include <string>   // the text

#include "number_forms/decimal_digits.h"  // to_chars digits and the second rounding

namespace number_forms {

namespace {

constexpr std::size_t text_width = 23;
constexpr int exact_digits = 18;
constexpr std::size_t shown_digits = 15;

std::string four_digit_exponent(int exponent) {
  std::string text(1, exponent < 0 ? '-' : '+');
  const std::string digits = std::to_string(std::abs(exponent));
  text.append(digits.size() < 4 ? 4 - digits.size() : 0, '0');
  return text + digits;
}

std::string right_aligned(std::string text) {
  if (text.size() < text_width) text.insert(0, text_width - text.size(), ' ');
  return text;
}

}  // namespace

std::string format_real_default(long double value) {
  const char sign = std::signbit(value) ? '-' : ' ';
  if (std::isnan(value)) return right_aligned(std::string(1, sign) + "NAN");
  if (std::isinf(value)) return right_aligned(std::string(1, sign) + "INF");

  // The exact value rounded to 18 significant digits, ties to even, then to
  // 15, half up on the 16th digit. Zero is fifteen zeros with exponent 0.
  DecimalDigits d{std::string(shown_digits, '0'), 0};
  if (value != 0) d = rounded(decimal_digits(std::fabs(value), exact_digits), shown_digits, Tie::up);
  d.digits.resize(shown_digits, '0');  // the zeros that rounding dropped

  std::string text(1, sign);
  text += d.digits[0];
  text += '.';
  text.append(d.digits, 1, shown_digits - 1);
  text += 'E';
  return text + four_digit_exponent(d.exponent);
}

}  // namespace number_forms
