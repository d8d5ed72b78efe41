// The loop workload of every row, run through a host that counts the calls
// of the pass and counting subroutines and records what they receive.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <vector>

#include "workloads/loop_rows.h"

namespace {

using namespace workloads;

// Stands in for the real host of run_loop: it owns the state and supplies the subroutines the loop
// calls. The row decides which call_pass overload is used, the one without an argument or the one
// that receives J.
template <class Row>
struct RecordingHost {
  LoopState<Row> s;
  std::int64_t pass_calls = 0;
  std::int64_t count_calls = 0;
  std::vector<std::int32_t> pass_arguments;  // first few only

  LoopState<Row>& state() { return s; }
  void call_count() {
    // Counted before the addition, so a call whose add_count throws is included while C keeps its
    // old value.
    ++count_calls;
    s.C = Row::add_count(s.C);
  }
  void call_pass() {
    ++pass_calls;
    // A counting pass goes on to call_count, so both counters rise; a whole_pass row runs the
    // steps of the pass on this same host. For other kinds the call itself is all that is
    // recorded.
    if constexpr (Row::pass == PassKind::counting) {
      call_count();
    } else if constexpr (Row::pass == PassKind::whole_pass) {
      run_pass_steps<Row>(*this);
    }
  }
  std::int32_t call_pass(std::int32_t j) {
    ++pass_calls;
    // Three values show the first pass and the steady state; keeping all would store 18,000,001
    // numbers for loop_dos_clock.
    if (pass_arguments.size() < 3) pass_arguments.push_back(j);
    return 0;
  }
};

class LoopWorkload : public ::testing::Test {
 protected:
  // The expected single-precision values hold only when ties round to even, so the mode is set
  // before each test.
  void SetUp() override { std::fesetround(FE_TONEAREST); }
};

// Runs the row once from a fresh state. The casts to double let one set of expected numbers serve
// rows with different state types.
template <class Row>
void expect_first_run(std::int64_t passes, double k, double a, double j) {
  RecordingHost<Row> host;
  run_loop<Row>(host);
  EXPECT_EQ(host.pass_calls, passes);
  EXPECT_EQ(static_cast<double>(host.s.K), k);
  EXPECT_EQ(static_cast<double>(host.s.A), a);
  EXPECT_EQ(static_cast<double>(host.s.J), j);
  if constexpr (has_counter<Row>) {
    EXPECT_EQ(host.s.C, 15'000'001);
    EXPECT_EQ(host.count_calls, 15'000'001);
  } else {
    EXPECT_EQ(host.s.C, 0);
  }
  // Cells outside 1..5 are never written.
  for (int i = Row::cell_low; i <= Row::cell_high; ++i) {
    if (i < 1 || i > 5) {
      EXPECT_EQ(host.s.cell_value(i), 0) << "cell " << i;
    }
  }
}

// The first pass adds J = 0, hence 90,000,000 / 6 + 1 = 15,000,001 passes. In single precision K
// reaches 33,554,436 after 5,592,407 passes, then one step adds 4 and 7,055,695 steps add 8, which
// makes 12,648,103.
TEST_F(LoopWorkload, EveryRowRunsItsPassesToItsFinalValues) {
  expect_first_run<rows::loop_console_plain>(15'000'001, 90'000'000, 134'999'999, 6);
  expect_first_run<rows::loop_console_counted>(15'000'001, 90'000'000, 134'999'999, 6);
  expect_first_run<rows::loop_console_whole_pass>(15'000'001, 90'000'000, 134'999'999, 6);
  expect_first_run<rows::MOLDRAK>(12'648'103, 90'000'000, 135'000'000, 6);
  expect_first_run<rows::loop_dos_single>(12'648'103, 90'000'000, 135'000'000, 6);
  expect_first_run<rows::loop_dos_clock>(18'000'001, 90'000'000, 135'000'000, 5);
  expect_first_run<rows::Tarvik_1>(15'000'001, 90'000'000, 134'999'999, 6);
  expect_first_run<rows::Tarvik_2>(15'000'001, 90'000'000, 134'999'999, 6);
  expect_first_run<rows::Tarvik_3>(15'000'001, 90'000'000, 134'999'999, 6);
}

TEST_F(LoopWorkload, CellsHoldTheFinalValue) {
  RecordingHost<rows::MOLDRAK> single;
  run_loop<rows::MOLDRAK>(single);
  RecordingHost<rows::loop_dos_clock> clock;
  run_loop<rows::loop_dos_clock>(clock);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(single.s.cell_value(i), 135'000'000.0F);
    EXPECT_EQ(clock.s.cell_value(i), i);
  }
}

// With J still 0, K stays 0 and A becomes 0 / 2 * 3 + 4 - 5 = -1.
TEST_F(LoopWorkload, FirstPassAddsZero) {
  RecordingHost<rows::loop_console_plain> host;
  run_pass<rows::loop_console_plain>(host);
  EXPECT_EQ(host.s.K, 0);
  EXPECT_EQ(host.s.A, -1);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(host.s.cell_value(i), -1);
}

TEST_F(LoopWorkload, PassFunctionReceivesJ) {
  RecordingHost<rows::loop_dos_clock> host;
  run_loop<rows::loop_dos_clock>(host);
  EXPECT_EQ(host.pass_arguments, (std::vector<std::int32_t>{0, 5, 5}));
}

// Above 2^25 neighbouring floats are 4 apart. The second sum, 33,554,446, is a tie as well and
// goes up to 33,554,448, so a step of 6 adds 8 from there on.
TEST_F(LoopWorkload, SinglePrecisionStepsRoundAtTwoToThe25) {
  RecordingHost<rows::MOLDRAK> host;
  host.s.J = 6;
  host.s.K = 33'554'436.0F;
  host.s.K = rows::MOLDRAK::add_j(host.s.K, host.s.J);
  EXPECT_EQ(host.s.K, 33'554'440.0F);  // 33,554,442 is a tie: rounds to even
  host.s.K = rows::MOLDRAK::add_j(host.s.K, host.s.J);
  EXPECT_EQ(host.s.K, 33'554'448.0F);
}

// J keeps its 6 from the first run, so the second has no pass that adds zero. C is not reset and
// grows by 15,000,000.
TEST_F(LoopWorkload, LaterRunsOnTheSameStateRunOnePassFewer) {
  RecordingHost<rows::Tarvik_3> host;
  run_loop<rows::Tarvik_3>(host);
  host.pass_calls = 0;
  run_loop<rows::Tarvik_3>(host);
  EXPECT_EQ(host.pass_calls, 15'000'000);
  EXPECT_EQ(host.s.C, 30'000'001);
  EXPECT_EQ(host.s.K, 90'000'000);
  EXPECT_EQ(host.s.A, 134'999'999);
}

TEST_F(LoopWorkload, CounterOverflowIsARunTimeError) {
  RecordingHost<rows::Tarvik_2> host;
  // That is 15,000,001 for the first run plus 142 times 15,000,000. J = 6 completes the state an
  // earlier run leaves behind.
  host.s.C = 2'145'000'001;  // after 143 runs
  host.s.J = 6;
  try {
    run_loop<rows::Tarvik_2>(host);
    FAIL() << "no overflow";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.kind(), RunTimeErrorKind::overflow);
  }
  EXPECT_EQ(host.s.C, 2'147'483'647);
  // 2,483,646 calls bring C to the largest 32-bit value, and one more throws.
  EXPECT_EQ(host.count_calls, 2'483'647);  // the last call is the one that overflows
}

}  // namespace
