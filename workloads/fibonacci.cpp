#include "workloads/fibonacci.h"

#include "workloads/real_call.h"  // BENCH_REAL_CALL: every recursive call stays a call

namespace workloads {

namespace {

// A value the optimiser must treat as unknown: the empty asm may have changed
// it, so nothing computed from it can be folded or merged across this point.
// It costs no instruction.
template <class T>
T opaque(T value) {
  asm volatile("" : "+r"(value));
  return value;
}

// Two's-complement 32-bit addition without overflow checks: the sum is formed
// in unsigned arithmetic (defined to wrap) and converted back (defined modulo
// 2^32 since C++20).
std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

BENCH_REAL_CALL std::int32_t fibonacci_by_value(std::int32_t n) {
  if (n == 1) return 1;
  // Kept apart from the first test, so the two are not merged into one range
  // check and n = 2 is tested only after n = 1 failed.
  if (opaque(n) == 2) return 1;
  const std::int32_t first = fibonacci_by_value(n - 1);
  const std::int32_t second = fibonacci_by_value(n - 2);
  return wrapping_add(first, second);
}

BENCH_REAL_CALL std::int32_t fibonacci_by_reference(const std::int32_t& n) {
  // volatile: the result variable is a real stack slot that is set to 0 on
  // entry and then to its value, as in the routine being timed.
  volatile std::int32_t result = 0;
  // Both truth values are formed and joined by a real bitwise or, so the
  // optimiser neither merges them into one range check nor turns the or into
  // a second branch.
  const bool is_one = opaque(n == 1);
  const bool is_two = opaque(n == 2);
  const bool is_base_case = opaque(static_cast<bool>(is_one | is_two));
  if (is_base_case) {
    result = 1;
  } else {
    // Each argument is a temporary of this caller; its address is passed.
    const std::int32_t first_argument = n - 1;
    const std::int32_t first = fibonacci_by_reference(first_argument);
    const std::int32_t second_argument = n - 2;
    const std::int32_t second = fibonacci_by_reference(second_argument);
    result = wrapping_add(first, second);
  }
  return result;
}

std::int32_t timed_fibonacci_by_value() { return fibonacci_by_value(opaque(fibonacci_argument)); }

std::int32_t timed_fibonacci_by_reference() {
  const std::int32_t argument = opaque(fibonacci_argument);
  return fibonacci_by_reference(argument);
}

}  // namespace workloads
