// The arithmetic-error handler of the checked single-precision build: each of
// the three errors it watches sets the pending-error word and completes with
// its default result in SSE arithmetic; in x87 arithmetic, where the error is
// reported on the next x87 instruction, the word is set too; the operations of the
// loop set nothing; and after the watch the errors no longer trap.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "workloads/arithmetic_error.h"

namespace {

using workloads::ArithmeticErrorWatch;

// Operands come through volatile variables, so each operation runs at run time.
volatile double zero = 0.0, one = 1.0, huge = 1e308;
volatile long double zero_x = 0.0L, one_x = 1.0L, huge_x = std::numeric_limits<long double>::max();

struct ErrorCase {
  const char* name;
  bool (*operation)();  // runs the operation; true when the result is the default one
  bool default_result;  // whether the operation completes with its default result
};

const ErrorCase error_cases[] = {
    {"division by zero", [] { return std::isinf(one / zero); }, true},
    {"invalid operation", [] { return std::isnan(zero / zero); }, true},
    {"overflow", [] { return std::isinf(huge * 10.0); }, true},
    {"x87 division by zero", [] { return std::isinf(one_x / zero_x); }, false},
    {"x87 invalid operation", [] { return std::isnan(zero_x / zero_x); }, false},
    {"x87 overflow", [] { return std::isinf(huge_x * 2.0L); }, false},
};

TEST(ArithmeticErrorWatch, EachWatchedErrorSetsTheWord) {
  if (!ArithmeticErrorWatch::supported()) GTEST_SKIP() << "no floating-point traps on this processor";
  for (const ErrorCase& c : error_cases) {
    volatile std::uint16_t word = 0;
    bool default_result = false;
    {
      const ArithmeticErrorWatch watch(word);
      default_result = c.operation();
    }
    EXPECT_EQ(word, 1) << c.name;
    if (c.default_result) {
      EXPECT_TRUE(default_result) << c.name;
    }
  }
}

TEST(ArithmeticErrorWatch, TheLoopsArithmeticAndTheEndOfTheWatchSetNothing) {
  volatile std::uint16_t word = 0;
  {
    const ArithmeticErrorWatch watch(word);
    volatile float k = 33'554'436.0F, j = 6.0F;
    const float sum = static_cast<float>(static_cast<long double>(k) + j);
    const float a = static_cast<float>(static_cast<long double>(sum) / 2 * 3 + 4 - 5);
    EXPECT_EQ(sum, 33'554'440.0F);
    EXPECT_EQ(a, 50'331'660.0F);
  }
  EXPECT_EQ(word, 0);
  // No trap after the watch: the error gives its default result only.
  EXPECT_TRUE(std::isinf(one / zero));
  EXPECT_EQ(word, 0);
}

}  // namespace
