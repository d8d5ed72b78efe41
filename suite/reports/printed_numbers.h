// Readers of the number forms that the programs print. Each accepts exactly
// the form its program writes and nothing else, so that a report with a
// damaged number is caught rather than read as some other value.
#pragma once

#include <cstdint>      // integer results
#include <optional>     // nothing when the text is not in the form
#include <string_view>  // the text

namespace suite {

// The plain decimal form: an optional "-", then digits without leading zeros
// ("0" alone for zero), within the 32-bit signed range.
std::optional<std::int32_t> read_plain_integer(std::string_view text);

// Digits without leading zeros within the 32-bit unsigned range.
std::optional<std::uint32_t> read_unsigned_integer(std::string_view text);

// The "% d" form: a blank or "-", then the digits ("-0" is not a form).
std::optional<std::int32_t> read_signed_blank(std::string_view text);

// How the seven-digit single form writes its exponent.
enum class ExponentDigits {
  at_least_two,  // "E+07"
  fewest,        // "E+7"
};

// The seven-significant-digit form of a single-precision value: a blank or
// "-", then "0", a fixed form (".4414063", "12.55078", "1234567") or an
// exponent form ("1.234568E+07").
std::optional<double> read_single_text(std::string_view text, ExponentDigits exponent);

// The windowed programs' form of a single-precision value: a blank or "-",
// then "0" or the plain decimal form with at most seven significant digits,
// no trailing zeros and no "0" before the point ("36000.39", ".2265625").
std::optional<double> read_single_blank(std::string_view text);

// The 23-character exponent form with 15 significant digits:
// " 1.25500001907349E+0001".
std::optional<double> read_real_default(std::string_view text);

}  // namespace suite
