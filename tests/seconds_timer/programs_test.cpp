// MOLDRAK and loop_dos_single as a user meets them: under a pseudo-terminal
// with standard output redirected to a file (in a pipeline with no terminal
// at all: pipeline_test.cpp).
#include <gtest/gtest.h>

#include <csignal>  // SIGINT
#include <cstdio>   // std::remove
#include <fstream>  // the redirected standard output
#include <regex>    // the elapsed time varies
#include <string>

#include "tests/seconds_timer/elapsed_text.h"
#include "tests/support/process.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_path.h"

namespace {

using namespace std::chrono_literals;
using seconds_timer_test::elapsed_text;
using test_support::PtyOptions;
using test_support::PtySession;

// A program on a terminal of its own, its standard output going to a file.
struct TerminalRun {
  explicit TerminalRun(const char* program)
      : out_path(test_support::unique_temp_path(std::string(program) + "_stdout", ".txt")),
        session(test_support::program_path(program), {}, PtyOptions{.stdout_path = out_path}) {}
  ~TerminalRun() { std::remove(out_path.c_str()); }
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  std::string stdout_bytes() const {
    std::ifstream in(out_path, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
  }
  // The run ended with `status` and left the terminal as it found it.
  void expect_ended(int status) {
    EXPECT_EQ(session.wait_exit(60s), status) << session.screen().text();
    EXPECT_EQ(test_support::termios_diff(session.termios_at_start(), session.slave_termios()), "");
    EXPECT_EQ(stdout_bytes(), "");
  }
  std::string out_path;
  PtySession session;
};

const std::regex end_line("КОНЕЦ - " + elapsed_text);

TEST(MoldrakOnATerminal, RepeatsThePromptAndEndsOnANumber) {
  TerminalRun run("MOLDRAK");
  auto& s = run.session;
  ASSERT_TRUE(s.wait_for("? ", 60s)) << s.screen().text();
  EXPECT_EQ(s.screen().line(0), "НАЧАЛО");
  EXPECT_TRUE(std::regex_match(s.screen().line(1), end_line)) << s.screen().line(1);
  EXPECT_EQ(s.screen().line(2), "?");
  s.type("abc\r");
  ASSERT_TRUE(s.wait_for_screen("Redo from start\n?", 10s)) << s.screen().text();
  s.type("1,2\r");
  ASSERT_TRUE(s.wait_for_screen("? 1,2\nRedo from start\n?", 10s)) << s.screen().text();
  s.type("7\r");
  run.expect_ended(0);
  EXPECT_EQ(s.screen().line(6), "? 7");
  EXPECT_EQ(s.screen().cursor_row(), 6);
  EXPECT_EQ(s.screen().cursor_col(), 3);
}

TEST(MoldrakOnATerminal, KeysTypedDuringTheLoopWaitUnechoed) {
  TerminalRun run("MOLDRAK");
  auto& s = run.session;
  ASSERT_TRUE(s.wait_for_screen("НАЧАЛО", 60s));
  s.type("42");
  ASSERT_TRUE(s.wait_for_screen("? 42", 60s)) << s.screen().text();
  // The keys show only after the prompt (the time may hold the same digits).
  EXPECT_TRUE(std::regex_match(s.screen().text(), std::regex("НАЧАЛО\nКОНЕЦ - " + elapsed_text + "\n\\? 42")))
      << s.screen().text();
  s.type("\r");
  run.expect_ended(0);
}

TEST(MoldrakOnATerminal, BadEntriesNeverEndIt) {
  TerminalRun run("MOLDRAK");
  auto& s = run.session;
  ASSERT_TRUE(s.wait_for("? ", 60s));
  std::string every_byte;
  for (int b = 1; b < 256; ++b) {
    if (b != '\r' && b != 0x03 && b != 0x1A && b != 0x1C) every_byte += static_cast<char>(b);
  }
  const std::string entries[] = {std::string(400, '9'),     every_byte, "\x1b[A\x1b[1;5C\x1bOP\x1b[99~x",
                                 "1E999999999999999999999", "&H",       "1E39"};
  for (const auto& entry : entries) {
    s.type(entry + "\x1b[F\r");  // End, then Enter
    s.pump(200ms);
  }
  s.type("x8\x1b[H\x1b[3~\r");  // Home and Del take the x away again
  ASSERT_TRUE(s.wait_for_screen("? 8", 20s)) << s.screen().text();
  run.expect_ended(0);
  EXPECT_NE(s.screen().text().find("Overflow\nRedo from start"), std::string::npos);
}

TEST(MoldrakOnATerminal, CtrlCAtThePromptEndsItAndRestoresTheTerminal) {
  TerminalRun run("MOLDRAK");
  auto& s = run.session;
  ASSERT_TRUE(s.wait_for("? ", 60s));
  s.type("12\x03");
  run.expect_ended(128 + SIGINT);
}

TEST(LoopDosSingleOnATerminal, EveryEntryEndsIt) {
  const std::string entries[] = {"xyz\r", "\r", std::string(400, 'a') + "\r", "\x1b[A\x1b[2~&H\r",
                                 "1E99999999999\r"};
  for (const auto& entry : entries) {
    TerminalRun run("loop_dos_single");
    auto& s = run.session;
    ASSERT_TRUE(s.wait_for("? ", 60s)) << s.screen().text();
    EXPECT_EQ(s.screen().line(0), "НАЧАЛО");
    EXPECT_TRUE(std::regex_match(s.screen().line(1), end_line)) << s.screen().line(1);
    s.type(entry);
    run.expect_ended(0);
  }
}

// Ctrl-C typed as soon as the opening line shows: it lands in the loop, which
// then ends the program without the end line, or, when the test was not
// scheduled until the loop was over, at the prompt, which ends it too. Both
// end with 0; that the signal in the loop ends it without the end line,
// wherever it is typed, is shown under gdb (break_in_loop_test.cpp).
TEST(LoopDosSingleOnATerminal, CtrlCDuringTheLoopEndsItWithoutTheEndLine) {
  TerminalRun run("loop_dos_single");
  auto& s = run.session;
  ASSERT_TRUE(s.wait_for_screen("НАЧАЛО", 60s));
  s.type("\x03");
  run.expect_ended(0);
  if (s.screen().text() == "НАЧАЛО") return;  // in the loop
  ASSERT_EQ(s.screen().lines().size(), 3U) << s.screen().text();
  EXPECT_EQ(s.screen().line(0), "НАЧАЛО");
  EXPECT_TRUE(std::regex_match(s.screen().line(1), end_line)) << s.screen().line(1);
  EXPECT_EQ(s.screen().line(2), "?") << s.screen().text();  // the prompt, its blank trimmed
}

TEST(LoopDosSingleOnATerminal, CtrlCAtThePromptEndsIt) {
  TerminalRun run("loop_dos_single");
  auto& s = run.session;
  ASSERT_TRUE(s.wait_for("? ", 60s));
  // Typed only once the editor reads keys: a Ctrl-C that the terminal turns
  // into a signal would flush the keys typed ahead of it.
  s.type("12");
  ASSERT_TRUE(s.wait_for_screen("? 12", 60s));
  s.type(
      "\x03"
      "34\r");
  run.expect_ended(0);
  EXPECT_EQ(s.screen().line(2), "? 12");
}

TEST(LoopDosSingleOnATerminal, StartsWhereTheCursorStands) {
  PtySession s("/bin/sh",
               {"-c", "printf 'shell$ '; exec \"$0\"", test_support::program_path("loop_dos_single")});
  ASSERT_TRUE(s.wait_for("? ", 60s));
  EXPECT_EQ(s.screen().line(0), "shell$ НАЧАЛО");
  s.type("\r");
  EXPECT_EQ(s.wait_exit(30s), 0);
}

}  // namespace
