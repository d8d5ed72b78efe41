// A failed check inside the workload: an integer overflow, a cell index out of
// bounds, a floating-point error or too little stack. The builds that check
// raise it; the program's entry routine reports it and ends the program.
#pragma once

#include <stdexcept>  // std::runtime_error as the base of RunTimeError
#include <string>     // the message

namespace workloads {

enum class RunTimeErrorKind {
  overflow,
  subscript_out_of_range,
  floating_point,
  out_of_stack,
};

class RunTimeError : public std::runtime_error {
 public:
  explicit RunTimeError(RunTimeErrorKind kind);
  RunTimeErrorKind kind() const { return kind_; }

 private:
  RunTimeErrorKind kind_;
};

// Raises RunTimeError; kept out of line so that the checks in the hot loop
// stay a compare and a rarely taken branch.
[[noreturn, gnu::cold, gnu::noinline]] void raise_run_time_error(RunTimeErrorKind kind);

}  // namespace workloads
