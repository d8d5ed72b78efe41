// Drawing the line of the line editor (loop_console_editor.h) on a terminal. The line
// starts at a known column and wraps at the terminal's width, so the screen
// place of every character follows from its index: row (start + index) /
// width, column (start + index) % width, counted from the line's first row.
// The cursor is moved only relative to where it is, which is always known
// exactly: after text that ends at the right edge the terminal holds the
// cursor in the last column with a wrap pending, and writing one blank and
// CR there settles it at the start of the next row on every terminal.
//
// Escape sequences written:
//   ESC [ n A / ESC [ n B   cursor up / down n rows
//   ESC [ n C / ESC [ n D   cursor right / left n columns
//   CR                      cursor to column 0 of its row
#pragma once

#include <cstddef>  // std::size_t
#include <string>   // bytes to write

#include "line_console/loop_console_editor.h"

namespace line_console {

// Where the line stands on the screen and where the terminal's cursor is.
struct LineLayout {
  std::size_t start_column = 0;  // column of the line's first character
  std::size_t width = 80;        // columns of a screen row
  std::size_t shown_cursor = 0;  // the line index at which the terminal's cursor stands
};

// The bytes that move the terminal's cursor from line index `from` to `to`.
std::string cursor_move_bytes(const LineLayout& layout, std::size_t from, std::size_t to);

// The bytes that bring the screen up to date after `change`: the changed
// tail of the line written again, blanks over characters the line lost, and
// the cursor moved to the editor's cursor. Updates layout.shown_cursor.
std::string redraw_bytes(LineLayout& layout, const LoopConsoleEdit& edit, const LineChange& change);

}  // namespace line_console
