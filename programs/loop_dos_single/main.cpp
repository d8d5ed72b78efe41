// loop_dos_single: times the checked single-precision loop with the timer
// ticks since midnight and prints the elapsed seconds on the text screen.
#include <cstdio>     // the message of a failed check
#include <exception>  // std::exception

#include "clocks/clocks.h"  // tick_count
#include "programs/loop_dos_single/course.h"
#include "text_screen/terminal_screen.h"  // open_text_screen
#include "workloads/loop_rows.h"          // the row whose stack check needs the floor
#include "workloads/stack_room.h"         // the floor of the stack check

int main() {
  // Room for the pass subroutine's call and whatever a signal handler needs.
  constexpr std::size_t reserve = 64 * 1024;
  workloads::rows::loop_dos_single::stack_floor =
      workloads::lowest_frame_address(__builtin_frame_address(0), reserve);
  const auto screen = text_screen::open_text_screen({.watch_break = true});
  try {
    return loop_dos_single::run_course(*screen, clocks::tick_count);
  } catch (const std::exception& failure) {
    // The checks of the loop never fire on its constants; if one does, the
    // run is not a measurement.
    std::fprintf(stderr, "loop_dos_single: run-time error: %s\n", failure.what());
    return 1;
  }
}
