// A second opinion on the value of a typed number, from the C library's
// correctly rounded strtof: the D exponent of the typed form becomes an E,
// and &H digits become a 0x number. Octal numbers have no such form there
// and get no second opinion.
#pragma once

#include <cmath>     // std::isnan
#include <cstdlib>   // std::strtof
#include <optional>  // no opinion
#include <string>
#include <string_view>

namespace fuzz {

inline std::optional<float> reference_value(std::string_view number) {
  std::string text;
  if (number.size() >= 2 && number[0] == '&') {
    if (number[1] != 'H' && number[1] != 'h') return std::nullopt;
    text = "0x" + std::string(number.substr(2));
  } else {
    text = number;
    for (char& c : text) {
      if (c == 'D' || c == 'd') c = 'e';
    }
  }
  char* end = nullptr;
  const float value = std::strtof(text.c_str(), &end);
  if (end != text.c_str() + text.size()) __builtin_trap();  // the grammar took what strtof does not
  return value;
}

// Whether two values agree; NaN agrees with nothing.
inline bool same_value(float a, float b) { return !std::isnan(a) && a == b; }

}  // namespace fuzz
