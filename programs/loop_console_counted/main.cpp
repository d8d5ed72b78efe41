// loop_console_counted: the loop workload with the counting pass subroutine, loop test at the top; it reports the
// time, A, K and C, timed with the
// millisecond tick count, then waits for a typed line on standard input.
#include "clocks/clocks.h"
#include "console/line_input.h"
#include "console/output.h"
#include "programs/loop_console_course.h"
#include "workloads/loop_rows.h"

int main() {
  console::ConsoleOutput output(1);
  loop_console::run_course<workloads::rows::loop_console_counted>(
      clocks::tick_count_ms, output, [&output] { return console::read_closing_line(/*standard input*/ 0, output); });
  return 0;
}
