#include "suite/results/comparison.h"

#include <limits>  // NaN for a ratio to nothing

#include "suite/reports/visible_text.h"  // the earlier file's label, shown on a terminal

namespace suite {

namespace {

// The figure of `now` compared with `then`: the printed times, or the CPU
// times when this run's printed clock is coarse and both were measured from
// outside; the record holds the earlier runs and the ratio of the medians.
ComparisonRecord figures_compared(const ProgramResult& now, const ProgramResult& then,
                                  std::vector<double>& these) {
  ComparisonRecord record;
  const bool cpu = coarse_clock(now) && now.has_usage() && then.has_usage();
  record.figure = cpu ? "cpu" : "printed";
  these = cpu ? cpu_ms(now) : now.times_ms();
  record.baseline_ms = cpu ? cpu_ms(then) : then.times_ms();
  const double earlier_median = median_of(record.baseline_ms);
  record.ratio =
      earlier_median > 0 ? median_of(these) / earlier_median : std::numeric_limits<double>::quiet_NaN();
  return record;
}

const ProgramResult* passed_in(const SuiteResults& results, const std::string& name) {
  for (const ProgramResult& p : results.programs) {
    if (p.program.name == name && p.ok && !p.runs.empty()) return &p;
  }
  return nullptr;
}

// One baseline's records, as one family of tests.
void compare_with(SuiteResults& current, const Baseline& baseline, std::size_t place, double margin_percent,
                  const SessionSpreads& spreads) {
  std::vector<ProgramResult*> compared;
  std::vector<ComparisonRecord> records;
  std::vector<ProgramRuns> runs;
  for (ProgramResult& now : current.programs) {
    const ProgramResult* then = now.ok ? passed_in(baseline.results, now.program.name) : nullptr;
    if (then == nullptr) continue;
    ProgramRuns figures;
    ComparisonRecord record = figures_compared(now, *then, figures.now);
    if (!(record.ratio > 0)) continue;
    record.baseline = printable_text(baseline.label);
    record.against = place;
    figures.then = record.baseline_ms;
    // The spread between sessions is of the printed times' medians: a
    // comparison of CPU times has none and must clear the margin; runs of
    // the same rounds need none.
    const auto spread = spreads.find(now.program.name);
    if (!baseline.same_rounds && record.figure == "printed" && spread != spreads.end())
      figures.spread = spread->second;
    compared.push_back(&now);
    records.push_back(std::move(record));
    runs.push_back(std::move(figures));
  }
  const std::vector<ProgramVerdict> verdicts =
      comparison_verdicts(runs, margin_percent, baseline.same_rounds);
  for (std::size_t i = 0; i < records.size(); ++i) {
    ComparisonRecord& record = records[i];
    record.ci_low = verdicts[i].interval.low;
    record.ci_high = verdicts[i].interval.high;
    record.p_value = verdicts[i].p_value;
    record.p_adjusted = verdicts[i].p_adjusted;
    record.verdict = verdicts[i].verdict;
    record.interval_rule =
        interval_rule_words(verdicts[i].rule, runs[i].spread ? runs[i].spread->sessions : 0);
    compared[i]->compare.push_back(std::move(record));
  }
}

}  // namespace

void compare_results(SuiteResults& current, const std::vector<Baseline>& baselines, double margin_percent,
                     const SessionSpreads& spreads) {
  for (std::size_t i = 0; i < baselines.size(); ++i)
    compare_with(current, baselines[i], i, margin_percent, spreads);
}

std::string interval_rule_words(DriftRule rule, std::size_t sessions) {
  switch (rule) {
    case DriftRule::same_rounds:
      return "interleaved";
    case DriftRule::widened:
      return "widened by " + std::to_string(sessions) + " sessions";
    case DriftRule::beyond_margin:
      break;
  }
  return "beyond margin";
}

bool slower_beyond(const ComparisonRecord& record, double percent) {
  return record.verdict == "slower" && record.ci_low > 1 + percent / 100;
}

}  // namespace suite
