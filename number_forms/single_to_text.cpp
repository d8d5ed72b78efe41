#include "number_forms/single_to_text.h"

#include <cmath>    // std::signbit, std::isfinite
#include <cstdlib>  // std::abs
#include <string>   // digit strings

#include "number_forms/decimal_digits.h"  // the exact digits and their rounding

namespace number_forms {

namespace {

// Every digit of a positive finite single. A single's exact decimal value
// has at most 105 significant digits, so 121 digits of a correctly rounded
// conversion are the exact digits.
DecimalDigits exact_decimal(float magnitude) {
  DecimalDigits d = decimal_digits(static_cast<double>(magnitude), 121);
  drop_trailing_zeros(d);
  return d;
}

// The place of the decimal point: the value is 0.d1 d2 ... dn x 10^point.
int point_of(const DecimalDigits& d) { return d.exponent + 1; }

std::string fixed_form(const DecimalDigits& d) {
  const int n = static_cast<int>(d.digits.size());
  const int p = point_of(d);
  if (p <= 0) return "." + std::string(static_cast<std::size_t>(-p), '0') + d.digits;
  if (p < n)
    return d.digits.substr(0, static_cast<std::size_t>(p)) + "." +
           d.digits.substr(static_cast<std::size_t>(p));
  return d.digits + std::string(static_cast<std::size_t>(p - n), '0');
}

std::string exponent_form(const DecimalDigits& d, std::size_t least_exponent_digits) {
  std::string text = d.digits.substr(0, 1);
  if (d.digits.size() > 1) text += "." + d.digits.substr(1);
  const int exponent = d.exponent;
  std::string magnitude = std::to_string(std::abs(exponent));
  if (magnitude.size() < least_exponent_digits)
    magnitude.insert(0, least_exponent_digits - magnitude.size(), '0');
  return text + "E" + (exponent >= 0 ? "+" : "-") + magnitude;
}

}  // namespace

std::string single_to_text(float value, SingleForm form) {
  const std::string sign = std::signbit(value) && value != 0 ? "-" : " ";
  if (value == 0) return sign + "0";
  // The programs only print finite times; anything else is named plainly
  // rather than given digits it does not have.
  if (!std::isfinite(value)) return sign + (std::isnan(value) ? "NaN" : "Inf");
  const bool first = form == SingleForm::first_build;
  const DecimalDigits exact = exact_decimal(std::fabs(value));
  const DecimalDigits cut = first ? rounded(exact, 16, Tie::up) : rounded(exact, 18, Tie::to_even);
  const DecimalDigits shown = rounded(cut, 7, Tie::up);
  const int n = static_cast<int>(shown.digits.size());
  const int point = point_of(shown);
  if (point <= 7 && n - point <= 7) return sign + fixed_form(shown);
  return sign + exponent_form(shown, first ? 2 : 1);
}

}  // namespace number_forms
