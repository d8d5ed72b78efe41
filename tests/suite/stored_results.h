// Results files of other machines for the tests of the results store and of
// its pages: a context as an imported file carries it, and programs with
// fixed times.
#pragma once

#include <string>   // the file's text
#include <utility>  // a program with its times
#include <vector>   // programs, times

namespace suite_test {

// What a results file says of where it ran.
struct Machine {
  std::string host, cpu;
  int cores = 4;
  std::string flags;
  std::string commit = "abc1234";
  std::string date;  // "2024-05-01 10:00:00 +0200"
};

// The results file (results_to_json) of `machine` with each program's runs
// of these times (as many runs as the first program's), built with GNU
// 12.2.0 RelWithDebInfo.
std::string results_file(const Machine& machine,
                         const std::vector<std::pair<std::string, std::vector<double>>>& programs);

// A fleet of identical machines with one slowed among them, as results
// files written into `folder`: six suite runs of fib_console_stream and
// MOLDRAK on each of n1 to n5 (CPU A, 4 cores), the runs' medians the same
// six figures on each machine in an order of its own, n5's 15% longer; and
// one run of lab9 (CPU B), the only machine of its kind. The paths, oldest
// run first.
std::vector<std::string> fleet_files(const std::string& folder);

// The text of `machines --peers` on a store of the fleet_files.
extern const char* const fleet_peers_text;

}  // namespace suite_test
