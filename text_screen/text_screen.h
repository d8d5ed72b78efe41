// The text screen of the text-mode programs: code page 866 text written at
// the cursor, wrapping at the right edge and scrolling at the bottom, keys
// read from the keyboard, and the Ctrl-Break mark. The programs' courses and
// line editors are written against this interface; the terminal version
// drives /dev/tty, and MemoryScreen (below) keeps the cells in memory for
// tests with scripted keys.
#pragma once

#include <deque>        // scripted keys
#include <string>       // row texts
#include <string_view>  // bytes to write
#include <vector>       // the cells

namespace text_screen {

struct CursorPosition {
  int row = 0;  // 0 is the top row
  int column = 0;
  friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

class TextScreen {
 public:
  virtual ~TextScreen() = default;

  virtual int columns() const = 0;
  virtual int rows() const = 0;
  virtual CursorPosition cursor() const = 0;

  // Writes code page 866 bytes at the cursor, the way a text-mode screen
  // does: CR to column 0, LF down one row (scrolling the screen up at the
  // bottom row), BS one column left but not past column 0, BEL a beep; every
  // other byte is a character. Writing in the last column moves the cursor to
  // the start of the next row at once (scrolling at the bottom).
  virtual void write(std::string_view bytes) = 0;
  // Writes every byte as the character the screen shows for its code, the
  // control codes too (a text-mode screen has a glyph for each: Tab is a
  // circle, BEL a dot), the way a store into the screen's cells does. Each
  // byte takes exactly one cell and moves the cursor on as a character does.
  virtual void write_cells(std::string_view bytes) = 0;
  // Blanks the whole screen in the current text colour, cursor top left.
  virtual void clear() = 0;
  // Puts the cursor at a place on the screen (clamped to the screen).
  virtual void move_cursor(CursorPosition to) = 0;

  // Waits for one key (codes of terminal/keys.h); key::end_of_input when the
  // keyboard is gone.
  virtual int read_key() = 0;
  // Whether Ctrl-Break was pressed since the last call; clears the mark.
  virtual bool take_break() = 0;
  // Throws away every key typed but not yet read.
  virtual void discard_keys() = 0;

  void line_end() { write("\r\n"); }
};

// How a read of one of the line editors ended.
enum class LineEnd {
  enter,         // the line is complete
  ctrl_break,    // the Ctrl-Break mark was found (and cleared)
  end_of_input,  // the keyboard is gone, so no Enter can come
};

// What a line editor read: the characters collected when the read ended.
struct LineRead {
  std::string text;
  LineEnd end = LineEnd::enter;
};

// Takes back the echo of the character before the cursor: back, blank, back.
// At the start of a row that character stands in the last column of the row
// above (the echo wrapped there), so the cursor goes up to it instead of
// stopping at column 0. On the top row's first column the echo has scrolled
// away and nothing is left to erase.
void erase_last_echo(TextScreen& screen);

// The cells and cursor of a screen, kept in memory. The terminal screen uses
// it to follow the cursor; MemoryScreen shows it to tests.
class ScreenCells {
 public:
  ScreenCells(int rows, int columns, CursorPosition start = {});

  int columns() const { return columns_; }
  int rows() const { return static_cast<int>(cells_.size()); }
  CursorPosition cursor() const { return cursor_; }
  int bells() const { return bells_; }
  int scrolls() const { return scrolls_; }

  void write(std::string_view bytes);
  void write_cells(std::string_view bytes);
  void clear();
  void move_cursor(CursorPosition to);

  // The bytes of one row with trailing blanks removed.
  std::string row_text(int row) const;
  // Every row's text, without the empty rows at the bottom.
  std::vector<std::string> text_lines() const;

 private:
  void put(char byte);
  void put_cell(char byte);
  void next_row();

  int columns_;
  std::vector<std::string> cells_;
  CursorPosition cursor_;
  int bells_ = 0;
  int scrolls_ = 0;
};

// A TextScreen in memory with a script of keys. When the script runs out,
// read_key gives key::end_of_input; a break can be scripted as a key value
// (break_key) or set at once with press_break().
class MemoryScreen : public TextScreen {
 public:
  static constexpr int break_key = -100;  // in the script: Ctrl-Break here

  // Rows first, as every screen of the project takes them.
  explicit MemoryScreen(int rows = 25, int columns = 80, CursorPosition start = {})
      : model_(rows, columns, start) {}

  int columns() const override { return model_.columns(); }
  int rows() const override { return model_.rows(); }
  CursorPosition cursor() const override { return model_.cursor(); }
  void write(std::string_view bytes) override;
  void write_cells(std::string_view bytes) override;
  void clear() override { model_.clear(); }
  void move_cursor(CursorPosition to) override { model_.move_cursor(to); }
  int read_key() override;
  bool take_break() override;
  void discard_keys() override { keys_.clear(); }

  void type(std::string_view text);
  void press(int key) { keys_.push_back(key); }
  void press_break() { break_ = true; }

  const ScreenCells& model() const { return model_; }
  std::vector<std::string> lines() const { return model_.text_lines(); }
  // Every byte written, in order, as the program wrote it.
  const std::string& written() const { return written_; }

 private:
  ScreenCells model_;
  std::deque<int> keys_;
  std::string written_;
  bool break_ = false;
};

}  // namespace text_screen
