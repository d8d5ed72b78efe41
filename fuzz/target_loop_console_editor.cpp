// The closing input of the line-console programs on a terminal: arbitrary
// key bytes, decoded as the program decodes them, through the line editor,
// with every redraw played on a small terminal of the given width. After
// each key the terminal must show the prompt untouched, then exactly the
// line, blanks after it, and the cursor at the editor's cursor; the drawing
// must never move the cursor above the line's first row, below the rows the
// line has reached, or past either edge.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "line_console/line_drawing.h"
#include "line_console/loop_console_editor.h"

namespace {

// A terminal with the usual pending wrap at the right edge, whose rows start
// at the line's first row and grow as text wraps or scrolls into new rows.
class LineTerminal {
 public:
  LineTerminal(std::size_t width, std::size_t start_column)
      : width_(width), rows_{std::string(width, ' ')}, column_(start_column) {
    rows_[0].replace(0, start_column, start_column, '>');
  }

  void feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c == '\r') {
        column_ = 0;
        wrap_pending_ = false;
      } else if (c == '\x1b') {
        i = csi(bytes, i);
      } else if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') {
        __builtin_trap();  // the drawing sends no other control byte
      } else {
        print(c);
      }
    }
  }

  // The cell at a place counted from the line's first row.
  char cell(std::size_t place) const {
    const std::size_t row = place / width_;
    return row < rows_.size() ? rows_[row][place % width_] : ' ';
  }
  std::size_t place() const { return row_ * width_ + column_; }
  bool wrap_pending() const { return wrap_pending_; }
  std::size_t reached() const { return rows_.size() * width_; }

 private:
  void print(char c) {
    if (wrap_pending_) {
      wrap_pending_ = false;
      column_ = 0;
      next_row();
    }
    rows_[row_][column_] = c;
    if (column_ + 1 == width_) {
      wrap_pending_ = true;
    } else {
      ++column_;
    }
  }

  void next_row() {
    ++row_;
    if (row_ == rows_.size()) rows_.emplace_back(width_, ' ');
  }

  // ESC [ n A/B/C/D at bytes[at]; returns the index of its last byte.
  std::size_t csi(std::string_view bytes, std::size_t at) {
    if (at + 1 >= bytes.size() || bytes[at + 1] != '[') __builtin_trap();
    std::size_t i = at + 2;
    std::size_t n = 0;
    while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9')
      n = n * 10 + static_cast<std::size_t>(bytes[i++] - '0');
    if (i >= bytes.size() || n == 0) __builtin_trap();
    wrap_pending_ = false;
    switch (bytes[i]) {
      case 'A':
        if (n > row_) __builtin_trap();
        row_ -= n;
        break;
      case 'B':
        if (row_ + n >= rows_.size()) __builtin_trap();  // a terminal stops at its bottom row
        row_ += n;
        break;
      case 'C':
        if (column_ + n >= width_) __builtin_trap();
        column_ += n;
        break;
      case 'D':
        if (n > column_) __builtin_trap();
        column_ -= n;
        break;
      default:
        __builtin_trap();
    }
    return i;
  }

  std::size_t width_;
  std::vector<std::string> rows_;
  std::size_t row_ = 0, column_;
  bool wrap_pending_ = false;
};

void check_screen(const LineTerminal& terminal, const line_console::LineLayout& layout,
                  const line_console::LoopConsoleEdit& edit) {
  for (std::size_t i = 0; i < layout.start_column; ++i) {
    if (terminal.cell(i) != '>') __builtin_trap();
  }
  for (std::size_t i = 0; i < edit.text.size(); ++i) {
    if (terminal.cell(layout.start_column + i) != edit.text[i]) __builtin_trap();
  }
  for (std::size_t p = layout.start_column + edit.text.size(); p < terminal.reached(); ++p) {
    if (terminal.cell(p) != ' ') __builtin_trap();
  }
  if (edit.cursor > edit.text.size() || layout.shown_cursor != edit.cursor) __builtin_trap();
  if (terminal.wrap_pending() || terminal.place() != layout.start_column + edit.cursor) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  fuzz::Data input(data, size);
  const std::uint8_t flags = input.byte();
  const auto width = static_cast<std::size_t>(input.in_range(1, 100));
  const auto start_column = static_cast<std::size_t>(input.byte()) % width;

  line_console::LoopConsoleEdit edit;
  edit.row_width = width;
  line_console::LineLayout layout;
  layout.width = width;
  layout.start_column = start_column;
  LineTerminal terminal(width, start_column);
  for (const int key : fuzz::editor_keys(flags, input.rest())) {
    if (edit.finished) break;
    const line_console::LineChange change = line_console::apply_key(edit, key);
    terminal.feed(line_console::redraw_bytes(layout, edit, change));
    check_screen(terminal, layout, edit);
  }
  return 0;
}
