// The course of fib_console_stream: fibonacci(40) timed with the millisecond
// clock, then the result and the elapsed milliseconds, one number a line.
#pragma once

#include <cstdint>  // the result and the clock readings
#include <string>   // the lines

#include "clocks/clocks.h"        // elapsed_ms
#include "workloads/fibonacci.h"  // the by-value form

namespace fib_console_stream {

inline constexpr const char* line_end = "\r\n";

// The result in plain decimal, then the line end: "102334155\r\n".
inline std::string result_line(std::int32_t result) { return std::to_string(result) + line_end; }

// The elapsed milliseconds as an unsigned number, then the line end.
inline std::string elapsed_line(std::uint32_t elapsed) { return std::to_string(elapsed) + line_end; }

// Reads the clock, runs the workload, writes the result line, reads the clock
// again and writes the elapsed line. The result line lies inside the timed
// span. `now` returns a reading; `out` takes bytes with write(string_view)
// and sends them at once, so each write is also the flush.
template <class Clock, class Output>
void run_course(Clock&& now, Output& out) {
  const std::uint32_t start = now();
  const std::int32_t result = workloads::timed_fibonacci_by_value();
  out.write(result_line(result));
  const std::uint32_t end = now();
  out.write(elapsed_line(clocks::elapsed_ms(start, end)));
}

}  // namespace fib_console_stream
