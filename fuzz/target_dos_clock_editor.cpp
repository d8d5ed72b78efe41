// loop_dos_clock's line editor (at most 126 characters collected, Backspace
// and Ctrl-S take one back, Esc and Ctrl-A all) fed with arbitrary key bytes
// on a screen in memory of any size, after a prompt that fills the screen up
// to a cursor anywhere, with Ctrl-C as Ctrl-Break. The cursor must stay on
// the screen at every key and the line within 126 characters. When the read
// ends, the screen must show the line just before the place where the cursor
// stood for the last key (as far as it has not scrolled away), with blanks
// after it over everything the editing once drew, and the prompt untouched.
// Only Enter (CR) ends the read, a line feed (Ctrl-J) does not; Enter then
// moves on to the start of the next row.
#include <algorithm>  // std::min
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "text_screen/dos_clock_editor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  fuzz::Data input(data, size);
  const auto [flags, columns, rows, start] = fuzz::read_screen_header(input);

  fuzz::CheckedScreen screen(rows, columns, {}, /*watch_break*/ true);
  screen.write_prompt_up_to(start);
  for (const int key : fuzz::editor_keys(flags, input.rest())) screen.press(key);
  const text_screen::LineRead line = text_screen::read_dos_clock_line(screen);
  screen.check_cursor();
  if (line.text.size() > text_screen::dos_clock_line_limit) __builtin_trap();

  const bool blanks_after = line.end != text_screen::LineEnd::ctrl_break;  // "^C" follows the line
  if (!screen.shows_text_ending_at(line.text, screen.cell_at_last_read(), blanks_after)) __builtin_trap();
  if (!screen.prompt_untouched()) __builtin_trap();
  const text_screen::CursorPosition last = screen.cursor_at_last_read();
  if (line.end == text_screen::LineEnd::enter) {
    if (screen.last_key() != terminal::key::enter) __builtin_trap();
    const text_screen::CursorPosition after{std::min(last.row + 1, rows - 1), 0};
    if (screen.cursor() != after) __builtin_trap();
  } else if (line.end == text_screen::LineEnd::end_of_input && screen.cursor() != last) {
    __builtin_trap();
  }
  return 0;
}
