// loop_console_plain: the loop workload with the empty pass subroutine and the
// loop test at the bottom, timed with the millisecond tick count; it reports
// the time, A and K, then waits for a typed line.
#include "clocks/clocks.h"
#include "line_console/line_input.h"
#include "programs/common/loop_console_course.h"
#include "terminal/output.h"
#include "terminal/terminal.h"
#include "workloads/loop_rows.h"

int main() {
  // Keys typed while the loop runs wait unechoed until the closing input
  // reads and echoes them; the terminal is put back at exit and on signals.
  const terminal::RawMode keyboard(/*standard input*/ 0);
  terminal::ConsoleOutput output(1);
  loop_console::run_course<workloads::rows::loop_console_plain>(clocks::tick_count_ms, output, [&output] {
    return line_console::read_closing_line(/*standard input*/ 0, output);
  });
  return 0;
}
