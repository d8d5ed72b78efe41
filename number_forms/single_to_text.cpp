#include "number_forms/single_to_text.h"

#include <charconv>  // std::to_chars: the exact digits of the value
#include <cmath>     // std::signbit, std::isfinite
#include <cstdlib>   // std::abs
#include <string>    // digit strings

namespace console {

namespace {

// A positive value as 0.d1 d2 ... dn x 10^point, without trailing zeros.
struct Decimal {
  std::string digits;
  int point = 0;
};

void drop_trailing_zeros(Decimal& d) {
  const auto last = d.digits.find_last_not_of('0');
  d.digits.erase(last == std::string::npos ? 0 : last + 1);
}

// Every digit of a positive finite single. A single's exact decimal value
// has at most 105 significant digits, so 120 digits of a correctly rounded
// conversion are the exact digits.
Decimal exact_decimal(float magnitude) {
  char text[160];
  const auto result = std::to_chars(text, text + sizeof text, static_cast<double>(magnitude),
                                    std::chars_format::scientific, 120);
  const std::string form(text, result.ptr);  // d.ddd...e+XX
  const auto e = form.find('e');
  Decimal d;
  d.digits = form.substr(0, 1) + form.substr(2, e - 2);
  d.point = std::stoi(form.substr(e + 1)) + 1;
  drop_trailing_zeros(d);
  return d;
}

enum class Tie { up, to_even };

// Cuts d to count digits, rounding to nearest with ties as given. A carry out
// of the first digit leaves 1 and moves the point.
Decimal rounded(Decimal d, std::size_t count, Tie tie) {
  if (d.digits.size() <= count) return d;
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
      ++d.point;
    } else {
      ++d.digits[i - 1];
    }
  }
  drop_trailing_zeros(d);
  return d;
}

std::string fixed_form(const Decimal& d) {
  const int n = static_cast<int>(d.digits.size());
  const int p = d.point;
  if (p <= 0) return "." + std::string(static_cast<std::size_t>(-p), '0') + d.digits;
  if (p < n) return d.digits.substr(0, static_cast<std::size_t>(p)) + "." + d.digits.substr(static_cast<std::size_t>(p));
  return d.digits + std::string(static_cast<std::size_t>(p - n), '0');
}

std::string exponent_form(const Decimal& d, std::size_t least_exponent_digits) {
  std::string text = d.digits.substr(0, 1);
  if (d.digits.size() > 1) text += "." + d.digits.substr(1);
  const int exponent = d.point - 1;
  std::string magnitude = std::to_string(std::abs(exponent));
  if (magnitude.size() < least_exponent_digits) magnitude.insert(0, least_exponent_digits - magnitude.size(), '0');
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
  const Decimal exact = exact_decimal(std::fabs(value));
  const Decimal cut = first ? rounded(exact, 16, Tie::up) : rounded(exact, 18, Tie::to_even);
  const Decimal shown = rounded(cut, 7, Tie::up);
  const int n = static_cast<int>(shown.digits.size());
  if (shown.point <= 7 && n - shown.point <= 7) return sign + fixed_form(shown);
  return sign + exponent_form(shown, first ? 2 : 1);
}

}  // namespace console
