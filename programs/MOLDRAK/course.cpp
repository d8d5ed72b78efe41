/*
 * Prints the start word, times one run of the loop between two clock readings, prints the end word
 * with the elapsed seconds, then prompts until a line reads as one number or the input ends. All
 * output goes through the screen passed in, and the wait comes last, outside the timed span.
 */
#include "programs/MOLDRAK/course.h"

#include <cfenv>        // fesetround
#include <string_view>  // the labels

#include "clocks/timers.h"                // timer_hundredths_of, elapsed_seconds
#include "cp866/cp866.h"                  // start_word, end_word
#include "number_forms/single_to_text.h"  // the elapsed time's form
#include "text_screen/moldrak_editor.h"   // read_moldrak_line
#include "text_screen/number_entry.h"     // read_entry
#include "text_screen/terminal_screen.h"  // write_item
#include "workloads/loop_rows.h"          // rows::MOLDRAK
#include "workloads/loop_workload.h"      // run_program_loop

namespace moldrak {

namespace {

constexpr auto item_rule = text_screen::ItemWrap::new_line_if_too_long;
constexpr std::string_view start_text = cp866::start_word;
constexpr std::string_view end_tail = " - ";
constexpr std::string_view end_text = cp866::joined<cp866::end_word, end_tail>;  // "КОНЕЦ - "

// The number the closing wait reads; kept, never used.
float closing_value = 0;

}  // namespace

void closing_wait(text_screen::TextScreen& screen) {
  for (;;) {
    text_screen::write_item(screen, "? ", item_rule);
    const auto line = text_screen::read_moldrak_line(screen);
    // The keyboard is gone: nothing more can be typed, so the wait is over.
    if (line.end == text_screen::LineEnd::end_of_input) return;
    const text_screen::Entry entry = text_screen::read_entry(line.text);
    if (entry.verdict == text_screen::EntryVerdict::number) {
      closing_value = entry.value;
      return;
    }
    screen.line_end();
    // An overflowing entry gets both messages, "Overflow" and then "Redo from start"; any other
    // rejected line gets only the second. Either way the loop prompts again.
    if (entry.verdict == text_screen::EntryVerdict::overflow) {
      screen.write("Overflow");
      screen.line_end();
    }
    screen.write("Redo from start");
    screen.line_end();
  }
}

int run_course(text_screen::TextScreen& screen, const TimeOfDaySource& time_of_day) {
  // Set before the loop and the elapsed time, whose floating-point results depend on the rounding
  // mode.
  std::fesetround(FE_TONEAREST);
  text_screen::write_item(screen, start_text, item_rule);
  screen.line_end();
  // Read only after the start line is written, so that printing it stays out of the measured time.
  const float start = clocks::timer_hundredths_of(time_of_day());
  workloads::run_program_loop<workloads::rows::MOLDRAK>();
  const float end = clocks::timer_hundredths_of(time_of_day());
  // The end goes first: both arguments are floats, so a swapped call would still compile.
  const float elapsed = clocks::elapsed_seconds(end, start);
  text_screen::write_item(screen, end_text, item_rule);
  text_screen::write_item(
      screen, number_forms::single_to_text(elapsed, number_forms::SingleForm::first_build), item_rule);
  screen.line_end();
  closing_wait(screen);
  return 0;
}

}  // namespace moldrak
