// The line editor of the first seconds-timer build: typed characters are
// echoed at the cursor; Backspace removes the character before the cursor;
// Left, Right, Home and End move within the line, Del removes the character
// under the cursor, and Ins switches between inserting and overwriting.
// Enter ends the line and leaves the cursor where it stands.
#pragma once

#include <cstddef>   // std::size_t
#include <optional>  // no line when the keyboard is gone
#include <string>    // the line

#include "text_screen/text_screen.h"

namespace console {

// One line being edited.
struct EditedLine {
  std::string text;          // the characters collected so far
  std::size_t at = 0;        // index in text where the next character goes
  bool inserting = true;     // Ins toggles: insert before, or overwrite at
  CursorPosition origin;     // the screen cell of text[0] (may scroll away)
  std::size_t longest = 255;  // characters beyond this are refused with a beep
};

// The small operations, each keeping the screen in step with the line.
void put_character(EditedLine& line, TextScreen& screen, char c);
void erase_before(EditedLine& line, TextScreen& screen);
void erase_at(EditedLine& line, TextScreen& screen);
void move_to(EditedLine& line, TextScreen& screen, std::size_t index);

// Reads one line starting at the cursor; nullopt when the keyboard is gone.
std::optional<std::string> read_edited_line(TextScreen& screen, std::size_t longest = 255);

}  // namespace console
