// What the fuzz targets share: fuzz data read as a small header of
// parameters followed by the bytes a terminal sends, decoded into keys the
// way the programs decode them, and a screen in memory that checks on every
// key read that the cursor is on the screen.
//
// Header byte 0: bit 0 the terminal sends UTF-8, bit 1 an Enter follows the
// last key. In the key bytes, 0xFE stands for "no further byte came in time"
// (KeyReader flushes the decoder then), so escape sequences cut short are
// decoded as the programs see them.
#pragma once

#include <algorithm>    // std::max
#include <cstddef>      // std::size_t
#include <cstdint>      // std::uint8_t
#include <string>       // the prompt's cells
#include <string_view>  // the fuzz data as bytes
#include <vector>       // keys

#include "terminal/keys.h"
#include "text_screen/text_screen.h"

namespace fuzz {

// The fuzz data, taken from the front.
class Data {
 public:
  Data(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // The next byte, 0 when the data has run out.
  std::uint8_t byte() {
    if (at_ == size_) return 0;
    return data_[at_++];
  }
  // A number from `low` to `high` taken from the next byte.
  int in_range(int low, int high) { return low + byte() % (high - low + 1); }
  // What is left, as bytes.
  std::string_view rest() const { return {reinterpret_cast<const char*>(data_ + at_), size_ - at_}; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

inline constexpr unsigned char no_byte_in_time = 0xFE;

// The keys that `bytes` give; utf8: the terminal sends UTF-8.
inline std::vector<int> decoded_keys(std::string_view bytes, bool utf8) {
  terminal::KeyDecoder decoder(utf8);
  std::vector<int> keys;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b == no_byte_in_time) {
      decoder.flush();
    } else {
      decoder.feed(b);
    }
    while (auto k = decoder.next()) keys.push_back(*k);
  }
  decoder.flush();
  while (auto k = decoder.next()) keys.push_back(*k);
  return keys;
}

// The header of an editor target's data, read in this order: the flags, the
// screen's size, and where the cursor stands when the editor starts.
struct ScreenHeader {
  std::uint8_t flags;
  int columns;
  int rows;
  text_screen::CursorPosition start;
};

inline ScreenHeader read_screen_header(Data& input) {
  ScreenHeader header{};
  header.flags = input.byte();
  header.columns = input.in_range(1, 100);
  header.rows = input.in_range(1, 30);
  header.start = {input.byte() % header.rows, input.byte() % header.columns};
  return header;
}

// Keys for an editor: the header's flags, then the keys of the rest.
inline std::vector<int> editor_keys(std::uint8_t flags, std::string_view bytes) {
  std::vector<int> keys = decoded_keys(bytes, (flags & 1) != 0);
  if ((flags & 2) != 0) keys.push_back(terminal::key::enter);
  return keys;
}

// A MemoryScreen that checks the cursor on every key read and, like the
// terminal screen that watches Ctrl-Break, marks a break for a typed Ctrl-C.
class CheckedScreen : public text_screen::MemoryScreen {
 public:
  CheckedScreen(int rows, int columns, text_screen::CursorPosition start, bool watch_break)
      : MemoryScreen(rows, columns, start), watch_break_(watch_break) {}

  int read_key() override {
    check_cursor();
    cursor_at_last_read_ = cursor();
    scrolls_at_last_read_ = model().scrolls();
    const int k = MemoryScreen::read_key();
    if (watch_break_ && k == terminal::key::ctrl_c) press_break();
    last_key_ = k;
    return k;
  }

  void check_cursor() const {
    const text_screen::CursorPosition c = cursor();
    if (c.row < 0 || c.row >= rows() || c.column < 0 || c.column >= columns()) __builtin_trap();
  }

  // The byte in a screen cell counted from the top-left corner, row by row.
  char cell(long number) const {
    const auto row = static_cast<int>(number / columns());
    const auto column = static_cast<std::size_t>(number % columns());
    const std::string text = model().row_text(row);
    return column < text.size() ? text[column] : ' ';
  }
  long cell_number(text_screen::CursorPosition p) const {
    return static_cast<long>(p.row) * columns() + p.column;
  }
  // The cell where the cursor stood when the last key was read, counted on
  // the screen as it is now (scrolling since then moved it up).
  long cell_at_last_read() const {
    return cell_number(cursor_at_last_read_) -
           static_cast<long>(model().scrolls() - scrolls_at_last_read_) * columns();
  }
  text_screen::CursorPosition cursor_at_last_read() const { return cursor_at_last_read_; }
  // The key the last read gave.
  int last_key() const { return last_key_; }

  // Fills every cell before `start` with a mark, as a prompt and the rows
  // above it would, which leaves the cursor at `start`.
  void write_prompt_up_to(text_screen::CursorPosition start) {
    prompt_cells_ = cell_number(start) - cell_number(cursor());
    scrolls_at_prompt_ = model().scrolls();
    write(std::string(static_cast<std::size_t>(prompt_cells_), prompt_mark));
  }
  // Whether every cell of the prompt that has not scrolled away still holds
  // the mark.
  bool prompt_untouched() const {
    const long hidden = static_cast<long>(model().scrolls() - scrolls_at_prompt_) * columns();
    for (long number = hidden; number < prompt_cells_; ++number) {
      if (cell(number - hidden) != prompt_mark) return false;
    }
    return true;
  }

  // Whether the screen shows `text` in the cells just before cell `end` (as
  // far as they have not scrolled away) and blanks from `end` to the bottom.
  bool shows_text_ending_at(std::string_view text, long end, bool blanks_after = true) const {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const long number = end - static_cast<long>(text.size()) + static_cast<long>(i);
      if (number >= 0 && cell(number) != text[i]) return false;
    }
    const long cells = static_cast<long>(rows()) * columns();
    for (long number = std::max(end, 0L); blanks_after && number < cells; ++number) {
      if (cell(number) != ' ') return false;
    }
    return true;
  }

 private:
  static constexpr char prompt_mark = '#';

  bool watch_break_;
  text_screen::CursorPosition cursor_at_last_read_;
  int scrolls_at_last_read_ = 0;
  int last_key_ = terminal::key::none;
  long prompt_cells_ = 0;
  int scrolls_at_prompt_ = 0;
};

}  // namespace fuzz
