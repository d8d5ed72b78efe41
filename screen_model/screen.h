// A small model of a terminal screen, fed with the bytes a program writes to
// its terminal, so that the suite and the tests can check what a user would
// see, whatever mix of CR LF, cursor moves and clearing produced it.
//
// Understood: UTF-8 (a byte that is not valid UTF-8 shows as U+FFFD; every
// character is one cell wide), or code page 866 bytes (see Bytes); printable characters at the cursor, with
// the usual pending wrap at the right edge and scrolling at the bottom; CR; LF, VT and FF (down one row, same
// column); BS; TAB (stops every 8 columns); BEL (counted). ESC 7 / ESC 8 save and restore the cursor. CSI
// sequences:
//   ESC [ n A / B / C / D    cursor up / down / right / left n (default 1)
//   ESC [ n E / F            down / up n rows, to column 1
//   ESC [ n G                to column n
//   ESC [ n d                to row n
//   ESC [ r ; c H  and  f    to row r, column c (1-based, default 1)
//   ESC [ n J                erase below (0), above (1) or all (2, 3)
//   ESC [ n K                erase right (0), left (1) or the whole line (2)
//   ESC [ n @ / P / X        insert / delete / erase n characters
//   ESC [ s / u              save / restore the cursor
//   ESC [ 6 n                cursor position query (counted, and reported
//                            to the handler if one is set)
//   ESC [ 5 n                status query (reported to its handler)
//   ESC [ ... m              colours and attributes: ignored
// Every other escape sequence (private-mode CSI such as ESC [ ? 25 l, OSC,
// DCS, charset selection) is skipped whole.
#pragma once

#include <functional>   // the cursor query handler
#include <string>       // lines as UTF-8
#include <string_view>  // fed bytes
#include <vector>       // the cell grid

namespace screen_model {

// How bytes of 0x80 and above are read.
enum class Bytes {
  utf8,
  // As code page 866 characters, except that a two-byte UTF-8 Cyrillic
  // letter (0xD0 or 0xD1 and a continuation byte) is read as that letter, so
  // that both ways a program can show Russian text read the same.
  code_page_866,
};

class TerminalModel {
 public:
  explicit TerminalModel(int rows = 25, int cols = 80, Bytes bytes = Bytes::utf8);

  void feed(std::string_view bytes);

  // Row `row` (0-based) as UTF-8 with trailing blanks trimmed; "" outside
  // the screen.
  std::string line(int row) const;
  // Every row trimmed, with the empty rows at the bottom dropped.
  std::vector<std::string> lines() const;
  // lines() joined with "\n".
  std::string text() const;

  // lines() in code page 866 bytes; a character it lacks shows as '?'.
  std::vector<std::string> lines_cp866() const;
  // The cursor's row left of the cursor, untrimmed, in code page 866 bytes.
  std::string text_before_cursor_cp866() const;

  int cursor_row() const { return row_; }  // 0-based
  int cursor_col() const { return col_; }  // 0-based
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  int bells() const { return bells_; }
  int cursor_queries() const { return cursor_queries_; }

  // Called with the 1-based cursor row and column at each ESC [ 6 n, at the
  // moment the query is read, as a terminal would answer it.
  void set_cursor_query_handler(std::function<void(int row, int col)> handler);
  // Called at each ESC [ 5 n, which a terminal answers with ESC [ 0 n.
  void set_status_query_handler(std::function<void()> handler);

  // Changes the size as a terminal window does: the text stays at the top
  // left, and the cursor is kept inside.
  void resize(int rows, int cols);

 private:
  enum class Parse { ground, escape, escape_intermediate, csi, string, string_escape };

  void decode_byte(unsigned char byte);
  void decode_cp866_byte(unsigned char byte);
  std::string cp866_cells(int row, int end_col) const;
  void take(char32_t code_point);
  void control(char32_t c);
  void escape_final(char32_t c);
  void csi_final(char32_t c);
  void print(char32_t c);
  void line_feed();
  void move_to(int row, int col);
  void erase(int row, int from_col, int to_col);  // [from_col, to_col)
  int csi_param(std::size_t index, int fallback) const;
  char32_t& cell(int row, int col);
  char32_t cell(int row, int col) const;

  int rows_, cols_;
  Bytes bytes_;
  std::vector<char32_t> cells_;  // rows_ * cols_, row by row
  int row_ = 0, col_ = 0;
  bool pending_wrap_ = false;  // the last column was written; wrap before the next character
  int saved_row_ = 0, saved_col_ = 0;
  int bells_ = 0, cursor_queries_ = 0;
  std::function<void(int, int)> on_cursor_query_;
  std::function<void()> on_status_query_;

  // UTF-8 decoder state: the code point so far, the continuation bytes
  // still expected, and the smallest value its length may encode.
  char32_t utf8_value_ = 0;
  int utf8_pending_ = 0;
  char32_t utf8_min_ = 0;

  // Escape sequence parser state.
  Parse parse_ = Parse::ground;
  std::string csi_params_;    // parameter bytes of the CSI sequence so far
  bool csi_private_ = false;  // a private marker or intermediate byte: skip it
};

}  // namespace screen_model
