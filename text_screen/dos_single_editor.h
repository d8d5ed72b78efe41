// The line editor of the second seconds-timer build: characters are only
// added at the end or taken away from it. A key with a character code is
// echoed and collected (at most 255), control characters too (Ctrl-G,
// Ctrl-J, Tab): each is shown as its glyph in one cell, never obeyed, so the
// echo never beeps, moves down or moves back. Backspace (BS or DEL) and Left
// take the last one away with BS, blank, BS (erase_last_echo, which also
// takes back an echo that wrapped to the next row); Esc takes all of them
// away; Enter (CR) ends the line with no line end written. Other keys do
// nothing. So the editor only ever writes into the cells its own echo took,
// never into the prompt or the rows above. The Ctrl-Break mark is looked at
// before and after every key read.
#pragma once

#include <cstddef>  // std::size_t
#include <string>   // the line

#include "text_screen/text_screen.h"

namespace text_screen {

// One line being typed.
struct DosSingleEdit {
  std::string text;           // the characters collected so far
  std::size_t longest = 255;  // further characters are ignored
};

void add_character(DosSingleEdit& line, TextScreen& screen, char c);
void remove_last(DosSingleEdit& line, TextScreen& screen);
void remove_all(DosSingleEdit& line, TextScreen& screen);

LineRead read_dos_single_line(TextScreen& screen, std::size_t longest = 255);

}  // namespace text_screen
