#include "line_console/wait_for_integer.h"

#include <unistd.h>  // read

#include <cerrno>  // EINTR

namespace line_console {

namespace {

bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IntegerTokenScan::take_byte(char byte) {
  switch (phase_) {
    case Phase::white_space:
      if (is_white_space(byte)) return true;
      if (byte == '+' || byte == '-') {
        phase_ = Phase::after_sign;
        return true;
      }
      break;
    case Phase::after_sign:
      break;
    case Phase::digits:
      if (is_digit(byte)) return true;
      phase_ = Phase::ended;
      return false;
    case Phase::ended:
      return false;
  }
  // A sign may stand only before digits; anything else here is no number.
  if (is_digit(byte)) {
    phase_ = Phase::digits;
    return true;
  }
  phase_ = Phase::ended;
  return false;
}

std::size_t IntegerTokenScan::take(std::string_view bytes) {
  std::size_t taken = 0;
  while (taken < bytes.size() && take_byte(bytes[taken])) ++taken;
  return taken;
}

void wait_for_integer(int fd) {
  IntegerTokenScan scan;
  char buffer[4096];
  while (!scan.ended()) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // end of input, or a read that failed: the wait is over
    scan.take(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
}

}  // namespace line_console
