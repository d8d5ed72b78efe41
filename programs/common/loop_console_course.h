// The course shared by the three line-console loop programs: banner, the
// loop workload of the program's row timed with the millisecond tick count,
// the report, and the closing line. The clock, the output and the closing
// input are parameters, so tests run the course with scripted readings.
#pragma once

#include <cfenv>        // fesetround: A is rounded to nearest
#include <charconv>     // std::to_chars: the plain decimal form
#include <cstdint>      // 32-bit tick readings and values
#include <string>       // the report
#include <string_view>  // fixed texts

#include "clocks/clocks.h"
#include "cp866/cp866.h"  // start_word, end_word
#include "line_console/reply.h"
#include "workloads/loop_workload.h"

namespace loop_console {

// "НАЧАЛО" and "КОНЕЦ" are code page 866 bytes, written as they are.
inline constexpr std::string_view banner = cp866::start_word;
inline constexpr std::string_view time_tail = " -    Time =  ";
inline constexpr std::string_view time_label = cp866::joined<cp866::end_word, time_tail>;
inline constexpr std::string_view time_unit = " msec";
inline constexpr std::string_view line_end = "\r\n";

// The plain signed decimal form: a minus sign before a negative value, no
// blank, padding or grouping.
inline std::string decimal_text(std::int32_t value) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return std::string(digits, end);
}

// The report lines after the loop: the time, then A, K and, in the builds
// that count, C; each ends with CR LF.
template <class Row>
std::string report_text(std::int32_t elapsed, const workloads::LoopState<Row>& state) {
  std::string report;
  report.append(time_label).append(decimal_text(elapsed)).append(time_unit).append(line_end);
  report.append("A= ").append(decimal_text(state.A)).append(line_end);
  report.append("K= ").append(decimal_text(state.K)).append(line_end);
  if constexpr (workloads::has_counter<Row>) {
    report.append("C= ").append(decimal_text(state.C)).append(line_end);
  }
  return report;
}

// What one course leaves besides the workload's own variables: the start
// tick, the elapsed time and the reply.
struct CourseResult {
  std::uint32_t start_tick = 0;
  std::int32_t elapsed = 0;  // the second reading minus the first, modulo 2^32
  std::int32_t reply = 0;    // the closing line as a number; nothing reads it
};

// Runs the course once. read_ticks() returns the 32-bit millisecond tick
// count, output.write(bytes) prints, read_line() returns the closing line.
// Between the two readings there is nothing but the loop workload.
template <class Row, class ReadTicks, class Output, class ReadLine>
CourseResult run_course(ReadTicks&& read_ticks, Output& output, ReadLine&& read_line) {
  std::fesetround(FE_TONEAREST);
  CourseResult result;
  output.write(std::string(banner).append(line_end));
  result.start_tick = read_ticks();
  workloads::run_program_loop<Row>();
  const std::uint32_t end_tick = read_ticks();
  result.elapsed = static_cast<std::int32_t>(clocks::elapsed_ms(result.start_tick, end_tick));
  output.write(report_text<Row>(result.elapsed, workloads::program_state<Row>));
  result.reply = line_console::reply_value(read_line());
  return result;
}

}  // namespace loop_console
