// The closing wait of fib_console_stream: one integer token read from
// standard input and thrown away.
#pragma once

#include <cstddef>      // byte counts
#include <string_view>  // bytes to scan

namespace line_console {

// Where a read of one integer token stands, byte by byte: white space
// (blank, tab, CR, LF, vertical tab, form feed) is skipped, then an optional
// sign and decimal digits are taken. The first byte that cannot continue the
// token ends it and is left unread; a token that is no number ends it too.
class IntegerTokenScan {
 public:
  // Takes bytes until the token ends; returns how many were taken.
  std::size_t take(std::string_view bytes);
  // Whether the token has ended, so no further byte is needed.
  bool ended() const { return phase_ == Phase::ended; }

 private:
  enum class Phase { white_space, after_sign, digits, ended };

  // Takes one byte; false when the byte ends the token and stays unread.
  bool take_byte(char byte);

  Phase phase_ = Phase::white_space;
};

// Reads fd until one integer token has ended (the value is discarded) or the
// input ends or fails. Input is read in blocks into a buffer of this wait's
// own, so on a terminal in canonical mode a whole line is taken, and empty
// lines keep the wait going while a line with text ends it.
void wait_for_integer(int fd);

}  // namespace line_console
