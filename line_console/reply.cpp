#include "line_console/reply.h"

#include <cmath>    // std::floor, std::fmod, std::isnan for the rounding
#include <cstdlib>  // std::strtod: the whole syntax of a decimal number
#include <limits>   // the ends of the 32-bit range
#include <string>   // a terminated copy of the field for strtod

namespace line_console {

namespace {

constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The first field of the line: leading blanks skipped, up to the first comma.
std::string_view first_field(std::string_view line) {
  std::size_t begin = 0;
  while (begin < line.size() && is_blank(line[begin])) ++begin;
  line.remove_prefix(begin);
  return line.substr(0, line.find(','));
}

// A sign and decimal digits, saturated at the ends of the 32-bit range; the
// sum stays within 64 bits because it stops growing once it passes them.
std::int32_t integer_value(std::string_view field) {
  std::size_t i = 0;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
    negative = field[i] == '-';
    ++i;
  }
  std::int64_t magnitude = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
    if (magnitude <= highest + 1) magnitude = magnitude * 10 + (field[i] - '0');
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < lowest) return static_cast<std::int32_t>(lowest);
  if (value > highest) return static_cast<std::int32_t>(highest);
  return static_cast<std::int32_t>(value);
}

// x rounded to the nearest integer, halves to even, whatever the rounding
// mode; saturated to the 32-bit range, NaN giving 0.
std::int32_t rounded_value(double x) {
  if (std::isnan(x)) return 0;
  if (x <= static_cast<double>(lowest)) return static_cast<std::int32_t>(lowest);
  if (x >= static_cast<double>(highest)) return static_cast<std::int32_t>(highest);
  double whole = std::floor(x);
  const double fraction = x - whole;  // exact: x and its floor are this close
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  return static_cast<std::int32_t>(whole);
}

// strtod reads the longest prefix that is a number (0 when none), gives
// +-HUGE_VAL beyond the double range and 0 or a tiny value below it. The
// programs keep the "C" locale for numbers, so the decimal point is '.'.
std::int32_t floating_value(std::string_view field) {
  const std::string terminated(field);
  return rounded_value(std::strtod(terminated.c_str(), nullptr));
}

}  // namespace

std::int32_t reply_value(std::string_view line) {
  const std::string_view field = first_field(line);
  if (field.find('.') != std::string_view::npos) return floating_value(field);
  return integer_value(field);
}

}  // namespace line_console
