// fib_console_stream: times fibonacci(40), prints the result and the elapsed
// milliseconds, and waits for an integer on standard input.
#include <unistd.h>  // STDIN_FILENO, STDOUT_FILENO

#include "clocks/clocks.h"                       // ms_clock_now
#include "line_console/wait_for_integer.h"       // the closing wait
#include "programs/fib_console_stream/course.h"  // the timed run and its report
#include "terminal/output.h"                     // ConsoleOutput

int main() {
  terminal::ConsoleOutput out(STDOUT_FILENO);
  fib_console_stream::run_course(clocks::ms_clock_now, out);
  line_console::wait_for_integer(STDIN_FILENO);
  return 0;
}
