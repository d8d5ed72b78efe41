// The loop workload: K runs up to 90,000,000 in steps of J, every pass computes
// A = K / 2 * 3 + 4 - 5, calls the pass subroutine and stores five cells.
//
// One template, run_loop, holds the course of a run and the order of the steps
// of one pass. Everything in which the nine builds differ is a row (see
// loop_rows.h): the widths of K/J, A and the cells, the cell bounds, what the
// inner loop stores and leaves in J, the pass subroutine's kind, where the loop
// test stands, and the arithmetic of each statement (plain, rounded to single,
// or checked). A host supplies the state and makes the pass-subroutine calls,
// so the same course runs on program-wide variables with free functions
// (console programs) and on the fields of a window object with calls through
// its method table (windowed programs).
//
// The work must survive the optimiser: the pass subroutine is a real call on
// every pass (hosts mark it BENCH_REAL_CALL or call it virtually), the cells are
// volatile so the five stores stay five stores in index order, and every
// variable keeps its build's width.
#pragma once

#include <cstdint>      // std::int32_t for K, J, A, C and the cells
#include <type_traits>  // std::conditional_t: fields kept in memory or not

#include "workloads/real_call.h"  // BENCH_REAL_CALL, opaque_effect: calls that stay calls

namespace workloads {

// The value K is run up to; compared in K's own width.
inline constexpr std::int32_t loop_limit = 90'000'000;

enum class PassKind {
  empty,       // the pass subroutine returns at once
  counting,    // the pass subroutine is the counting subroutine, C = C + 1
  whole_pass,  // the loop body is one call; the subroutine does the whole pass
};

enum class LoopTest {
  top,     // K < limit is tested before every pass
  bottom,  // every pass is followed by the test K >= limit
};

enum class Lifetime {
  one_run,    // a fresh state per program run (console programs)
  many_runs,  // one state for many runs (windowed programs)
};

// Whether the loop state keeps every variable in memory.
enum class Fields {
  // K, J, A and C may stay in registers between statements; the cells are
  // always stored, so the five stores of a pass remain five stores.
  as_compiled,
  // Every statement reads and writes the variables where they live (the
  // windowed builds, whose cost includes the fields of the window object;
  // without this the optimiser keeps J in a register, folds the inner loop
  // and drops its bounds and overflow tests).
  in_memory,
};

// The state of one build. All zero when created; a run resets only K.
template <class Row, Fields fields = Fields::as_compiled>
struct LoopState {
  using RowType = Row;
  using Number = typename Row::Number;
  using Scaled = typename Row::Scaled;
  using Cell = typename Row::Cell;
  static constexpr int cell_count = Row::cell_high - Row::cell_low + 1;
  template <class T>
  using Field = std::conditional_t<fields == Fields::in_memory, volatile T, T>;

  Field<Number> K{};
  Field<Number> J{};
  Field<Scaled> A{};
  Field<std::int32_t> C{};  // only counted (and printed) where the pass kind counts
  volatile Cell cells[cell_count]{};

  // cells(index) in the build's own bounds.
  volatile Cell& cell(int index) { return cells[index - Row::cell_low]; }
  Cell cell_value(int index) const { return cells[index - Row::cell_low]; }
};

// Whether a build has the counter C.
template <class Row>
inline constexpr bool has_counter = Row::pass != PassKind::empty;

// Steps 1 to 4 of one pass. Step 3 is the pass subroutine, or the counting
// subroutine when this is the body of a whole-pass subroutine.
template <class Row, class Host>
BENCH_INLINE void run_pass_steps(Host& host) {
  auto& s = host.state();
  const typename Row::Number k = Row::add_j(s.K, s.J);
  if constexpr (requires { Row::store_field(s.K, k); }) {
    Row::store_field(s.K, k);  // a row that stores K on every assignment, in order
  } else {
    s.K = k;
  }
  Row::after_statement(k);
  if constexpr (requires { Row::assign_scaled(s); }) {
    Row::assign_scaled(s);  // a row with its own form of A = scale(K), checks included
  } else {
    s.A = Row::scale(s.K);
    Row::after_statement();
  }
  if constexpr (Row::pass == PassKind::whole_pass) {
    host.call_count();
  } else {
    Row::before_pass_call();
    if constexpr (Row::pass_takes_j) {
      static_cast<void>(host.call_pass(s.J));
    } else {
      host.call_pass();
    }
  }
  Row::fill_cells(s);
}

// One pass as the loop body sees it.
template <class Row, class Host>
BENCH_INLINE void run_pass(Host& host) {
  if constexpr (Row::pass == PassKind::whole_pass) {
    Row::before_pass_call();
    host.call_pass();  // the subroutine runs run_pass_steps itself
  } else {
    run_pass_steps<Row>(host);
  }
}

// One run: K = 0, then passes until K reaches the limit.
template <class Row, class Host>
inline void run_loop(Host& host) {
  auto& s = host.state();
  s.K = typename Row::Number{0};
  if constexpr (Row::test == LoopTest::top) {
    while (!Row::limit_reached(s.K)) {
      run_pass<Row>(host);
    }
  } else {
    do {
      run_pass<Row>(host);
    } while (!Row::limit_reached(s.K));
  }
}

// The console programs' form: the state is one program-wide variable per row,
// and the pass and counting subroutines are free functions without arguments
// that work on it directly.
template <class Row>
inline LoopState<Row> program_state{};

template <class Row>
struct ProgramHost {
  static LoopState<Row>& state() { return program_state<Row>; }
  static void call_pass();
  static std::int32_t call_pass(std::int32_t j);
  static void call_count();
};

// The counting subroutine: C = C + 1 and nothing else.
template <class Row>
BENCH_REAL_CALL void count_subroutine() {
  program_state<Row>.C = Row::add_count(program_state<Row>.C);
  opaque_effect();
}

// The pass subroutine of the build's kind; BENCH_REAL_CALL and the opaque
// effect keep every call real even where the body is empty.
template <class Row>
BENCH_REAL_CALL void pass_subroutine() {
  if constexpr (Row::pass == PassKind::counting) {
    program_state<Row>.C = Row::add_count(program_state<Row>.C);
  } else if constexpr (Row::pass == PassKind::whole_pass) {
    ProgramHost<Row> host;
    run_pass_steps<Row>(host);
  }
  opaque_effect();
}

// The pass subroutine of the build that hands it J: a function of one 32-bit
// integer with an empty body; the caller ignores what it returns.
template <class Row>
BENCH_REAL_CALL std::int32_t pass_function(std::int32_t j) {
  opaque_use(j);  // J is passed on every call, although the body ignores it
  return 0;
}

template <class Row>
void ProgramHost<Row>::call_pass() {
  pass_subroutine<Row>();
}

template <class Row>
std::int32_t ProgramHost<Row>::call_pass(std::int32_t j) {
  return pass_function<Row>(j);
}

template <class Row>
void ProgramHost<Row>::call_count() {
  count_subroutine<Row>();
}

// Runs the workload once on the program-wide state of the row.
template <class Row>
void run_program_loop() {
  ProgramHost<Row> host;
  run_loop<Row>(host);
}

}  // namespace workloads
