#include "number_forms/format_single_blank.h"

#include <cmath>  // std::isnan, std::isinf, std::fabs

#include "number_forms/decimal_digits.h"  // correctly rounded, locale-free digits

namespace number_forms {

namespace {

// A magnitude rounded to seven significant digits on its exact value, with
// trailing zeros dropped: "1109375" and exponent 0 for 1.109375, "0" for zero.
DecimalDigits seven_digits_of(double magnitude) {
  DecimalDigits d = decimal_digits(magnitude, 7);
  drop_trailing_zeros(d);
  if (d.digits == "0") d.exponent = 0;
  return d;
}

std::string plain_form(const DecimalDigits& d) {
  if (d.exponent < 0) {
    return "." + std::string(static_cast<std::size_t>(-d.exponent - 1), '0') + d.digits;
  }
  const auto whole_count = static_cast<std::size_t>(d.exponent) + 1;
  if (d.digits.size() <= whole_count) {
    return d.digits + std::string(whole_count - d.digits.size(), '0');
  }
  return d.digits.substr(0, whole_count) + "." + d.digits.substr(whole_count);
}

std::string exponent_form(const DecimalDigits& d) {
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
  const DecimalDigits d = seven_digits_of(std::fabs(static_cast<double>(value)));
  const bool plain =
      d.digits == "0" || (d.exponent >= lowest_plain_exponent && d.exponent <= highest_plain_exponent);
  return sign + (plain ? plain_form(d) : exponent_form(d));
}

}  // namespace number_forms
