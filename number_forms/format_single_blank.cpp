#include "number_forms/format_single_blank.h"

#include <charconv>  // std::to_chars: correctly rounded, locale-free digits
#include <cmath>     // std::isnan, std::isinf, std::fabs
#include <string_view>

namespace console {

namespace {

// The digits of a magnitude rounded to seven significant digits, with
// trailing zeros dropped, and the decimal exponent of the first digit.
struct SevenDigits {
  std::string digits;  // "1109375" for 1.109375, "0" for zero
  int exponent = 0;    // 1.109375 is 1.109375 * 10^0
};

SevenDigits seven_digits_of(double magnitude) {
  char buffer[32];
  // d.dddddde±XX: the rounding to seven digits is done on the exact value.
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 6);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e = text.find('e');
  SevenDigits out;
  for (char c : text.substr(0, e)) {
    if (c >= '0' && c <= '9') out.digits += c;
  }
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                  out.exponent);
  while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
  if (out.digits == "0") out.exponent = 0;
  return out;
}

std::string plain_form(const SevenDigits& d) {
  if (d.exponent < 0) {
    return "." + std::string(static_cast<std::size_t>(-d.exponent - 1), '0') + d.digits;
  }
  const auto whole_count = static_cast<std::size_t>(d.exponent) + 1;
  if (d.digits.size() <= whole_count) {
    return d.digits + std::string(whole_count - d.digits.size(), '0');
  }
  return d.digits.substr(0, whole_count) + "." + d.digits.substr(whole_count);
}

std::string exponent_form(const SevenDigits& d) {
  std::string text = d.digits.substr(0, 1);
  if (d.digits.size() > 1) text += "." + d.digits.substr(1);
  const int magnitude = d.exponent < 0 ? -d.exponent : d.exponent;
  text += d.exponent < 0 ? "E-" : "E+";
  if (magnitude < 10) text += '0';
  text += std::to_string(magnitude);
  return text;
}

// Plain notation reaches from 10^-5 up to the largest seven-digit whole number.
constexpr int lowest_plain_exponent = -5;
constexpr int highest_plain_exponent = 6;

}  // namespace

std::string format_single_blank(float value) {
  if (std::isnan(value)) return " nan";
  const std::string sign = value >= 0 ? " " : "-";  // -0 counts as >= 0
  if (std::isinf(value)) return sign + "inf";
  const SevenDigits d = seven_digits_of(std::fabs(static_cast<double>(value)));
  const bool plain = d.digits == "0" ||
                     (d.exponent >= lowest_plain_exponent && d.exponent <= highest_plain_exponent);
  return sign + (plain ? plain_form(d) : exponent_form(d));
}

}  // namespace console
