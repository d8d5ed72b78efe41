// The line editor of the time-of-day program and its Ctrl-Break rule.
//
// It collects up to 126 printable characters, echoing each at the cursor;
// Backspace and Ctrl-S take back the last one, Esc and Ctrl-A all of them,
// and Enter writes a line end and ends the read. Every other control
// character and every cursor or function key is ignored. The Ctrl-Break mark
// is looked at on every key read; the program's writes look at it too.
#pragma once

#include <cstddef>  // std::size_t
#include <string>   // the collected text

#include "text_screen/text_screen.h"

namespace text_screen {

// The most characters one read collects; further ones are not even echoed.
inline constexpr std::size_t dos_clock_line_limit = 126;

// Reads one line at the cursor with the editor described above. At a
// Ctrl-Break, "^C" and a line end are written.
LineRead read_dos_clock_line(TextScreen& screen);

// Whether Ctrl-Break was marked (the mark is cleared). If it was, the typed
// keys not yet read are thrown away and "^C" and a line end are written, so
// the caller only has to end the program.
bool take_break_and_answer(TextScreen& screen);

}  // namespace text_screen
