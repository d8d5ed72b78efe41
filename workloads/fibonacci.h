// The Fibonacci workload: the n-th Fibonacci number by naive double
// recursion, in the two forms of the two Fibonacci programs. Both are
// 204,668,309 real calls for n = 40: the functions are opaque to the
// optimiser (BENCH_REAL_CALL), and their translation unit is built without sibling-call
// optimisation, so the second recursive call is not turned into a loop.
#pragma once

#include <cstdint>  // std::int32_t argument and result

namespace workloads {

// The argument that both programs time.
inline constexpr std::int32_t fibonacci_argument = 40;

// The stream build's form: n by value; n = 1 is tested first and n = 2 only
// when it fails. Precondition n >= 1; the sum wraps in 32 bits.
std::int32_t fibonacci_by_value(std::int32_t n);

// The print build's form: n by reference, each caller passing a temporary of
// its own; both comparisons are evaluated and or-ed bitwise, and the result
// lives in a variable that is 0 on entry. Precondition n >= 1.
std::int32_t fibonacci_by_reference(const std::int32_t& n);

// The timed calls of the two programs: fibonacci(40) with the 40 hidden from
// the optimiser, so the call cannot be evaluated at compile time.
std::int32_t timed_fibonacci_by_value();
std::int32_t timed_fibonacci_by_reference();

}  // namespace workloads
