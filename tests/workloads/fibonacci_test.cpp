// Both forms of the Fibonacci workload. Each row of the table is a test of
// its own, so the long rows (46 and 47 take billions of calls) run side by
// side under ctest -j.
#include <gtest/gtest.h>

#include <cstdint>  // std::int32_t
#include <ostream>  // row names
#include <string>   // row names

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

TEST_P(Fibonacci, ByValue) { EXPECT_EQ(workloads::fibonacci_by_value(GetParam().n), GetParam().expected); }

TEST_P(Fibonacci, ByReference) {
  const std::int32_t n = GetParam().n;
  EXPECT_EQ(workloads::fibonacci_by_reference(n), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, Fibonacci,
                         ::testing::Values(FibonacciCase{1, 1}, FibonacciCase{2, 1}, FibonacciCase{3, 2},
                                           FibonacciCase{10, 55}, FibonacciCase{40, 102'334'155},
                                           // the last value that fits in 32 bits
                                           FibonacciCase{46, 1'836'311'903},
                                           // 2,971,215,073 wrapped modulo 2^32
                                           FibonacciCase{47, -1'323'752'223}),
                         [](const auto& row) { return "n" + std::to_string(row.param.n); });

TEST(TimedFibonacci, BothFormsComputeTheFortieth) {
  EXPECT_EQ(workloads::timed_fibonacci_by_value(), 102'334'155);
  EXPECT_EQ(workloads::timed_fibonacci_by_reference(), 102'334'155);
}

}  // namespace
