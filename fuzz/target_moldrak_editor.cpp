// MOLDRAK's line editor (insert and overwrite, cursor keys, Del) fed with
// arbitrary key bytes on a screen in memory of any size, starting anywhere.
// The cursor must stay on the screen at every key; the line must keep to its
// longest length; and when Enter ends it, the screen must show the line at
// the place where it began (as far as that has not scrolled away), with
// blanks after it over everything the editing once drew.
#include <algorithm>  // std::max
#include <cstddef>
#include <cstdint>
#include <string>  // the line read

#include "fuzz/fuzz_input.h"
#include "text_screen/moldrak_editor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  fuzz::Data input(data, size);
  const auto [flags, columns, rows, start] = fuzz::read_screen_header(input);
  const auto longest = static_cast<std::size_t>(input.in_range(1, 255));

  fuzz::CheckedScreen screen(rows, columns, start, /*watch_break*/ false);
  for (const int key : fuzz::editor_keys(flags, input.rest())) screen.press(key);
  const text_screen::LineRead read = text_screen::read_moldrak_line(screen, longest);
  screen.check_cursor();
  if (read.end == text_screen::LineEnd::end_of_input) return 0;
  const std::string& line = read.text;
  if (line.size() > longest) __builtin_trap();

  // Cells are counted from the top-left corner; scrolling moved the line up.
  const long origin = screen.cell_number(start) - static_cast<long>(screen.model().scrolls()) * columns;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const long cell = origin + static_cast<long>(i);
    if (cell >= 0 && screen.cell(cell) != line[i]) __builtin_trap();
  }
  // Nothing else was ever written, so every cell after the line is blank.
  const long screen_cells = static_cast<long>(rows) * columns;
  for (long cell = std::max(origin + static_cast<long>(line.size()), 0L); cell < screen_cells; ++cell) {
    if (screen.cell(cell) != ' ') __builtin_trap();
  }
  return 0;
}
