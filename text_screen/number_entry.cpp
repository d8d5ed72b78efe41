/*
 * Turns typed text into single-precision values in two passes. number_length first measures the
 * longest valid prefix by its form alone; number_value then converts exactly that slice and checks
 * nothing beyond the empty case, so its argument must already have been measured. Both the radix
 * and the decimal path rewrite the digits into a form std::from_chars accepts and leave the
 * rounding to it. read_entry demands that the measured length covers the whole trimmed line, while
 * read_leading_number takes the prefix and ignores what follows.
 */
#include "text_screen/number_entry.h"

#include <charconv>  // std::from_chars: correctly rounded conversion
#include <cmath>     // HUGE_VALF
#include <string>    // digits handed to from_chars

namespace text_screen {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_octal(char c) { return c >= '0' && c <= '7'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_letter(char c, char upper) { return c == upper || c == upper + ('a' - 'A'); }

template <class Pred>
std::size_t run_of(std::string_view text, std::size_t from, Pred pred) {
  std::size_t i = from;
  while (i < text.size() && pred(text[i])) ++i;
  return i - from;
}

std::size_t radix_number_length(std::string_view text) {
  if (text.size() < 2 || text[0] != '&') return 0;
  const std::size_t digits = is_letter(text[1], 'H')   ? run_of(text, 2, is_hex)
                             : is_letter(text[1], 'O') ? run_of(text, 2, is_octal)
                                                       : 0;
  // The prefix alone is not a number: &H without a digit gives 0, while &H1F gives 2 + 2 = 4.
  return digits == 0 ? 0 : 2 + digits;
}

std::size_t exponent_length(std::string_view text, std::size_t at) {
  if (at >= text.size() || !(is_letter(text[at], 'E') || is_letter(text[at], 'D'))) return 0;
  std::size_t i = at + 1;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t digits = run_of(text, i, is_digit);
  // A letter without digits adds nothing, so 1E+ is measured as 1 with the rest left outside the
  // number, while 1E+5 has length 1 + 3 = 4.
  return digits == 0 ? 0 : i + digits - at;
}

std::size_t decimal_number_length(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = run_of(text, i, is_digit);
  i += digits;
  if (i < text.size() && text[i] == '.') {
    const std::size_t fraction = run_of(text, i + 1, is_digit);
    digits += fraction;
    i += 1 + fraction;
  }
  // A lone sign or point gets this far. One digit on either side of the point is enough, so 5. and
  // .5 both pass.
  if (digits == 0) return 0;
  return i + exponent_length(text, i);
}

NumberValue from_text(const std::string& text, std::chars_format format, bool large) {
  NumberValue result;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result.value, format);
  static_cast<void>(end);
  // from_chars reports too large and too small with the same error and leaves the value unchanged,
  // so the caller says through large which of the two it can be.
  if (error == std::errc::result_out_of_range) {
    result.overflow = large;
    result.value = large ? HUGE_VALF : 0.0F;
  }
  return result;
}

// Octal digits as hexadecimal ones of the same value.
std::string octal_as_hex(std::string_view octal) {
  std::string bits;
  for (const char c : octal) {
    const int v = c - '0';
    bits += (v & 4) != 0 ? '1' : '0';
    bits += (v & 2) != 0 ? '1' : '0';
    bits += (v & 1) != 0 ? '1' : '0';
  }
  // from_chars has no octal format, so groups of three bits are regrouped by four, which is exact
  // at any length. Octal 17 gives 001111, padded to 00001111, hence 0f. The outer % 4 avoids
  // padding when the length already fits.
  bits.insert(0, (4 - bits.size() % 4) % 4, '0');
  std::string hex;
  for (std::size_t i = 0; i < bits.size(); i += 4) {
    const int v =
        (bits[i] - '0') * 8 + (bits[i + 1] - '0') * 4 + (bits[i + 2] - '0') * 2 + (bits[i + 3] - '0');
    hex += "0123456789abcdef"[v];
  }
  return hex;
}

NumberValue radix_value(std::string_view number) {
  const std::string_view digits = number.substr(2);
  const std::string hex = is_letter(number[1], 'H') ? std::string(digits) : octal_as_hex(digits);
  return from_text(hex, std::chars_format::hex, true);
}

NumberValue decimal_value(std::string_view number) {
  const bool negative = number[0] == '-';
  std::string digits;
  long long exponent = 0;  // of the last digit
  std::size_t i = (number[0] == '-' || number[0] == '+') ? 1 : 0;
  bool after_point = false;
  for (; i < number.size() && (is_digit(number[i]) || number[i] == '.'); ++i) {
    if (number[i] == '.') {
      after_point = true;
      continue;
    }
    // Leading zeros are dropped so that digits.size() shows the magnitude, but after the point
    // they still lower the exponent: 0.05 gives digits 5 and exponent -2.
    if (!(digits.empty() && number[i] == '0')) digits += number[i];
    if (after_point) --exponent;
  }
  if (i < number.size()) {  // the exponent: a letter, a sign, digits
    ++i;
    const bool exponent_negative = number[i] == '-';
    if (number[i] == '-' || number[i] == '+') ++i;
    long long written = 0;
    for (; i < number.size(); ++i) {
      // Beyond this any value is far outside single precision either way.
      if (written < 1'000'000) written = written * 10 + (number[i] - '0');
    }
    exponent += exponent_negative ? -written : written;
  }
  NumberValue result;
  if (!digits.empty()) {
    // The value lies in [10^(order-1), 10^order).
    const long long order = static_cast<long long>(digits.size()) + exponent;
    // 12.5 has digits 125, exponent -1 and order 2. The largest float, about 3.4e38, has order 39
    // and the smallest, about 1.4e-45, order -44, so outside these limits the result is certain.
    // Inside them from_chars decides: 1E39 has order 40 and overflows there.
    if (order > 40) {
      result = {HUGE_VALF, true};
    } else if (order >= -50) {
      result = from_text(digits + "e" + std::to_string(exponent), std::chars_format::scientific, order > 0);
    }
  }
  // digits carries no sign, so it is applied last, to an infinite value as well.
  if (negative) result.value = -result.value;
  return result;
}

std::string_view trimmed(std::string_view text, std::string_view blanks) {
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

std::size_t number_length(std::string_view text) {
  if (!text.empty() && text[0] == '&') return radix_number_length(text);
  return decimal_number_length(text);
}

NumberValue number_value(std::string_view number) {
  if (number.empty()) return {};
  return number[0] == '&' ? radix_value(number) : decimal_value(number);
}

Entry read_entry(std::string_view line) {
  const std::string_view text = trimmed(line, " ");
  if (text.empty()) return {EntryVerdict::number, 0.0F};
  // Only spaces were trimmed, so a tab at either end fails here, as does 12 3, whose measured
  // length is 2 of 4.
  if (number_length(text) != text.size()) return {EntryVerdict::not_a_number, 0.0F};
  const NumberValue n = number_value(text);
  if (n.overflow) return {EntryVerdict::overflow, 0.0F};
  return {EntryVerdict::number, n.value};
}

float read_leading_number(std::string_view line) {
  const auto start = line.find_first_not_of(" \t\n");
  if (start == std::string_view::npos) return 0.0F;
  const std::string_view rest = line.substr(start);
  // With no number at the start the length is 0, and number_value turns the empty slice into 0.
  return number_value(rest.substr(0, number_length(rest))).value;
}

}  // namespace text_screen
