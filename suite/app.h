// The suite command from its arguments to its exit status.
#pragma once

#include <iosfwd>  // the output streams
#include <string>  // the arguments
#include <vector>  // the arguments

namespace suite {

inline constexpr int exit_all_passed = 0;
inline constexpr int exit_some_failed = 1;
inline constexpr int exit_bad_usage = 2;

// Runs the suite as the command line asks: the report goes to `out`,
// progress and errors to `err`.
int run_suite_command(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace suite
