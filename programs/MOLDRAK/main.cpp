// MOLDRAK: times the single-precision loop with the seconds-since-midnight
// timer of the time of day and prints the elapsed seconds on the text screen.
#include "clocks/clocks.h"  // time_of_day
#include "programs/MOLDRAK/course.h"
#include "text_screen/terminal_screen.h"  // open_text_screen

int main() {
  // Ctrl-C ends this program as any other; the terminal is restored first.
  const auto screen = text_screen::open_text_screen({.watch_break = false});
  return moldrak::run_course(*screen, clocks::time_of_day);
}
