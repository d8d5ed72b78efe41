// MOLDRAK's closing entry: a typed line read as one number. Whatever the
// line, the verdict must be consistent with the grammar's longest number, an
// accepted value must be the typed number correctly rounded to single
// precision, and only a number beyond single precision may overflow.
#include <cmath>  // std::isinf
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/reference_number.h"
#include "text_screen/number_entry.h"

namespace {

std::string_view without_blanks(std::string_view line) {
  const auto first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const std::string_view line(reinterpret_cast<const char*>(data), size);

  const std::size_t length = text_screen::number_length(line);
  if (length > line.size()) __builtin_trap();
  // The longest number at the start is a whole number on its own.
  if (text_screen::number_length(line.substr(0, length)) != length) __builtin_trap();

  const text_screen::Entry entry = text_screen::read_entry(line);
  const std::string_view text = without_blanks(line);
  const bool one_number = !text.empty() && text_screen::number_length(text) == text.size();
  switch (entry.verdict) {
    case text_screen::EntryVerdict::number: {
      if (text.empty()) {
        if (entry.value != 0.0F) __builtin_trap();
        break;
      }
      if (!one_number || std::isinf(entry.value)) __builtin_trap();
      if (const auto expected = fuzz::reference_value(text)) {
        if (!fuzz::same_value(entry.value, *expected)) __builtin_trap();
      }
      break;
    }
    case text_screen::EntryVerdict::overflow: {
      if (!one_number) __builtin_trap();
      if (const auto expected = fuzz::reference_value(text)) {
        if (!std::isinf(*expected)) __builtin_trap();
      }
      break;
    }
    case text_screen::EntryVerdict::not_a_number:
      if (one_number || text.empty()) __builtin_trap();
      break;
  }
  return 0;
}
