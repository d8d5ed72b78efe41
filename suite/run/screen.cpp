/*
 * Turns a program's terminal output into a screen and the bytes to type back. Query handlers
 * collect answers while the model is fed, feed hands them over, and ScreenPeer adds Enter when the
 * prompt is reached.
 */
#include "suite/run/screen.h"

#include <cstdio>   // std::snprintf for the answers and \xNN
#include <utility>  // std::exchange of the answers

#include "cp866/cp866.h"  // code page 866 and UTF-8

namespace suite {

ProgramScreen::ProgramScreen(int rows, int cols) : model_(rows, cols, screen_model::Bytes::code_page_866) {
  // The handlers hold this object's address, so it must not be copied or moved.
  model_.set_cursor_query_handler([this](int row, int col) {
    char answer[32];
    std::snprintf(answer, sizeof answer, "\x1b[%d;%dR", row, col);
    answers_ += answer;
  });
  model_.set_status_query_handler([this] { answers_ += "\x1b[0n"; });
}

std::string ProgramScreen::feed(std::string_view bytes) {
  model_.feed(bytes);
  // Emptied as it is returned, so no answer is sent twice.
  return std::exchange(answers_, std::string());
}

ScreenPeer::ScreenPeer(int rows, int cols, std::string prompt)
    : screen_(rows, cols), prompt_(std::move(prompt)) {}

std::string ScreenPeer::on_output(std::string_view bytes) {
  std::string reply = screen_.feed(bytes);
  const std::string before = screen_.text_before_cursor();
  // The size test comes first: the subtraction would wrap on a shorter row.
  const bool at_prompt = before.size() >= prompt_.size() &&
                         before.compare(before.size() - prompt_.size(), prompt_.size(), prompt_) == 0;
  if (!answered_ && !prompt_.empty() && at_prompt) {
    answered_ = true;
    reply += '\r';
  }
  return reply;
}

}  // namespace suite
