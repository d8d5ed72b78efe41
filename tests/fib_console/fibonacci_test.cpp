// Both forms of the Fibonacci workload, and the number forms of the two
// programs' reports. Each row of the table is a test of its own, so the long
// rows (46 and 47 take billions of calls) run side by side under ctest -j.
#include <gtest/gtest.h>

#include <cstdint>  // std::int32_t
#include <limits>   // the 32-bit extremes
#include <ostream>  // row names
#include <string>   // expected lines

#include "number_forms/format_signed_blank.h"
#include "programs/fib_console_print/course.h"
#include "programs/fib_console_stream/course.h"
#include "workloads/fibonacci.h"

namespace {

struct FibonacciCase {
  std::int32_t n;
  std::int32_t expected;
};

// The name ctest shows for a row.
std::ostream& operator<<(std::ostream& os, const FibonacciCase& c) {
  return os << "fibonacci(" << c.n << ") = " << c.expected;
}

class Fibonacci : public ::testing::TestWithParam<FibonacciCase> {};

TEST_P(Fibonacci, ByValue) {
  EXPECT_EQ(workloads::fibonacci_by_value(GetParam().n), GetParam().expected);
}

TEST_P(Fibonacci, ByReference) {
  const std::int32_t n = GetParam().n;
  EXPECT_EQ(workloads::fibonacci_by_reference(n), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, Fibonacci,
                         ::testing::Values(FibonacciCase{1, 1}, FibonacciCase{2, 1},
                                           FibonacciCase{3, 2}, FibonacciCase{10, 55},
                                           FibonacciCase{40, 102'334'155},
                                           // the last value that fits in 32 bits
                                           FibonacciCase{46, 1'836'311'903},
                                           // 2,971,215,073 wrapped modulo 2^32
                                           FibonacciCase{47, -1'323'752'223}),
                         [](const auto& row) { return "n" + std::to_string(row.param.n); });

TEST(TimedFibonacci, BothFormsComputeTheFortieth) {
  EXPECT_EQ(workloads::timed_fibonacci_by_value(), 102'334'155);
  EXPECT_EQ(workloads::timed_fibonacci_by_reference(), 102'334'155);
}

TEST(FormatSignedBlank, BlankOrMinusThenTheDigits) {
  constexpr auto min = std::numeric_limits<std::int32_t>::min();
  constexpr auto max = std::numeric_limits<std::int32_t>::max();
  const struct {
    std::int32_t value;
    const char* text;
  } cases[] = {{0, " 0"},   {7, " 7"},           {102'334'155, " 102334155"}, {-1, "-1"},
               {-3542, "-3542"}, {max, " 2147483647"}, {min, "-2147483648"}};
  for (const auto& c : cases) {
    EXPECT_EQ(console::format_signed_blank(c.value), c.text) << c.value;
  }
}

TEST(ReportLines, StreamBuildWritesPlainNumbers) {
  EXPECT_EQ(fib_console_stream::result_line(102'334'155), "102334155\r\n");
  EXPECT_EQ(fib_console_stream::elapsed_line(0), "0\r\n");
  EXPECT_EQ(fib_console_stream::elapsed_line(4'294'967'295U), "4294967295\r\n");
}

TEST(ReportLines, PrintBuildWritesTheSignedBlankForm) {
  EXPECT_EQ(fib_console_print::result_line(102'334'155), " 102334155\r\n");
  EXPECT_EQ(fib_console_print::elapsed_line(0), " 0 ms\r\n");
  EXPECT_EQ(fib_console_print::elapsed_line(3542), " 3542 ms\r\n");
  EXPECT_EQ(fib_console_print::elapsed_line(2'147'483'647U), " 2147483647 ms\r\n");
  // 2^31 ms and more: the difference taken as a signed value is negative.
  EXPECT_EQ(fib_console_print::elapsed_line(2'147'483'648U), "-2147483648 ms\r\n");
  EXPECT_EQ(fib_console_print::elapsed_line(4'294'967'295U), "-1 ms\r\n");
}

}  // namespace
