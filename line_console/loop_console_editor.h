// The line editor of the console programs' closing input, as plain state and
// operations: a key changes the line and the cursor, and says what part of
// the line the screen has to show anew. Drawing is separate (line_drawing.h),
// so tests drive the editor with a script of keys.
//
// Keys (codes of terminal/keys.h):
//   32 to 255 but 127   inserted at the cursor
//   Backspace (8, 127)  deletes the character before the cursor
//   Delete              deletes the character at the cursor
//   Left, Right         one character back or forward
//   Home, End           to the start or past the end of the line
//   Up, Down            one screen row back or forward (row_width characters),
//                       when the line reaches that far
//   Tab                 blanks up to the next multiple of 8 characters
//   Esc                 clears the line
//   Enter (13 or 10)    ends the line, cursor past its end
// Every other key is ignored.
#pragma once

#include <cstddef>      // std::size_t
#include <string>       // the line
#include <string_view>  // inserted text

namespace line_console {

// One line being typed.
struct LoopConsoleEdit {
  std::string text;            // the line so far, one byte per character
  std::size_t cursor = 0;      // where the next character goes, 0 to text.size()
  std::size_t row_width = 80;  // characters in one screen row: the step of Up and Down
  bool finished = false;       // Enter was pressed
};

// What an operation changed on screen: every character from `from` on may
// differ, and the line was `old_length` long before. from == old_length ==
// text.size() means nothing but the cursor moved.
struct LineChange {
  std::size_t from;
  std::size_t old_length;
};

// A change that touches no character of the line.
LineChange no_change(const LoopConsoleEdit& edit);

LineChange insert_at_cursor(LoopConsoleEdit& edit, std::string_view characters);
LineChange erase_before_cursor(LoopConsoleEdit& edit);
LineChange erase_at_cursor(LoopConsoleEdit& edit);
LineChange clear_line(LoopConsoleEdit& edit);
LineChange insert_tab(LoopConsoleEdit& edit);
// Puts the cursor at `index`, kept within the line.
LineChange move_cursor(LoopConsoleEdit& edit, std::size_t index);
LineChange move_row_back(LoopConsoleEdit& edit);
LineChange move_row_forward(LoopConsoleEdit& edit);
LineChange finish_line(LoopConsoleEdit& edit);

// The number of blanks that Tab inserts with the cursor at `index`.
std::size_t tab_blanks_at(std::size_t index);

// Whether a key code is a character that goes into the line.
bool is_line_character(int key);

// Applies one key as the table above says.
LineChange apply_key(LoopConsoleEdit& edit, int key);

}  // namespace line_console
