#include "programs/windowed/tarvik_form.h"

#include <cfenv>    // feclearexcept, fetestexcept: the status test of Time
#include <string>   // the report lines
#include <utility>  // std::move

#include "number_forms/format_signed_blank.h"
#include "number_forms/format_single_blank.h"

namespace windowed {

namespace {

// finish - start rounded to single precision, with its floating-point status
// tested like every other result of the run.
float checked_difference(float finish, float start) {
  float difference = finish - start;
  // Ties the subtraction to this point, so it cannot sink below the test.
  asm volatile("" : "+x"(difference)::"memory");
  if (std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) != 0) {
    workloads::raise_run_time_error(workloads::RunTimeErrorKind::floating_point);
  }
  return difference;
}

}  // namespace

template <class Row>
TarvikForm<Row>::TarvikForm(window::TextSurface& surface, SecondsClock clock)
    : window::Form1(surface), clock_(std::move(clock)) {}

template <class Row>
void TarvikForm<Row>::Command1_Click() {
  // Flags raised before this click must not fail the status tests of its run.
  std::feclearexcept(FE_ALL_EXCEPT);
  start_time_ = static_cast<float>(clock_());
  workloads::run_loop<Row>(*this);  // K = 0 and the loop
  finish_time_ = static_cast<float>(clock_());
  print_report(checked_difference(finish_time_, start_time_));
}

template <class Row>
void TarvikForm<Row>::print_report(float time) {
  print_line("start  = " + number_forms::format_single_blank(start_time_));
  print_line("finish = " + number_forms::format_single_blank(finish_time_));
  print_line("Time = " + number_forms::format_single_blank(time));
  print_line("A= " + number_forms::format_signed_blank(loop_.A));
  print_line("K= " + number_forms::format_signed_blank(loop_.K));
  if constexpr (workloads::has_counter<Row>) {
    print_line("C= " + number_forms::format_signed_blank(loop_.C));
  }
}

template <class Row>
void TarvikForm<Row>::pass_subroutine() {
  using workloads::PassKind;
  if constexpr (Row::pass == PassKind::counting) {
    loop_.C = Row::add_count(loop_.C);  // the counting subroutine is the pass subroutine
  } else if constexpr (Row::pass == PassKind::whole_pass) {
    workloads::run_pass_steps<Row>(*this);
  }
}

template <class Row>
void TarvikForm<Row>::count_subroutine() {
  loop_.C = Row::add_count(loop_.C);
}

template class TarvikForm<workloads::rows::Tarvik_1>;
template class TarvikForm<workloads::rows::Tarvik_2>;
template class TarvikForm<workloads::rows::Tarvik_3>;

}  // namespace windowed
