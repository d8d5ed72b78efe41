#include "programs/loop_dos_clock/course.h"

#include <cfenv>  // fesetround: the arithmetic rounds to nearest

#include "number_forms/format_real_default.h"  // T and A
#include "text_screen/dos_clock_editor.h"      // the closing wait and the Ctrl-Break answer
#include "workloads/loop_rows.h"               // rows::loop_dos_clock and its program-wide state
#include "workloads/widest_float.h"            // Widest: the arithmetic of T

namespace loop_dos_clock {

namespace {

using Row = workloads::rows::loop_dos_clock;

// Makes the compiler finish the conversions into memory here, so that they
// stay inside the timed span instead of sinking past the loop.
void keep_in_memory(const SingleReading& reading) { asm volatile("" : : "m"(reading) : "memory"); }

// Writes one statement's text; then looks at the Ctrl-Break mark, as every
// completed write statement does. Returns whether a break ends the program.
bool write_statement(text_screen::TextScreen& screen, std::string_view text) {
  screen.write(text);
  return text_screen::take_break_and_answer(screen);
}

}  // namespace

SingleReading single_reading(const clocks::TimeOfDay& reading) {
  return {static_cast<float>(reading.hours), static_cast<float>(reading.minutes),
          static_cast<float>(reading.seconds), static_cast<float>(reading.hundredths)};
}

float elapsed_seconds(const SingleReading& start, const SingleReading& end) {
  return elapsed_seconds_in<workloads::Widest>(start, end);
}

std::string reading_line(std::string_view label, const clocks::TimeOfDay& reading) {
  std::string line(label);
  line += std::to_string(reading.hours) + " hour ";
  line += std::to_string(reading.minutes) + " minute ";
  line += std::to_string(reading.seconds) + "." + std::to_string(reading.hundredths) + " second\r\n";
  return line;
}

std::string elapsed_line(float t) { return "T= " + number_forms::format_real_default(t) + " sec\r\n"; }

std::string result_line(float a, std::int32_t k) {
  return "a= " + number_forms::format_real_default(a) + "   k= " + std::to_string(k) + "\r\n";
}

int run_course(text_screen::TextScreen& screen, const TimeOfDaySource& time_of_day) {
  std::fesetround(FE_TONEAREST);
  auto& state = workloads::program_state<Row>;

  screen.clear();

  // The timed span: the start reading, its conversions, the opening line and
  // the loop, up to the end reading.
  const clocks::TimeOfDay start = time_of_day();
  const SingleReading start_single = single_reading(start);
  keep_in_memory(start_single);
  if (write_statement(screen, reading_line(start_label, start))) return exit_ctrl_break;
  workloads::run_program_loop<Row>();
  const clocks::TimeOfDay end = time_of_day();

  if (write_statement(screen, reading_line(end_label, end))) return exit_ctrl_break;
  if (write_statement(screen, "\r\n")) return exit_ctrl_break;
  const float T = elapsed_seconds(start_single, single_reading(end));
  if (write_statement(screen, "\r\n")) return exit_ctrl_break;
  if (write_statement(screen, elapsed_line(T))) return exit_ctrl_break;
  if (write_statement(screen, "\r\n")) return exit_ctrl_break;
  if (write_statement(screen, result_line(state.A, state.K))) return exit_ctrl_break;
  if (write_statement(screen, "\r\n")) return exit_ctrl_break;
  if (write_statement(screen, "Press Enter")) return exit_ctrl_break;

  // The closing wait: the typed line is thrown away.
  if (text_screen::read_dos_clock_line(screen).end == text_screen::LineEnd::ctrl_break)
    return exit_ctrl_break;
  return exit_completed;
}

}  // namespace loop_dos_clock
