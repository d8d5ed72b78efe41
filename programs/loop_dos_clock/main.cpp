// loop_dos_clock: times the loop workload with the time of day on the text
// screen, reports T, A and K, and waits for Enter.
#include "clocks/clocks.h"                   // time_of_day
#include "programs/loop_dos_clock/course.h"  // run_course
#include "text_screen/terminal_screen.h"     // open_text_screen

int main() {
  // The screen object restores the terminal when it goes, on both exits.
  const auto screen = text_screen::open_text_screen();
  return loop_dos_clock::run_course(*screen, clocks::time_of_day);
}
