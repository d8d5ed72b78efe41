// The course of fib_console_print: fibonacci(40) timed with the millisecond
// clock, then the result and the elapsed time in the "% d" form, the time
// followed by " ms".
#pragma once

#include <cstdint>  // the result and the clock readings
#include <string>   // the lines

#include "clocks/clocks.h"                     // elapsed_ms
#include "number_forms/format_signed_blank.h"  // the "% d" form
#include "workloads/fibonacci.h"               // the by-reference form

namespace fib_console_print {

inline constexpr const char* line_end = "\r\n";

// " 102334155\r\n".
inline std::string result_line(std::int32_t result) {
  return number_forms::format_signed_blank(result) + line_end;
}

// The 32-bit difference of the readings taken as a signed value, then " ms":
// 3542 ms gives " 3542 ms\r\n", and 2^31 ms or more prints as negative.
inline std::string elapsed_line(std::uint32_t elapsed) {
  return number_forms::format_signed_blank(static_cast<std::int32_t>(elapsed)) + " ms" + line_end;
}

// Reads the clock, runs the workload, writes the result line in one write,
// reads the clock again and writes the elapsed line. The result line lies
// inside the timed span. `now` returns a reading; `out` takes bytes with
// write(string_view).
template <class Clock, class Output>
void run_course(Clock&& now, Output& out) {
  const std::uint32_t start = now();
  const std::int32_t result = workloads::timed_fibonacci_by_reference();
  out.write(result_line(result));
  const std::uint32_t end = now();
  out.write(elapsed_line(clocks::elapsed_ms(start, end)));
}

}  // namespace fib_console_print
