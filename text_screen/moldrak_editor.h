// The line editor of the first seconds-timer build: typed characters are
// echoed at the cursor; Backspace removes the character before the cursor;
// Left, Right, Home and End move within the line, Del removes the character
// under the cursor, and Ins switches between inserting and overwriting.
// Enter ends the line and leaves the cursor where it stands.
#pragma once

#include <cstddef>  // std::size_t
#include <string>   // the line

#include "text_screen/text_screen.h"

namespace text_screen {

// One line being edited.
struct MoldrakEdit {
  std::string text;           // the characters collected so far
  std::size_t at = 0;         // index in text where the next character goes
  bool inserting = true;      // Ins toggles: insert before, or overwrite at
  CursorPosition origin;      // the screen cell of text[0] (may scroll away)
  std::size_t longest = 255;  // characters beyond this are refused with a beep
};

// The small operations, each keeping the screen in step with the line.
void put_character(MoldrakEdit& line, TextScreen& screen, char c);
void erase_before(MoldrakEdit& line, TextScreen& screen);
void erase_at(MoldrakEdit& line, TextScreen& screen);
void move_to(MoldrakEdit& line, TextScreen& screen, std::size_t index);

// Reads one line starting at the cursor; it ends by Enter or, when the
// keyboard is gone, at the end of input.
LineRead read_moldrak_line(TextScreen& screen, std::size_t longest = 255);

}  // namespace text_screen
