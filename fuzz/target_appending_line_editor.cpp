// loop_dos_single's line editor (characters added and taken away at the
// end) fed with arbitrary key bytes on a screen in memory of any size,
// starting anywhere, with Ctrl-C as Ctrl-Break. The cursor must stay on the
// screen at every key and the line within 255 characters. When no control
// character was typed, the screen must show the line just before the
// cursor (as far as it has not scrolled away), with blanks after it over
// everything the editing once drew.
#include <algorithm>  // std::any_of
#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/appending_line_editor.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  fuzz::Data input(data, size);
  const auto [flags, columns, rows, start] = fuzz::read_screen_header(input);

  fuzz::CheckedScreen screen(columns, rows, start, /*watch_break*/ true);
  const std::vector<int> keys = fuzz::editor_keys(flags, input.rest());
  for (const int key : keys) screen.press(key);
  const console::TypedLineResult line = console::read_typed_line(screen);
  screen.check_cursor();
  if (line.text.size() > 255) __builtin_trap();

  // A control character is collected and echoed as the screen takes it (BEL
  // beeps, LF moves down), so the echo no longer matches the cells.
  const bool control_typed = std::any_of(keys.begin(), keys.end(), [](int k) {
    return k >= 0 && k < 0x20 && k != console::key::backspace && k != console::key::enter &&
           k != console::key::escape && k != console::key::ctrl_c;
  });
  if (control_typed) return 0;
  if (screen.cursor() != screen.cursor_at_last_read()) __builtin_trap();  // nothing follows the line
  if (!screen.shows_text_ending_at(line.text, screen.cell_at_last_read())) __builtin_trap();
  return 0;
}
