// loop_dos_single's line editor on the real text screen, for the tests that
// type at it under a pseudo-terminal and must see what it collected: writes
// the two rows that the program writes above its prompt and the prompt
// "? ", reads one line, and writes the collected bytes to standard output in
// hex, two digits each (the screen is /dev/tty, so standard output carries
// nothing else).
#include <cstdio>  // std::printf

#include "text_screen/dos_single_editor.h"  // read_dos_single_line
#include "text_screen/terminal_screen.h"    // open_text_screen, write_item

int main() {
  const auto screen = text_screen::open_text_screen({.watch_break = true});
  screen->write("\x8D\x80\x97\x80\x8B\x8E\r\n");          // НАЧАЛО
  screen->write("\x8A\x8E\x8D\x85\x96 -  .4405451\r\n");  // КОНЕЦ -  .4405451
  text_screen::write_item(*screen, "? ", text_screen::ItemWrap::new_line_if_it_then_fits);
  const text_screen::LineRead line = text_screen::read_dos_single_line(*screen);
  for (const char c : line.text) std::printf("%02x", static_cast<unsigned char>(c));
  return line.end == text_screen::LineEnd::enter ? 0 : 1;
}
