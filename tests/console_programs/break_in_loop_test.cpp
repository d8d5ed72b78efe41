// SIGINT sent while the loop of a text-screen program runs, under valgrind,
// whose slower loop leaves time for the signal to arrive during it. For
// MOLDRAK it ends the program by SIGINT; for the other two it is Ctrl-Break,
// noted and answered after the loop. The terminal's settings come back in
// every case.
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>  // PrintTo
#include <string>
#include <vector>

#include "tests/support/callgrind.h"
#include "tests/support/process.h"
#include "tests/support/pty_session.h"

namespace {

using namespace std::chrono_literals;

struct BreakCase {
  const char* program;
  int status;                           // the exit status, or 128 + the signal
  std::vector<std::string> line_starts;  // how each line on the screen begins
};

void PrintTo(const BreakCase& c, std::ostream* out) { *out << c.program; }

class SigintDuringTheLoop : public ::testing::TestWithParam<BreakCase> {};

TEST_P(SigintDuringTheLoop, EndsTheProgramAsItsCtrlBreakRuleSays) {
  if (!test_support::callgrind_available()) GTEST_SKIP() << "valgrind is not installed";
  const BreakCase& c = GetParam();
  test_support::PtySession session(
      "valgrind", {"--tool=none", "--log-file=/dev/null", test_support::program_path(c.program)});
  ASSERT_TRUE(session.wait_for_screen("НАЧАЛО", 120s)) << session.screen().text();
  // loop_dos_clock looks at the mark right after its opening line; the loop
  // that follows takes a second or more under valgrind.
  session.pump(100ms);
  session.signal(SIGINT);
  EXPECT_EQ(session.wait_exit(300s), c.status) << session.screen().text();
  const auto lines = session.screen().lines();
  ASSERT_EQ(lines.size(), c.line_starts.size()) << session.screen().text();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(lines[i].starts_with(c.line_starts[i])) << lines[i];
  }
  EXPECT_EQ(test_support::termios_diff(session.termios_at_start(), session.slave_termios()), "");
}

INSTANTIATE_TEST_SUITE_P(
    TextScreenPrograms, SigintDuringTheLoop,
    ::testing::Values(BreakCase{"MOLDRAK", 128 + SIGINT, {"НАЧАЛО"}},
                      BreakCase{"loop_dos_single", 0, {"НАЧАЛО"}},
                      BreakCase{"loop_dos_clock", 255, {"НАЧАЛО    Time= ", "КОНЕЦ     Time= ", "^C"}}),
    [](const auto& row) { return std::string(row.param.program); });

}  // namespace
