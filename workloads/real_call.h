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
