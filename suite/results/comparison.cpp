#include "suite/results/comparison.h"

namespace suite {

Comparison compare_results(const SuiteResults& current, const SuiteResults& earlier, std::string file) {
  Comparison comparison;
  comparison.file = std::move(file);
  const RunContext& e = earlier.context;
  comparison.earlier = e.cpu + ", " + e.compiler + " " + e.build_type + ", commit " + e.commit + ", " + e.date;
  for (const ProgramResult& now : current.programs) {
    for (const ProgramResult& then : earlier.programs) {
      const std::string& name = now.program.name;
      if (name == then.program.name && now.ok && then.ok && then.summary.median > 0) {
        comparison.median[name] = then.summary.median;
        comparison.ratio[name] = now.summary.median / then.summary.median;
      }
    }
  }
  return comparison;
}

}  // namespace suite
