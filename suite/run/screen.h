// The terminal the text-screen programs write to, as the runner sees it: the
// shared screen model reading their bytes as code page 866 (UTF-8 Cyrillic
// letters included), the answers a terminal gives to its queries, and the
// rows read back as code page 866 bytes. The runner reads the finished
// screen rather than the byte stream, so it sees what a user would see.
#pragma once

#include <string>       // rows and answers
#include <string_view>  // bytes fed in
#include <vector>       // the rows

#include "screen_model/screen.h"  // the screen itself

namespace suite {

class ProgramScreen {
 public:
  ProgramScreen(int rows, int cols);
  ProgramScreen(const ProgramScreen&) = delete;
  ProgramScreen& operator=(const ProgramScreen&) = delete;

  // Applies bytes written to the terminal; returns what the terminal answers
  // (empty unless a query came): ESC [ row ; col R to ESC [ 6 n, ESC [ 0 n
  // to ESC [ 5 n.
  std::string feed(std::string_view bytes);

  // The rows with trailing blanks removed, without the blank rows at the
  // bottom, in code page 866 bytes.
  std::vector<std::string> lines() const { return model_.lines_cp866(); }

  // The text of the cursor's row left of the cursor.
  std::string text_before_cursor() const { return model_.text_before_cursor_cp866(); }

 private:
  screen_model::TerminalModel model_;
  std::string answers_;  // what the queries of the bytes being fed ask back
};

// The terminal a text-screen program runs on: keeps the screen, answers its
// queries, and types Enter once the program's prompt stands at the cursor.
class ScreenPeer {
 public:
  ScreenPeer(int rows, int cols, std::string prompt);
  // Bytes the program wrote; returns the bytes to type back.
  std::string on_output(std::string_view bytes);
  const ProgramScreen& screen() const { return screen_; }
  bool answered_prompt() const { return answered_; }

 private:
  ProgramScreen screen_;
  std::string prompt_;
  bool answered_ = false;
};

}  // namespace suite
