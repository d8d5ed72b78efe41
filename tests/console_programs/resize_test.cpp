// A terminal resized while a text-screen program waits at its prompt, and
// while its loop runs: the text stays as written, the typed entry is echoed
// after the prompt, and nothing is written twice or lost.
#include <gtest/gtest.h>

#include <ostream>  // PrintTo
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/pty_session.h"

namespace {

using namespace std::chrono_literals;
using test_support::PtySession;

constexpr auto patience = 120s;

struct Resized {
  const char* program;
  const char* prompt;                    // the screen text ends with it at the closing wait
  const char* typed;                     // after the resize
  const char* first_echo;                // on the screen once the first key typed is echoed
  std::vector<std::string> line_starts;  // how each line on the screen begins afterwards
  bool while_computing;                  // resized during the loop rather than at the prompt
  int rows, cols;                        // the new size
};

void PrintTo(const Resized& r, std::ostream* out) {
  *out << r.program << (r.while_computing ? " during the loop to " : " at the prompt to ") << r.rows << "x"
       << r.cols;
}

const std::vector<std::string> moldrak_lines = {"НАЧАЛО", "КОНЕЦ -  ", "? abc", "Redo from start", "? 7"};
const std::vector<std::string> dos_single_lines = {"НАЧАЛО", "КОНЕЦ -  ", "? 13"};
const std::vector<std::string> dos_clock_lines = {
    "НАЧАЛО    Time= ", "КОНЕЦ     Time= ", "", "", "T= ", "", "a=  1.35000000000000E+0008   k= 90000000", "",
    "Press Enterac"};

class ResizedTerminal : public ::testing::TestWithParam<Resized> {};

TEST_P(ResizedTerminal, KeepsTheTextAndFollowsTheCursor) {
  const Resized& r = GetParam();
  PtySession session(test_support::program_path(r.program));
  if (r.while_computing) {
    ASSERT_TRUE(session.wait_for_screen("НАЧАЛО", patience)) << session.screen().text();
    session.resize(r.rows, r.cols);
  }
  ASSERT_TRUE(session.wait_for_screen(r.prompt, patience)) << session.screen().text();
  if (!r.while_computing) session.resize(r.rows, r.cols);
  // The first key's echo shows that the program has gone on past the new
  // size: it has taken it before the other keys come.
  const std::string typed(r.typed);
  session.type(typed.substr(0, 1));
  ASSERT_TRUE(session.wait_for_screen(r.first_echo, patience)) << session.screen().text();
  session.type(typed.substr(1));
  EXPECT_EQ(session.wait_exit(patience), 0) << session.screen().text();
  const auto lines = session.screen().lines();
  ASSERT_EQ(lines.size(), r.line_starts.size()) << session.screen().text();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(lines[i].starts_with(r.line_starts[i])) << "line " << i << ": " << lines[i];
  }
  EXPECT_EQ(session.screen().cursor_row(),
            static_cast<int>(lines.size()) - (r.program == std::string("loop_dos_clock") ? 0 : 1));
  EXPECT_EQ(test_support::termios_diff(session.termios_at_start(), session.slave_termios()), "");
}

INSTANTIATE_TEST_SUITE_P(
    TextScreenPrograms, ResizedTerminal,
    ::testing::Values(Resized{"MOLDRAK", "\n?", "abc\r7\r", "\n? a", moldrak_lines, false, 30, 100},
                      Resized{"MOLDRAK", "\n?", "abc\r7\r", "\n? a", moldrak_lines, false, 12, 60},
                      Resized{"MOLDRAK", "\n?", "abc\r7\r", "\n? a", moldrak_lines, true, 40, 120},
                      Resized{"loop_dos_single", "\n?",
                              "12\x7f"
                              "3\r",
                              "\n? 1", dos_single_lines, false, 30, 100},
                      Resized{"loop_dos_single", "\n?",
                              "12\x7f"
                              "3\r",
                              "\n? 1", dos_single_lines, true, 12, 60},
                      Resized{"loop_dos_clock", "Press Enter",
                              "ab\x7f"
                              "c\r",
                              "Press Entera", dos_clock_lines, false, 30, 100},
                      Resized{"loop_dos_clock", "Press Enter",
                              "ab\x7f"
                              "c\r",
                              "Press Entera", dos_clock_lines, false, 12, 60}),
    [](const auto& row) {
      return std::string(row.param.program) +
             (row.param.while_computing ? "_DuringTheLoop_" : "_AtThePrompt_") +
             std::to_string(row.param.rows) + "x" + std::to_string(row.param.cols);
    });

}  // namespace
