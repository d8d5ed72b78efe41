// Both programs under callgrind: fibonacci(40) really makes 2 * F(40) - 1
// calls, none removed, folded or turned into a loop by the compiler.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>  // program names

#include "tests/support/callgrind.h"
#include "tests/support/process.h"

namespace {

struct CallCase {
  const char* program;
  const char* workload;  // the fibonacci form it calls, as callgrind names it
  const char* output_pattern;
};

std::ostream& operator<<(std::ostream& os, const CallCase& c) { return os << c.program; }

class FibonacciCalls : public ::testing::TestWithParam<CallCase> {};

TEST_P(FibonacciCalls, EveryRecursiveCallIsMade) {
  if (!test_support::callgrind_available()) GTEST_SKIP() << "valgrind is not installed";
  const auto counts = test_support::run_under_callgrind(test_support::program_path(GetParam().program));
  ASSERT_EQ(counts.run.exit, process::exited(0)) << counts.valgrind_log;
  EXPECT_EQ(counts.calls_to(GetParam().workload), 204'668'309U);
  EXPECT_THAT(counts.run.out, ::testing::MatchesRegex(GetParam().output_pattern));
}

INSTANTIATE_TEST_SUITE_P(
    Programs, FibonacciCalls,
    ::testing::Values(CallCase{"fib_console_stream", "workloads::fibonacci_by_value(int)",
                               "102334155\r\n[0-9]+\r\n"},
                      CallCase{"fib_console_print", "workloads::fibonacci_by_reference(int const&)",
                               " 102334155\r\n [0-9]+ ms\r\n"}),
    [](const auto& row) { return std::string(row.param.program); });

}  // namespace
