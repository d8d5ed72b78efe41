// A small model of the terminal that the text-screen programs write to: a
// grid of byte cells with a cursor, enough of the ANSI control sequences for
// what those programs send (cursor position, clearing, the cursor-position
// query), and the answers a terminal gives. The runner reads the finished
// screen rather than the byte stream, so it sees what a user would see,
// whatever mix of CR LF, cursor moves and clearing produced it.
//
// Sequences it acts on (others are read whole and ignored):
//   ESC [ row ; col H / f   cursor to row, col (1-based)
//   ESC [ n A / B / C / D   cursor up / down / right / left
//   ESC [ n G, ESC [ n d    cursor to column n / row n
//   ESC [ n J               erase below (0), above (1), whole screen (2, 3)
//   ESC [ n K               erase to the end (0), start (1), whole line (2)
//   ESC [ 6 n               answered with ESC [ row ; col R
//   ESC [ 5 n               answered with ESC [ 0 n
#pragma once

#include <string>       // rows and answers
#include <string_view>  // bytes fed in
#include <vector>       // the grid

namespace suite {

class Screen {
 public:
  Screen(int rows, int cols);

  // Applies bytes written to the terminal; returns what the terminal answers
  // (empty unless a query came).
  std::string feed(std::string_view bytes);

  // The rows with trailing blanks removed, without the blank rows at the
  // bottom. Cells hold bytes; UTF-8 Cyrillic letters are stored as their code
  // page 866 bytes, so both ways of showing the Russian texts read the same.
  std::vector<std::string> lines() const;

  // The text of the cursor's row left of the cursor.
  std::string text_before_cursor() const;

 private:
  enum class Mode { text, escape, escape_charset, csi, osc, utf8_second };

  void put(unsigned char byte);
  void line_feed();
  void erase(int row, int from_col, int to_col);
  std::string apply_csi(char final_byte);
  void text_byte(unsigned char byte);

  int rows_;
  int cols_;
  std::vector<std::string> grid_;
  int row_ = 0;
  int col_ = 0;  // may equal cols_: the next byte wraps first
  Mode mode_ = Mode::text;
  std::string params_;           // parameters of the CSI sequence being read
  unsigned char utf8_lead_ = 0;  // first byte of a two-byte UTF-8 letter
};

// Bytes made readable for messages: printable ASCII as it is, code page 866
// characters in UTF-8, other bytes as \xNN.
std::string visible_text(std::string_view bytes);

// The terminal a text-screen program runs on: keeps the screen, answers its
// queries, and types Enter once the program's prompt stands at the cursor.
class ScreenPeer {
 public:
  ScreenPeer(int rows, int cols, std::string prompt);
  // Bytes the program wrote; returns the bytes to type back.
  std::string on_output(std::string_view bytes);
  const Screen& screen() const { return screen_; }
  bool answered_prompt() const { return answered_; }

 private:
  Screen screen_;
  std::string prompt_;
  bool answered_ = false;
};

}  // namespace suite
