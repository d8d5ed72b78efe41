// loop_dos_clock under valgrind: the calls of the pass function counted by
// callgrind, and a Ctrl-C typed while the program runs (valgrind's slower
// loop makes it likely that the key arrives during the loop; where it lands
// depends on the machine's speed, so every valid ending is admitted here, and
// tests/console_programs stops the program inside its loop to check that
// case alone).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/callgrind.h"
#include "tests/support/process.h"
#include "tests/support/pty_session.h"

namespace {

using namespace std::chrono_literals;

const std::string program = test_support::program_path("loop_dos_clock");

TEST(LoopDosClockCallgrind, CallsThePassFunction18000001Times) {
  if (!test_support::callgrind_available()) GTEST_SKIP() << "valgrind is not installed";
  const auto counts = test_support::run_under_callgrind(program);
  ASSERT_EQ(counts.run.exit, process::exited(0)) << counts.valgrind_log;
  EXPECT_EQ(counts.calls_to("pass_function<workloads::rows::loop_dos_clock>"), 18'000'001U);
  EXPECT_TRUE(counts.run.out.find("k= 90000000") != std::string::npos) << counts.run.out;
}

TEST(LoopDosClockCallgrind, CtrlCTypedWhileItRunsEndsWith255WhereverItLands) {
  if (!test_support::callgrind_available()) GTEST_SKIP() << "valgrind is not installed";
  test_support::PtySession session("valgrind", {"--tool=none", "--log-file=/dev/null", program});
  ASSERT_TRUE(session.wait_for_screen("НАЧАЛО    Time= ", 120s)) << session.screen().text();
  // The program looks at the mark right after its opening line; the loop
  // that follows takes a while under valgrind.
  session.pump(100ms);
  session.type("\x03");
  EXPECT_EQ(session.wait_exit(300s), 255) << session.screen().text();
  const auto lines = session.screen().lines();
  ASSERT_GE(lines.size(), 2U) << session.screen().text();
  EXPECT_TRUE(lines[0].starts_with("НАЧАЛО    Time= ")) << lines[0];
  if (lines.size() == 2) {
    EXPECT_EQ(lines[1], "^C");  // at the look right after the opening line
  } else if (lines.size() == 3) {
    EXPECT_TRUE(lines[1].starts_with("КОНЕЦ     Time= ")) << lines[1];  // during the loop
    EXPECT_EQ(lines[2], "^C");
  } else if (lines.size() < 9) {
    // While the report is written: the lines written so far, then the key.
    EXPECT_TRUE(lines[1].starts_with("КОНЕЦ     Time= ")) << lines[1];
    EXPECT_TRUE(lines.back().ends_with("^C")) << session.screen().text();
  } else {
    ASSERT_EQ(lines.size(), 9U) << session.screen().text();  // at the prompt, after the whole report
    EXPECT_TRUE(lines[1].starts_with("КОНЕЦ     Time= ")) << lines[1];
    EXPECT_EQ(lines[8], "Press Enter^C");
  }
  EXPECT_EQ(test_support::termios_diff(session.termios_at_start(), session.slave_termios()), "");
}

}  // namespace
