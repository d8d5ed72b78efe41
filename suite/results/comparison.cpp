#include "suite/results/comparison.h"

#include "suite/reports/visible_text.h"  // the earlier file's texts, shown on a terminal

namespace suite {

Comparison compare_results(const SuiteResults& current, const SuiteResults& earlier, std::string file) {
  Comparison comparison;
  comparison.file = printable_text(file);
  // What the earlier file says is shown as text, whatever bytes it holds.
  const RunContext& e = earlier.context;
  comparison.earlier = printable_text(e.cpu) + ", " + printable_text(e.compiler) + " " + printable_text(e.build_type) +
                       ", commit " + printable_text(e.commit) + ", " + printable_text(e.date);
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
