/*
 * Builds results files as other machines would have exported them, so that tests can use stored
 * results without running a program. results_file puts a machine's context and fixed times into a
 * suite::SuiteResults and turns it into JSON; fleet_files calls it once per suite run and writes
 * 31 numbered files, thirty for n1 to n5 and one for lab9. The peers text at the end depends on
 * those figures, so a change to the machines, medians or slowdown may need a change there too.
 */
#include "stored_results.h"

#include <cstdio>    // the runs' dates
#include <fstream>   // the fleet's files
#include <optional>  // runs measured from inside only

#include "suite/catalog/catalog.h"
#include "suite/output/json.h"
#include "suite/results/statistics.h"

namespace suite_test {

std::string results_file(const Machine& machine,
                         const std::vector<std::pair<std::string, std::vector<double>>>& programs) {
  suite::SuiteResults results;
  results.repeat = programs.empty() ? 0 : static_cast<int>(programs.front().second.size());
  results.context.host = machine.host;
  results.context.cpu = machine.cpu;
  results.context.cores = machine.cores;
  results.context.compiler = "GNU 12.2.0";
  results.context.build_type = "RelWithDebInfo";
  results.context.flags = machine.flags;
  results.context.commit = machine.commit;
  results.context.date = machine.date;
  for (const auto& [name, times] : programs) {
    suite::ProgramResult p;
    // The name must be one that the catalog knows, since the lookup's result is dereferenced here.
    p.program = *suite::find_program(name);
    p.ok = true;
    // The first field is the time cut to a whole number: 100.5 gives "100" beside the exact 100.5.
    for (const double t : times) p.runs.push_back({std::to_string(static_cast<int>(t)), t, std::nullopt});
    p.summary = suite::summarize(times);
    results.programs.push_back(p);
  }
  return suite::results_to_json(results);
}

std::vector<std::string> fleet_files(const std::string& folder) {
  const double medians[] = {100, 101, 99, 102, 98, 100.5};
  std::vector<std::string> paths;
  const auto write = [&](const Machine& machine, double ms) {
    const std::string path = folder + "/fleet-" + std::to_string(paths.size()) + ".json";
    std::ofstream(path) << results_file(
        machine, {{"fib_console_stream", {ms, ms, ms}}, {"MOLDRAK", {3 * ms, 3 * ms, 3 * ms}}});
    paths.push_back(path);
  };
  for (int run = 0; run < 6; ++run) {
    for (int node = 1; node <= 5; ++node) {
      char date[40];
      std::snprintf(date, sizeof date, "2024-05-%02d 10:%02d:00 +0000", run + 1, node);
      // In run 0, n1 takes medians[1] = 101 and n5 takes medians[5] * 1.15 = 115.575; over six
      // runs the index passes through all six figures on each node.
      const double ms = medians[(run + node) % 6] * (node == 5 ? 1.15 : 1);
      write({"n" + std::to_string(node), "CPU A", 4, "-O2", "abc1234", date}, ms);
    }
  }
  write({"lab9", "CPU B", 8, "-O2", "abc1234", "2024-05-07 10:00:00 +0000"}, 80);
  return paths;
}

const char* const fleet_peers_text =
    "CPU A (4 cores), GNU 12.2.0 RelWithDebInfo -O2: 5 machines\n"
    "  n5: slower than its 4 peers in 2 of 2 programs, median 1.15x (1.13-1.17)\n"
    "  4 machines in line with their peers\n"
    "\n"
    "CPU B (8 cores), GNU 12.2.0 RelWithDebInfo -O2: 1 machine\n"
    "  lab9: no other machine of this CPU model and build\n";

}  // namespace suite_test
