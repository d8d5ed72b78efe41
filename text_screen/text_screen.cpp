/*
 * Keeps a grid of character cells with a cursor, and builds a scripted in-memory screen on it.
 * Control bytes are interpreted in put; write_cells goes past it straight to put_cell, so both
 * ways of writing share the same wrapping and scrolling. The cursor stays inside the grid between
 * calls, which put_cell relies on when it indexes without a check. MemoryScreen logs the raw
 * bytes, passes them to the model and serves keys from a queue.
 */
#include "text_screen/text_screen.h"

#include <algorithm>  // std::clamp

#include "terminal/keys.h"

namespace text_screen {

// Sizes below 1 become 1, so the clamp in move_cursor has a valid range. columns_ must stay
// declared before cells_, whose rows are built from it.
ScreenCells::ScreenCells(int rows, int columns, CursorPosition start)
    : columns_(std::max(columns, 1)),
      cells_(static_cast<std::size_t>(std::max(rows, 1)),
             std::string(static_cast<std::size_t>(columns_), ' ')) {
  move_cursor(start);
}

void ScreenCells::next_row() {
  if (cursor_.row + 1 < rows()) {
    ++cursor_.row;
    return;
  }
  // At the bottom the top row is dropped and a blank one appended, so the cursor's row number
  // stays the same.
  cells_.erase(cells_.begin());
  cells_.emplace_back(static_cast<std::size_t>(columns_), ' ');
  ++scrolls_;
}

void ScreenCells::put(char byte) {
  switch (byte) {
    case '\r':
      cursor_.column = 0;
      return;
    case '\n':
      next_row();
      return;
    case '\b':
      if (cursor_.column > 0) --cursor_.column;
      return;
    case '\a':
      ++bells_;
      return;
    default:
      put_cell(byte);
      return;
  }
}

void ScreenCells::put_cell(char byte) {
  cells_[static_cast<std::size_t>(cursor_.row)][static_cast<std::size_t>(cursor_.column)] = byte;
  if (++cursor_.column == columns_) {
    cursor_.column = 0;
    next_row();
  }
}

void ScreenCells::write(std::string_view bytes) {
  for (const char b : bytes) put(b);
}

void ScreenCells::write_cells(std::string_view bytes) {
  for (const char b : bytes) put_cell(b);
}

void ScreenCells::clear() {
  for (auto& row : cells_) row.assign(static_cast<std::size_t>(columns_), ' ');
  cursor_ = {};
}

void ScreenCells::move_cursor(CursorPosition to) {
  cursor_.row = std::clamp(to.row, 0, rows() - 1);
  cursor_.column = std::clamp(to.column, 0, columns_ - 1);
}

std::string ScreenCells::row_text(int row) const {
  const std::string& cells = cells_.at(static_cast<std::size_t>(row));
  const auto last = cells.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : cells.substr(0, last + 1);
}

std::vector<std::string> ScreenCells::text_lines() const {
  std::vector<std::string> lines;
  for (int r = 0; r < rows(); ++r) lines.push_back(row_text(r));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

void erase_last_echo(TextScreen& screen) {
  const CursorPosition at = screen.cursor();
  if (at.column > 0) {
    screen.write("\b \b");
    return;
  }
  if (at.row == 0) return;
  const CursorPosition above{at.row - 1, screen.columns() - 1};
  screen.move_cursor(above);
  // above is never the bottom row, so this wrap cannot scroll the screen.
  screen.write(" ");  // moves the cursor on to the next row at once
  screen.move_cursor(above);
}

void MemoryScreen::write(std::string_view bytes) {
  written_.append(bytes);
  model_.write(bytes);
}

void MemoryScreen::write_cells(std::string_view bytes) {
  written_.append(bytes);
  model_.write_cells(bytes);
}

int MemoryScreen::read_key() {
  while (!keys_.empty()) {
    const int k = keys_.front();
    keys_.pop_front();
    // Only break_key sets the mark; a scripted ctrl_c is returned like other keys.
    if (k == break_key) {
      break_ = true;
      return terminal::key::ctrl_c;
    }
    return k;
  }
  return terminal::key::end_of_input;
}

bool MemoryScreen::take_break() {
  const bool was = break_;
  break_ = false;
  return was;
}

void MemoryScreen::type(std::string_view text) {
  // The cast keeps bytes from 0x80 up positive. Where char is signed, 0x9C would otherwise become
  // -100 and be taken for break_key.
  for (const char c : text) keys_.push_back(static_cast<unsigned char>(c));
}

}  // namespace text_screen
