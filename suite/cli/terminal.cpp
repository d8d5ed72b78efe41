/*
 * Judges an output descriptor anew at each call from isatty, the window size and the environment,
 * keeping no state between calls; the colour test builds on the redraw test, and the layout width
 * on the column count.
 */
#include "suite/cli/terminal.h"

#include <sys/ioctl.h>  // TIOCGWINSZ
#include <unistd.h>     // isatty

#include <algorithm>  // std::max of the width
#include <cstdlib>    // getenv for COLUMNS, TERM and NO_COLOR
#include <cstring>    // strcmp of TERM

#include "suite/output/table.h"  // the narrowest table

namespace suite {

bool is_terminal(int fd) { return isatty(fd) == 1; }

bool redraws_lines(int fd) {
  const char* type = std::getenv("TERM");
  return is_terminal(fd) && type != nullptr && *type != '\0' && std::strcmp(type, "dumb") != 0;
}

bool shows_colour(const std::string& choice, int fd) {
  if (choice == "always") return true;
  if (choice == "never") return false;
  const char* no_colour = std::getenv("NO_COLOR");
  return redraws_lines(fd) && (no_colour == nullptr || *no_colour == '\0');
}

int terminal_columns(int fd) {
  winsize size{};
  // A terminal may answer the call and still report 0 columns, so a zero falls through to COLUMNS
  // just as a failed call does.
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS")) {
    const int value = std::atoi(columns);
    if (value > 0) return value;
  }
  return 0;
}

std::size_t text_width(int fd) {
  return is_terminal(fd) ? static_cast<std::size_t>(std::max(terminal_columns(fd), narrowest_width)) : 0;
}

}  // namespace suite
