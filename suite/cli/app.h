// The suite command from its arguments to its exit status.
#pragma once

#include <functional>  // the machine readings
#include <iosfwd>      // the output streams
#include <optional>    // a reading that may be missing
#include <string>      // the arguments
#include <vector>      // the arguments

#include "suite/results/context.h"

namespace suite {

// The exit statuses of the command. When several apply, the first of
// exit_usage, exit_failed, exit_slower, exit_nothing_measured is given.
enum ExitStatus : int {
  exit_ok = 0,      // every requested program ran and passed
  exit_failed = 1,  // a program failed, or an output or the store could not be written
  exit_usage = 2,  // bad options or files (an unreadable --compare file, a bad --programs folder, an unusable
                   // store), or an output path found unwritable, found before any program ran; or a
                   // --compare that compares no program
  exit_slower = 3,            // --fail-if-slower: slower than an earlier run
  exit_nothing_measured = 4,  // every requested program was skipped
};

// The readings of the machine's state that the command takes during the
// run, from the context room unless a caller (a test) scripts them.
struct MachineReadings {
  std::function<std::optional<LoadAverage>()> load_average = suite::load_average;
};

// Runs the suite as the command line asks: the report goes to `out`,
// progress and errors to `err`.
int run_suite_command(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                      const MachineReadings& machine = {});

}  // namespace suite
