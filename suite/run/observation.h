// What a driver saw of one run of a program, before anything is judged: how
// the process ended and what it wrote, the report lines it read where the
// program shows them (the screen, the window), and what went wrong on the
// way that the process's ending alone does not tell.
#pragma once

#include <string>  // notes and lines
#include <vector>  // the report lines

#include "suite/run/process_runs.h"

namespace suite {

struct Observation {
  ProcessResult process;
  // The report lines read off the terminal's screen or the window; empty
  // for line-console programs, whose lines are in process.output.
  std::vector<std::string> report_lines;
  // What the driver saw go wrong ("no report was drawn on the window after
  // the click of Start"), put before the reason when the run fails.
  std::string trouble;
  // Whether the trouble lay outside the program (its display stopped
  // answering, another program's window came), so that it is the whole
  // reason: how the program then ended says nothing of the program.
  bool outside_trouble = false;
};

}  // namespace suite
