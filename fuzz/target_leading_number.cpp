// loop_dos_single's closing entry: the number at the start of any line,
// after blanks, tabs and line feeds, 0 when there is none. The value must be
// that number correctly rounded to single precision (infinite beyond it),
// never NaN, and nothing after the number may change it.
#include <cmath>  // std::isnan
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/reference_number.h"
#include "text_screen/number_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const float value = text_screen::read_leading_number(line);
  if (std::isnan(value)) __builtin_trap();

  const auto start = line.find_first_not_of(" \t\n");
  const std::string_view rest = start == std::string_view::npos ? std::string_view() : line.substr(start);
  const std::size_t length = text_screen::number_length(rest);
  if (length == 0) {
    if (value != 0.0F) __builtin_trap();
    return 0;
  }
  const std::string_view number = rest.substr(0, length);
  if (const auto expected = fuzz::reference_value(number)) {
    if (!fuzz::same_value(value, *expected)) __builtin_trap();
  }
  // A character that cannot continue the number leaves its value alone.
  if (!fuzz::same_value(text_screen::read_leading_number(std::string(line) + "x"), value)) __builtin_trap();
  return 0;
}
