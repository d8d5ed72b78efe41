#include "programs/loop_dos_single/course.h"

#include <cfenv>        // fesetround
#include <string_view>  // the labels

#include "clocks/timers.h"                  // timer_ticks_of, to_single, elapsed_seconds
#include "cp866/cp866.h"                    // start_word, end_word
#include "number_forms/single_to_text.h"    // the elapsed time's form
#include "text_screen/dos_single_editor.h"  // read_dos_single_line
#include "text_screen/number_entry.h"       // read_leading_number
#include "text_screen/terminal_screen.h"    // write_item
#include "workloads/arithmetic_error.h"     // ArithmeticErrorWatch: the handler that sets the error word
#include "workloads/loop_rows.h"            // rows::loop_dos_single
#include "workloads/loop_workload.h"        // run_program_loop, program_state

namespace loop_dos_single {

namespace {

using Row = workloads::rows::loop_dos_single;
constexpr auto item_rule = text_screen::ItemWrap::new_line_if_it_then_fits;
constexpr std::string_view start_text = cp866::start_word;
constexpr std::string_view end_tail = " - ";
constexpr std::string_view end_text = cp866::joined<cp866::end_word, end_tail>;  // "КОНЕЦ - "

// A Ctrl-Break was found: the keys typed so far go, and the course ends.
bool break_found(text_screen::TextScreen& screen) {
  if (!screen.take_break()) return false;
  screen.discard_keys();
  return true;
}

}  // namespace

bool closing_wait(text_screen::TextScreen& screen) {
  text_screen::write_item(screen, "? ", item_rule);
  const text_screen::LineRead line = text_screen::read_dos_single_line(screen);
  if (line.end == text_screen::LineEnd::ctrl_break) {
    screen.discard_keys();
    return false;
  }
  workloads::program_state<Row>.K = text_screen::read_leading_number(line.text);
  return true;
}

int run_course(text_screen::TextScreen& screen, const TickSource& tick_count) {
  std::fesetround(FE_TONEAREST);
  // The look at start is also the one before the first line: nothing lies
  // between them.
  if (break_found(screen)) return 0;
  text_screen::write_item(screen, start_text, item_rule);
  screen.line_end();
  float elapsed = 0;
  {
    // The arithmetic errors trap, and set the word the loop looks at, for the
    // loop only: the number forms and the entry read after it keep the
    // default results of an overflow.
    const workloads::ArithmeticErrorWatch watch(Row::pending_error);
    const float start = clocks::to_single(clocks::timer_ticks_of(tick_count()));
    workloads::run_program_loop<Row>();
    elapsed = clocks::elapsed_seconds(clocks::timer_ticks_of(tick_count()), start);
  }
  if (break_found(screen)) return 0;
  text_screen::write_item(screen, end_text, item_rule);
  text_screen::write_item(
      screen, number_forms::single_to_text(elapsed, number_forms::SingleForm::second_build), item_rule);
  screen.line_end();
  closing_wait(screen);
  return 0;
}

}  // namespace loop_dos_single
