#include "number_forms/format_real_default.h"

#include <array>         // the digit buffers
#include <charconv>      // std::to_chars: exact, rounding-mode independent digits
#include <cmath>         // std::signbit, std::isnan, std::isinf
#include <cstdlib>       // std::abs
#include <system_error>  // std::errc

namespace console {

namespace {

constexpr std::size_t text_width = 23;
constexpr int exact_digits = 18;
constexpr int shown_digits = 15;

// A positive value as its decimal digits and the exponent of the first one.
struct DecimalDigits {
  std::array<char, exact_digits> digits{};
  int exponent = 0;
};

// The exact value rounded to 18 significant digits, ties to even. to_chars
// in scientific form with precision 17 gives exactly that, and it already
// turns a carry into a 19th digit into 1.000... with the exponent one higher.
DecimalDigits eighteen_digits(long double magnitude) {
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                    std::chars_format::scientific, exact_digits - 1);
  DecimalDigits d;
  if (result.ec != std::errc{}) return d;  // cannot happen with 64 characters
  // The text is d.ddddddddddddddddde[+-]x...
  d.digits[0] = buffer[0];
  for (int i = 1; i < exact_digits; ++i) d.digits[static_cast<std::size_t>(i)] = buffer[static_cast<std::size_t>(i) + 1];
  // from_chars takes a minus sign but no plus sign.
  const char* exponent_text = buffer.data() + exact_digits + 2;
  if (*exponent_text == '+') ++exponent_text;
  std::from_chars(exponent_text, result.ptr, d.exponent);
  return d;
}

// Rounds the 18 digits to 15, half up on the 16th digit; a carry out of the
// first digit gives 1 and zeros with the exponent one higher.
DecimalDigits fifteen_digits(DecimalDigits d) {
  if (d.digits[shown_digits] >= '5') {
    int i = shown_digits - 1;
    while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
      d.digits[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    if (i >= 0) {
      ++d.digits[static_cast<std::size_t>(i)];
    } else {
      d.digits[0] = '1';
      ++d.exponent;
    }
  }
  return d;
}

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

  DecimalDigits d;  // zero: fifteen zeros, exponent 0
  d.digits.fill('0');
  if (value != 0) d = fifteen_digits(eighteen_digits(std::fabs(value)));

  std::string text(1, sign);
  text += d.digits[0];
  text += '.';
  text.append(d.digits.data() + 1, shown_digits - 1);
  text += 'E';
  return text + four_digit_exponent(d.exponent);
}

}  // namespace console
