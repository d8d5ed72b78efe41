// Byte output to a file descriptor, and the standard output of the
// line-console programs.
#pragma once

#include <string_view>  // bytes to write

namespace terminal {

// Writes every byte, retrying after signals and short writes. Returns false
// when the descriptor refuses them (a closed pipe, a full disk); the programs
// go on, since a failed write is not theirs to report.
bool write_all(int fd, std::string_view bytes);

// Standard output of a line-console program. Redirected to a file or a pipe,
// the bytes go out unchanged. On a terminal whose locale uses UTF-8, bytes
// 0x80 to 0xFF are shown as their code page 866 characters. A reader that has
// gone away (SIGPIPE) does not end the program.
class ConsoleOutput {
 public:
  explicit ConsoleOutput(int fd = 1);
  void write(std::string_view bytes);
  bool is_terminal() const { return terminal_; }
  int fd() const { return fd_; }

 private:
  int fd_;
  bool terminal_;
  bool translate_;
};

}  // namespace terminal
