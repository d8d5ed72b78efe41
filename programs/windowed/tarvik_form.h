// The form of each windowed build: Form1 with the build's loop state as its
// fields and the Start handler that times one run of the loop and prints the
// report. The pass and counting subroutines are virtual procedures of the
// form, so every pass calls them through the object's method table.
#pragma once

#include <cstdint>     // std::int32_t of C
#include <functional>  // std::function: the clock, scripted in tests

#include "window/form1.h"
#include "workloads/loop_rows.h"

namespace windowed {

// The clock of these builds: seconds since local midnight.
using SecondsClock = std::function<double()>;

// The loop state as fields of the window object, zero at creation and kept
// in memory by every statement of a pass.
template <class Row>
using FormFields = workloads::LoopState<Row, workloads::Fields::in_memory>;

template <class Row>
class TarvikForm : public window::Form1 {
 public:
  TarvikForm(window::TextSurface& surface, SecondsClock clock);

  // The Start handler: reads the clock, runs the loop on the form's state,
  // reads the clock again and prints the report. A failed test in the loop
  // raises workloads::RunTimeError and prints nothing.
  void Command1_Click() override;

  // The host of workloads::run_loop: the state is this object's fields and
  // the subroutine calls go through the method table.
  FormFields<Row>& state() { return loop_; }
  void call_pass() { pass_subroutine(); }
  void call_count() { count_subroutine(); }

  float start_time() const { return start_time_; }
  float finish_time() const { return finish_time_; }

 protected:
  // The build's pass subroutine: empty, counting, or the whole pass.
  virtual void pass_subroutine();
  // C = C + 1 with an overflow test.
  virtual void count_subroutine();

 private:
  void print_report(float time);

  SecondsClock clock_;
  FormFields<Row> loop_;
  float start_time_ = 0.0F;
  float finish_time_ = 0.0F;
};

// The three builds; their code is compiled once, in this library.
extern template class TarvikForm<workloads::rows::Tarvik_1>;
extern template class TarvikForm<workloads::rows::Tarvik_2>;
extern template class TarvikForm<workloads::rows::Tarvik_3>;

using Tarvik_1_Form = TarvikForm<workloads::rows::Tarvik_1>;
using Tarvik_2_Form = TarvikForm<workloads::rows::Tarvik_2>;
using Tarvik_3_Form = TarvikForm<workloads::rows::Tarvik_3>;

}  // namespace windowed
