// What keeps the timed work a real call, in one place for every supported
// compiler (GCC and Clang; the build stops at configure for any other).
//
// BENCH_REAL_CALL marks a routine that must stay a separate routine called on
// every pass. noinline keeps its body out of the caller; GCC's noipa also
// stops GCC from learning anything about it across the call (that its body is
// empty, that it returns a constant, that it leaves memory alone). Clang has
// no noipa, so the routine's body ends in opaque_effect(): an empty asm that
// emits no instruction but may, for all the optimiser knows, read and write
// any memory. No compiler can then find that a call has no effect, and the
// caller keeps every variable in memory across it, under GCC and Clang alike,
// at any optimisation level and with link-time optimisation.
#pragma once

#if defined(__clang__)
#define BENCH_REAL_CALL [[gnu::noinline]]
#elif defined(__GNUC__)
#define BENCH_REAL_CALL [[gnu::noinline, gnu::noipa]]
#else
#error "only GCC and Clang are supported: what keeps the timed calls real is checked for them alone"
#endif

// BENCH_INLINE marks a step of a pass that must be part of the loop's own
// code (the inner loop, one pass): a call of it on every pass would be work
// that the benchmark does not prescribe. GCC and Clang both honour it.
#define BENCH_INLINE [[gnu::always_inline]] inline

#include <type_traits>  // std::is_floating_point_v: the register kind of a value

namespace workloads {

// An effect the optimiser cannot see through; costs no instruction.
inline void opaque_effect() { asm volatile("" : : : "memory"); }

// The same, for a routine whose argument must reach it: the value is used by
// the asm, so the argument is not dropped from the call (a constant argument
// is still passed in its register).
template <class T>
inline void opaque_use(const T& value) {
  asm volatile("" : : "r"(value) : "memory");
}

}  // namespace workloads

namespace workloads {

// A value the optimiser cannot know: the asm emits no instruction but may, as
// far as the compiler can tell, have changed it. A constant divisor passed
// through it stays a division (an exact division by 2 is otherwise turned into
// a multiplication by 0.5), and a counter passed through it is not folded into
// constants. The value stays in a register of its kind.
template <class T>
[[gnu::always_inline]] inline T unknown_value(T value) {
#if defined(__x86_64__) || defined(__i386__)
  if constexpr (sizeof(T) > sizeof(double)) {
    asm("" : "+t"(value));  // the x87 top
  } else if constexpr (std::is_floating_point_v<T>) {
    asm("" : "+x"(value));
  } else {
    asm("" : "+r"(value));
  }
#elif defined(__aarch64__)
  if constexpr (std::is_floating_point_v<T>) {
    asm("" : "+w"(value));
  } else {
    asm("" : "+r"(value));
  }
#else
  asm("" : "+m"(value));
#endif
  return value;
}

// The address of p, known to the optimiser only once `after` has been
// computed: a read through it cannot be moved before the statement that
// computed `after`, on any compiler (a look at a flag that follows a
// statement, a status read that follows the arithmetic it tests).
template <class T, class After>
[[gnu::always_inline]] inline T* address_after(T* p, const After& after) {
#if defined(__x86_64__) || defined(__i386__)
  if constexpr (sizeof(After) > sizeof(double)) {
    asm("" : "+r"(p) : "t"(after));
  } else if constexpr (std::is_floating_point_v<After>) {
    asm("" : "+r"(p) : "x"(after));
  } else {
    asm("" : "+r"(p) : "r"(after));
  }
#elif defined(__aarch64__)
  if constexpr (std::is_floating_point_v<After>) {
    asm("" : "+r"(p) : "w"(after));
  } else {
    asm("" : "+r"(p) : "r"(after));
  }
#else
  asm("" : "+r"(p) : "m"(after));
#endif
  return p;
}

}  // namespace workloads
