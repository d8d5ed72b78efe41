#include "suite/results/comparison.h"

#include <cmath>   // std::isfinite
#include <limits>  // NaN for a ratio to nothing

#include "suite/reports/visible_text.h"  // the earlier file's texts, shown on a terminal
#include "suite/results/statistics.h"

namespace suite {

std::string comparison_verdict(std::size_t now_runs, std::size_t then_runs, double p_value, double estimate) {
  if (!enough_runs(now_runs, then_runs)) return "too few runs";
  if (p_value < significance_level && estimate > 1) return "slower";
  if (p_value < significance_level && estimate < 1) return "faster";
  return "no difference";
}

ComparisonRecord compare_program(const ProgramResult& now, const ProgramResult& then,
                                 const std::string& baseline) {
  ComparisonRecord record;
  record.baseline = baseline;
  const bool cpu = coarse_clock(now) && now.has_usage() && then.has_usage();
  record.figure = cpu ? "cpu" : "printed";
  const std::vector<double> these = cpu ? cpu_ms(now) : now.times_ms();
  record.baseline_ms = cpu ? cpu_ms(then) : then.times_ms();
  const double earlier_median = median_of(record.baseline_ms);
  record.ratio =
      earlier_median > 0 ? median_of(these) / earlier_median : std::numeric_limits<double>::quiet_NaN();
  const RatioInterval interval = ratio_interval(these, record.baseline_ms);
  record.ci_low = interval.low;
  record.ci_high = interval.high;
  record.p_value = mann_whitney_p(these, record.baseline_ms);
  // The direction from the interval's estimate, or from the medians when the
  // times do not allow one (a zero among them).
  const double estimate = std::isfinite(interval.estimate) ? interval.estimate : record.ratio;
  record.verdict = comparison_verdict(these.size(), record.baseline_ms.size(), record.p_value, estimate);
  return record;
}

Comparison compare_results(SuiteResults& current, const SuiteResults& earlier, std::string file) {
  Comparison comparison;
  comparison.file = printable_text(file);
  // What the earlier file says is shown as text, whatever bytes it holds.
  const RunContext& e = earlier.context;
  const std::string host = e.host.empty() ? "" : "host " + printable_text(e.host) + ", ";
  comparison.earlier = host + printable_text(e.cpu) + ", " + printable_text(e.compiler) + " " +
                       printable_text(e.build_type) + ", commit " + printable_text(e.commit) + ", " +
                       printable_text(e.date);
  for (ProgramResult& now : current.programs) {
    for (const ProgramResult& then : earlier.programs) {
      const std::string& name = now.program.name;
      if (name == then.program.name && now.ok && then.ok && !then.runs.empty()) {
        ComparisonRecord record = compare_program(now, then, comparison.file);
        if (!(record.ratio > 0)) continue;
        comparison.median[name] = median_of(record.baseline_ms);
        comparison.ratio[name] = record.ratio;
        now.compare.push_back(std::move(record));
      }
    }
  }
  return comparison;
}

bool slower_beyond(const ComparisonRecord& record, double percent) {
  return record.verdict == "slower" && record.ci_low > 1 + percent / 100;
}

}  // namespace suite
