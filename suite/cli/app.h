// The suite command from its arguments to its exit status.
#pragma once

#include <functional>  // the machine readings
#include <iosfwd>      // the output streams
#include <optional>    // a reading that may be missing
#include <string>  // the arguments
#include <vector>  // the arguments

#include "suite/results/context.h"

namespace suite {

inline constexpr int exit_all_passed = 0;
inline constexpr int exit_some_failed = 1;
inline constexpr int exit_bad_usage = 2;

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
