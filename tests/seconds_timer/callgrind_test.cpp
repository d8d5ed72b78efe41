// Both programs really run the 12,648,103 passes: callgrind counts the calls
// of the pass subroutine. With no terminal and the input at its end, each
// program runs its whole course and ends by itself.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/callgrind.h"

namespace {

TEST(SecondsTimerPrograms, CallThePassSubroutineOncePerPass) {
  if (!test_support::callgrind_available()) GTEST_SKIP() << "valgrind is not installed";
  for (const char* program : {"MOLDRAK", "loop_dos_single"}) {
    const auto counts = test_support::run_under_callgrind(test_support::program_path(program));
    EXPECT_EQ(counts.run.exit, process::exited(0)) << program << counts.valgrind_log;
    const std::string subroutine = std::string("pass_subroutine<workloads::rows::") + program + ">";
    EXPECT_EQ(counts.calls_to(subroutine), 12'648'103U) << program;
  }
}

}  // namespace
