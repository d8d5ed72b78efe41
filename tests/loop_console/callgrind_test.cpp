// The work is really done: under callgrind every pass calls the pass
// subroutine, and the counting builds call the counting subroutine on every
// pass, 15,000,001 times in a run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/callgrind.h"
#include "tests/support/process.h"

namespace {

constexpr std::uint64_t passes = 15'000'001;

struct Expected {
  std::string function;  // a part of the routine's name
  std::uint64_t calls;
};

struct CallCase {
  const char* program;
  std::vector<Expected> expected;
};

std::string routine(const char* kind, const char* program) {
  return std::string("workloads::") + kind + "<workloads::rows::" + program + ">()";
}

TEST(Callgrind, EveryPassCallsItsSubroutines) {
  if (!test_support::callgrind_available()) GTEST_SKIP() << "valgrind is not installed";
  const CallCase cases[] = {
      {"loop_console_plain", {{routine("pass_subroutine", "loop_console_plain"), passes}}},
      // In this build the pass subroutine is the counting subroutine.
      {"loop_console_counted",
       {{routine("pass_subroutine", "loop_console_counted"), passes},
        {routine("count_subroutine", "loop_console_counted"), 0}}},
      {"loop_console_whole_pass",
       {{routine("pass_subroutine", "loop_console_whole_pass"), passes},
        {routine("count_subroutine", "loop_console_whole_pass"), passes}}},
  };
  for (const auto& c : cases) {
    const auto counts = test_support::run_under_callgrind(test_support::program_path(c.program));
    ASSERT_EQ(counts.run.exit, process::exited(0)) << c.program << "\n" << counts.valgrind_log;
    EXPECT_NE(counts.run.out.find("K= 90000000\r\n"), std::string::npos) << c.program;
    for (const auto& e : c.expected) {
      EXPECT_EQ(counts.calls_to(e.function), e.calls) << c.program << ": " << e.function;
    }
  }
}

}  // namespace
