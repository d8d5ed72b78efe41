// The two programs at a terminal (a pseudo-terminal per test): what the waits
// take, what they echo, what they leave for the shell, and that the terminal
// settings are as they were afterwards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>   // SIGINT, SIGTERM
#include <termios.h>  // ECHO
#include <unistd.h>   // getpid: temporary files of this run alone
#include <unistd.h>   // STDIN_FILENO

#include <chrono>       // timeouts
#include <optional>     // exit status
#include <ostream>      // row names
#include <string>       // output
#include <string_view>  // typed bytes
#include <vector>       // child processes

#include "tests/support/input_wait.h"
#include "tests/support/process.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_path.h"

namespace {

using namespace std::chrono_literals;
using test_support::PtySession;
using ::testing::MatchesRegex;

// Generous: a slow machine takes longer, never fails.
constexpr auto patience = 60s;

// The shell's view after the program: a shell that runs it, says when it
// ended, and then reads one line, which holds whatever the program left in
// the terminal's input.
constexpr const char* leftover_probe =
    "\"$0\"; printf '[exited %s]' \"$?\"; IFS= read -r rest; printf '[left:%s][end]' \"$rest\"";

std::string exited_marker() { return "[exited 0]"; }

// Whether the output holds `count` line ends, i.e. the two report lines.
bool wait_for_lines(PtySession& s, std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    std::size_t lines = 0;
    for (std::size_t at = s.output().find('\n'); at != std::string::npos;
         at = s.output().find('\n', at + 1)) {
      ++lines;
    }
    if (lines >= count) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    s.pump(20ms);
  }
}

// Waits until the program has switched the terminal's echo off.
bool wait_for_echo_off(PtySession& s) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while ((s.slave_termios().c_lflag & ECHO) != 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    s.pump(1ms);
  }
  return true;
}

// The program that the probe's shell runs: its only child.
pid_t the_program(PtySession& s) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    const std::vector<pid_t> children = test_support::children_of(s.pid());
    if (children.size() == 1) return children.front();
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    s.pump(1ms);
  }
}

// After the probe's "[exited 0]": what the shell's read found, with the
// line end typed to finish it.
std::string leftover_input(PtySession& s) {
  s.type("\r");
  EXPECT_TRUE(s.wait_for("][end]", patience)) << s.output();
  const std::string& out = s.output();
  const std::size_t from = out.find("[left:");
  const std::size_t to = out.find("][end]");
  if (from == std::string::npos || to == std::string::npos) return out;
  return out.substr(from + 6, to - from - 6);
}

// What the program wrote before the shell went on: its report and any echo.
std::string program_output(const PtySession& s) {
  return s.output().substr(0, s.output().find(exited_marker()));
}

// The print build's report as the terminal shows it (ONLCR adds a CR).
constexpr const char* print_report = " 102334155\r+\n [0-9]+ ms\r+\n";

struct KeyCase {
  const char* name;
  const char* bytes;
};

std::ostream& operator<<(std::ostream& os, const KeyCase& c) { return os << c.name; }

class PrintBuildKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PrintBuildKey, EndsTheWaitUnechoedAndLeavesNothing) {
  PtySession s("/bin/sh", {"-c", leftover_probe, test_support::program_path("fib_console_print")});
  ASSERT_TRUE(s.wait_for_screen(" ms", patience)) << s.output();
  s.type(GetParam().bytes);
  ASSERT_TRUE(s.wait_for(exited_marker(), patience)) << s.output();
  EXPECT_THAT(program_output(s), MatchesRegex(print_report)) << test_support::hex_dump(s.output());
  EXPECT_EQ(leftover_input(s), "");
  EXPECT_EQ(s.wait_exit(patience), 0);
  EXPECT_EQ(test_support::termios_diff(s.termios_at_start(), s.slave_termios()), "");
}

INSTANTIATE_TEST_SUITE_P(Keys, PrintBuildKey,
                         ::testing::Values(KeyCase{"Letter", "q"}, KeyCase{"Enter", "\r"},
                                           KeyCase{"Escape", "\x1b"}, KeyCase{"CursorUp", "\x1b[A"},
                                           KeyCase{"CursorUpApplicationMode", "\x1bOA"},
                                           KeyCase{"SeveralKeys", "ab\x1b[Dc"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PrintBuild, AKeyTypedDuringTheTimedRunIsNotEchoedAndEndsTheWait) {
  PtySession s("/bin/sh", {"-c", leftover_probe, test_support::program_path("fib_console_print")});
  ASSERT_TRUE(wait_for_echo_off(s));
  // Echo went off at the start, before the report: the key comes during the run.
  EXPECT_EQ(s.output().find(" ms"), std::string::npos) << s.output();
  s.type("k");
  ASSERT_TRUE(s.wait_for(exited_marker(), patience)) << s.output();
  EXPECT_THAT(program_output(s), MatchesRegex(print_report)) << test_support::hex_dump(s.output());
  EXPECT_EQ(leftover_input(s), "");
}

TEST(PrintBuild, KeepsWaitingUntilAKeyComes) {
  PtySession s(test_support::program_path("fib_console_print"));
  ASSERT_TRUE(s.wait_for_screen(" ms", patience)) << s.output();
  // The wait looks for a key again and again: seen asleep in it twice, one
  // look has found none and the wait went on, where a wait that ends without
  // a key would have ended.
  EXPECT_TRUE(test_support::wait_for_input_waits(s, s.pid(), 2, patience)) << "ended without a key";
  EXPECT_EQ(s.wait_exit(0ms), std::nullopt);
  s.type(" ");
  EXPECT_EQ(s.wait_exit(patience), 0);
}

TEST(PrintBuild, WithOutputRedirectedStillWaitsForAKeyAndWritesTheBytesUnchanged) {
  const std::string path = test_support::unique_temp_path("fib_console_print_output", ".txt");
  PtySession s(test_support::program_path("fib_console_print"), {},
               test_support::PtyOptions{.stdout_path = path});
  ASSERT_TRUE(wait_for_echo_off(s));
  s.pump(300ms);
  s.type("x");
  ASSERT_EQ(s.wait_exit(patience), 0);
  std::string written;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[256];
    written.append(buffer, std::fread(buffer, 1, sizeof buffer, f));
    std::fclose(f);
  }
  std::remove(path.c_str());
  EXPECT_THAT(written, MatchesRegex(" 102334155\r\n [0-9]+ ms\r\n"));
}

struct SignalCase {
  const char* name;
  bool during_timed_run;  // sent before the report is written
  int sig;
  const char* typed;  // typed instead of sent, when set
};

std::ostream& operator<<(std::ostream& os, const SignalCase& c) { return os << c.name; }

class PrintBuildSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(PrintBuildSignal, EndsTheProgramAndRestoresTheTerminal) {
  const SignalCase& c = GetParam();
  PtySession s(test_support::program_path("fib_console_print"));
  if (c.during_timed_run) {
    ASSERT_TRUE(wait_for_echo_off(s));
  } else {
    ASSERT_TRUE(s.wait_for_screen(" ms", patience)) << s.output();
  }
  if (c.typed != nullptr) {
    s.type(c.typed);
  } else {
    s.signal(c.sig);
  }
  EXPECT_EQ(s.wait_exit(patience), 128 + c.sig);
  EXPECT_EQ(test_support::termios_diff(s.termios_at_start(), s.slave_termios()), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, PrintBuildSignal,
                         ::testing::Values(SignalCase{"SigintWhileWaiting", false, SIGINT, nullptr},
                                           SignalCase{"SigtermWhileWaiting", false, SIGTERM, nullptr},
                                           SignalCase{"CtrlCWhileWaiting", false, SIGINT, "\x03"},
                                           SignalCase{"SigtermDuringTheTimedRun", true, SIGTERM, nullptr}),
                         [](const auto& row) { return std::string(row.param.name); });

struct LineCase {
  const char* name;
  const char* line;
};

std::ostream& operator<<(std::ostream& os, const LineCase& c) { return os << c.name; }

class StreamBuildLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(StreamBuildLine, EmptyLinesKeepItWaitingALineWithTextEndsIt) {
  PtySession s("/bin/sh", {"-c", leftover_probe, test_support::program_path("fib_console_stream")});
  ASSERT_TRUE(wait_for_lines(s, 2)) << s.output();
  const pid_t program = the_program(s);
  const auto before = test_support::look_at(program);
  ASSERT_TRUE(before.has_value()) << "ended before any input";
  const std::string empty_lines = "\r  \t\r\r";
  s.type(empty_lines);
  // The program has read the empty lines and reads again: where one of them
  // ended the wait, it would have ended instead.
  EXPECT_TRUE(test_support::wait_for_read_and_wait(s, program, before->bytes_read + empty_lines.size(),
                                                   STDIN_FILENO, patience))
      << "ended on empty lines";
  EXPECT_EQ(s.output().find(exited_marker()), std::string::npos) << "ended on empty lines";
  s.type(GetParam().line);
  ASSERT_TRUE(s.wait_for(exited_marker(), patience)) << s.output();
  // The whole line was the wait's: the rest of it does not reach the shell.
  EXPECT_EQ(leftover_input(s), "");
  EXPECT_EQ(s.wait_exit(patience), 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, StreamBuildLine,
                         ::testing::Values(LineCase{"Number", "42\r"},
                                           LineCase{"NumberAndMore", " -7 and more\r"},
                                           LineCase{"Word", "hello\r"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(StreamBuild, WritesItsTwoLinesToTheTerminal) {
  PtySession s(test_support::program_path("fib_console_stream"));
  ASSERT_TRUE(wait_for_lines(s, 2)) << s.output();
  s.type("0\r");
  EXPECT_EQ(s.wait_exit(patience), 0);
  EXPECT_THAT(s.screen().text(), MatchesRegex("102334155\n[0-9]+\n0")) << s.screen().text();
}

}  // namespace
