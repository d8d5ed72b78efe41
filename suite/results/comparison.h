// A run set beside earlier ones: for each program in both and each earlier
// run (a baseline), the ratio of this median to the earlier one with its 95%
// interval, the U test's p-value, Holm's adjustment over the programs of that
// baseline, and the verdict.
#pragma once

#include <map>     // each program's spread between sessions
#include <string>  // names
#include <vector>  // the baselines and the runs compared

#include "suite/results/records.h"
#include "suite/results/statistics.h"  // the default margin

namespace suite {

// An earlier run compared with: the label the reports show it by (the file
// as named, or @ID for a stored run) and its results, whose context is its
// build and machine.
struct Baseline {
  std::string label;
  SuiteResults results;
  // Its runs came from the same rounds as this run's (--against), not from
  // another session.
  bool same_rounds = false;
};

// Each program's spread between the earlier sessions of this machine and
// build, where there are enough of them (see session_spread). One map
// serves every baseline of another session; a program without a spread in
// it must clear the margin.
using SessionSpreads = std::map<std::string, SessionSpread>;

// What every report of a comparison reads: this run, whose programs hold one
// ComparisonRecord per baseline they share (its `against` the baseline's
// place in `baselines`), and the baselines in the order of --compare.
struct ComparedRun {
  const SuiteResults& results;
  const std::vector<Baseline>& baselines;
  double margin_percent = default_margin_percent;
};

// Compares every program that passed in this run and in a baseline, for
// each baseline in order, adding its records to the programs' `compare`
// lists: the printed times, or the CPU times when this run's printed clock
// is coarse and both runs were measured from outside. The verdicts of one
// baseline are one family (see comparison_verdicts). For a baseline of
// another session, a program's interval is widened by its spread between
// sessions where `spreads` has one, and must clear the margin where it has
// none; each record says which rule applied (interval_rule).
void compare_results(SuiteResults& current, const std::vector<Baseline>& baselines, double margin_percent,
                     const SessionSpreads& spreads = {});

// The words of the rule that a verdict's interval followed: "interleaved",
// "widened by N sessions" or "beyond margin".
std::string interval_rule_words(DriftRule rule, std::size_t sessions);

// Whether a program is slower than its baseline by more than `percent`: its
// verdict is "slower" and its ratio's lower bound exceeds 1 + percent/100.
bool slower_beyond(const ComparisonRecord& record, double percent);

}  // namespace suite
