#include "stored_results.h"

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
    p.program = *suite::find_program(name);
    p.ok = true;
    for (const double t : times) p.runs.push_back({std::to_string(static_cast<int>(t)), t, std::nullopt});
    p.summary = suite::summarize(times);
    results.programs.push_back(p);
  }
  return suite::results_to_json(results);
}

}  // namespace suite_test
