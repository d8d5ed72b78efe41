// fib_console_print: times fibonacci(40), prints the result and the elapsed
// time, and waits for a key press.
#include <unistd.h>  // STDIN_FILENO, STDOUT_FILENO

#include "clocks/clocks.h"                      // ms_clock_now
#include "line_console/wait_for_key.h"          // the closing wait
#include "programs/fib_console_print/course.h"  // the timed run and its report
#include "terminal/output.h"                    // ConsoleOutput
#include "terminal/terminal.h"                  // RawMode

int main() {
  // From the start on, the terminal neither echoes keys nor holds them back
  // for a line: a key typed during the timed run stays unseen and ends the
  // wait at its first look. RawMode puts the settings back at exit and when a
  // signal ends the program.
  const terminal::RawMode no_echo(STDIN_FILENO);
  terminal::ConsoleOutput out(STDOUT_FILENO);
  fib_console_print::run_course(clocks::ms_clock_now, out);
  line_console::wait_for_key(STDIN_FILENO);
  return 0;
}
