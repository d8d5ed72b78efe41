/*
 * Turns the kind of a failed check into an exception carrying both that kind and a fixed English
 * text for what().
 */
#include "workloads/run_time_error.h"

namespace workloads {

namespace {

const char* message_of(RunTimeErrorKind kind) {
  switch (kind) {
    case RunTimeErrorKind::overflow:
      return "Overflow";
    case RunTimeErrorKind::subscript_out_of_range:
      return "Subscript out of range";
    case RunTimeErrorKind::floating_point:
      return "Floating-point error";
    case RunTimeErrorKind::out_of_stack:
      return "Out of stack space";
  }
  // Reached only by a value outside the enumerators, since every case returns.
  return "Run-time error";
}

}  // namespace

RunTimeError::RunTimeError(RunTimeErrorKind kind) : std::runtime_error(message_of(kind)), kind_(kind) {}

void raise_run_time_error(RunTimeErrorKind kind) { throw RunTimeError(kind); }

}  // namespace workloads
