// The terminal the suite's own output goes to, if any.
#pragma once

namespace suite {

// Whether the descriptor is a terminal (the progress line redraws itself there).
bool is_terminal(int fd);

// The width of the terminal on `fd` (TIOCGWINSZ), else the COLUMNS variable,
// else 0 when neither is known.
int terminal_columns(int fd);

}  // namespace suite
