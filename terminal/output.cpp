#include "terminal/output.h"

#include <signal.h>  // ignore SIGPIPE
#include <unistd.h>  // write, isatty

#include <cerrno>  // EINTR

#include "cp866/cp866.h"

namespace terminal {

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

ConsoleOutput::ConsoleOutput(int fd)
    : fd_(fd), terminal_(isatty(fd) != 0), translate_(terminal_ && cp866::locale_uses_utf8()) {
  signal(SIGPIPE, SIG_IGN);
}

void ConsoleOutput::write(std::string_view bytes) {
  if (translate_) {
    write_all(fd_, cp866::cp866_to_utf8(bytes));
  } else {
    write_all(fd_, bytes);
  }
}

}  // namespace terminal
