// The bytes a console loop program writes when redirected, with the time's
// digits matched as a pattern.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "cp866/cp866.h"  // start_word, end_word

namespace loop_console_test {

// Whether `out` is the banner, the time line with the digits of a
// non-negative number of milliseconds, the A and K lines, the C line when
// `counter`, and then exactly `tail`.
inline bool is_report(std::string_view out, bool counter, std::string_view tail = "") {
  const std::string head =
      std::string(cp866::start_word) + "\r\n" + std::string(cp866::end_word) + " -    Time =  ";
  if (out.substr(0, head.size()) != head) return false;
  out.remove_prefix(head.size());
  std::size_t digits = 0;
  while (digits < out.size() && out[digits] >= '0' && out[digits] <= '9') ++digits;
  if (digits == 0 || (digits > 1 && out[0] == '0')) return false;
  out.remove_prefix(digits);
  std::string rest = " msec\r\nA= 134999999\r\nK= 90000000\r\n";
  if (counter) rest += "C= 15000001\r\n";
  rest += tail;
  return out == rest;
}

}  // namespace loop_console_test
