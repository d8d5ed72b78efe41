#include "programs/loop_dos_single/loop_dos_single_course.h"

#include <cfenv>  // fesetround

#include "clocks/timers.h"                  // timer_ticks_of, to_single, elapsed_seconds
#include "console/appending_line_editor.h"  // read_typed_line
#include "console/number_entry.h"           // read_leading_number
#include "console/single_to_text.h"         // the elapsed time's form
#include "console/terminal_screen.h"        // write_item
#include "workloads/loop_rows.h"            // rows::loop_dos_single
#include "workloads/loop_workload.h"        // run_program_loop, program_state

namespace loop_dos_single {

namespace {

using Row = workloads::rows::loop_dos_single;
constexpr auto item_rule = console::ItemWrap::new_line_if_it_then_fits;
constexpr char start_text[] = "\x8D\x80\x97\x80\x8B\x8E";    // НАЧАЛО in code page 866
constexpr char end_text[] = "\x8A\x8E\x8D\x85\x96\x20-\x20";  // "КОНЕЦ - "

// A Ctrl-Break was found: the keys typed so far go, and the course ends.
bool break_found(console::TextScreen& screen) {
  if (!screen.take_break()) return false;
  screen.discard_keys();
  return true;
}

}  // namespace

bool closing_wait(console::TextScreen& screen) {
  console::write_item(screen, "? ", item_rule);
  const console::TypedLineResult line = console::read_typed_line(screen);
  if (line.ending == console::LineEnding::ctrl_break) {
    screen.discard_keys();
    return false;
  }
  workloads::program_state<Row>.K = console::read_leading_number(line.text);
  return true;
}

int run_course(console::TextScreen& screen, const TickSource& tick_count) {
  std::fesetround(FE_TONEAREST);
  // The look at start is also the one before the first line: nothing lies
  // between them.
  if (break_found(screen)) return 0;
  console::write_item(screen, start_text, item_rule);
  screen.line_end();
  const float start = clocks::to_single(clocks::timer_ticks_of(tick_count()));
  workloads::run_program_loop<Row>();
  const float elapsed = clocks::elapsed_seconds(clocks::timer_ticks_of(tick_count()), start);
  if (break_found(screen)) return 0;
  console::write_item(screen, end_text, item_rule);
  console::write_item(screen, console::single_to_text(elapsed, console::SingleForm::second_build), item_rule);
  screen.line_end();
  closing_wait(screen);
  return 0;
}

}  // namespace loop_dos_single
