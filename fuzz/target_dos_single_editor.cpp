// loop_dos_single's line editor (characters added and taken away at the
// end) fed with arbitrary key bytes on a screen in memory of any size, after
// a prompt that fills the screen up to a cursor anywhere, with Ctrl-C as
// Ctrl-Break. The cursor must stay on the screen at every key and the line
// within 255 characters. Every character collected, a control character
// too, takes one cell, so the screen must show the line just before the
// cursor (as far as it has not scrolled away), with blanks after it over
// everything the editing once drew, and the prompt untouched.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "text_screen/dos_single_editor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  fuzz::Data input(data, size);
  const auto [flags, columns, rows, start] = fuzz::read_screen_header(input);

  fuzz::CheckedScreen screen(rows, columns, {}, /*watch_break*/ true);
  screen.write_prompt_up_to(start);
  for (const int key : fuzz::editor_keys(flags, input.rest())) screen.press(key);
  const text_screen::LineRead line = text_screen::read_dos_single_line(screen);
  screen.check_cursor();
  if (line.text.size() > 255) __builtin_trap();
  if (screen.model().bells() != 0) __builtin_trap();  // a collected Ctrl-G is shown, not rung
  if (screen.cursor() != screen.cursor_at_last_read()) __builtin_trap();  // nothing follows the line
  if (!screen.shows_text_ending_at(line.text, screen.cell_at_last_read())) __builtin_trap();
  if (!screen.prompt_untouched()) __builtin_trap();
  return 0;
}
