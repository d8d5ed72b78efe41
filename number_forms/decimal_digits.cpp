#include "number_forms/decimal_digits.h"

#include <charconv>      // std::to_chars, std::from_chars
#include <string_view>   // the text to_chars wrote
#include <system_error>  // std::errc

namespace number_forms {

namespace {

// The most significant digits a caller asks for: a single's exact value has
// at most 105, and to_chars writes d.ddd...e+XXXX around them.
constexpr int most_digits = 160;

// d.ddd...e[+-]x... as written by to_chars, split into digits and exponent.
DecimalDigits from_scientific(std::string_view text) {
  DecimalDigits d;
  const std::size_t e = text.find('e');
  for (const char c : text.substr(0, e)) {
    if (c != '.') d.digits += c;
  }
  // from_chars takes a minus sign but no plus sign.
  const char* exponent_text = text.data() + e + 1;
  if (*exponent_text == '+') ++exponent_text;
  std::from_chars(exponent_text, text.data() + text.size(), d.exponent);
  return d;
}

template <typename Real>
DecimalDigits digits_of(Real magnitude, int count) {
  if (count < 1) count = 1;
  if (count > most_digits) count = most_digits;
  char buffer[most_digits + 16];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, count - 1);
  if (result.ec != std::errc{})
    return {std::string(static_cast<std::size_t>(count), '0'), 0};  // cannot happen
  return from_scientific(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

}  // namespace

DecimalDigits decimal_digits(double magnitude, int count) { return digits_of(magnitude, count); }

DecimalDigits decimal_digits(long double magnitude, int count) { return digits_of(magnitude, count); }

void drop_trailing_zeros(DecimalDigits& d) {
  const auto last = d.digits.find_last_not_of('0');
  if (last != std::string::npos) {
    d.digits.erase(last + 1);
  } else if (d.digits.size() > 1) {
    d.digits.erase(1);  // zero keeps one digit
  }
}

DecimalDigits rounded(DecimalDigits d, std::size_t count, Tie tie) {
  if (d.digits.size() <= count) {
    drop_trailing_zeros(d);
    return d;
  }
  const char first_dropped = d.digits[count];
  const bool beyond_half = d.digits.find_first_not_of('0', count + 1) != std::string::npos;
  d.digits.resize(count);
  bool up = first_dropped > '5' || (first_dropped == '5' && (tie == Tie::up || beyond_half));
  if (first_dropped == '5' && tie == Tie::to_even && !beyond_half) up = (d.digits.back() - '0') % 2 == 1;
  if (up) {
    std::size_t i = count;
    while (i > 0 && d.digits[i - 1] == '9') d.digits[--i] = '0';
    if (i == 0) {
      d.digits = "1";
      ++d.exponent;
    } else {
      ++d.digits[i - 1];
    }
  }
  drop_trailing_zeros(d);
  return d;
}

}  // namespace number_forms
