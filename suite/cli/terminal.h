// The terminal the suite's own output goes to, if any.
#pragma once

#include <cstddef>  // widths
#include <string>   // the --color choice

namespace suite {

// Whether the descriptor is a terminal.
bool is_terminal(int fd);

// Whether the descriptor is a terminal that takes the carriage return and
// the erase to the end of the line (ESC [ K), so that a line can be redrawn
// in place: not when TERM is unset, empty or "dumb".
bool redraws_lines(int fd);

// Whether the suite's output on `fd` is shown in colour, as `choice` says:
// "always" (also where NO_COLOR is set: the option asks for it by name),
// "never", or "auto": on a terminal that takes escapes (TERM set and not
// "dumb") and while NO_COLOR is unset or empty; never in a file or a pipe.
bool shows_colour(const std::string& choice, int fd);

// The width of the terminal on `fd` (TIOCGWINSZ), else the COLUMNS variable,
// else 0 when neither is known.
int terminal_columns(int fd);

// The width that the suite's text on `fd` is laid out to: on a terminal its
// width, never narrower than the main table (narrowest_width); 0, the
// lines whole, in a file or a pipe.
std::size_t text_width(int fd);

}  // namespace suite
