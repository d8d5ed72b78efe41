/*
 * Keeps the typed text and its echo in step, one cell per character, while read_dos_single_line
 * feeds keys to the three editing functions until Enter, end of input or Ctrl-Break, and returns
 * the text collected so far in each case.
 */
#include "text_screen/dos_single_editor.h"

#include "terminal/keys.h"  // key codes

namespace text_screen {

void add_character(DosSingleEdit& line, TextScreen& screen, char c) {
  if (line.text.size() >= line.longest) return;
  line.text += c;
  // A control character shows as its glyph, so every character collected
  // takes one cell and the erasing below takes back exactly that cell.
  screen.write_cells(std::string_view(&c, 1));
}

void remove_last(DosSingleEdit& line, TextScreen& screen) {
  // Without this check, erasing on an empty line would reach into the prompt.
  if (line.text.empty()) return;
  line.text.pop_back();
  erase_last_echo(screen);
}

void remove_all(DosSingleEdit& line, TextScreen& screen) {
  while (!line.text.empty()) remove_last(line, screen);
}

LineRead read_dos_single_line(TextScreen& screen, std::size_t longest) {
  DosSingleEdit line;
  line.longest = longest;
  for (;;) {
    if (screen.take_break()) return {line.text, LineEnd::ctrl_break};
    const int k = screen.read_key();
    // A break marked while read_key was waiting is caught here, and the key just read is dropped.
    if (screen.take_break()) return {line.text, LineEnd::ctrl_break};
    switch (k) {
      case terminal::key::end_of_input:
        return {line.text, LineEnd::end_of_input};
      case terminal::key::enter:
        return {line.text, LineEnd::enter};
      case terminal::key::backspace:
      case terminal::key::backspace_del:
      case terminal::key::left:
        remove_last(line, screen);
        break;
      case terminal::key::escape:
        remove_all(line, screen);
        break;
      default:
        // Codes 128 to 255 keep their byte value in the cast, even where char is signed.
        if (!terminal::key::is_special(k) && k >= 0) add_character(line, screen, static_cast<char>(k));
        break;
    }
  }
}

}  // namespace text_screen
