// The table of builds of the loop workload: one row per deliverable.
//
// A row names the widths (Number for K and J, Scaled for A, Cell for the
// cells), the cell bounds, the pass subroutine's kind, the loop test's place,
// the state's lifetime, and the arithmetic of each statement of a pass:
//   add_j(K, J)        K + J in K's width
//   scale(K)           K / 2 * 3 + 4 - 5 stored in A's width
//   limit_reached(K)   the loop test K >= 90,000,000
//   fill_cells(state)  the inner loop, which also decides the left-over J
//   add_count(C)       C + 1 of the counting subroutine
//   after_statement()  a build's check after a statement (none in most)
//   before_pass_call() a build's check before the pass subroutine is called
#pragma once

#include <cfenv>    // FE_* flags tested after the checked double arithmetic
#include <cmath>    // std::lrint: rounding in the current mode (inlined, see below)
#include <cstdint>  // fixed widths of every variable
#if defined(__SSE2__)
#include <xmmintrin.h>  // _mm_getcsr: the SSE status flags without a library call
#endif

#include "workloads/loop_workload.h"
#include "workloads/real_call.h"  // unknown_value, address_after
#include "workloads/run_time_error.h"
#include "workloads/widest_float.h"  // Widest: the 64-bit significand, or double where there is none

namespace workloads {

// "64-bit-significand arithmetic" below is Widest (widest_float.h): long
// double on x86-64, double where there is no extended format. Every
// intermediate value of the loop is exact at 53 bits (K stays below 2^27 and
// the constants are small), so each statement rounds once, on its store, and
// both formats give the same values.
//
// Every divisor goes through unknown_value, so that the division by 2 stays a
// division on every compiler (an exact division by a power of two is otherwise
// compiled as a multiplication by 0.5, which gives the same value with less
// work).
//
// Where the 64-bit significand is the x87 format, A is computed by
// assign_scaled: K is loaded from its own place in the state with fild/fld and
// the rounded result stored straight into A with fistp/fstp, instead of
// passing K and the result through the stack (the x87_* forms below).
//
// The roundings below use std::lrint, which the project builds with
// -fno-math-errno so that it compiles to one instruction (fistp, cvtss2si,
// cvtsd2si) in the current rounding mode instead of a library call per pass.

namespace detail {

// Whether invalid operation, division by zero or overflow has been raised
// since the status was last cleared, read after `result` has been computed:
// the read takes the result as an operand, so no compiler can move it before
// the arithmetic it tests (a plain _mm_getcsr() may be, and then tests the
// previous pass).
inline bool floating_point_error_raised_after(double result) {
#if defined(__SSE2__)
  constexpr unsigned errors = _MM_EXCEPT_INVALID | _MM_EXCEPT_DIV_ZERO | _MM_EXCEPT_OVERFLOW;
  unsigned status;
  asm volatile("stmxcsr %0" : "=m"(status) : "x"(result));
  return (status & errors) != 0;
#else
  asm volatile("" : : "w"(result));
  return std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) != 0;
#endif
}

#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
#define BENCH_X87_DIRECT 1
// The x87 forms of A = f(K): K is loaded from its place in the state, the
// operations run in their order with a 64-bit significand on constants in
// memory (so the division stays an fdiv), and the result is stored into A's
// place, rounded to its width in the current rounding mode (nearest, ties to
// even). Nothing passes through the stack.
inline constexpr float x87_two = 2.0F, x87_three = 3.0F, x87_four = 4.0F, x87_five = 5.0F;
inline constexpr float x87_minus_one = -1.0F;
inline constexpr std::int16_t x87_two_16 = 2, x87_three_16 = 3, x87_four_16 = 4, x87_five_16 = 5;

// ((K / 2) * 3 + 4) - 5 of a 32-bit K into a 32-bit A.
BENCH_INLINE void x87_half_k_scaled(const std::int32_t& k, std::int32_t& a) {
  asm("fildl %1\n\tfdivs %2\n\tfmuls %3\n\tfadds %4\n\tfsubs %5\n\tfistpl %0"
      : "=m"(a)
      : "m"(k), "m"(x87_two), "m"(x87_three), "m"(x87_four), "m"(x87_five));
}
// The same into a single-precision A.
BENCH_INLINE void x87_half_k_scaled(const std::int32_t& k, float& a) {
  asm("fildl %1\n\tfdivs %2\n\tfmuls %3\n\tfadds %4\n\tfsubs %5\n\tfstps %0"
      : "=m"(a)
      : "m"(k), "m"(x87_two), "m"(x87_three), "m"(x87_four), "m"(x87_five));
}
// (K * 3.0) / 2.0 + (-1.0) of a single K, single constants.
BENCH_INLINE void x87_triple_k_halved(const float& k, float& a) {
  asm("flds %1\n\tfmuls %2\n\tfdivs %3\n\tfadds %4\n\tfstps %0"
      : "=m"(a)
      : "m"(k), "m"(x87_three), "m"(x87_two), "m"(x87_minus_one));
}
// K / 2 * 3 + 4 - 5 of a single K with 16-bit integer constants; a volatile
// asm, so that it stays in order with the volatile looks around it.
BENCH_INLINE void x87_half_k_scaled_16(const float& k, float& a) {
  asm volatile("flds %1\n\tfidivs %2\n\tfimuls %3\n\tfiadds %4\n\tfisubs %5\n\tfstps %0"
               : "=m"(a)
               : "m"(k), "m"(x87_two_16), "m"(x87_three_16), "m"(x87_four_16), "m"(x87_five_16));
}
#else
#define BENCH_X87_DIRECT 0
#endif

// Nothing to check: the hooks of the unchecked builds.
struct NoChecks {
  static void after_statement() {}
  template <class T>
  static void after_statement(const T&) {}
  static void before_pass_call() {}
};

// 32-bit K, J and A; A from the exact 1.5 * K - 1 in 64-bit-significand
// arithmetic, rounded to the nearest integer (ties to even) in the current
// rounding mode. Cells hold A; the inner loop leaves J at 6.
struct Int32Plain : NoChecks {
  using Number = std::int32_t;
  using Scaled = std::int32_t;
  using Cell = std::int32_t;
  static constexpr bool pass_takes_j = false;
  static constexpr int leftover_j = 6;

  static Number add_j(Number k, Number j) { return k + j; }
  static Widest exact_a(Widest k) { return k / unknown_value(Widest{2}) * 3 + 4 - 5; }
  static Scaled scale(Number k) { return static_cast<Scaled>(std::lrint(exact_a(static_cast<Widest>(k)))); }
  template <class State>
  BENCH_INLINE static void assign_scaled(State& s) {
#if BENCH_X87_DIRECT
    x87_half_k_scaled(s.K, s.A);
#else
    s.A = scale(s.K);
#endif
  }
  static bool limit_reached(Number k) { return k >= loop_limit; }
  static std::int32_t add_count(std::int32_t c) { return c + 1; }

  // J counts in a local and A is read once: a store through an index the
  // compiler cannot bound might land on J or A, and Clang then reloads both
  // and keeps the inner loop a loop. So written, GCC and Clang alike make
  // five stores of A in index order and leave J at 6.
  template <class State>
  BENCH_INLINE static void fill_cells(State& s) {
    const Scaled a = s.A;
    Number j = 1;
    while (j <= 5) {
      s.cell(j) = a;
      j = j + 1;
    }
    s.J = j;
  }
};

// The windowed builds: the same arithmetic with every test the run makes.
// K + J, J + 1 and C + 1 are tested for overflow, A is computed in double
// precision and its status tested, the conversion of A is range-tested, and
// every cell store is bounds-tested. A failed test raises RunTimeError.
template <bool body_first_inner_loop>
struct Int32Checked : NoChecks {
  using Number = std::int32_t;
  using Scaled = std::int32_t;
  using Cell = std::int32_t;
  static constexpr bool pass_takes_j = false;
  static constexpr int leftover_j = 6;

  static std::int32_t checked_add(std::int32_t a, std::int32_t b) {
    std::int32_t sum;
    if (__builtin_add_overflow(a, b, &sum)) raise_run_time_error(RunTimeErrorKind::overflow);
    return sum;
  }
  static Number add_j(Number k, Number j) { return checked_add(k, j); }
  static Scaled scale(Number k) {
    const double a = static_cast<double>(k) / unknown_value(2.0) * 3.0 + 4.0 - 5.0;
    if (floating_point_error_raised_after(a)) raise_run_time_error(RunTimeErrorKind::floating_point);
    // Halves to even in the default rounding mode; a value outside the 64-bit
    // range (or NaN) comes back as INT64_MIN and fails the range test too.
    const long long rounded = std::llrint(a);
    if (rounded < INT32_MIN || rounded > INT32_MAX) raise_run_time_error(RunTimeErrorKind::overflow);
    return static_cast<Scaled>(rounded);
  }
  static bool limit_reached(Number k) { return k >= loop_limit; }
  static std::int32_t add_count(std::int32_t c) { return checked_add(c, 1); }

  template <class State>
  BENCH_INLINE static void store(State& s, std::int32_t index) {
    using Row = typename State::RowType;
    if (index < Row::cell_low || index > Row::cell_high) {
      raise_run_time_error(RunTimeErrorKind::subscript_out_of_range);
    }
    s.cell(index) = s.A;
  }

  template <class State>
  BENCH_INLINE static void fill_cells(State& s) {
    s.J = 1;
    if constexpr (body_first_inner_loop) {
      do {
        store(s, s.J);
        s.J = checked_add(s.J, 1);
      } while (s.J <= 5);
    } else {
      while (s.J <= 5) {
        store(s, s.J);
        s.J = checked_add(s.J, 1);
      }
    }
  }
};

// Rounds a single-precision index to the nearest 16-bit integer, ties to even.
inline std::int16_t index_of(float j) { return static_cast<std::int16_t>(std::lrint(j)); }

// Single-precision K, J, A and cells, with the first build's constants: every
// expression in 64-bit-significand arithmetic, one rounding to single on each
// store, the limit a double, A = (K * 3.0) / 2.0 + (-1.0) in that order.
struct SingleFirst : NoChecks {
  using Number = float;
  using Scaled = float;
  using Cell = float;
  static constexpr bool pass_takes_j = false;
  static constexpr int leftover_j = 6;
  static constexpr float zero = 0.0F, one = 1.0F, two = 2.0F, three = 3.0F, five = 5.0F;
  static constexpr float minus_one = -1.0F;
  static constexpr double limit = 90'000'000.0;

  static Number add_j(Number k, Number j) { return static_cast<float>(static_cast<Widest>(k) + j); }
  static Widest exact_a(Widest k) { return k * three / unknown_value(Widest{two}) + minus_one; }
  static Scaled scale(Number k) { return static_cast<float>(exact_a(static_cast<Widest>(k))); }
  template <class State>
  BENCH_INLINE static void assign_scaled(State& s) {
#if BENCH_X87_DIRECT
    x87_triple_k_halved(s.K, s.A);
#else
    s.A = scale(s.K);
#endif
  }
  static bool limit_reached(Number k) { return static_cast<Widest>(k) >= limit; }
  static std::int32_t add_count(std::int32_t c) { return c + 1; }

  // J counts in a local, and A is read once, then J is stored back: with J
  // itself as the counter, a cell store that the compiler cannot bound might
  // land on J or A, and Clang then reloads A and J after every store. The
  // start value goes through unknown_value, so that the loop stays a loop
  // that tests J <= 5 before every store and converts J to the index on
  // every store (without it, J is folded into constants).
  template <class State>
  BENCH_INLINE static void fill_cells(State& s) {
    const Scaled a = s.A;
    float j = unknown_value(one);
    while (static_cast<Widest>(j) <= five) {
      s.cell(index_of(j)) = a;
      j = static_cast<float>(static_cast<Widest>(j) + one);
    }
    s.J = j;
  }
};

// The second single-precision build: 16-bit integer constants, A = K / 2 * 3
// + 4 - 5 in that order, the limit a 32-bit integer, and its checks. After
// every assignment and every loop test it looks at the pending-error word (15
// looks per pass); before every call of the pass subroutine it checks the free
// stack; every cell store checks its index against the bounds. K, A and J are
// stored into the state on every assignment (six stores of J a pass), and
// each look comes after its statement: the stores are volatile, so they stay
// in order with the looks, and each look reads the word through an address
// that depends on the statement's result (address_after), so it cannot be
// moved before the arithmetic or the compare of the statement.
struct SingleSecond {
  using Number = float;
  using Scaled = float;
  using Cell = float;
  static constexpr bool pass_takes_j = false;
  static constexpr int leftover_j = 6;
  static constexpr std::int16_t two = 2, three = 3, four = 4, five = 5;
  static constexpr std::int32_t limit = loop_limit;

  // Set only by the arithmetic unit's error handler (see arithmetic_error.h);
  // volatile so every look is a read.
  static inline volatile std::uint16_t pending_error = 0;
  // The lowest stack address a pass-subroutine call may start from; set at
  // start-up by the program (0 checks nothing but still compares).
  static inline volatile std::uintptr_t stack_floor = 0;

  static void look(const volatile std::uint16_t* word) {
    if (*word != 0) raise_run_time_error(RunTimeErrorKind::floating_point);
  }
  // The look after a statement whose result is `result`.
  template <class T>
  BENCH_INLINE static void after_statement(const T& result) {
    look(address_after(&pending_error, result));
  }
  // The look after a store that is itself a volatile access.
  BENCH_INLINE static void after_statement() { look(&pending_error); }
  static void before_pass_call() {
    if (reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < stack_floor) {
      raise_run_time_error(RunTimeErrorKind::out_of_stack);
    }
  }

  template <class T>
  BENCH_INLINE static void store_field(T& field, T value) {
    *static_cast<volatile T*>(&field) = value;
  }

  static Number add_j(Number k, Number j) { return static_cast<float>(static_cast<Widest>(j) + k); }
  static Widest exact_a(Widest k) { return k / unknown_value(Widest{two}) * three + four - five; }
  static Scaled scale(Number k) { return static_cast<float>(exact_a(static_cast<Widest>(k))); }
  template <class State>
  BENCH_INLINE static void assign_scaled(State& s) {
#if BENCH_X87_DIRECT
    x87_half_k_scaled_16(s.K, s.A);
    after_statement();
#else
    const Scaled a = scale(s.K);
    store_field(s.A, a);
    after_statement(a);
#endif
  }
  static bool limit_reached(Number k) {
    const bool reached = limit <= static_cast<Widest>(k);
    after_statement(reached);
    return reached;
  }
  static std::int32_t add_count(std::int32_t c) { return c + 1; }

  template <class State>
  BENCH_INLINE static void fill_cells(State& s) {
    using Row = typename State::RowType;
    // The loop's last value and step, stored as singles when the loop starts.
    volatile float last = five;
    volatile float step = 1;
    const Scaled a = s.A;
    float j = unknown_value(1.0F);
    store_field(s.J, j);
    after_statement(j);
    for (;;) {
      const bool more = static_cast<Widest>(j) <= last;
      after_statement(more);
      if (!more) break;
      const std::int16_t index = index_of(j);
      if (index < Row::cell_low || index > Row::cell_high) {
        raise_run_time_error(RunTimeErrorKind::subscript_out_of_range);
      }
      s.cell(index) = a;
      after_statement();
      j = static_cast<float>(static_cast<Widest>(step) + j);
      store_field(s.J, j);
    }
  }
};

// 32-bit K and J, single-precision A from ((K / 2.0) * 3.0 + 4.0) - 5.0 in
// 64-bit-significand arithmetic; the cells hold J itself, and the inner loop
// stops at 5 without incrementing, so J is left at 5.
struct DosClock : NoChecks {
  using Number = std::int32_t;
  using Scaled = float;
  using Cell = std::int32_t;
  static constexpr bool pass_takes_j = true;
  static constexpr int leftover_j = 5;

  static Number add_j(Number k, Number j) { return k + j; }
  static Widest exact_a(Widest k) { return ((k / unknown_value(Widest{2})) * 3 + 4) - 5; }
  static Scaled scale(Number k) { return static_cast<float>(exact_a(static_cast<Widest>(k))); }
  template <class State>
  BENCH_INLINE static void assign_scaled(State& s) {
#if BENCH_X87_DIRECT
    x87_half_k_scaled(s.K, s.A);
#else
    s.A = scale(s.K);
#endif
  }
  static bool limit_reached(Number k) { return k >= loop_limit; }
  static std::int32_t add_count(std::int32_t c) { return c + 1; }

  // The index counts in a local that J follows: with J itself as the
  // counter, GCC 12 at -O2 stores the last cell twice.
  template <class State>
  BENCH_INLINE static void fill_cells(State& s) {
    for (Number j = 1;; j = j + 1) {
      s.J = j;
      s.cell(j) = j;
      if (j == 5) break;
    }
  }
};

}  // namespace detail

// The row of a build: its arithmetic plus the table's parameters.
template <class Arithmetic, int low, int high, PassKind kind, LoopTest loop_test, Lifetime life>
struct LoopRow : Arithmetic {
  static constexpr int cell_low = low;
  static constexpr int cell_high = high;
  static constexpr PassKind pass = kind;
  static constexpr LoopTest test = loop_test;
  static constexpr Lifetime lifetime = life;
};

namespace rows {

using detail::DosClock;
using detail::Int32Checked;
using detail::Int32Plain;
using detail::SingleFirst;
using detail::SingleSecond;
constexpr auto empty = PassKind::empty;
constexpr auto counting = PassKind::counting;
constexpr auto whole_pass = PassKind::whole_pass;
constexpr auto top = LoopTest::top;
constexpr auto bottom = LoopTest::bottom;
constexpr auto one_run = Lifetime::one_run;
constexpr auto many_runs = Lifetime::many_runs;

// clang-format off
//                                    arithmetic            cells  pass        test    lifetime
struct loop_console_plain      : LoopRow<Int32Plain,          0, 5, empty,      bottom, one_run> {};
struct loop_console_counted    : LoopRow<Int32Plain,          0, 5, counting,   top,    one_run> {};
struct loop_console_whole_pass : LoopRow<Int32Plain,          0, 5, whole_pass, top,    one_run> {};
struct MOLDRAK                 : LoopRow<SingleFirst,         0, 5, empty,      bottom, one_run> {};
struct loop_dos_single         : LoopRow<SingleSecond,        0, 5, empty,      bottom, one_run> {};
struct loop_dos_clock          : LoopRow<DosClock,            1, 5, empty,      bottom, one_run> {};
struct Tarvik_1                : LoopRow<Int32Checked<false>, 0, 6, empty,      bottom, many_runs> {};
struct Tarvik_2                : LoopRow<Int32Checked<true>,  0, 5, whole_pass, top,    many_runs> {};
struct Tarvik_3                : LoopRow<Int32Checked<false>, 0, 5, counting,   top,    many_runs> {};
// clang-format on

}  // namespace rows

}  // namespace workloads
