/*
 * Reads numbers strictly: each reader first checks the characters against one printed form and
 * converts only a text that fits it. The integer readers share digits_value, which refuses leading
 * zeros and limits the length, and then apply their own range. The readers of real numbers check
 * the form, convert the text without its sign through decimal_value and put the sign back at the
 * end. Text that fails at any step gives an empty optional, not a partial value.
 */
#include "suite/reports/printed_numbers.h"

#include <charconv>  // std::from_chars: locale-independent number reading
#include <cstddef>   // std::size_t
#include <string>    // the mantissa and exponent rebuilt for from_chars

namespace suite {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view text) {
  // Empty text is refused here, so callers may take front() or back() of digits that have passed.
  if (text.empty()) return false;
  for (const char c : text) {
    if (!is_digit(c)) return false;
  }
  return true;
}

// Digits with no leading zero, "0" alone excepted.
bool is_canonical_digits(std::string_view digits) {
  return all_digits(digits) && (digits.size() == 1 || digits.front() != '0');
}

std::optional<std::int64_t> digits_value(std::string_view digits) {
  // Ten digits are enough for the 32-bit limits, and 9,999,999,999 still fits the 64-bit sum, so
  // the loop below cannot overflow.
  if (!is_canonical_digits(digits) || digits.size() > 10) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

std::optional<std::int32_t> signed_value(bool negative, std::string_view digits) {
  const auto magnitude = digits_value(digits);
  if (!magnitude || (negative && *magnitude == 0)) return std::nullopt;
  // The sign is applied in 64 bits, so that -2147483648 is accepted although 2147483648 is
  // refused.
  const std::int64_t value = negative ? -*magnitude : *magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::optional<double> decimal_value(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The conversion must use up the whole text, since from_chars stops without an error at the
  // first character it cannot use. A value out of a double's range sets the error and is refused
  // as well.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Significant digits of a digit string: without its leading zeros.
std::size_t significant_digits(std::string_view digits) {
  const auto first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? 0 : digits.size() - first;
}

// The fixed forms of at most seven significant digits: ".0441", "12.55078",
// "1234567" or "1200" (no point), never a zero before the point, never a
// trailing zero after it.
bool is_fixed_single_form(std::string_view body) {
  const auto point = body.find('.');
  if (point == std::string_view::npos) {
    return is_canonical_digits(body) && body.front() != '0' && body.size() <= 7;
  }
  const std::string_view whole = body.substr(0, point);
  const std::string_view fraction = body.substr(point + 1);
  // all_digits comes first: it refuses an empty fraction, for which back() would be undefined.
  // "12.50" is refused for its last zero.
  if (!all_digits(fraction) || fraction.back() == '0') return false;
  if (whole.empty()) return fraction.size() <= 7 && significant_digits(fraction) <= 7;
  // Digits on both sides of the point are counted together: "12.55078" has 2 + 5 = 7 and passes,
  // "123.45678" has 8 and does not.
  return all_digits(whole) && whole.front() != '0' && whole.size() + fraction.size() <= 7;
}

// "d", or "d." and more digits without a trailing zero, then "E", a sign and
// the exponent's digits.
bool is_exponent_single_form(std::string_view body, ExponentDigits exponent) {
  const auto e = body.find('E');
  // The sign and at least one digit must follow the "E", which also keeps the reads after it
  // within the text: "1E+7" goes on, "1E+" stops here.
  if (e == std::string_view::npos || e + 2 >= body.size()) return false;
  const std::string_view mantissa = body.substr(0, e);
  const char sign = body[e + 1];
  const std::string_view power = body.substr(e + 2);
  if (sign != '+' && sign != '-') return false;
  if (mantissa.empty() || mantissa.front() < '1' || mantissa.front() > '9') return false;
  if (mantissa.size() > 1) {
    const std::string_view fraction = mantissa.substr(1);
    // The point is counted in this size, so 7 means six digits after it, seven with the leading
    // one, as in "1.234568". A point with nothing after it is refused.
    if (fraction.front() != '.' || fraction.size() < 2 || fraction.size() > 7) return false;
    if (!all_digits(fraction.substr(1)) || fraction.back() == '0') return false;
  }
  if (!all_digits(power)) return false;
  // In this style "07" and "123" pass, while "7" is too short and "007" has a zero too many. In
  // the other style "7" passes and "07" does not.
  if (exponent == ExponentDigits::at_least_two) {
    return power.size() == 2 || (power.size() > 2 && power.front() != '0');
  }
  return is_canonical_digits(power);
}

}  // namespace

std::optional<std::int32_t> read_plain_integer(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  // Empty text and a lone "-" both arrive here as empty digits and are refused further down.
  return signed_value(negative, negative ? text.substr(1) : text);
}

std::optional<std::uint32_t> read_unsigned_integer(std::string_view text) {
  const auto value = digits_value(text);
  if (!value || *value > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

std::optional<std::int32_t> read_signed_blank(std::string_view text) {
  if (text.empty() || (text.front() != ' ' && text.front() != '-')) return std::nullopt;
  // The first character is the place of the sign and is cut off in either case; a second blank or
  // sign then fails as not a digit.
  return signed_value(text.front() == '-', text.substr(1));
}

std::optional<double> read_single_text(std::string_view text, ExponentDigits exponent) {
  if (text.size() < 2 || (text.front() != ' ' && text.front() != '-')) return std::nullopt;
  const bool negative = text.front() == '-';
  const std::string_view body = text.substr(1);
  // Zero is handled apart because the forms below refuse a number that starts with "0"; a negative
  // zero is refused.
  if (body == "0") return negative ? std::nullopt : std::optional<double>(0.0);
  if (!is_fixed_single_form(body) && !is_exponent_single_form(body, exponent)) {
    return std::nullopt;
  }
  // A bare point gets a zero before it for the conversion, so ".2265625" is converted as
  // "0.2265625".
  const auto value = decimal_value(body.front() == '.' ? "0" + std::string(body) : std::string(body));
  if (!value) return std::nullopt;
  return negative ? -*value : *value;
}

std::optional<double> read_single_blank(std::string_view text) {
  if (text.size() < 2) return std::nullopt;
  const std::string_view body = text.substr(1);
  // Exponent forms are stopped here, so the exponent style passed on below has no effect;
  // read_single_text still checks the blank or "-" in front.
  if (body != "0" && !is_fixed_single_form(body)) return std::nullopt;
  return read_single_text(text, ExponentDigits::fewest);
}

std::optional<double> read_real_default(std::string_view text) {
  // sign, d, ".", 14 digits, "E", sign, 4 digits
  if (text.size() != 23) return std::nullopt;
  if (text[0] != ' ' && text[0] != '-') return std::nullopt;
  if (!is_digit(text[1]) || text[2] != '.' || !all_digits(text.substr(3, 14))) return std::nullopt;
  if (text[17] != 'E' || (text[18] != '+' && text[18] != '-') || !all_digits(text.substr(19))) {
    return std::nullopt;
  }
  // A leading zero is allowed only when all 15 digits are zero; "0.5" and more digits would be a
  // number not in its normal form.
  const bool zero_digits = text.substr(1, 16).find_first_not_of("0.") == std::string_view::npos;
  if (text[1] == '0' && !zero_digits) return std::nullopt;
  const auto value = decimal_value(text.substr(1));
  if (!value) return std::nullopt;
  return text[0] == '-' ? -*value : *value;
}

}  // namespace suite
