/*
 * Turns an edit of the line into terminal bytes: the redraw moves to the first changed character,
 * writes the tail, then moves to the editor's cursor, with shown_cursor carrying the position from
 * one call to the next.
 */
#include "line_console/line_drawing.h"

#include <algorithm>  // std::max

namespace line_console {

namespace {

// ESC [ n <final>, for a move of n > 0.
std::string csi_move(std::size_t n, char final) { return "\x1b[" + std::to_string(n) + final; }

}  // namespace

std::string cursor_move_bytes(const LineLayout& layout, std::size_t from, std::size_t to) {
  // The width must not be zero, since both places are divided by it.
  const std::size_t from_place = layout.start_column + from;
  const std::size_t to_place = layout.start_column + to;
  const std::size_t from_row = from_place / layout.width, to_row = to_place / layout.width;
  const std::size_t from_column = from_place % layout.width, to_column = to_place % layout.width;
  std::string bytes;
  if (to_row < from_row) bytes += csi_move(from_row - to_row, 'A');
  if (to_row > from_row) bytes += csi_move(to_row - from_row, 'B');
  if (to_column == 0 && from_column != 0) {
    bytes += '\r';
  } else if (to_column > from_column) {
    bytes += csi_move(to_column - from_column, 'C');
  } else if (to_column < from_column) {
    bytes += csi_move(from_column - to_column, 'D');
  }
  return bytes;
}

std::string redraw_bytes(LineLayout& layout, const LoopConsoleEdit& edit, const LineChange& change) {
  std::string bytes;
  // Covers the longer of the new and old line: deleting the last of 5 characters gives 5, so one
  // blank erases it.
  const std::size_t drawn_end = std::max(edit.text.size(), change.old_length);
  if (change.from < drawn_end) {
    bytes += cursor_move_bytes(layout, layout.shown_cursor, change.from);
    bytes.append(edit.text, change.from);
    bytes.append(drawn_end - edit.text.size(), ' ');
    // With start column 3 and width 10, 7 characters end exactly at the edge; without this the
    // relative moves below would start from the wrong row.
    if ((layout.start_column + drawn_end) % layout.width == 0) bytes += " \r";
    layout.shown_cursor = drawn_end;
  }
  bytes += cursor_move_bytes(layout, layout.shown_cursor, edit.cursor);
  layout.shown_cursor = edit.cursor;
  return bytes;
}

}  // namespace line_console
