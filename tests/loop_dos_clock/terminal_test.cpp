// loop_dos_clock under a pseudo-terminal, as a user at a terminal meets it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/process.h"
#include "tests/support/pty_session.h"

namespace {

using namespace std::chrono_literals;
using test_support::PtySession;

const std::string program = test_support::program_path("loop_dos_clock");

std::string utf8_start = "НАЧАЛО    Time= ";
std::string utf8_end = "КОНЕЦ     Time= ";

TEST(LoopDosClockTerminal, ClearsTheScreenWaitsForEnterAndKeeps126Characters) {
  PtySession session(program);
  ASSERT_TRUE(session.wait_for_screen("Press Enter", 60s)) << session.screen().text();
  // The screen is cleared before anything is written on it.
  const std::string& out = session.output();
  const auto clear = out.find("\x1b[H\x1b[2J");
  ASSERT_NE(clear, std::string::npos);
  EXPECT_LT(clear, out.find("Time= "));

  const auto lines = session.screen().lines();
  ASSERT_EQ(lines.size(), 9U) << session.screen().text();
  EXPECT_TRUE(lines[0].starts_with(utf8_start)) << lines[0];
  EXPECT_TRUE(lines[1].starts_with(utf8_end)) << lines[1];
  EXPECT_EQ(lines[6], "a=  1.35000000000000E+0008   k= 90000000");
  EXPECT_EQ(lines[8], "Press Enter");

  std::string typed;
  for (int i = 0; i < 130; ++i) typed += static_cast<char>('a' + i % 26);
  session.type(typed);
  const std::string kept = "Press Enter" + typed.substr(0, 126);
  ASSERT_TRUE(session.wait_for_screen(kept.substr(80), 30s)) << session.screen().text();
  // Backspace and a '#' after them: the '#' shows once the editor has read
  // every key before it, the four characters too many too, and it stands in
  // place of the last one kept only if those four were left out.
  session.type("\x7f#");
  const std::string marked = kept.substr(80, kept.size() - 81) + "#";
  ASSERT_TRUE(session.wait_for_screen(marked, 30s)) << session.screen().text();
  EXPECT_EQ(session.screen().line(8), kept.substr(0, 80));
  EXPECT_EQ(session.screen().line(9), marked);
  EXPECT_FALSE(session.wait_exit(0ms).has_value()) << "ended before Enter";

  session.type("\r");
  EXPECT_EQ(session.wait_exit(30s), 0);
  EXPECT_EQ(test_support::termios_diff(session.termios_at_start(), session.slave_termios()), "");
}

// On the terminal Enter is CR; a line feed (Ctrl-J) is a control character
// like any other and does nothing. The c typed after it shows that it was
// read.
TEST(LoopDosClockTerminal, CtrlJDoesNothingAndEnterEndsTheRead) {
  PtySession session(program);
  ASSERT_TRUE(session.wait_for_screen("Press Enter", 60s)) << session.screen().text();
  session.type("ab\n");
  session.type("c");
  ASSERT_TRUE(session.wait_for_screen("Press Enterabc", 30s)) << session.screen().text();
  EXPECT_FALSE(session.wait_exit(0ms).has_value()) << "ended on Ctrl-J";
  EXPECT_EQ(session.screen().line(8), "Press Enterabc");
  EXPECT_EQ(session.screen().line(9), "");
  EXPECT_EQ(session.screen().cursor_row(), 8);
  EXPECT_EQ(session.screen().cursor_col(), 14);

  session.type("\r");
  EXPECT_EQ(session.wait_exit(30s), 0);
  EXPECT_EQ(session.screen().line(8), "Press Enterabc");
  EXPECT_EQ(session.screen().cursor_row(), 9);
  EXPECT_EQ(session.screen().cursor_col(), 0);
  EXPECT_EQ(test_support::termios_diff(session.termios_at_start(), session.slave_termios()), "");
}

TEST(LoopDosClockTerminal, CtrlCAtThePromptEndsWith255) {
  PtySession session(program);
  ASSERT_TRUE(session.wait_for_screen("Press Enter", 60s)) << session.screen().text();
  // Ctrl-C only once the editor reads keys (it shows them): typed before,
  // the terminal turns it into a signal and flushes the keys ahead of it.
  session.type("ab");
  ASSERT_TRUE(session.wait_for_screen("Press Enterab", 30s)) << session.screen().text();
  session.type("\x03");
  EXPECT_EQ(session.wait_exit(30s), 255);
  EXPECT_EQ(session.screen().line(8), "Press Enterab^C");
  EXPECT_EQ(test_support::termios_diff(session.termios_at_start(), session.slave_termios()), "");
}

}  // namespace
